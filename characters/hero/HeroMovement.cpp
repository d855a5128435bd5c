// The frame's motion for the integrated states: pushes of force volumes,
// shoves and slopes, integration with the game-speed factor, the speed
// caps by state, the physics step, stepping down, standing on nodes.
#include "characters/hero/Hero.h"

#include "actors/objects/TriggerVolume.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"

#include <cstdlib>

namespace {

constexpr int32_t kStepDownLimit = 73400;    // 1.12 m
constexpr int32_t kStepDownReach = 20971;    // 0.32 m
constexpr int32_t kWallRunLift = -1311;      // -0.02 m
constexpr int32_t kVolumeMargin = 16384;     // 0.25 m
constexpr int32_t kBeamSideNear = 10485;     // 0.16 m
constexpr int32_t kBeamSideProbe = 20971;    // 0.32 m
constexpr int32_t kBeamSideDrop = 31457;     // 0.48 m

}  // namespace

namespace {

// A live volume holds him while his feet are inside its box widened by
// 0.25 m on x and y and reaching his height below its bottom.
bool volumeHolds(const TriggerVolume* volume, const Vec3& p) {
    if (!volume || !volume->isLive()) return false;
    // Widened in 64 bits, since a box that reaches close to the int32 limits would wrap when the
    // margin is applied. The comparisons below are strict, so a point exactly on the widened edge
    // is outside.
    const int64_t minX = static_cast<int64_t>(volume->minX) - kVolumeMargin;
    const int64_t maxX = static_cast<int64_t>(volume->maxX) + kVolumeMargin;
    const int64_t minY = static_cast<int64_t>(volume->minY) - kVolumeMargin;
    const int64_t maxY = static_cast<int64_t>(volume->maxY) + kVolumeMargin;
    const int64_t minZ = static_cast<int64_t>(volume->minZ) - kHeroHeight;
    return p.x > minX && p.x < maxX && p.y > minY && p.y < maxY && p.z > minZ && p.z < volume->maxZ;
}

}  // namespace

// Sums the push of every volume that holds him into the frame's acceleration, so overlapping
// volumes add up. The byte is cleared before the level is checked and so speaks for this frame
// alone.
void Hero::applyForceVolumes() {
    forceVolumeByte = 0;
    Level* lv = level;
    if (!lv) return;
    Entity** list = lv->lists[kListTriggerVolumes];
    for (int32_t i = 0; list && i < lv->listCounts[kListTriggerVolumes]; i++) {
        TriggerVolume* volume = static_cast<TriggerVolume*>(list[i]);
        if (!volumeHolds(volume, physPosition)) continue;
        acceleration[0] += alongX(volume->strength, volume->pushHeading);
        acceleration[1] += alongY(volume->strength, volume->pushHeading);
        // A volume of strength 0 neither sets the byte nor makes him react. With no health left he
        // is still pushed and marked, but does not react.
        if (volume->strength != 0) {
            if (health > 0) reactToHit(0);
            forceVolumeByte = 1;
        }
    }
}

// Whatever his state, so that the states outside the integrated ones (a
// hang) know they are pushed.
void Hero::recordForceVolumePushes() {
    // Takes the same test and sum as applyForceVolumes, but leaves acceleration, the byte and his
    // reaction alone. The sum starts from zero on each call, so without a level it reads as no
    // push.
    forceVolumePush[0] = forceVolumePush[1] = 0;
    Level* lv = level;
    Entity** list = lv ? lv->lists[kListTriggerVolumes] : nullptr;
    for (int32_t i = 0; list && i < lv->listCounts[kListTriggerVolumes]; i++) {
        TriggerVolume* volume = static_cast<TriggerVolume*>(list[i]);
        if (!volumeHolds(volume, physPosition)) continue;
        forceVolumePush[0] += alongX(volume->strength, volume->pushHeading);
        forceVolumePush[1] += alongY(volume->strength, volume->pushHeading);
    }
}

