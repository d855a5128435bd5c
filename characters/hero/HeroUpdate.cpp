// The hero's frame: timers, the death check, the animation step, the ride
// on moving ground, root motion and knock-back, trap areas, the movement
// integration, catches, heading easing, the body check, the state body and
// the world position.
#include "characters/hero/Hero.h"

#include "actors/objects/Pendulum.h"
#include "actors/objects/Rope.h"
#include "actors/objects/ShootableTrap.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "level/triggers/TriggerZones.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// Distances here are 16.16 fixed-point metres: 1.89 x 65536 gives 123863.
constexpr int32_t kHangDrop = 123863;      // 1.89 m
constexpr int32_t kHangBack = 5242;        // 0.08 m
constexpr int32_t kHangRise = 5899;        // 0.09 m
constexpr int32_t kKnockBackReach = 10486;  // 0.16 m
// The tags of the sword trail's ends: the sword hand and the blade's tip.
constexpr int32_t kBladeBaseTag = 1;
constexpr int32_t kBladeTipTag = 6;

template <int N>
bool inList(int32_t s, const int32_t (&list)[N]) {
    for (int32_t v : list) {
        if (v == s) return true;
    }
    return false;
}

}  // namespace

bool isStandSetState(int32_t s) {
    static const int32_t kSet[] = {0, 1, 83, 88};
    return inList(s, kSet);
}

bool isWalkSetState(int32_t s) {
    static const int32_t kSet[] = {3, 118, 58, 44, 82, 91, 86, 87};
    return inList(s, kSet);
}

bool isRunSetState(int32_t s) {
    static const int32_t kSet[] = {4, 80, 42, 43, 93};
    return inList(s, kSet);
}

// Decides whether update() calls integrateMovement() this frame. States outside the set are moved
// only by their own state body, by moving ground or by a push-out.
bool isIntegratedState(int32_t s) {
    static const int32_t kSet[] = {2, 7, 38, 37, 33, 8, 9, 10, 11, 13, 114, 49, 15};
    return isStandSetState(s) || isWalkSetState(s) || isRunSetState(s) || (s >= 39 && s <= 80) || inList(s, kSet);
}

// State 33 counts only while animation 394 plays, so the same state can switch between
// animation-driven and ordinary movement as its animation changes.
bool isRootMotionState(int32_t s, int32_t animationId) {
    static const int32_t kSet[] = {37, 38, 49, 114};
    return inList(s, kSet) || (s >= 65 && s <= 79) || (s == 33 && animationId == 394);
}

// Gates the wall push-out in rideMovingGround() and checkBody(). A state left out of this list may
// overlap the level's boxes without being moved or sent back to the safe position.
bool isPushOutState(int32_t s) {
    static const int32_t kSet[] = {15, 33, 37, 38, 42, 43, 44, 49, 58, 80, 82, 83, 86, 87, 88, 91, 93, 114, 118};
    return (s >= 0 && s <= 4) || (s >= 6 && s <= 11) || inList(s, kSet);
}

bool isFightState(int32_t s, bool weaponDrawn) {
    return (s >= 39 && s <= 80) || (weaponDrawn && (s == 0 || s == 3 || s == 4));
}

int32_t Hero::needsWallPushOut() const { return isPushOutState(state) ? 1 : 0; }

// Hands the frame to one body according to the state. State 13 lies inside the climb range 12 to
// 29 but is caught by its own case first. States that match nothing, such as 45, run no body at
// all.
void Hero::runStateBody() {
    switch (state) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 36: case 42: case 43: case 80: case 114:
        updateGroundState();
        break;
    case 6: case 7: case 8: case 9: case 10: case 11:
        updateAirState();
        break;
    case 30:
        updateRopeState();
        break;
    case 31:
        updateHookState();
        break;
    case 81: case 82: case 83: case 84: case 85: case 86: case 87: case 88: case 89:
    case 91: case 92: case 93: case 94: case 109: case 110: case 111: case 112: case 113:
        updateCarryState();
        break;
    case 13: case 32: case 33: case 34: case 35: case 37: case 38:
        updateTakedownState();
        break;
    case 102: case 103: case 104: case 116: case 117: case 118: case 119: case 120:
        updateTerminalState();
        break;
    default:
        if (state >= 12 && state <= 29) updateClimbState();
        break;
    }
}

