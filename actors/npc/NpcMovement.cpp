// The character's ground movement, jumps and falls, climbing, reactions to
// pushes and knock-downs, and the orders that move it between states. For
// now most of them only count their calls (Npc::calls): the think and the
// hero reach them, and the movement itself comes with the character's
// own movement code. What they do already is said at each.
#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/FixedMath.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"
#include "level/update/AlarmState.h"

namespace {

constexpr SoundId kFallCry = 22;
// The standing box: 0.25 m either side, from 0.48 m to 1.8 m above the feet.
constexpr int32_t kStandHalfWidth = 16384;
constexpr int32_t kStandBottom = 31457;
constexpr int32_t kStandTop = 117964;

int32_t wrapAdd(int32_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace

// For now a plain step along the facing convention, without the ground,
// the other characters or the walls.
void Npc::moveWithCollision(int32_t moveHeading, int32_t side, int32_t forward) {
    calls.note(NpcCall::MoveWithCollision, moveHeading, side, forward);
    const int64_t c = cosFixed(moveHeading), s = sinFixed(moveHeading);
    x = wrapAdd(x, (side * c - forward * s) / 16 >> 12);
    y = wrapAdd(y, (side * s + forward * c) / 16 >> 12);
}

void Npc::updateFall() { calls.note(NpcCall::UpdateFall, velocity.x, velocity.y, velocity.z); }

void Npc::startFall() { calls.note(NpcCall::StartFall, state); }

// For now back to state 1 whatever the state.
void Npc::returnToIdle(int32_t force) {
    calls.note(NpcCall::ReturnToIdle, force, state);
    state = kNpcIdle;
}

void Npc::applyRootMotion() { calls.note(NpcCall::ApplyRootMotion, rootSample.x, rootSample.y); }

void Npc::playWalkAnimation() { calls.note(NpcCall::PlayWalkAnimation); }

void Npc::playStandAnimation() { calls.note(NpcCall::PlayStandAnimation); }

void Npc::emitNoise(int32_t type, int32_t px, int32_t py, int32_t pz) {
    if (noisy && level && level->alarm) level->alarm->addNoise(type, px, py, pz);
}

int32_t Npc::tryClimbStep() {
    calls.note(NpcCall::TryClimbStep, heading);
    return 0;
}

void Npc::startScream() { calls.note(NpcCall::StartScream, state); }

void Npc::walkTo(int32_t px, int32_t py, int32_t pz) { calls.note(NpcCall::WalkTo, px, py, pz); }

void Npc::runTo(int32_t px, int32_t py, int32_t pz) { calls.note(NpcCall::RunTo, px, py, pz); }

void Npc::startRunning() { calls.note(NpcCall::StartRunning); }

void Npc::stopRunning() { calls.note(NpcCall::StopRunning); }

void Npc::faceToward(int32_t px, int32_t py) { calls.note(NpcCall::FaceToward, px, py); }

void Npc::becomeAlerted() { calls.note(NpcCall::BecomeAlerted, state); }

void Npc::startJump() { calls.note(NpcCall::StartJump, state); }

void Npc::fallOffLedge() { calls.note(NpcCall::FallOffLedge, state); }

void Npc::climbUpNode(CollisionBox*, int32_t climbHeading) { calls.note(NpcCall::ClimbUpNode, climbHeading); }

void Npc::playScriptedAnimation(int32_t id, int32_t playFlags) {
    calls.note(NpcCall::PlayScriptedAnimation, id, playFlags);
}

bool Npc::isInCombatMode() const { return controller && controller->kind() == kCombatGroupControllers; }

int32_t Npc::canBeBumped() {
    if ((state >= kNpcFatal && state <= kNpcRemoved) || state == kNpcKnockedDown || state == 67) return 0;
    return controller ? controller->canBeBumped() : 1;
}

int32_t Npc::canStandAt(int32_t px, int32_t py, int32_t pz) const {
    if (!level || !level->collision) return 1;
    AxisBox box;
    box.minX = wrapAdd(px, -kStandHalfWidth);
    box.maxX = wrapAdd(px, kStandHalfWidth);
    box.minY = wrapAdd(py, -kStandHalfWidth);
    box.maxY = wrapAdd(py, kStandHalfWidth);
    box.minZ = wrapAdd(pz, kStandBottom);
    box.maxZ = wrapAdd(pz, kStandTop);
    return level->collision->collideBox(box) ? 0 : 1;
}

// For now the character always gives way (1).
int32_t Npc::onPushed(int32_t knockHeading, int32_t pushHeading, int32_t distance, int32_t, int32_t) {
    calls.note(NpcCall::OnPushed, knockHeading, pushHeading, distance);
    return 1;
}

// For now a character under any controller accepts.
int32_t Npc::acceptsTakedown(int32_t, int32_t) { return controller ? 1 : 0; }

void Npc::knockDown(int32_t knockHeading) { calls.note(NpcCall::KnockDown, knockHeading); }

void Npc::knockDownAndProvoke(int32_t knockHeading) { calls.note(NpcCall::KnockDownAndProvoke, knockHeading); }

// The female looks come with the characters' own cries.
void Npc::playFallCry() {
    if (!isSoundPlaying(kFallCry)) requestSound(kFallCry);
}
