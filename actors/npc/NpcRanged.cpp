// The character's throws, bow shots and grabs. For now these only count
// their calls (Npc::calls) and throw nothing; the release of each throw in
// the think (NpcUpdate.cpp) is already there.
#include "actors/npc/Npc.h"

void Npc::throwAt(Entity*, const Vec3& point) { calls.note(NpcCall::ThrowAt, point.x, point.y, point.z); }

void Npc::aimAt(Character*, const Vec3& point) { calls.note(NpcCall::AimAt, point.x, point.y, point.z); }

// For now nothing is thrown (null).
Prop* Npc::lobProjectile(const Vec3& point) {
    calls.note(NpcCall::LobProjectile, point.x, point.y, point.z);
    return nullptr;
}

void Npc::aimProjectile() { calls.note(NpcCall::AimProjectile, aimPoint.x, aimPoint.y, aimPoint.z); }

void Npc::throwAtSpecialTarget() { calls.note(NpcCall::ThrowAtSpecialTarget); }

// For now nothing is launched (0).
int32_t Npc::throwAtTarget() {
    calls.note(NpcCall::ThrowAtTarget, aimPoint.x, aimPoint.y, aimPoint.z);
    return 0;
}

void Npc::startThrowLoop() { calls.note(NpcCall::StartThrowLoop, state); }

// For now the hand stays empty (0).
int32_t Npc::takeProjectile() {
    calls.note(NpcCall::TakeProjectile);
    return 0;
}

void Npc::tryGrabHero() { calls.note(NpcCall::TryGrabHero, state); }
