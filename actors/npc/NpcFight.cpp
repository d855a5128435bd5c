// The character's side of the sword fight with the hero, and its drawing.
// For now the fight only counts its calls (Npc::calls); the drawing draws
// the body. The paired moves come with the characters' fight code.
#include "actors/npc/Npc.h"

void Npc::updateCombat() { calls.note(NpcCall::UpdateCombat, state); }

// For now the hero is never within reach (0).
int32_t Npc::strikeHero(int32_t amount, int32_t type, int32_t reach) {
    calls.note(NpcCall::StrikeHero, amount, type, reach);
    return 0;
}

void Npc::drawSword() { calls.note(NpcCall::DrawSword, state); }

// For now it never blocks nor counters (0).
int32_t Npc::rollBlockOrCounter() {
    calls.note(NpcCall::RollBlockOrCounter, pairedMove);
    return 0;
}

// For now nobody is within melee range (0).
int32_t Npc::isInMeleeRange(const Character& other) {
    calls.note(NpcCall::IsInMeleeRange, other.x, other.y, other.z);
    return 0;
}

// For now the body as every character draws it, marked as drawn.
void Npc::render(Renderer& renderer) {
    drawnThisFrame = 1;
    Character::render(renderer);
}

void Npc::placeEffect(Renderer&) {}