// Turns the steep triangle under him into acceleration along its normal. It only ever raises
// uphill and clears friction, so the caller must preset them to false and true; capSpeed then
// reads both.
void Hero::applySlopePush(bool& uphill, bool& friction) {
    const CollisionTriangle* t = steepGround(onGroundByte, standingGround);
    if (!t) return;
    const bool stand = state == HeroStand, walk = isWalkSetState(state), run = isRunSetState(state);
    if (!stand && !walk && !run) return;
    const int32_t nx = t->normal.x, ny = t->normal.y, nz = t->normal.z;
    // The normal is 16.16, so a push is 5000 scaled by the component and by nz. With nx = 32768
    // (0.5) and nz = 56756 (0.866), px comes to 2165 and pz to 3750.
    const int32_t px = mul16(mul16(nx, nz), 5000), py = mul16(mul16(ny, nz), 5000), pz = mul16(mul16(nz, nz), 5000);
    const bool downhill = isFacingDownhill(dir8X(facing), dir8Y(facing));
    // On x and y the push is added to what is there; on z the earlier acceleration is multiplied
    // by four along with it.
    const auto pushFourfold = [&] {
        acceleration[0] += 4 * px;
        acceleration[1] += 4 * py;
        acceleration[2] = 4 * (pz + acceleration[2]);
    };
    if (stand) {
        if (!downhill) uphill = true;
        // Standing and facing up the slope, he keeps his footing only in animation 147 with nz at
        // 27696 (about 0.42) or more. Otherwise he loses friction and slides.
        if (!downhill && (currentAnimationId() != 147 || nz < 27696)) {
            friction = false;
            pushFourfold();
        }
    } else if (run) {
        if (downhill) {
            acceleration[0] += px / 2;
            acceleration[1] += py / 2;
            acceleration[2] = pz + acceleration[2];
        } else {
            // His own acceleration on the axis where the slope leans most is dropped before the
            // push, or it would work against the slide. A tie clears y, here and in the walking
            // case below.
            if (std::abs(ny) < std::abs(nx)) acceleration[0] = 0;
            else acceleration[1] = 0;
            pushFourfold();
        }
    } else if (downhill) {
        acceleration[0] += px / 3;
        acceleration[1] += py / 3;
        // The division covers the whole sum, so z acceleration gathered earlier is cut to a third
        // too.
        acceleration[2] = (pz + acceleration[2]) / 3;
    } else {
        uphill = true;
        if (std::abs(nx) <= std::abs(ny)) acceleration[1] = 0;
        else acceleration[0] = 0;
        pushFourfold();
    }
}

// Damps v by state, then scales its horizontal part down to the cap; v.z is never capped. The
// returned speed is measured after the damping but before the cap, and handleCharacterBump judges
// the force of a bump by it.
int32_t Hero::capSpeed(Vec3& v, bool uphill, bool friction) {
    // The caps are products of the speed factor, formed in 64 bits.
    const int64_t f = speedFactor;
    int64_t cap = f * kWidestSpeedCap;
    if (state == HeroStand) {
        if (uphill) cap = f * 81;
        // Halved on every call, so he glides to a halt within a few frames unless applySlopePush
        // has cleared friction.
        if (friction) v.x /= 2, v.y /= 2;
    } else if (isRunSetState(state)) {
        cap = f * 81;
    } else if (isWalkSetState(state)) {
        // Facing uphill, the walking cap rises to the running one, which leaves room for the
        // fourfold slope push.
        cap = f * (uphill ? 81 : 40);
    } else if (state == HeroHoldHeavy) {
        cap = f * 10;
    }
    switch (state) {
    case HeroCarryStand:
        v.x /= 2, v.y /= 2;
        break;
    case HeroBalance:
        cap = f * 40;
        break;
    case HeroJump:
        // Keeps the highest z reached in the jump, taken from the position before this frame's
        // step.
        if (physPosition.z > fallStartZ) fallStartZ = physPosition.z;
        v.x = v.x * 15 / 16, v.y = v.y * 15 / 16;
        break;
    case HeroHardLanding:
    case HeroBump:
        v.x = v.x * 3 / 4, v.y = v.y * 3 / 4;
        break;
    case HeroBarge:
    case HeroFightSequenceMove:
        v = Vec3{};
        break;
    default:
        break;
    }
    const int64_t vx = v.x, vy = v.y;
    const int32_t s = heroSpeedRoot(((vx * vx) >> 16) + ((vy * vy) >> 16));
    // Both axes shrink by the same ratio, so the direction holds: with a cap of 4000 and s =
    // 10000, (6000, 8000) becomes (2400, 3200). The test for s > 0 keeps the division valid.
    if (s > cap && s > 0) {
        v.x = static_cast<int32_t>(vx * cap / s);
        v.y = static_cast<int32_t>(vy * cap / s);
    }
    return s;
}

