// The character's ground movement with collision, its jumps and falls with
// the landing damage, its climbing of ledges and boxes, its reactions to
// pushes and knock-downs, and the small orders by which the controllers
// and the scripts move it between states.
#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/PropPool.h"
#include "characters/EightDirectionTable.h"
#include "characters/FlightReach.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroProbes.h"
#include "characters/hero/HeroUnits.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/FixedMath.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/update/AlarmState.h"

#include <algorithm>

namespace {

constexpr SoundId kFallCry = 22;
constexpr SoundId kFemaleCry = 24;
constexpr SoundId kScream = 25;

// The standing box: 0.25 m either side, from 0.48 m to 1.8 m above the feet.
constexpr int32_t kStandHalfWidth = 16384;
constexpr int32_t kStandBottom = 31457;
constexpr int32_t kStandTop = 117964;
// Ground queries start 1.8 m above the feet.
constexpr int32_t kQueryRise = 117964;
// A drop of more than 0.96 m is told to the controller; a one-axis step
// may drop less.
constexpr int64_t kDropLimit = 62913;
constexpr int64_t kStepDropLimit = 62914;
// Lower ground is followed this far a tick (world units).
constexpr int32_t kSinkPerTick = 8;
// A rise onto the ground ahead that is an obstacle (world units).
constexpr int64_t kObstacleRiseMin = 58;
constexpr int64_t kObstacleRiseMax = 143;
// Boxes whose doubled width plus depth reaches this (16.16) are floors.
constexpr int64_t kFloorBoxMeasure = 500000;
// Another character or the hero within this is in the way (world units).
constexpr int32_t kCharacterReach = 40;
// The push-out out of the geometry: six offsets of 50 units, each the last
// turned by 60 degrees.
constexpr int32_t kPushOutDistance = 50;
constexpr int32_t kPushOutTries = 6;
constexpr int64_t kTurnCos = 2051;
constexpr int64_t kTurnSin = 3545;
// The face probe: from 0.16 m behind to 0.64 m ahead, 0.48 m above the feet.
constexpr int32_t kFaceProbeBack = 10485;
constexpr int32_t kFaceProbeAhead = 41943;
constexpr int32_t kFaceProbeHeight = 31457;
// The top search above a face: 0.64 m ahead from 0.96 m up, raised by
// 0.64 m until free; a face still closed after this many raises is too high.
constexpr int32_t kTopProbeAhead = 41943;
constexpr int32_t kTopProbeStart = 62914;
constexpr int32_t kTopProbeStep = 41943;
constexpr int32_t kTopProbeRaises = 16;
constexpr int64_t kFaceTooHigh = INT64_MAX / 4;
// A face rising from 50 to 150 units is a step to go round (world units).
constexpr int64_t kStepRiseMin = 50;
constexpr int64_t kStepRiseMax = 151;
// Face heights (16.16): 1.6 m and 4.42 m, every face between them met
// alike; a jump meets walls below 4.58 m.
constexpr int64_t kLowFace = 104858;
constexpr int64_t kHighFace = 289426;
constexpr int64_t kJumpWallRise = 300000;
// Side kinds of the faces met.
constexpr int32_t kSideLow = 1;
constexpr int32_t kSideNoSlide = 3;
constexpr int32_t kSideHang = 5;

// Speeds (16.16 metres a tick) of the jumps and falls.
constexpr int32_t kFallAcceleration = -5242;
constexpr int32_t kWalkJumpUp = 23592;
constexpr int32_t kWalkJumpForward = -18349;
constexpr int32_t kRunJumpUp = 28835;
constexpr int32_t kRunJumpForward = -31456;
constexpr int32_t kFallForward = 6990;
constexpr int32_t kLedgeFallBack = 10485;
constexpr int32_t kLedgeFallUp = 10485;
// The health pickup a ledge fall drops lands within 30 units of it.
constexpr int32_t kPickupScatter = 30;

// Fall damage: drops above 2, 3, 4 and 6 m (16.16).
constexpr int64_t kFall25 = 131072;
constexpr int64_t kFall50 = 196608;
constexpr int64_t kFall75 = 262144;
constexpr int64_t kFall100 = 393216;

// The ledge probe (16.16): 0.16 m ahead, 0.32 m along the step and 0.25 m
// either side, from 1.16 m to 2.12 m above the feet; the head room 0.33 m
// back from the face, 1.8 m or at least 1.28 m below it.
constexpr int32_t kLedgeAhead = 10485;
constexpr int32_t kLedgeAlong = 20971;
constexpr int32_t kLedgeSide = 16384;
constexpr int32_t kLedgeBottom = 76021;
constexpr int32_t kLedgeTop = 138935;
constexpr int32_t kHeadRoomBack = 21626;
constexpr int32_t kHeadRoomFull = 117964;
constexpr int32_t kHeadRoomLow = 83886;
constexpr int32_t kHangingProbe = 2;
// Hanging: 189 units below the face, 8 units back from it.
constexpr int64_t kHangDrop = 12386300;
constexpr int32_t kHangBack = 8;
constexpr int32_t kNodeSnap = 22937;
constexpr int32_t kNodeClimbHeight = 200;

// The fastest a jump or a fall starts, up and sideways: a flight keeps its
// sideways speed to the end.
constexpr int64_t kFastestRise = std::max({kWalkJumpUp, kRunJumpUp, kLedgeFallUp});
constexpr int64_t kFastestDrift =
    std::max({-int64_t{kWalkJumpForward}, -int64_t{kRunJumpForward}, int64_t{kFallForward}, int64_t{kLedgeFallBack}});
static_assert(kWalkJumpForward < 0 && kRunJumpForward < 0);

// A walk or run to a point closer than this is no walk (world units).
constexpr uint64_t kTargetReached = 30;

// Pushes.
constexpr int32_t kPushTicks = 5;
constexpr int32_t kKnockDownDistance = 200;
constexpr int32_t kForcedKnockDistance = 60;
constexpr int32_t kKnockBackStepLimit = 47;
constexpr int32_t kKnockBackSearch = 180;
constexpr int32_t kResistanceStep = 300;

// Animations of the jumps, falls, climbs and reactions.
enum : int32_t {
    kWalkJump = 8,
    kRunJump = 15,
    kFallAnimation = 19,
    kLandAnimation = 22,
    kNodeClimb = 29,
    kStagger = 46,
    kKnockedOver = 52,
    kScreamFirst = 56,
    kLedgeFallAnimation = 207,
    kLookAround = 221,
};

constexpr int32_t kDyingAnimations[] = {196, 198, 200, 202, 204, 206, 207, 208, 209, 257, 279,
                                        281, 287, 293, 311, 313, 350, 403, 415, 417, 421, 433};
constexpr int32_t kAlertIcon = 1;
constexpr int32_t kWatchAlertTicks = 15;
constexpr int32_t kAlertTicks = 40;
constexpr int32_t kCalmWatchTicks = 75;

bool oneOf(int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// A box the ground query met that is wide enough to walk on as a floor.
bool isFloorBox(const CollisionBox* b) {
    if (!b) return false;
    const int64_t measure = (static_cast<int64_t>(b->maxX) - b->minX) + (static_cast<int64_t>(b->maxY) - b->minY);
    return 2 * measure >= kFloorBoxMeasure;
}
bool isFloorBox(const CollisionHit& hit) { return hit.kind == kHitBox && isFloorBox(hit.box); }

// A 16.16 coordinate moved by an offset, wrapping as the geometry does.
int32_t add16(int32_t a, int64_t b) { return wrapAdd(a, static_cast<int32_t>(b)); }

}  // namespace

LevelBounds npcReach(const CollisionWorld* world) {
    // The pull of the slowest game the kill move's slow motion makes, and
    // the updates its shots hold the game still, speeds unchanged: each
    // tick moves it one whole step of its speeds.
    const int64_t slowTimeStep = int64_t{kSlowMotionPercent} * kNormalTimeStep / 100;
    FlightLimits f;
    f.rise = kFastestRise;
    f.pull = -mulFixed(kFallAcceleration, static_cast<int32_t>(slowTimeStep * 65536 / kNormalTimeStep));
    f.still = int64_t{kKillMoveStillUpdates} * kKillMoveShots;
    // A step rounded to whole world units, and one more unit.
    f.drift = kFastestDrift + 65536 / 100 + 1;
    f.room = kHeroHeight;
    // Below a ledge's top it hangs.
    f.below = (kHangDrop + 99) / 100;
    return flightReach(world, f);
}

bool isFemaleModel(int32_t look) { return oneOf(look, {4, 11, 22, 24, 32}); }

int32_t Npc::memberIndex() const { return controller ? controller->indexOf(this) : -1; }

// ---- Predicates ----

bool Npc::isIdleForEngage() const {
    return !orderHeld && health > 0 && (state == kNpcIdle || state == kNpcFacing || state == kNpcLookAround);
}

bool Npc::isInDyingAnimation() const {
    const int32_t id = currentAnimationId();
    for (int32_t dying : kDyingAnimations)
        if (id == dying) return true;
    return state == 64 || state == 65 || state == 68;
}

bool Npc::isOutsideNode(int32_t px, int32_t py) const {
    if (!areaItem) return false;
    const int64_t dx = static_cast<int64_t>(px) - areaItem->x, dy = static_cast<int64_t>(py) - areaItem->y;
    return dx < -areaItem->size1 || dx > areaItem->size1 || dy < -areaItem->size2 || dy > areaItem->size2;
}

bool Npc::isInCombatMode() const { return controller && controller->kind() == kControllerCombatGroup; }

int32_t Npc::acceptsTakedown(int32_t, int32_t) {
    if (classMask == kNpcUniqueCharacter || inScriptedWait() || (flags & kNpcUnshakeableFlags) || knockPhase != 0 ||
        !controller)
        return 0;
    return controller->acceptsTakedown(memberIndex());
}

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

Npc* Npc::findBlocker(const Vec3& point) const {
    if (!level || level->secondScriptFlagByte) return nullptr;
    Npc* nearest = level->nearestNpc(this, nullptr);
    return nearest && nearest->isNear(point, kCharacterReach) ? nearest : nullptr;
}

void Npc::snapToEdge(const CollisionBox& box, int32_t side, int32_t offset) {
    Vec3 p = worldToFixed(Vec3{x, y, z});
    boxEdgePoint(p, box, side, offset, 0);
    x = fixedToWorld(p.x);
    y = fixedToWorld(p.y);
}

// ---- Ground movement ----

void Npc::moveWithCollision(int32_t moveHeading, int32_t side, int32_t forward) {
    const int64_t c = cosFixed(moveHeading), s = sinFixed(moveHeading);
    // Its moves end at the edge of the world, as the hero's do.
    int32_t nx = heldInWorldExtent(int64_t{x} + ((side * c - forward * s) / 16 >> 12));
    int32_t ny = heldInWorldExtent(int64_t{y} + ((side * s + forward * c) / 16 >> 12));

    // Bound to an area: a target outside it ends the walk at its edge.
    if (areaItem && isOutsideNode(moveTarget.x, moveTarget.y) && isOutsideNode(nx, ny)) {
        moveTarget = Vec3{x, y, z};
        return;
    }
    // The dying and the dead are only moved or held: they tell no controller.
    const bool quiet = health <= 0 || isDeadOrDyingState(state);
    auto told = [&]() -> BehaviourController* { return quiet ? nullptr : controller; };
    if (!level) return;

    int32_t nz = z;
    if (probeGround) {
        const int32_t z16 = worldToFixed(z);
        int32_t ground = level->groundHeight(worldToFixed(nx), worldToFixed(ny), add16(z16, kQueryRise));
        const int64_t drop = static_cast<int64_t>(z16) - ground;
        if (drop > kDropLimit && controller) {
            if (!areaItem && state != kNpcKnockedDown)
                if (BehaviourController* ctl = told())
                    ctl->onDrop(memberIndex(), static_cast<int32_t>(std::min<int64_t>(drop, INT32_MAX)));
            if (state != kNpcJump && state != kNpcFall && state != kNpcLedgeFall) {
                int32_t dx = wrapSub(nx, x), dy = wrapSub(ny, y);
                if (!probeStep(dx, dy)) {
                    if (BehaviourController* ctl = told()) ctl->jitterMember(memberIndex(), nx, ny);
                    return;
                }
                nx = wrapAdd(x, dx);
                ny = wrapAdd(y, dy);
                ground = level->groundHeight(worldToFixed(nx), worldToFixed(ny), add16(z16, kQueryRise));
            }
        }
        const int64_t rise = static_cast<int64_t>(fixedToWorld(ground)) - z;
        if (rise >= kObstacleRiseMin && rise <= kObstacleRiseMax && !isFloorBox(level->groundHit)) {
            if (BehaviourController* ctl = told()) ctl->jitterMember(memberIndex(), nx, ny);
            return;
        }
        nz = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(z) - kSinkPerTick, fixedToWorld(ground)));
    }

    if (probeHero && level->hero && level->hero->isNear(Vec3{nx, ny, nz}, kCharacterReach)) {
        if (quiet) return;
        if (state == kNpcKnockedDown) knockSpeed = 0;
        else if (controller) controller->moveMemberToward(memberIndex(), *level->hero);
        return;
    }

    if (probeBlockers) {
        if (Npc* here = findBlocker(Vec3{x, y, z})) {
            // Already in each other's way: it steps on, unless it is out of play.
            if (quiet) return;
            if (controller) controller->moveMemberToward(memberIndex(), *here);
        } else if (Npc* there = findBlocker(Vec3{nx, ny, nz})) {
            if (state == kNpcKnockedDown) knockSpeed = 0;
            else if (BehaviourController* ctl = told()) ctl->moveMemberToward(memberIndex(), *there);
            return;
        }
    }

    if (!probeWalls || canStandAt(worldToFixed(nx), worldToFixed(ny), worldToFixed(nz))) {
        x = nx;
        y = ny;
        z = nz;
        return;
    }

    // Stuck inside the geometry: the first free of six offsets around it.
    if (!canStandAt(worldToFixed(x), worldToFixed(y), worldToFixed(z))) {
        int64_t ox = 0, oy = -kPushOutDistance;
        for (int32_t i = 0; i < kPushOutTries; i++) {
            const int32_t px = wrapAdd(x, static_cast<int32_t>(ox)), py = wrapAdd(y, static_cast<int32_t>(oy));
            if (canStandAt(worldToFixed(px), worldToFixed(py), worldToFixed(z))) {
                x = px;
                y = py;
                break;
            }
            const int64_t turnedX = (kTurnCos * ox - kTurnSin * oy + 2048) >> 12;
            oy = (kTurnCos * oy + kTurnSin * ox + 2048) >> 12;
            ox = turnedX;
        }
    }
    if (state == kNpcKnockedDown) {
        knockSpeed = 0;
        return;
    }

    CollisionHit hit{};
    int32_t facing = 0;
    const int32_t sideKind = probeFace(hit, facing);
    int64_t rise = kFaceTooHigh;
    if (sideKind != kSideKindClosed) {
        rise = riseOverFace(hit);
        const int64_t riseCm = rise == kFaceTooHigh ? rise : (rise * 100) >> 16;
        if (!isFloorBox(hit.box) && riseCm >= kStepRiseMin && riseCm < kStepRiseMax) {
            if (BehaviourController* ctl = told()) ctl->jitterMember(memberIndex(), nx, ny);
            return;
        }
    }
    if (quiet) return;
    if ((sideKind == kSideLow || sideKind == kSideNoSlide) && rise < kLowFace) {
        x = nx;
        y = ny;
        z = nz;
        return;
    }
    if (!controller) return;
    const int32_t index = memberIndex();
    // A wall to climb, unless it is too high or the character keeps to its
    // area; a ledge to hang from; anything else is gone round.
    if (sideKind == kSideNoSlide && rise <= kHighFace && !areaItem) controller->onObstacle(index, hit, facing);
    else if (sideKind == kSideHang && !areaItem) controller->onLedge(index, hit, facing);
    else controller->jitterMember(index, nx, ny);
}