// Tries the hero's own box first, and the carried crate's box only when his own needs no push.
// Returns 1 after a push, but only one axis is corrected, so he may still overlap something;
// checkBody() therefore tests the position again.
int32_t Hero::pushBodyOut() {
    CollisionWorld* world = level ? level->collision : nullptr;
    if (!world) return 0;
    AxisBox box{};
    Vec3 push{};
    collisionBox(box, physPosition.x, physPosition.y, physPosition.z);
    int32_t pushed = world->pushOut(box, push);
    if (!pushed && isCrate(heldObject)) {
        carriedObjectBox(box, physPosition.x, physPosition.y, physPosition.z);
        pushed = world->pushOut(box, push);
    }
    if (!pushed) return 0;
    // Only the smallest non-zero push is taken; ties go to x, then y.
    const int64_t mx = std::llabs(push.x), my = std::llabs(push.y), mz = std::llabs(push.z);
    int32_t axis = -1;
    int64_t best = 0;
    const int64_t sizes[3] = {mx, my, mz};
    for (int32_t a = 0; a < 3; a++) {
        // Zero components are skipped, since an axis without overlap would otherwise win as the
        // smallest. For a push of (300, -120, 0) z is skipped, y beats x, and only 120 is taken
        // off physPosition.y.
        if (sizes[a] != 0 && (axis < 0 || sizes[a] < best)) axis = a, best = sizes[a];
    }
    if (axis == 0) physPosition.x += push.x;
    if (axis == 1) physPosition.y += push.y;
    if (axis == 2) physPosition.z += push.z;
    return 1;
}

// The height query starts one step above the feet, so a low rise counts as ground. groundRecord is
// read straight after the query, before another lookup can replace it. He is on the ground only
// when the height equals his z exactly.
void Hero::sampleGroundAfterPush() {
    standingGroundHeight = groundHeightAt(physPosition.x, physPosition.y, physPosition.z + kHeroStep);
    standingGround = groundRecord;
    onGroundByte = standingGroundHeight == physPosition.z ? 1 : 0;
}

// Carries him by the distance the standing object's minimum corner has moved since the stored
// position. With the corner going from x 1000 to 1040, he moves 40 along x too. An object that has
// not moved ends the method early, with movedWithNode left at 0.
void Hero::rideMovingGround() {
    movedWithNode = 0;
    CollisionBox* node = standingNode;
    if (!node) return;
    if (node->maxZ < kLoweredBelowZ) {
        // The object fell out of the world: he falls instead of riding it down.
        if (state >= HeroStepOntoBeam && state <= HeroRaisedOnBeam) {
            startFall(*this, 19);
        } else if (state >= HeroHang && state <= HeroSideJump) {
            // While he hangs, his position is kept near his hands (the ledge probe below adds only
            // 0.09 m), so it is lowered by 1.89 m before the fall starts.
            physPosition.z -= kHangDrop;
            startFall(*this, 19);
        }
        standingNode = nullptr;
        return;
    }
    const Vec3 corner{node->minX, node->minY, node->minZ};
    if (corner.x == nodeLastPosition.x && corner.y == nodeLastPosition.y && corner.z == nodeLastPosition.z) return;
    const Vec3 delta{corner.x - nodeLastPosition.x, corner.y - nodeLastPosition.y, corner.z - nodeLastPosition.z};
    movedWithNode = 1;
    nodeLastPosition = corner;
    physPosition = Vec3{physPosition.x + delta.x, physPosition.y + delta.y, physPosition.z + delta.z};
    // Outside the push-out states only a hanging hero needs a check, because his ledge may have
    // been carried to where he can no longer hold it.
    if (!needsWallPushOut()) {
        if (state != HeroHang) return;
        // Rounds the facing to the nearest quarter turn and gives an even index into the eight
        // directions. Facing 900 gives 1412 >> 9 = 2; facing 3700 gives 4212 >> 9 = 8, which the
        // mask wraps to 0.
        const int32_t index = ((facing + 512) >> 9) & 6;
        const int32_t a = kEightDirectionX[index], b = kEightDirectionY[index];
        const Vec3 hands{physPosition.x - a * kHangBack, physPosition.y - b * kHangBack, physPosition.z + kHangRise};
        EdgeProbe probe{};
        if (probeLedgeAhead(hands, a, b, probe) == 0 || probe.found != 1) {
            // With no ledge left to hold, the ride is undone before he drops, so the fall starts
            // from where he was before the object moved.
            physPosition = Vec3{physPosition.x - delta.x, physPosition.y - delta.y, physPosition.z - delta.z};
            dropOffEdge();
        }
        return;
    }
    pushBodyOut();
    sampleGroundAfterPush();
}

