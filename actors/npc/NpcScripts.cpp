// The character's side of the level scripts, its removal, its trigger
// zones, its death and its damage. For now they count their calls
// (Npc::calls) and do the least the think and the level need: what that
// is is said at each. Whether it can be attacked is already the whole rule.
#include "actors/npc/Npc.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/data/LevelScript.h"

int32_t Npc::startScript(int32_t n) {
    calls.note(NpcCall::StartScript, n);
    return 0;
}

int32_t Npc::runScriptCommand(LevelScript* commands, int32_t index) {
    calls.note(NpcCall::RunScriptCommand, commands ? commands->id : -1, index);
    return 0;
}

// For now the state and the death animation, so that the think carries the
// character on to its corpse.
void Npc::die(int32_t animationId, int32_t flag) {
    calls.note(NpcCall::Die, animationId, flag);
    state = kNpcDying;
    setAnimation(animationId, kPlayForward);
}

// For now the character only leaves play.
void Npc::remove(int32_t withLoot, int32_t mode) {
    calls.note(NpcCall::Remove, withLoot, mode);
    flags &= ~kEntityLive;
}

void Npc::checkTriggerZones() { calls.note(NpcCall::CheckTriggerZones, x, y, z); }

// Not while dying, in a paired move or swept down, nor a civilian being hit.
int32_t Npc::isAttackable() const {
    if (isDeadOrDyingState(state) || state == kNpcPairedMove || state == kNpcSweptDown) return 0;
    return (classMask & kNpcCivilian) && state == kNpcHitReaction ? 0 : 1;
}

// For now the health only: nothing while invulnerable or out of play, nor
// for thrown objects and arrows on the hardened kinds; a crush takes the
// whole health; a civilian keeps his. The think ends a character without
// health.
void Npc::takeDamage(int32_t amount, int32_t type) {
    calls.note(NpcCall::TakeDamage, amount, type, health);
    if ((flags & kEntityInvulnerable) || !isLive()) return;
    if ((type == kDamageThrown || type == kDamageArrow) && (classMask & kNpcKindsHardened)) return;
    if (type == kDamageCrushing) amount = health;
    if (health <= 0 || amount == 0 || (classMask & kNpcCivilian)) return;
    addHealth(-amount);
}