int32_t Npc::probeFace(CollisionHit& hit, int32_t& facing) {
    hit = CollisionHit{};
    facing = 0;
    if (!level || !level->collision) return kSideKindClosed;
    CollisionWorld& world = *level->collision;
    const int32_t px = worldToFixed(x), py = worldToFixed(y), pz = add16(worldToFixed(z), kFaceProbeHeight);
    const int32_t dx = dir8X(heading), dy = dir8Y(heading);
    int32_t sideKind = kSideKindClosed;
    if (dx != 0) {
        CollisionHit along{};
        if (dx > 0) world.castPlusX(along, add16(px, -kFaceProbeBack), py, pz, add16(px, kFaceProbeAhead));
        else world.castMinusX(along, add16(px, kFaceProbeBack), py, pz, add16(px, -kFaceProbeAhead));
        if (along.kind == kHitBox && along.box) {
            hit = along;
            sideKind = along.box->sideKinds[dx > 0 ? 1 : 2];
            facing = dx > 0 ? 1024 : 3072;
        }
    }
    if (dy != 0) {
        CollisionHit along{};
        if (dy > 0) world.castPlusY(along, px, add16(py, -kFaceProbeBack), pz, add16(py, kFaceProbeAhead));
        else world.castMinusY(along, px, add16(py, kFaceProbeBack), pz, add16(py, -kFaceProbeAhead));
        if (along.kind == kHitBox && along.box) {
            hit = along;
            sideKind = along.box->sideKinds[dy > 0 ? 3 : 4];
            facing = dy > 0 ? 2048 : 0;
        }
    }
    return sideKind;
}