// Finds the first armed trap whose item shape holds his x and y and whose height is within 20 of
// his, then compares it with last frame's trap. Entering and leaving each change the footprints,
// speed and flags once; stepping straight from one trap into another counts as neither.
void Hero::updateTrapArea() {
    ShootableTrap* before = trapArea;
    trapArea = nullptr;
    Level* lv = level;
    if (lv && lv->shootableTraps) {
        for (int32_t i = 0; i < lv->shootableTrapCount; i++) {
            ShootableTrap* trap = lv->shootableTraps[i];
            if (!trap || !trap->armed) continue;
            if (std::llabs(static_cast<int64_t>(trap->z) - z) > 20) continue;
            const LevelData& data = lv->levelData;
            if (trap->itemIndex < 0 || trap->itemIndex >= data.itemCount || !data.items) continue;
            if (!hitTestShape(x, y, data.items[trap->itemIndex], 0)) continue;
            trapArea = trap;
            break;
        }
    }
    FootprintTrail* prints = lv ? lv->footprints : nullptr;
    if (trapArea && !before) {
        if (prints) prints->budget = -1, prints->textureId = 158, prints->heightOffset = 30;
        speedFactor = 128;
        modeFlags |= kHeroTrapSlowed;
        trapAreaSlowed = 1;
    } else if (!trapArea && before) {
        if (prints) prints->budget = 30, prints->textureId = 159, prints->heightOffset = 10;
        speedFactor = kNormalSpeedFactor;
        modeFlags &= ~kHeroTrapSlowed;
        trapAreaSlowed = 0;
    }
    if (!trapArea) return;
    // Runs on every frame he spends in a trap that is in state 3. weaponDrawn is cleared so that
    // the stance change later in update() does not draw the weapon again at once.
    if (trapArea->state == 3) {
        if (weapon == 2) {
            setState(HeroStand);
            sheatheWeapon();
            selectWeapon(2, 0);
            weaponDrawn = 0;
        }
        takeDamage(-2, 4);
    }
    // While trapAreaGrace lasts, he moves at factor 204 without the slowed flag, and each frame
    // inside uses up one count. At zero the factor falls to 128.
    if (trapAreaGrace == 0) {
        speedFactor = 128;
        modeFlags |= kHeroTrapSlowed;
        trapAreaSlowed = 1;
    } else {
        speedFactor = 204;
        modeFlags &= ~kHeroTrapSlowed;
        trapAreaSlowed = 0;
        trapAreaGrace--;
    }
}

// Closes half of the remaining angle per frame, along the shorter way round a circle of 4096. From
// 4000 to 200 the difference is 296, so facing becomes 4148, wrapped to 52.
void Hero::easeHeading() {
    if (facing == targetHeading) return;
    int32_t diff = (targetHeading - facing) & 4095;
    // Half of a difference of 1 truncates to zero, so the last unit is taken directly; otherwise
    // facing would never reach the target.
    if (diff == 1 || diff == 4095) {
        facing = targetHeading & 4095;
        return;
    }
    if (diff > 2048) diff -= 4096;
    facing = (facing + diff / 2) & 4095;
}

// Keeps the last position and facing at which he could stand, as the place to return to. When he
// cannot stand and a push does not free him, both are restored together.
void Hero::checkBody() {
    if (canStandAt(physPosition.x, physPosition.y, physPosition.z)) {
        safePosition = physPosition;
        safeHeading = facing;
        return;
    }
    if (!needsWallPushOut()) return;
    if (pushBodyOut() && canStandAt(physPosition.x, physPosition.y, physPosition.z)) {
        safePosition = physPosition;
        safeHeading = facing;
    } else {
        physPosition = safePosition;
        facing = safeHeading;
    }
    // The target is set to the final facing so that easing does not turn him back into the
    // obstacle. Ground and standing object are then looked up again, because the position may have
    // changed.
    targetHeading = facing;
    sampleGroundAfterPush();
    takeStandingNode();
    collisionStatus = 0;
}

// During the countdown the rope is aimed again every frame. The anchor is first moved to 80 above
// its target, in both world and fixed units, so the rope follows a moving target without a frame's
// delay.
void Hero::updateRope() {
    if (ropeCountdown > 0) {
        ropeCountdown--;
        Entity* anchor = grapplingRope ? grapplingRope->anchorObject : nullptr;
        if (anchor == &grappleAnchor && grappleTarget) {
            grappleAnchor.x = grappleTarget->x;
            grappleAnchor.y = grappleTarget->y;
            grappleAnchor.z = grappleTarget->z + 80;
            grappleAnchor.point = worldToFixed(Vec3{grappleAnchor.x, grappleAnchor.y, grappleAnchor.z});
        }
        if (grapplingRope) grapplingRope->attachToward(physPosition.x, physPosition.y, physPosition.z + kRopeRise, anchor);
    }
    if (ropeActive && grapplingRope) grapplingRope->update();
}

