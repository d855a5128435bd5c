/*
 * Holds the level still on one counter that runs down and back up, with the exchange of clothes
 * between the two. The 17th update calls takeOver(); the 34th draws once more and takes the screen
 * off the stack.
 */
#include "frontend/gameplay/NpcEncounterScreen.h"

#include "actors/npc/Npc.h"
#include "characters/Character.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "level/Level.h"

namespace {

constexpr int32_t kFrozenTicks = 16;
constexpr int32_t kDeadNpcState = 16;

}  // namespace

void NpcEncounterScreen::update() {
    Level* level = game->level;
    // No message box may be dismissed meanwhile.
    if (level && level->messageBoxState != 0) {
        level->messageOpenFrames = 0;
        level->messageCloseable = 0;
    }
    if (phase == 0) {
        if (counter > -kFrozenTicks) {
            counter--;
            return;
        }
        takeOver();
        phase = 1;
        return;
    }
    if (counter < 0) {
        counter++;
        return;
    }
    draw();
    game->screenStack.pop(game);
}

void NpcEncounterScreen::takeOver() {
    Level* level = game->level;
    Hero* hero = level ? level->hero : nullptr;
    if (hero && character) {
        // A variant outside the table has no parts to take.
        if (const CharacterVariant* look = characterVariant(character->variant)) {
            hero->variant = character->variant;
            hero->firstDrawnPart = static_cast<uint8_t>(look->firstPart);
            // The end is one past the last part: first part 10 with 4 parts gives 10 and 14.
            hero->endDrawnPart = static_cast<uint8_t>(look->firstPart + look->partCount);
        }
        hero->opponent = nullptr;
        hero->applyVariantTexture();
        hero->playStandAnimation(1);
        hero->setState(HeroStand);
    }
    if (character) {
        // The zones are checked while the character still has its old state.
        character->checkTriggerZones();
        character->state = kDeadNpcState;
    }
    // The one time the level advances here, since draw() does not move it.
    if (level) level->update();
}

void NpcEncounterScreen::draw() { game->runGameplayFrame(false); }