int64_t Npc::riseOverFace(const CollisionHit& hit) {
    const int32_t feet = worldToFixed(z);
    const int32_t tx = add16(worldToFixed(x), static_cast<int64_t>(dir8X(heading)) * kTopProbeAhead);
    const int32_t ty = add16(worldToFixed(y), static_cast<int64_t>(dir8Y(heading)) * kTopProbeAhead);
    int32_t tz = add16(feet, kTopProbeStart);
    int32_t raises = 0;
    while (!canStandAt(tx, ty, tz)) {
        if (++raises > kTopProbeRaises) return kFaceTooHigh;
        tz = add16(tz, kTopProbeStep);
    }
    int64_t top = level->groundHeight(tx, ty, add16(tz, kFaceProbeHeight));
    if (hit.box) top = std::max<int64_t>(top, hit.box->maxZ);
    return top - feet;
}

int32_t Npc::probeStep(int32_t& dx, int32_t& dy) {
    if (!level) return 0;
    const int32_t z16 = worldToFixed(z);
    const auto acceptable = [&](int32_t px, int32_t py) {
        const int32_t ground = level->groundHeight(worldToFixed(px), worldToFixed(py), add16(z16, kQueryRise));
        return static_cast<int64_t>(z16) - ground < kStepDropLimit;
    };
    if (dir4X(heading) != 0 && acceptable(wrapAdd(x, dx), y)) {
        dy = 0;
        return 1;
    }
    if (dir4Y(heading) != 0 && acceptable(x, wrapAdd(y, dy))) {
        dx = 0;
        return 1;
    }
    return 0;
}