// Replaces velocity with the animation's own step, turned to his facing and scaled by sizeFactor.
// Acceleration is cleared so that nothing adds to that step. rootMotionUsed keeps placeInWorld()
// from adding the animation's offset a second time.
void Hero::applyFrameRootMotion() {
    int32_t ox = 0, oy = 0;
    rotateOffset(ox, oy, facing, rootSample.x, rootSample.y, sizeFactor);
    velocity[0] = worldToFixed(ox);
    velocity[1] = worldToFixed(oy);
    velocity[2] = 0;
    for (int32_t& a : acceleration) a = 0;
    rootMotionUsed = 1;
    stopAtSteps();
}

// Must run after applyFrameRootMotion(), which would wipe the acceleration added here. The pending
// flag and the attacker are cleared at the end, so one hit acts once.
void Hero::applyKnockBack() {
    if (!knockBackPending) return;
    Entity* source = attacker;
    if (source) {
        // Half a turn from the attacker's heading makes him face the blow: heading 3000 gives
        // 5048, wrapped to 952. The target is set too, so easeHeading() leaves the turn alone.
        facing = targetHeading = (source->heading + 2048) & 4095;
        // Only a pendulum pushes with its swing.
        if (source->listIndex == kListPendulums && level && level->lists[kListPendulums] &&
            source->listSlot >= 0 && source->listSlot < level->listCounts[kListPendulums] &&
            level->lists[kListPendulums][source->listSlot] == source) {
            // The strength is a plain number: a plain product. Any item's
            // s16 strength gives it exactly; a strength a loaded scripted
            // change has run out of that range is held, with what the frame
            // has already gathered, inside the extent the integration adds
            // in 32 bits.
            const int64_t reach = int64_t{static_cast<Pendulum*>(source)->gravity} * kKnockBackReach;
            // The push goes along (sine, -cosine) of the pendulum's heading, in 64-bit products.
            // With strength 2 and a sine of 4096, x gains 20972.
            const int64_t sine = sinFixed(source->heading), cosine = cosFixed(source->heading);
            acceleration[0] = heldInExtent(int64_t{acceleration[0]} + ((reach * sine) >> 12));
            acceleration[1] = heldInExtent(int64_t{acceleration[1]} + ((reach * -cosine) >> 12));
        }
    }
    knockBackPending = 0;
    attacker = nullptr;
    if (state == HeroBalance || state == HeroBeamTurn || state == HeroRaisedOnBeam) beamGuardSuspended = 1;
}

// Looks for ground below a point beyond the hands, starting 180 above it. Ground lower than that
// point means the object is being moved over a drop, so he lets go.
void Hero::checkHeavySupport() {
    if ((state != HeroPushHeavy && state != HeroHoldHeavy && state != HeroLetGoHeavy) || !heldObject) return;
    if (!level) return;
    // 40 cm further along his local y than the hands.
    Vec3 local = heldOffset();
    local.y += 40;
    const Vec3 p = heldPoint(local);
    if (level->groundHeightCm(p.x, p.y, p.z + 180) < p.z) {
        setAnimation(275, 17);
        setState(HeroLetGoHeavy);
    }
}

void Hero::placeInWorld() {
    // The frame's small steps (a climb, a root motion) may have taken him
    // past the edge of the world: he ends the frame on it.
    for (int32_t* w : {&physPosition.x, &physPosition.y, &physPosition.z}) *w = heldInExtent(*w);
    int32_t ox = 0, oy = 0;
    const int32_t anim = currentAnimationId();
    // The animation's offset is added to the world position only, never to physPosition, so it
    // does not build up from frame to frame. The cases listed here go without it.
    const bool rootOffsetOff = anim == 88 || anim == 121 || anim == 346 || state == HeroCrouchMove ||
                               state == HeroDead || state == HeroFailed ||
                               state == HeroAimThrow || state == HeroThrowItem || state == HeroPlaceItem ||
                               rootMotionUsed;
    if (!rootOffsetOff) rootMotionOffset(ox, oy, facing, sizeFactor);
    x = fixedToWorld(physPosition.x) + ox;
    y = fixedToWorld(physPosition.y) + oy;
    z = fixedToWorld(physPosition.z);
    shadowAnchor.x = x;
    shadowAnchor.y = y;
    const bool atOwnHeight = anim == 90 || anim == 118 || anim == 119 || anim == 120 || anim == 121 || anim == 92;
    if (level) shadowAnchor.z = level->groundHeightCm(x, y, atOwnHeight ? z : z + 180);
    heading = facing;
}