// Keeps him from edging off the long side of the box he balances on while starHeld is set. It
// applies only to diagonal headings, and takes back only the movement across the box, so he still
// advances along it.
void Hero::guardBeamSides(Vec3& p) {
    const CollisionBox* box = standingNode;
    if (state != HeroBalance || !box || !starHeld || beamGuardSuspended) return;
    if (dir8X(facing) == 0 || dir8Y(facing) == 0) return;
    const bool alongX = static_cast<int64_t>(box->maxX) - box->minX > static_cast<int64_t>(box->maxY) - box->minY;
    const int32_t across = alongX ? p.y : p.x;
    const int32_t lo = alongX ? box->minY : box->minX, hi = alongX ? box->maxY : box->maxX;
    int64_t beyond;
    // The probe lies beyond the nearer side. With sides at 0 and 65536 and him at 60000, the gap
    // of 5536 is within 10485, so the ground is read at 86507.
    if (static_cast<int64_t>(across) - lo <= kBeamSideNear) beyond = static_cast<int64_t>(lo) - kBeamSideProbe;
    else if (static_cast<int64_t>(hi) - across <= kBeamSideNear) beyond = static_cast<int64_t>(hi) + kBeamSideProbe;
    else return;
    const int32_t b = static_cast<int32_t>(beyond);
    const int32_t g = alongX ? groundHeightAt(p.x, b, p.z + kHeroStep) : groundHeightAt(b, p.y, p.z + kHeroStep);
    if (static_cast<int64_t>(g) < static_cast<int64_t>(standingGroundHeight) - kBeamSideDrop) {
        if (alongX) p.y = physPosition.y;
        else p.x = physPosition.x;
    }
}

// Lets a walk or run follow the ground down instead of turning into a fall. It must run after
// onGroundByte has been set from the physics step, and does nothing if that found him on the
// ground.
void Hero::stepDown(const Vec3& before) {
    if (onGroundByte) return;
    const bool walking = state == HeroWalk || state == HeroFightWalk;
    const bool running = state == HeroRun || state == HeroFightRun || state == HeroSheatheRunning || state == HeroDrawRunning;
    if (!walking && !running) return;
    const int64_t drop = static_cast<int64_t>(physPosition.z) - standingGroundHeight;
    if (drop < 0) return;
    if (drop < kStepDownLimit) {
        // He is also carried forward in the direction he faces, 6990 units walking or 10485
        // running.
        const int32_t reach = walking ? kStepDownReach / 3 : kStepDownReach / 2;
        physPosition.x += dir4X(facing) * reach;
        physPosition.y += dir4Y(facing) * reach;
        physPosition.z = standingGroundHeight;
        onGroundByte = 1;
        return;
    }
    if (!running) return;
    // At a deeper drop a runner is put back and held as grounded for two tries; the third resets
    // the count and lets him go over. Clearing the hit kind makes landOnNodes see no box
    // meanwhile.
    stepDownRetries++;
    if (stepDownRetries < 3) {
        physPosition = before;
        onGroundByte = 1;
        standingGround.kind = kHitNone;
    } else {
        stepDownRetries = 0;
    }
}

// Chooses the state that fits the box under his feet. standingNode is refreshed first, even in the
// air, so that it does not outlast his leaving the box.
void Hero::landOnNodes(const Vec3& before) {
    takeStandingNode();
    if (!onGroundByte) return;
    const CollisionBox* node = standingGround.kind == kHitBox ? standingGround.box : nullptr;
    if (!node) {
        if (state == HeroBalance) setState(HeroStand);
        return;
    }
    if (node->kind != kBoxKindBeam) {
        if (state == HeroBalance) setState(HeroStand);
        if (node->kind == 5 && !heldObject) alignToLedge();
        return;
    }
    // With a load in these states he may not go onto a beam, so the frame's movement is undone.
    if (state == HeroCarryWalk || state == HeroPushHeavy || state == HeroPullHeavy) {
        physPosition = before;
    } else if (state == HeroRun && currentAnimationId() == 5) {
        // The heading is squared to an axis first, so that the parity of its quadrant tells x from
        // y. If it matches the beam's longer side he steps onto the beam; if it crosses, he stops
        // and turns.
        facing = targetHeading = squaredHeading(facing);
        const bool beamAlongX = static_cast<int64_t>(node->maxX) - node->minX > static_cast<int64_t>(node->maxY) - node->minY;
        const bool headingAlongX = (quadrantIndex(facing) & 1) != 0;
        if (beamAlongX == headingAlongX) {
            stateTimer = 0;
            setAnimation(87, 17);
            setState(HeroStepOntoBeam);
        } else {
            for (int32_t& w : velocity) w = 0;
            stateTimer = 40;
            setAnimation(120, 17);
            setState(HeroBeamTurn);
        }
    } else if (state != HeroBalance && state != HeroFall) {
        stateTimer = 20;
        playLandingAnimation(standingGround);
        setState(HeroBalance);
    }
}