// ---- Jumps, falls and landing ----

void Npc::updateFall() {
    if (!level) return;
    const int64_t c = cosFixed(heading), s = sinFixed(heading);
    const int64_t side = fixedToWorld(velocity.x), forward = fixedToWorld(velocity.y);
    const int32_t nx = heldInWorldExtent(int64_t{x} + ((side * c - forward * s) >> 12));
    const int32_t ny = heldInWorldExtent(int64_t{y} + ((forward * c + side * s) >> 12));
    int32_t nz = heldInWorldExtent(int64_t{z} + fixedToWorld(velocity.z));

    const int32_t ground =
        level->groundHeight(worldToFixed(nx), worldToFixed(ny), add16(worldToFixed(nz), kQueryRise));
    if (worldToFixed(nz) < ground) {
        applyFallDamage();
        velocity = Vec3{};
        nz = fixedToWorld(ground);
    }
    z = nz;

    if (canStandAt(worldToFixed(nx), worldToFixed(ny), worldToFixed(nz))) {
        // The hero or another character under it: it comes down where it is.
        if ((level->hero && level->hero->isNear(Vec3{nx, ny, nz}, kCharacterReach)) || findBlocker(Vec3{nx, ny, nz})) {
            velocity.x = velocity.y = 0;
            return;
        }
        x = nx;
        y = ny;
        return;
    }
    velocity.x = velocity.y = 0;
    if (state != kNpcJump) return;
    CollisionHit hit{};
    int32_t facing = 0;
    const int32_t sideKind = probeFace(hit, facing);
    if (sideKind != kSideLow && sideKind != kSideNoSlide) return;
    const int64_t rise = riseOverFace(hit);
    if (rise < kJumpWallRise && sideKind == kSideNoSlide && controller)
        controller->onObstacle(memberIndex(), hit, facing);
}