// Ages the existing trail before adding this frame's segment, so the new one starts fresh. Without
// an attack animation the trail is emptied at once.
void Hero::updateSwordTrail() {
    TrailEffect* trail = swordTrail;
    if (!trail) return;
    if (trail->active) trail->age();
    if (!isAttackAnimationPlaying()) {
        trail->reset();
        return;
    }
    trail->active = 1;
    // The blade runs from the hand that holds it to its tip, both as posed
    // this frame, in world units.
    Vec3 base{}, tip{};
    boneTranslation(kBladeBaseTag, base);
    boneTranslation(kBladeTipTag, tip);
    trail->colourStyle = gGame && gGame->progress ? gGame->progress->weaponUpgrade : 0;
    trail->addFlatSegment(heldPoint(base), heldPoint(tip));
}

// Runs the frame in a fixed order: the animation advances first because later steps read its
// state, forces are gathered before integration, and the body is checked before the state body
// acts. The world position follows last, from the settled physPosition.
int32_t Hero::update() {
    if (resumePauseCountdown >= 0) resumePauseCountdown--;
    if (state != HeroKillMove && state != HeroKillSlowMotion && level) level->setGameSpeed(100, false);
    if (weaponDrawSync == 1 && !isWeaponDrawn()) weaponDrawSync = 0;
    if (attachmentBones && attachmentCount > 0) attachmentBones[0] = kHiddenBone;
    rootMotionUsed = 0;
    beamGuardSuspended = 0;
    updateRope();
    if (bumpCooldown > 0) bumpCooldown--;

    // On the ground he plays the death animation; in the air die() is called directly. The state
    // tests keep a death in progress from starting again on the next frame.
    if (health <= 0 && !isDyingOrAfter(state) && state != HeroKnockedDown) {
        if (onGroundByte) {
            setAnimation(173, 17);
            setState(HeroDying);
        } else {
            die();
        }
    }
    // Held at its full value throughout the jump, so the countdown begins only once he has left
    // that state.
    if (state == HeroJump) jumpBoostCountdown = kJumpBoostFrames;
    else if (jumpBoostCountdown > 0) jumpBoostCountdown--;
    animationEnded = static_cast<uint8_t>(advanceAnimation(1, 0));

    rideMovingGround();
    // Coming out of a fight into standing stops him dead, unless the ground is steep, where his
    // velocity is kept.
    if (isFightState(previousState, weaponDrawn != 0) && state == HeroStand && !steepGround(onGroundByte, standingGround)) {
        velocity[0] = velocity[1] = velocity[2] = 0;
    }
    updateFightMode();
    if (isRootMotionState(state, currentAnimationId())) applyFrameRootMotion();
    applyKnockBack();
    checkHeavySupport();
    updateTrapArea();
    walkFrames = isWalkSetState(state) ? walkFrames + 1 : 0;
    runFrames = isRunSetState(state) ? runFrames + 1 : 0;

    recordForceVolumePushes();
    if (isIntegratedState(state)) integrateMovement();
    if (state == HeroJump || state == HeroKillMove || state == HeroWallRunUp) {
        // Remembered before the grabs, because a successful one can change the state that the rope
        // test depends on.
        const bool jumping = state == HeroJump;
        tryGrabLedgeAhead();
        tryClimbOntoBeam();
        if (jumping) tryGrabRope();
    }
    // Easing comes before the body check, so the safe heading stored there is the one he really
    // has this frame.
    easeHeading();
    checkBody();

    bool bodySkipped = false;
    // A drawn weapon in a plain stand, walk or run state is turned into the matching drawn stance.
    // The state body waits until the next frame, so it does not act on a state that was only just
    // set.
    if (weaponDrawn && (state == HeroStand || state == HeroWalk || state == HeroRun)) {
        drawWeapon();
        selectWeapon(2, 1);
        const DrawnStance drawn = drawnStance(state);
        setAnimation(drawn.animation, 17);
        setState(drawn.state);
        bodySkipped = true;
    }
    if (!bodySkipped) runStateBody();
    // The frame run again from the body has already done what follows.
    if (frameRunAgain) {
        frameRunAgain = 0;
        return 0;
    }
    if (previousState == HeroWallRunUp && state != HeroWallRunUp && isSoundPlaying(14)) stopSound(14);
    placeInWorld();
    updateSwordTrail();
    return 0;
}