// The two wall-run states keep the node they already had. For any other state the box's minimum
// corner is stored as its position in this frame.
void Hero::takeStandingNode() {
    if (state == HeroWallRunUp || state == HeroWallRun) return;
    const bool onNode = onGroundByte && standingGround.kind == kHitBox && standingGround.box;
    standingNode = onNode ? standingGround.box : nullptr;
    if (onNode) nodeLastPosition = Vec3{standingNode->minX, standingNode->minY, standingNode->minZ};
}

// Runs one frame in a fixed order: gather acceleration, propose p and v, limit them, let
// characters interfere, then commit through stepPhysics and correct the result at drops and on
// boxes. Changes to p or v must come before stepPhysics, which stores them.
void Hero::integrateMovement() {
    const SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    const int32_t timeStep = runtime ? runtime->timeStep : kNormalTimeStep;
    // The time step as a 16.16 share of the normal one, with k2 as half its square for the
    // acceleration term. At half speed k is 32768 and k2 is 8192.
    const int32_t k = static_cast<int32_t>(static_cast<int64_t>(timeStep) * 65536 / kNormalTimeStep);
    const int32_t k2 = mul16(k, k) / 2;

    applyForceVolumes();
    // A shove lasts one frame, as the heading is reset to -1, which means none. He is turned to
    // face where it came from: pushed along 3072, he faces 1024.
    if (pushHeading != -1) {
        acceleration[0] += alongX(kShovePush, pushHeading);
        acceleration[1] += alongY(kShovePush, pushHeading);
        facing = targetHeading = (pushHeading + 2048) & 4095;
        pushHeading = -1;
    }
    // Replaces whatever z acceleration has been gathered so far: a slight downward pull while
    // stateTimer is below 21, then none.
    if (state == HeroWallRun) acceleration[2] = stateTimer < 21 ? kWallRunLift : 0;
    bool uphill = false, friction = true;
    applySlopePush(uphill, friction);

    // Formed in 64 bits and held inside the safe extent: a script's fastest
    // run or longest chain of jumps ends at the edge of the world.
    const auto step = [&](int32_t at, int32_t speed, int32_t push) {
        return heldInExtent(int64_t{at} + mul16(speed, k) + mul16(push, k2));
    };
    // The step uses the velocity from the start of the frame. The caps below change only v, so
    // they take effect in the next frame's step.
    Vec3 p{step(physPosition.x, velocity[0], acceleration[0]), step(physPosition.y, velocity[1], acceleration[1]),
           step(physPosition.z, velocity[2], acceleration[2])};
    Vec3 v{velocity[0] + mul16(acceleration[0], k), velocity[1] + mul16(acceleration[1], k),
           velocity[2] + mul16(acceleration[2], k)};
    int32_t speed = capSpeed(v, uphill, friction);
    guardBeamSides(p);
    if (state != HeroStand && state != HeroPairedGrab) handleCharacterBump(p, v, speed);

    const Vec3 before = physPosition;
    stepPhysics(p, v);
    // Exact equality is enough, because stepPhysics sets z to the ground height itself whenever he
    // follows the ground.
    onGroundByte = standingGroundHeight == physPosition.z ? 1 : 0;
    stepDown(before);
    // stepDown does not cover these states, so a load is stopped at any drop by undoing the step
    // and treating him as grounded.
    if ((state == HeroCarryWalk || state == HeroPushHeavy || state == HeroPullHeavy) && !onGroundByte) {
        physPosition = before;
        onGroundByte = 1;
        standingGround.kind = kHitNone;
    }
    landOnNodes(before);
    wallProbe[0] = wallProbe[1] = -1;
    // stepPhysics resets collisionStatus each frame, so only a sideways stop from this very step
    // leads to a grab.
    if (collisionStatus == kStoppedInY || collisionStatus == kStoppedInX) grabWallInAir(before);
}