void Npc::applyFallDamage() {
    const int64_t drop = worldToFixed(wrapSub(fallStartZ, z));
    const bool cutscene = level && level->cutscenePlayer.running;
    int32_t percent = 0;
    if (drop > 0 && !cutscene) {
        percent = drop > kFall100 ? 100 : drop > kFall75 ? 75 : drop > kFall50 ? 50 : drop > kFall25 ? 25 : 0;
    }
    const int32_t share = static_cast<int32_t>(static_cast<int64_t>(percent) * maxHealth() / 100);
    if (state == kNpcLedgeFall) {
        state = kNpcLedgeLanding;
        if (health <= 0) {
            health = 1;
            takeDamage(1, kDamageLongFall);
        } else if (percent != 0) {
            takeDamage(share, kDamageLongFall);
        }
        return;
    }
    if (health <= 0) {
        health = 1;
        takeDamage(1, kDamageFall);
    } else if (percent != 0) {
        takeDamage(share, kDamageLongFall);
    }
    if (health > 0 && !isDeadOrDyingState(state)) {
        setAnimation(kLandAnimation, kPlayLoopForward);
        state = kNpcLanding;
    }
}

// ---- Ledges and climbing ----

int32_t Npc::findLedge(const Vec3& p, int32_t dx, int32_t dy, EdgeProbe& probe) {
    ledgeProbeBox = nullptr;
    probe = EdgeProbe{};
    if (!level || !level->collision) return 0;
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const int64_t cx = static_cast<int64_t>(p.x) + kLedgeAhead * dx, cy = static_cast<int64_t>(p.y) + kLedgeAhead * dy;
    AxisBox box;
    box.minX = static_cast<int32_t>(cx - kLedgeAlong * ax - kLedgeSide);
    box.maxX = static_cast<int32_t>(cx + kLedgeAlong * ax + kLedgeSide);
    box.minY = static_cast<int32_t>(cy - kLedgeAlong * ay - kLedgeSide);
    box.maxY = static_cast<int32_t>(cy + kLedgeAlong * ay + kLedgeSide);
    box.minZ = add16(p.z, kLedgeBottom);
    box.maxZ = add16(p.z, kLedgeTop);
    if (!level->collision->probeEdges(Vec3{dx, dy, -1}, box, probe)) return 0;
    ledgeProbeBox = probe.box;
    const auto sign = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    if (probe.sumZ <= 0 || sign(probe.sumX) != -dx || sign(probe.sumY) != -dy) return 0;

    const int32_t fx = add16(probe.limitX, -static_cast<int64_t>(dx) * kHeadRoomBack);
    const int32_t fy = add16(probe.limitY, -static_cast<int64_t>(dy) * kHeadRoomBack);
    AxisBox room;
    room.minX = add16(fx, -kLedgeSide);
    room.maxX = add16(fx, kLedgeSide);
    room.minY = add16(fy, -kLedgeSide);
    room.maxY = add16(fy, kLedgeSide);
    room.minZ = add16(probe.limitZ, -kHeadRoomFull);
    room.maxZ = probe.limitZ;
    if (!level->collision->collideBox(room)) return 1;
    room.minZ = add16(probe.limitZ, -kHeadRoomLow);
    if (level->collision->collideBox(room)) return 0;
    probe.found = kHangingProbe;
    return 1;
}

int32_t Npc::tryClimbStep() {
    const int32_t dx = dir4X(heading), dy = dir4Y(heading);
    EdgeProbe probe{};
    if (!findLedge(worldToFixed(Vec3{x, y, z}), dx, dy, probe) || (probe.found != 1 && probe.found != kHangingProbe))
        return 0;
    z = static_cast<int32_t>((static_cast<int64_t>(probe.limitZ) * 100 - kHangDrop) >> 16);
    x = wrapAdd(fixedToWorld(probe.limitX), -dx * kHangBack);
    y = wrapAdd(fixedToWorld(probe.limitY), -dy * kHangBack);
    heading = (heading + 512) & 0xC00;
    return 1;
}

// ---- Orders ----

void Npc::returnToIdle(int32_t force) {
    if (inScriptedWait()) return;
    if (!force && !oneOf(state, {kNpcWalk, kNpcRun, kNpcFacing, kNpcLanding, kNpcClimbEnd, kNpcPullUpBox})) return;
    const int32_t id = currentAnimationId();
    if (!weaponDrawn) {
        if (id != kNpcStandAnimation) setAnimation(kNpcStandAnimation, kPlayLoopForward);
    } else if (state == kNpcWalk || state == kNpcRun) {
        if (id != kNpcArmedStandAnimation) setAnimation(kNpcArmedStandAnimation, kPlayLoopForward);
    } else if (state == kNpcFacing) {
        if (id != kNpcArmedReadyAnimation && id != kNpcArmedStandAnimation)
            setAnimation(kNpcArmedReadyAnimation, kPlayLoopForward);
    } else if (id != kNpcArmedReadyAnimation) {
        setAnimation(kNpcArmedReadyAnimation, kPlayLoopForward);
    }
    state = kNpcIdle;
}

bool Npc::takeMoveTarget(int32_t px, int32_t py, int32_t pz) {
    moveTarget = Vec3{px, py, pz};
    if (squared2D(wrapSub(px, x), wrapSub(py, y)) < kTargetReached * kTargetReached) return false;
    if (!onBeam) return true;
    state = kNpcBeamWalk;
    setAnimation(kNpcBeamWalkAnimation, kPlayLoopForward);
    return false;
}

void Npc::walkTo(int32_t px, int32_t py, int32_t pz) {
    if (inScriptedWait() || orderHeld || !takeMoveTarget(px, py, pz)) return;
    state = kNpcWalk;
    playWalkAnimation();
}

void Npc::runTo(int32_t px, int32_t py, int32_t pz) {
    if (classMask == kNpcLevelledFighter) {
        walkTo(px, py, pz);
        return;
    }
    if (inScriptedWait() || orderHeld || !takeMoveTarget(px, py, pz)) return;
    state = kNpcRun;
    if (currentAnimationId() != kNpcRunAnimation) setAnimation(kNpcRunAnimation, kPlayLoopForward);
}

void Npc::startRunning() {
    if (classMask == kNpcLevelledFighter) {
        stopRunning();
        return;
    }
    if (inScriptedWait() || orderHeld || onBeam || state != kNpcWalk) return;
    state = kNpcRun;
    if (currentAnimationId() != kNpcRunAnimation) setAnimation(kNpcRunAnimation, kPlayLoopForward);
}

void Npc::stopRunning() {
    if (inScriptedWait() || orderHeld || onBeam || state != kNpcRun) return;
    state = kNpcWalk;
    playWalkAnimation();
}

void Npc::faceToward(int32_t px, int32_t py) {
    if (inScriptedWait()) return;
    previousState = state;
    state = kNpcFacing;
    moveTarget.x = px;
    moveTarget.y = py;
    if (weaponDrawn) playStandAnimation();
    else if (currentAnimationId() != kNpcStandAnimation) setAnimation(kNpcStandAnimation, kPlayLoopForward);
}

void Npc::becomeAlerted() {
    if (inScriptedWait()) return;
    const bool watching = (flags & kEntityWatching) != 0;
    if (state == kNpcLookAround) {
        if (watching && calm) iconCountdown = kCalmWatchTicks;
        return;
    }
    if (state != kNpcIdle && state != kNpcWalk && state != kNpcRun) return;
    previousState = state;
    state = kNpcLookAround;
    showOverheadIcon(kAlertIcon, watching ? kWatchAlertTicks : kAlertTicks);
    if (currentAnimationId() != kLookAround) setAnimation(kLookAround, kPlayLoopForward);
}

void Npc::startJump() {
    if (inScriptedWait()) return;
    if (oneOf(state, {kNpcIdle, kNpcWalk, kNpcBeamWalk, kNpcFacing})) {
        setAnimation(kWalkJump, kPlayLoopForward);
        velocity = Vec3{0, kWalkJumpForward, kWalkJumpUp};
    } else if (state == kNpcRun) {
        setAnimation(kRunJump, kPlayLoopForward);
        velocity = Vec3{0, kRunJumpForward, kRunJumpUp};
    } else {
        return;
    }
    acceleration = Vec3{0, 0, kFallAcceleration};
    state = kNpcJump;
}

void Npc::startFall() {
    if (inScriptedWait()) return;
    // A node climb falls only once past its top.
    if (state == kNpcClimbNode && z <= climbTopZ) return;
    // Knocked back in a fight (68), it falls in the animation it has.
    if (oneOf(state, {kNpcIdle, kNpcWalk, kNpcRun, kNpcBeamWalk, kNpcFacing, kNpcClimbNode}))
        setAnimation(kFallAnimation, kPlayLoopForward);
    else if (state != 68)
        return;
    // Forward off a walk, back off a climbing state (25 to 30, 33 to 36).
    int32_t forward = 0;
    if (state >= kNpcWalk && state <= kNpcBeamWalk) forward = -kFallForward;
    else if ((state >= kNpcClimbNode && state <= 30) || (state >= 33 && state <= 36)) forward = kFallForward;
    velocity = Vec3{0, forward, 0};
    acceleration = Vec3{0, 0, kFallAcceleration};
    fallStartZ = z;
    state = kNpcFall;
}

void Npc::fallOffLedge() {
    if (state == kNpcLedgeFall) return;
    velocity = Vec3{0, kLedgeFallBack, kLedgeFallUp};
    acceleration = Vec3{0, 0, kFallAcceleration};
    landingStarted = 0;
    sheatheWeapon();
    fallStartZ = z;
    setAnimation(kLedgeFallAnimation, kPlayLoopForward);
    state = kNpcLedgeFall;
    playFallCry();
    if (!level) return;
    const int32_t dz = level->random(-kPickupScatter, kPickupScatter);
    const int32_t dy = level->random(-kPickupScatter, kPickupScatter);
    const int32_t dx = level->random(-kPickupScatter, kPickupScatter);
    if (level->propPool) level->propPool->spawnHealth(wrapAdd(x, dx), wrapAdd(y, dy), wrapAdd(z, dz), 0, 1, 0);
}

void Npc::climbUpNode(const CollisionHit& hit, int32_t climbHeading) {
    if (inScriptedWait()) return;
    heading = climbHeading;
    if (hit.box) snapToEdge(*hit.box, climbHeading, kNodeSnap);
    climbTopZ = wrapAdd(z, kNodeClimbHeight);
    setAnimation(kNodeClimb, kPlayLoopForward);
    state = kNpcClimbNode;
}

void Npc::playScriptedAnimation(int32_t id, int32_t playFlags) {
    if (inScriptedWait()) return;
    animationQueueCount = 0;
    setAnimation(id, playFlags);
    state = kNpcScriptedAnimation;
}

void Npc::startScream() {
    if (inScriptedWait() || state == kNpcScream) return;
    const int32_t bit = level ? level->random(0, 1) : 0;
    setAnimation(kScreamFirst + bit, kPlayLoopForward);
    state = kNpcScream;
    if (!isFemaleModel(variant)) requestSound(kScream);
}

void Npc::playFallCry() {
    const SoundId cry = isFemaleModel(variant) ? kFemaleCry : kFallCry;
    if (!isSoundPlaying(cry)) requestSound(cry);
}

void Npc::playWalkAnimation() {
    const int32_t id = currentAnimationId();
    int32_t walk = weaponDrawn ? kNpcArmedWalkAnimation : kNpcWalkAnimation;
    if (classMask == kNpcLevelledFighter) walk = kNpcLevelledWalkAnimation;
    else if (classMask == kNpcStrongFighter) walk = kNpcStrongWalkAnimation;
    if (id != walk) setAnimation(walk, kPlayLoopForward);
}

void Npc::playStandAnimation() {
    const int32_t id = currentAnimationId();
    if (id == kNpcArmedStandAnimation || id == kNpcArmedIdleAnimation) return;
    setAnimation(id == kNpcArmedWalkAnimation ? kNpcArmedStandAnimation : kNpcArmedIdleAnimation, kPlayLoopForward);
    armedIdleTicks = 0;
}

void Npc::applyRootMotion() {
    int32_t side = wrapAdd(rootSample.x, pairOffset[0] * 16);
    int32_t forward = wrapAdd(rootSample.y, pairOffset[1] * 16);
    pairOffset[0] = pairOffset[1] = 0;
    // Standing ready, it keeps its place.
    if (currentAnimationId() == kNpcArmedReadyAnimation) side = forward = 0;
    moveWithCollision(heading, side, forward);
}

void Npc::emitNoise(int32_t type, int32_t px, int32_t py, int32_t pz) {
    if (noisy && level && level->alarm) level->alarm->addNoise(type, px, py, pz);
}

// ---- Reactions ----

int32_t Npc::onPushed(int32_t knockDir, int32_t pushDir, int32_t distance, int32_t force, int32_t) {
    if (!acceptsTakedown(knockDir, pushDir) || state == kNpcKnockedDown) return 0;
    if (distance == 0) {
        // A shove: it staggers where it stands.
        pushTicks = kPushTicks;
        heading = pushDir + 2048;
        pushHeading = pushDir;
        if (state != kNpcStaggered) {
            playFallCry();
            state = kNpcStaggered;
            setAnimation(kStagger, kPlayForward);
        }
        return 1;
    }
    if (knockPhase > 0) return 1;

    int32_t backHeading = pushDir;
    if (pushTicks != 0) {
        // Pushed again before the last one wore off: far enough, it goes down.
        pushTicks++;
        if (knockDistance > kKnockDownDistance) {
            if (currentAnimationId() != kKnockedOver) {
                playFallCry();
                heading = knockDir + 2048;
                setAnimation(kKnockedOver, kPlayForward);
                state = kNpcKnockedDown;
            }
            pushResistance = 0;
        }
        backHeading = pushHeading;
    } else {
        pushTicks = kPushTicks;
        heading = (pushDir + 2048) & 4095;
        pushHeading = pushDir;
        const bool over = force || (level ? level->random(100, 400) : 100) > pushResistance;
        if (over) {
            if (currentAnimationId() != kKnockedOver) {
                state = kNpcKnockedDown;
                setAnimation(kKnockedOver, kPlayForward);
                heading = (knockDir + 2048) & 4095;
                playFallCry();
            }
            distance = kForcedKnockDistance;
        } else if (currentAnimationId() != kStagger) {
            state = kNpcStaggered;
            setAnimation(kStagger, kPlayForward);
            if (!isFemaleModel(variant)) playFallCry();
        }
        pushResistance = force || pushResistance <= kResistanceStep ? 0 : pushResistance - kResistanceStep;
        knockDistance = distance;
    }

    // Knocked back along the push, where the ground and the room allow.
    const int32_t tx = heldInWorldExtent(int64_t{x} + ((static_cast<int64_t>(distance) * sinFixed(backHeading)) >> 12));
    const int32_t ty = heldInWorldExtent(int64_t{y} - ((static_cast<int64_t>(distance) * cosFixed(backHeading)) >> 12));
    const bool knockedOver = currentAnimationId() == kKnockedOver;
    if (!level) return knockedOver ? 1 : 0;
    const int64_t ground = level->groundHeightCm(tx, ty, wrapAdd(z, kKnockBackSearch));
    const int64_t step = ground - z;
    if (step <= kKnockBackStepLimit && step >= -kKnockBackStepLimit &&
        canStandAt(worldToFixed(tx), worldToFixed(ty), worldToFixed(z)) && !findBlocker(Vec3{tx, ty, z})) {
        x = tx;
        y = ty;
        knockDistance = wrapAdd(knockDistance, distance);
        snapToGround();
        if (state != kNpcStaggered && state != kNpcKnockedDown) {
            state = kNpcStaggered;
            playFallCry();
        }
        return 1;
    }
    return knockedOver ? 1 : 0;
}

void Npc::knockDown(int32_t knockHeading) {
    if ((flags & kNpcUnshakeableFlags) || state == kNpcKnockedDown) return;
    setAnimation(kKnockedOver, kPlayLoopForward);
    playFallCry();
    heading = (knockHeading + 2048) & 4095;
    knockSlide = 0;
    knockSpeed = 0;
    state = kNpcKnockedDown;
}

void Npc::knockDownAndProvoke(int32_t knockHeading) {
    if ((flags & kNpcUnshakeableFlags) || state == kNpcKnockedDown) return;
    setAnimation(kKnockedOver, kPlayLoopForward);
    knockSlide = 1;
    knockSpeed = kProvokedSlide;
    heading = (knockHeading + 2048) & 4095;
    if (state != kNpcStaggered) playFallCry();
    if (classMask == kNpcProvokableGuard) {
        flags |= kEntityProvoked;
        classMask = kNpcSwordGuard;
        if (attachmentCount > 0) attachmentBones[0] = kHiddenBone;
        setController(kControllerCombatGroup);
    }
    state = kNpcKnockedDown;
}
