// The per-tick think: the steps before the state switch, each state's
// continuation, and the noise the character makes after it.
#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/gameplay/NpcEncounterScreen.h"
#include "graphics/FixedMath.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/update/AlarmState.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Ground queries start this far above the feet (1.8 m).
constexpr int32_t kQueryRise = 117964;
// A walker or runner follows the ground down by at most this (world units).
constexpr int32_t kStepDownLimit = 31457;
constexpr int32_t kBeamBox = 4;
constexpr int32_t kWatchIcon = 8;
constexpr int32_t kWatchIconTicks = 30;
// Squared: far from the target (3D), and the progress that counts.
constexpr uint64_t kStuckDistanceSquared = 450 * 450;
constexpr uint64_t kStuckProgressSquared = 400 * 400;
// The count has to go past this, so the report comes on the 16th counted tick, not the 15th.
constexpr int32_t kStuckTicks = 15;
constexpr uint64_t kArrivalDistanceSquared = 30 * 30;
constexpr int32_t kArrivalHeight = 200;
// Ground speeds in sixteenths of a world unit per tick at normal speed.
constexpr int32_t kWalkSpeed = 256;
// In sixteenths of a unit, 160 is 10 units a tick; the plain walk's 256 is 16 and the run's 512 is
// 32. scaledSpeed stretches these by the time step before use.
constexpr int32_t kArmedWalkSpeed = 160;
constexpr int32_t kRunSpeed = 512;
constexpr int32_t kBeamSpeed = 160;
constexpr int32_t kCorpseFade = 512;
constexpr int32_t kLyingTicks = 15;
constexpr int32_t kSlidLyingTicks = 40;
// Dazed after a grab it waits less than after a fight.
constexpr int32_t kGrabbedDazedTicks = 32;
// Npc::load clamps stateTimer to kLongestNpcWait, so a longer wait set here would be cut short by
// a save and load. The assertion keeps new values inside that range.
static_assert(kSlidLyingTicks <= kLongestNpcWait && kGrabbedDazedTicks <= kLongestNpcWait);
constexpr int32_t kHeroReach = 40;
constexpr int32_t kClimbStep = 31;
constexpr int32_t kStepOntoTopRise = 188;
constexpr int32_t kStepOntoTopReach = 52;
// The climbed box's top within reach (1.98 m) and a climb step (0.18 m).
constexpr int32_t kBoxTopReach = 129760;
constexpr int32_t kBoxClimbStep = 11796;
constexpr int32_t kCarryHeight = 179;
// One less than 150 squared: a squared distance of 22499 still passes the test in
// thinkHeavyCharge, 22500 does not.
constexpr uint64_t kCarryReachSquared = 22499;
constexpr int32_t kCarryBehind = 100;
constexpr int32_t kGrabHeight = 50;
constexpr int32_t kGrabReach = 120;
constexpr uint64_t kGrabReachSquared = uint64_t{kGrabReach} * kGrabReach;
// 4096 makes a full turn, so 682 is just under 60 degrees to either side of the heading.
constexpr int32_t kGrabArc = 682;
constexpr int32_t kAimRaise = 120;
constexpr int32_t kCarriedAimRaise = 40;
constexpr int32_t kArcherLaunchBone = 7;
constexpr uint32_t kAimAtCarriedItemFlag = 0x4;
constexpr int32_t kBowSound = 32;
constexpr int32_t kProjectileLift = 0x4000;  // 0.25 m a tick

// The death animation of a character found without health.
constexpr int32_t kDeath = 227;

// The hero states the think reacts to.
constexpr int32_t kHeroBlocking = 47;
constexpr int32_t kHeroBlockReaction = 48;
constexpr int32_t kHeroKnockedDown = 51;
constexpr int32_t kHeroKnockedDownAnimation = 207;

// An angle turned into -2047..2048.
int32_t signedAngle(int32_t a) {
    // The mask also brings negative angles into 0..4095: -100 becomes 3996 and comes back as -100.
    // A half turn stays 2048, while 2049 becomes -2047.
    const int32_t w = a & 4095;
    return w > 2048 ? w - 4096 : w;
}

Hero* levelHero(const Level* level) { return level ? level->hero : nullptr; }

// The held-object prop of the level's prop list, or null for anything else.
Prop* heldProjectile(Entity* held) { return held && held->listIndex == kListProps ? static_cast<Prop*>(held) : nullptr; }

}  // namespace

// Scales a per-tick amount by the current time step: 512 at half the normal step gives 256. The
// product is taken in 64 bits so that it cannot overflow before the division. With no game or
// shared runtime the amount comes back unchanged.
int32_t Npc::scaledSpeed(int32_t v) {
    const SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    const int64_t step = runtime ? runtime->timeStep : kNormalTimeStep;
    return static_cast<int32_t>(static_cast<int64_t>(v) * step / kNormalTimeStep);
}

// Heading 0 looks along negative y, so a quarter turn is added to the angle atan2Fixed gives. The
// sum is not reduced to one turn; callers that compare it or need 0..4095 mask it or use
// signedAngle.
int32_t Npc::headingTo(int32_t px, int32_t py) const { return atan2Fixed(wrapSub(px, x), wrapSub(py, y)) + 1024; }

// Aims at the hero's physics position turned into world units, not at the hero's x and y. With no
// hero the heading stays as it was.
void Npc::faceHero() {
    const Hero* hero = levelHero(level);
    if (!hero) return;
    heading = headingTo(fixedToWorld(hero->physPosition.x), fixedToWorld(hero->physPosition.y));
}

// Animation time runs 1024 to a frame, so frame 8 is reached at 8192. The answer stays true for
// the later frames too, which is why a caller that must act once also needs a mark such as
// shotReleased or a pointer it clears. Without an animation it is false.
bool Npc::reachedFrame(int32_t n) const { return animation && (animation->time & ~1023) >= n * 1024; }

// Returns the ground in fixed point, not world units. The search starts above the feet so that a
// step slightly higher than them is still found. onBeam is taken from the level's shared
// groundHit, so it must be read straight after the query, before another one replaces it. The
// level has to be set.
int32_t Npc::probeGroundHeight() {
    const int32_t ground = level->groundHeight(worldToFixed(x), worldToFixed(y), wrapAdd(worldToFixed(z), kQueryRise));
    const CollisionHit& hit = level->groundHit;
    onBeam = hit.kind == kHitBox && hit.box && hit.box->kind == kBeamBox ? 1 : 0;
    return ground;
}

// One tick: thinkBefore may end it early, otherwise the state's continuation runs, the position is
// held inside the world, and the noise follows. The states below use the level unchecked and rely
// on the test made here.
int32_t Npc::update() {
    if (!level) return 0;
    if (!thinkBefore()) return 0;
    thinkState();
    // Whatever its steps added, it ends the tick inside the world.
    for (int32_t* w : {&x, &y, &z}) *w = heldInWorldExtent(*w);
    // Comes after the clamp, so the noise is placed where the character really ends the tick.
    thinkAfter();
    return 0;
}

// Returns false to skip the state switch, the clamp and the noise for this tick. That happens to a
// living character far from the hero, and on a tick that asks for a new controller.
bool Npc::thinkBefore() {
    // Far from the hero only the dying and the dead go on.
    if (!nearHero && health > 0 && !isDeadOrDyingState(state)) return false;
    // This call matters for onBeam and groundHit; its height is not used. The height is asked for
    // again below, after the steps that can change the state.
    probeGroundHeight();
    // takeDamage starts no death for a sword or heavy strike, nor for a female voice: it only
    // plays the cry. Such a character is found here without health and begins to die. In other
    // states, such as knocked down, it first plays on until it is back in one of these four.
    if (health <= 0 && (state == kNpcIdle || state == kNpcWalk || state == kNpcRun || state == kNpcFacing))
        die(kDeath);
    // The kinds are compared, so a character that already has the wanted controller goes on
    // thinking. After a change the tick ends, and the state does not run under the new controller
    // until the next one.
    if (health > 0 && pendingControllerKind != 0 && (!controller || controller->kind() != pendingControllerKind)) {
        setController(pendingControllerKind);
        return false;
    }
    // The watch icon is shown only where no other icon stands, and the branch below takes away
    // only the watch icon, so icons shown for other reasons run their own time.
    if ((flags & kEntityWatching) && awareness == 0 && state == kNpcIdle) {
        if (overheadIcon == 0) showOverheadIcon(kWatchIcon, kWatchIconTicks);
    } else if (overheadIcon == kWatchIcon) {
        overheadIcon = 0;
        iconCountdown = 0;
    }
    if (panicTicks > 0) panicTicks--;

    // A walker or runner follows steps and slopes down; anyone else above
    // the ground falls.
    const int32_t ground = fixedToWorld(probeGroundHeight());
    if (z > ground) {
        const bool moving = state == kNpcWalk || state == kNpcRun || state == kNpcBeamWalk;
        if (moving && static_cast<int64_t>(z) - ground <= kStepDownLimit) z = ground;
        else startFall();
    }
    updateCombat();
    tickOverheadIcon();
    // Comes after the icon's own tick, so a character whose death began earlier in this tick loses
    // its icon at once.
    if (health <= 0 || isDeadOrDyingState(state)) {
        overheadIcon = 0;
        iconCountdown = 0;
    }
    // Resistance to pushes comes back by 100 a tick up to 1000, so from 0 it takes ten ticks.
    // While the character is staggered both values stand still.
    if (state != kNpcStaggered) {
        pushTicks = std::max(pushTicks - 1, 0);
        pushResistance = std::min(pushResistance + 100, 1000);
    }
    return true;
}

// An alarmed character (awareness 2) is heard through the level's alarm, and only when marked
// noisy; at awareness 1 it makes its noise directly. At awareness 0 nothing is emitted here.
void Npc::thinkAfter() {
    if (awareness == 2 && noisy) {
        if (level->alarm) level->alarm->addNoise(1, x, y, z);
    } else if (awareness == 1) {
        emitNoise(0, x, y, z);
    }
}

// Advances the current state by one tick. A nonzero result from advanceAnimation means the
// animation came to its end, and the id then tells which one follows, so a change of ids must be
// carried through each chain below. The hero may be null.
void Npc::thinkState() {
    Hero* hero = levelHero(level);
    switch (state) {
        case kNpcCreated:
            // The character's own place becomes its target, so a state that steers by moveTarget
            // has a point to use before any order arrives.
            moveTarget.x = x;
            moveTarget.y = y;
            setAnimation(kNpcStandAnimation, kPlayLoopForward);
            state = kNpcIdle;
            snapToGround();
            break;
        case kNpcIdle: thinkIdle(); break;
        case kNpcScriptedWait:
        case kNpcWaitInPlace:
        case kNpcScriptedAnimation:
        case kNpcAnimationQueue: thinkScripted(); break;
        case kNpcWalk:
        case kNpcRun:
        case kNpcBeamWalk: thinkMoving(); break;
        case kNpcFacing:
            if (advanceAnimation(0, 0) && weaponDrawn) {
                if (currentAnimationId() == kNpcArmedIdleAnimation)
                    setAnimation(kNpcArmedStandAnimation, kPlayLoopForward);
                else playStandAnimation();
            }
            // A levelled fighter in combat mode gains two ticks here instead of one, so it reaches
            // a given count in half the time. thinkIdle counts the same way.
            if (weaponDrawn && currentAnimationId() == kNpcArmedStandAnimation) {
                armedIdleTicks++;
                if (classMask == kNpcLevelledFighter && isInCombatMode()) armedIdleTicks++;
            }
            heading = headingTo(moveTarget.x, moveTarget.y);
            break;
        case kNpcLookAround:
            if (advanceAnimation(0, 0)) {
                const int32_t id = currentAnimationId();
                if (id == 221) setAnimation(222, kPlayLoopForward);
                else if (id == 223) returnToIdle(1);
            }
            if (!(flags & kEntityWatching)) faceHero();
            break;
        case kNpcJump:
            // Two chains of animations: 8, 9, 7 and 15, 16, 11. The last of each has no successor
            // here and goes on until the flight ends. flightStep runs on every tick, whichever
            // animation is playing.
            if (advanceAnimation(0, 0)) {
                const int32_t id = currentAnimationId();
                if (id == 8) setAnimation(9, kPlayLoopForward);
                else if (id == 9) setAnimation(7, kPlayLoopForward);
                else if (id == 15) setAnimation(16, kPlayLoopForward);
                else if (id == 16) setAnimation(11, kPlayLoopForward);
            }
            flightStep();
            break;
        case kNpcFall:
            advanceAnimation(0, 0);
            flightStep();
            break;
        case kNpcLanding:
            if (advanceAnimation(0, 0)) returnToIdle(0);
            break;
        case kNpcFatal:
            if (advanceAnimation(1, 0)) die(kDeath);
            else applyRootMotion();
            break;
        case kNpcDying: thinkDying(); break;
        case kNpcDeadWaiting:
            // Held here while the look is still to be taken, while there is no hero, or until the
            // hero's kill move is over.
            if ((flags & kEntityLookTaken) || !hero || hero->state == HeroKillMove) break;
            checkTriggerZones();
            // The state changes before the event runs, so this case is not entered a second time.
            // die clears eventId when it runs the event itself, and during the hero's kill move it
            // leaves it, so an event still set is run here.
            state = kNpcCorpse;
            if (eventId != -1) level->runScript(eventId, 0, 0);
            break;
        case kNpcCorpse:
        case kNpcDead:
            emitNoise(0, x, y, z);
            thinkCorpse();
            break;
        case kNpcRemoved: thinkCorpse(); break;
        case kNpcStaggered:
            if (advanceAnimation(0, 0)) returnToIdle(1);
            break;
        case kNpcKnockedDown: thinkKnockedDown(); break;
        case kNpcScream:
            if (advanceAnimation(0, 0)) returnToIdle(1);
            faceHero();
            break;
        case kNpcLedgeFall:
            // landingStarted lets 272 be set once; without it, each end of the looping animation
            // would start it again.
            if (advanceAnimation(0, 0) && !landingStarted) {
                setAnimation(272, kPlayLoopForward);
                landingStarted = 1;
            }
            flightStep();
            break;
        case kNpcLedgeLanding:
            if (advanceAnimation(0, 0)) {
                if (currentAnimationId() == 272) returnToIdle(1);
                else setAnimation(272, kPlayLoopForward);
            }
            break;
        case kNpcReaction:
            if (advanceAnimation(0, 0)) {
                setAnimation(kNpcStandAnimation, kPlayLoopForward);
                state = previousState;
            }
            faceHero();
            break;
        case kNpcClimbNode:
            // The climb has no fixed length: it rises 31 units a tick until tryClimbStep finds the
            // ledge in reach.
            z = wrapAdd(z, kClimbStep);
            if (advanceAnimation(0, 0) && currentAnimationId() != 30) setAnimation(30, kPlayLoopForward);
            if (tryClimbStep()) {
                setAnimation(31, kPlayLoopForward);
                state = kNpcPullUpLedge;
            }
            break;
        case kNpcPullUpLedge:
            // Once 24 is playing the test fails, so the controller hears of the finished climb a
            // single time even though the state stays the same.
            if (advanceAnimation(0, 0) && currentAnimationId() != 24) {
                setAnimation(24, kPlayLoopForward);
                if (controller) controller->onClimbDone(controller->indexOf(this));
            }
            break;
        case kNpcClimbEnd:
        case kNpcPullUpBox:
            // The animation plays with the position left alone, and the whole step onto the top is
            // made at its end: 188 units up and 52 along the eight-way direction of the heading.
            if (advanceAnimation(0, 0)) {
                z = wrapAdd(z, kStepOntoTopRise);
                x = wrapAdd(x, kStepOntoTopReach * dir8X(heading));
                y = wrapAdd(y, kStepOntoTopReach * dir8Y(heading));
                returnToIdle(0);
            }
            break;
        case kNpcPartnerAction:
            if (advanceAnimation(1, 0) && currentAnimationId() != 117) {
                // Animation 113 ends with the body facing the other way, so the heading takes the
                // half turn before 117 starts: 3000 becomes 5048, reduced to 952.
                if (currentAnimationId() == 113) heading = (heading + 2048) & 4095;
                setAnimation(117, kPlayLoopForward);
            }
            break;
        case kNpcClimbBox: thinkClimbBox(); break;
        case kNpcThrow: {
            const int32_t ended = advanceAnimation(1, 0);
            if (!shotReleased && reachedFrame(8)) {
                heading = headingTo(aimPoint.x, aimPoint.y) & 4095;
                if (Prop* thrown = lobProjectile(aimPoint))
                    thrown->trail = level->takeTrail(heading, Vec3{thrown->x, thrown->y, thrown->z}, 0);
                // Set even when lobProjectile gave nothing, so one throw makes one attempt.
                // Npc::save writes this mark for the state, so a load in the middle of the throw
                // does not release a second projectile.
                shotReleased = 1;
            } else if (ended) {
                setAnimation(kNpcStandAnimation, kPlayLoopForward);
                returnToIdle(1);
            }
            break;
        }
        case kNpcHeavyReady:
            if (advanceAnimation(1, 0)) setAnimation(kNpcStandAnimation, kPlayLoopForward);
            break;
        case kNpcHeavyBlow:
        case kNpcHeavyBlowEnd: thinkHeavyBlow(); break;
        case kNpcHeavyCharge: thinkHeavyCharge(); break;
        case kNpcHeavyCarry: thinkHeavyCarry(); break;
        case kNpcHeavyCountered:
            if (advanceAnimation(1, 0)) {
                takeDamage(100, kDamageCharacterDeath);
                // With this damage type takeDamage changes the state itself only by way of die. An
                // unchanged state therefore means the character goes back to ready; otherwise its
                // second attachment is hidden.
                if (state == kNpcHeavyCountered) {
                    setAnimation(272, kPlayLoopForward);
                    state = kNpcHeavyReady;
                } else if (attachmentCount > 1) {
                    attachmentBones[1] = kHiddenBone;
                }
            }
            break;
        case kNpcGrapplerReady:
            if (advanceAnimation(1, 0)) setAnimation(326, kPlayLoopForward);
            break;
        case kNpcArcherReady: advanceAnimation(1, 0); break;
        case kNpcArcherRaise:
            if (advanceAnimation(1, 0)) {
                setAnimation(161, kPlayLoopForward);
                state = kNpcArcherReady;
                if (attachmentCount > 0) attachmentBones[0] = 1;
            }
            break;
        case kNpcArcherLower:
            // The attachment goes to bone 5 once the animation is past frame 4 (4096), not at its
            // start; kNpcArcherRaise puts it on bone 1 at its end.
            if (animation && animation->time > 4096 && attachmentCount > 0) attachmentBones[0] = 5;
            if (advanceAnimation(1, 0)) {
                setAnimation(kNpcStandAnimation, kPlayLoopForward);
                state = kNpcIdle;
            }
            break;
        case kNpcArcherShoot: thinkArcherShot(); break;
        case kNpcArcherAfterShot:
            if (advanceAnimation(1, 0)) {
                const int32_t id = currentAnimationId();
                if (id == 169) {
                    setAnimation(168, kPlayLoopForward);
                } else if (id == 168) {
                    setAnimation(161, kPlayLoopForward);
                    state = kNpcArcherReady;
                }
            }
            break;
        case kNpcGrabbed:
            if (advanceAnimation(0, 0)) {
                state = kNpcDazed;
                setAnimation(62, kPlayLoopForward);
                stateTimer = kGrabbedDazedTicks;
            } else {
                applyRootMotion();
            }
            break;
        case kNpcDazed:
            // Set to 32, the timer reaches 0 on the 32nd tick and recovery begins in that same
            // tick. A negative value, which a loaded record may hold, counts as run out.
            stateTimer = stateTimer > 0 ? stateTimer - 1 : 0;
            if (stateTimer == 0) {
                state = kNpcRecovering;
                setAnimation(342, kPlayLoopForward);
            }
            break;
        case kNpcRecovering:
            if (!advanceAnimation(0, 0)) {
                applyRootMotion();
                break;
            }
            if (hero) heading = signedAngle(headingTo(hero->x, hero->y));
            state = kNpcIdle;
            setAnimation(kNpcArmedStandAnimation, kPlayLoopForward);
            // A provokable guard comes out of the daze as a provoked sword guard. Its kind is
            // changed before the controller is set, so the combat group takes it in as what it now
            // is, and a later recovery does not repeat the change.
            if (classMask == kNpcProvokableGuard) {
                flags |= kEntityProvoked;
                classMask = kNpcSwordGuard;
                if (attachmentCount > 0) attachmentBones[0] = kHiddenBone;
                setController(kControllerCombatGroup);
            }
            break;
        case kNpcPairedAction:
            if (!hero) break;
            advanceAnimation(1, 0);
            if (hero->state != HeroKillMove) returnToIdle(1);
            break;
        case kNpcGrab: thinkGrab(); break;
        case kNpcDisarmed: thinkDisarmed(); break;
        case kNpcThrowWait:
            // The target comes from the level. Until one is there the wait animation runs on; once
            // it is, the request is marked as answered and the throw starts.
            if (level->throwTarget) {
                setAnimation(329, kPlayLoopForward);
                state = kNpcThrowAtTarget;
                level->throwRequest = 0;
                heading = headingTo(level->throwTarget->x, level->throwTarget->y) & 4095;
            }
            advanceAnimation(1, 0);
            break;
        case kNpcThrowAtTarget:
            if (level->throwTarget && reachedFrame(5)) {
                throwAtSpecialTarget();
                // Clearing the target is what keeps this to one throw, as reachedFrame stays true
                // for the rest of the animation.
                level->throwTarget = nullptr;
            }
            if (advanceAnimation(1, 0)) startThrowLoop();
            break;
        case kNpcHoldProjectile: thinkHoldProjectile(); break;
        case kNpcTurnGuard:
            if (advanceAnimation(0, 0)) {
                // setup remakes the character, so animation, state, controller and sword are given
                // after it; set earlier, they could be replaced. load restores its fields after
                // setup for the same reason.
                setup(0, 8);
                setAnimation(kNpcStandAnimation, kPlayLoopForward);
                state = kNpcIdle;
                setController(kControllerCombatGroup);
                drawSword();
            }
            break;
        case kNpcThrowAtPoint:
            // One knife a throw: it counts as thrown even when none was free.
            if (!shotReleased && reachedFrame(5)) {
                throwAtTarget();
                shotReleased = 1;
            }
            if (advanceAnimation(1, 0)) state = kNpcIdle;
            break;
        default: break;
    }
}

// Standing, with the right loop chosen whenever an animation ends. An armed special fighter is
// left with what it is playing, unless that is the armed idle animation.
void Npc::thinkIdle() {
    // thinkKnockedDown sets orderHeld, which keeps thinkMoving from reporting the character as
    // stuck; back in idle the hold is over.
    orderHeld = 0;
    if (advanceAnimation(0, 0)) {
        if (!weaponDrawn) setAnimation(kNpcStandAnimation, kPlayLoopForward);
        else if (currentAnimationId() == kNpcArmedIdleAnimation)
            setAnimation(kNpcArmedStandAnimation, kPlayLoopForward);
        else if (classMask != kNpcSpecialFighter) playStandAnimation();
    }
    if (currentAnimationId() == kNpcArmedStandAnimation) {
        armedIdleTicks++;
        if (classMask == kNpcLevelledFighter && isInCombatMode()) armedIdleTicks++;
    }
}

// Runs the waits, single animations and queues that scripts ask for. In each ending the character
// returns to idle first and the controller is told second, so a next action the controller starts
// from onActionDone is not overwritten.
void Npc::thinkScripted() {
    const auto actionDone = [&] {
        if (controller) controller->onActionDone(controller->indexOf(this));
    };
    const auto drift = [&] {
        x = wrapAdd(x, stepDelta.x);
        y = wrapAdd(y, stepDelta.y);
        z = wrapAdd(z, stepDelta.z);
    };
    if (state == kNpcScriptedWait || state == kNpcWaitInPlace) {
        // A length of 3 waits three ticks and ends on the fourth; a length of 0 or less ends at
        // once. Only kNpcScriptedWait drifts by stepDelta meanwhile, kNpcWaitInPlace stays where
        // it is.
        if (waitTicks < waitLength) {
            advanceAnimation(0, 0);
            if (state == kNpcScriptedWait) drift();
            waitTicks++;
            return;
        }
        returnToIdle(1);
        actionDone();
        return;
    }
    drift();
    if (!advanceAnimation(1, 0)) return;
    if (state == kNpcScriptedAnimation) {
        // Only an animation played once ends the scripted animation.
        const int32_t playFlags = animation ? animation->flags : 0;
        // A looping animation also reports its end, once a round, but it goes on until something
        // else changes the state.
        if ((playFlags & kPlayForward) && !(playFlags & kPlayLoop)) {
            returnToIdle(1);
            actionDone();
        }
        return;
    }
    // The queue: the next id, or idle after the last (an empty queue too).
    if (animationQueueCount <= 1) {
        animationQueueCount = 0;
        returnToIdle(1);
        actionDone();
        return;
    }
    // Entry 0 is the id that has just played, so the queue moves down by one before the next
    // starts: 5, 9, 2 with count 3 becomes 9, 2 with count 2, and 9 is played.
    animationQueueCount--;
    std::copy(animationQueue + 1, animationQueue + kNpcQueueLength, animationQueue);
    animationQueue[kNpcQueueLength - 1] = 0;
    setAnimation(animationQueue[0], kPlayForward);
}

// Steers toward moveTarget: the animation is kept going, lack of progress is counted, the step is
// made with collision, then the ground under the new place decides about beam walking, and last
// the arrival is tested.
void Npc::thinkMoving() {
    if (state == kNpcBeamWalk) sheatheWeapon();
    if (advanceAnimation(0, 0)) {
        if (state == kNpcWalk) playWalkAnimation();
        else if (state == kNpcRun) setAnimation(kNpcRunAnimation, kPlayLoopForward);
        else setAnimation(kNpcBeamWalkAnimation, kPlayLoopForward);
    }

    // Far from its target and making no progress: the controller hears of it.
    const int32_t tx = wrapSub(moveTarget.x, x), ty = wrapSub(moveTarget.y, y), tz = wrapSub(moveTarget.z, z);
    if (squaredLength(tx, ty, tz) > kStuckDistanceSquared && !orderHeld) {
        // Progress is measured from stuckProbe, not from the last tick. Getting more than 400
        // units away from it moves the probe and clears the count; each tick inside that circle
        // adds one. After a report the count starts again from the same probe.
        if (squared2D(wrapSub(x, stuckProbe.x), wrapSub(y, stuckProbe.y)) > kStuckProgressSquared) {
            stuckProbe = Vec3{x, y, z};
            stuckTicks = 0;
        } else if (++stuckTicks > kStuckTicks) {
            stuckTicks = 0;
            if (controller && health > 0 && !isDeadOrDyingState(state)) controller->onStuck(controller->indexOf(this));
        }
    }

    // The cycle's own sideways sway, and a fixed forward speed.
    int32_t side = 0, forward = 0;
    // Negative is forward, since heading 0 looks along negative y. The animation's own forward
    // movement stays in use when none of the known cycles below is playing, for example during a
    // change into the walk.
    if (isWalkingOrRunning()) {
        side = rootSample.x;
        forward = rootSample.y;
    }
    const int32_t id = currentAnimationId();
    const int32_t kindWalk = classMask == kNpcStrongFighter    ? kNpcStrongWalkAnimation
                             : classMask == kNpcLevelledFighter ? kNpcLevelledWalkAnimation
                                                                : kNpcWalkAnimation;
    if (state == kNpcWalk && id == kindWalk) forward = -scaledSpeed(kWalkSpeed);
    else if (state == kNpcWalk && id == kNpcArmedWalkAnimation) forward = -scaledSpeed(kArmedWalkSpeed);
    else if (state == kNpcRun) forward = -scaledSpeed(kRunSpeed);
    else if (state == kNpcBeamWalk && id == kNpcBeamWalkAnimation) forward = -scaledSpeed(kBeamSpeed);

    heading = headingTo(moveTarget.x, moveTarget.y);
    // The height difference was taken before the move, while the flat distance in the arrival test
    // is measured after it.
    const int32_t rise = tz;
    moveWithCollision(heading, side, forward);

    // The step has changed the place, so the beam flag from the start of the tick no longer holds.
    probeGroundHeight();
    if (onBeam) {
        if (state != kNpcBeamWalk) {
            // Remembers whether it walked or ran, so that it goes on the same way after leaving
            // the beam.
            previousState = state;
            state = kNpcBeamWalk;
            setAnimation(kNpcBeamWalkAnimation, kPlayLoopForward);
        }
    } else if (state == kNpcBeamWalk) {
        state = previousState;
        if (state == kNpcWalk) playWalkAnimation();
        else if (state == kNpcRun) setAnimation(kNpcRunAnimation, kPlayLoopForward);
    }

    const bool moving = state == kNpcWalk || state == kNpcRun || state == kNpcBeamWalk;
    // The state is tested again because the move or the beam may have changed it. Arrival is under
    // 30 units on the flat but allows up to 200 in height, so a target point above or below the
    // floor can still be reached.
    if (moving && squared2D(wrapSub(moveTarget.x, x), wrapSub(moveTarget.y, y)) < kArrivalDistanceSquared &&
        rise < kArrivalHeight && rise > -kArrivalHeight) {
        returnToIdle(1);
        state = kNpcIdle;
        setAnimation(kNpcStandAnimation, kPlayLoopForward);
    }
}

// Acceleration is scaled by the game speed before it is added to the velocity, and updateFall then
// works with the new velocity. The additions wrap instead of overflowing.
void Npc::flightStep() {
    const int32_t f = level->gameSpeedFactor();
    velocity.z = wrapAdd(velocity.z, static_cast<int32_t>(mulFixed(acceleration.z, f)));
    velocity.x = wrapAdd(velocity.x, static_cast<int32_t>(mulFixed(acceleration.x, f)));
    velocity.y = wrapAdd(velocity.y, static_cast<int32_t>(mulFixed(acceleration.y, f)));
    updateFall();
}

void Npc::thinkDying() {
    Hero* hero = levelHero(level);
    emitNoise(2, x, y, z);
    if (!advanceAnimation(1, 0)) return;
    if (currentAnimationId() == 339) {
        setAnimation(340, kPlayForward);
        return;
    }
    if (flags & kEntityLookTaken) {
        // The hero takes the look: one frame drawn as it stands, then the
        // encounter screen, which moves the character on.
        flags &= ~kEntityLookTaken;
        // The flag is already cleared, so with the hero lost no screen opens, and the next
        // reported end of the animation takes the ordinary way below.
        if (hero && (hero->state == HeroDead || hero->state == HeroFailed)) return;
        Game* game = level->game ? level->game : gGame;
        if (!game) return;
        game->runGameplayFrame(false);
        game->screenStack.push(game, createZeroed<NpcEncounterScreen>(game, this));
        return;
    }
    // A missing hero is treated like a running kill move: the body waits in kNpcDeadWaiting, which
    // also does nothing until there is a hero.
    if (!hero || hero->state == HeroKillMove) {
        state = kNpcDeadWaiting;
        markByte = 0;
        return;
    }
    checkTriggerZones();
    state = kNpcCorpse;
}

// Fades the body and removes it once the level is used up. At normal speed a level of 2048 loses
// 512 a tick and the character goes on the fourth; a level already at 0 or below goes at once.
void Npc::thinkCorpse() {
    if (attachmentCount > 0 && attachmentBones[0] != kHiddenBone) attachmentBones[0] = kHiddenBone;
    int32_t fade = fadeLevel;
    if (fade > 0) fade -= scaledSpeed(kCorpseFade);
    fadeLevel = static_cast<int16_t>(std::max(fade, -kFadeOpaque));
    if (fadeLevel > 0) return;
    fadeLevel = kFadeOpaque;
    fadeStep = 0;
    // Only a corpse leaves its loot behind.
    remove(state == kNpcCorpse ? 1 : 0);
}

// After a slide the body lies 40 ticks on stateTimer with a single phase step left; otherwise it
// lies 15 phase steps. Clearing knockSlide ends the sliding and makes a repeated call choose the
// shorter wait.
void Npc::lieDown() {
    if (knockSlide) {
        stateTimer = kSlidLyingTicks;
        knockSpeed = 0;
        knockPhase = 1;
        knockSlide = 0;
    } else {
        knockPhase = kLyingTicks;
    }
}

// knockPhase holds the stage: 0 while falling, above 0 while lying, and -1 while getting up. The
// step from 1 goes straight to -1, since 0 would let the frame test at the end lay the character
// down again.
void Npc::thinkKnockedDown() {
    orderHeld = 1;
    emitNoise(4, x, y, z);
    if (knockSlide) moveWithCollision(heading, -9, knockSpeed);
    if (knockPhase > 0) {
        // Lying: it stays down while the hero stands over it.
        if (stateTimer != 0) {
            stateTimer = stateTimer > 0 ? stateTimer - 1 : 0;
            return;
        }
        const Hero* hero = levelHero(level);
        if (hero && hero->isNear(Vec3{x, y, z}, kHeroReach)) lieDown();
        else knockPhase = knockPhase == 1 ? -1 : knockPhase - 1;
        return;
    }
    if (advanceAnimation(0, 0)) {
        knockPhase = 0;
        stateTimer = 0;
        orderHeld = 0;
        startScream();
    }
    if (knockPhase != 0 || !animation) return;
    const int32_t id = currentAnimationId();
    // The body is down partway through the animation, a little past frame 7 of 52 or halfway
    // through frame 4 of 72.
    if ((id == 52 && animation->time > 7440) || (id == 72 && animation->time > 4640)) lieDown();
}

void Npc::thinkClimbBox() {
    advanceAnimation(0, 0);
    // A box the load could not find again is let go of.
    if (!ledgeBox) {
        state = kNpcIdle;
        startFall();
        return;
    }
    // The climb is reckoned in fixed point, because the box's bounds are, and in 64 bits, so that
    // adding the reach near the edge of the range cannot overflow.
    const int64_t z16 = worldToFixed(z);
    if (ledgeBox->maxZ < z16 + kBoxTopReach) {
        setAnimation(83, kPlayLoopForward);
        state = kNpcPullUpBox;
        return;
    }
    const int64_t next = z16 + kBoxClimbStep;
    // A step that still ends below the box's underside has nothing to climb on, so the character
    // lets go and falls.
    if (next < ledgeBox->minZ) {
        state = kNpcIdle;
        startFall();
        return;
    }
    setAnimation(81, kPlayLoopForward);
    z = fixedToWorld(static_cast<int32_t>(next));
}

// Strikes at the end of both animations, once when the blow passes into its second part and once
// when that ends, so the hero can be hit twice by one attack.
void Npc::thinkHeavyBlow() {
    if (!advanceAnimation(1, 0)) return;
    if (state == kNpcHeavyBlow) {
        setAnimation(261, kPlayLoopForward);
        state = kNpcHeavyBlowEnd;
    } else {
        setAnimation(262, kPlayLoopForward);
        state = kNpcHeavyReady;
    }
    Hero* hero = levelHero(level);
    // A strike of 0 first finds out whether the hero is reached at all. Only then is the block
    // looked at, and the damage of 40 is dealt by a second call when there is none.
    if (!hero || !strikeHero(0, kDamageHeavyStrike, 300)) return;
    if (hero->state == kHeroBlocking || hero->state == kHeroBlockReaction) {
        hero->setState(kHeroBlockReaction);
        hero->startSequence(374, 375, -1, -1);
        return;
    }
    strikeHero(-40, kDamageHeavyStrike, 300);
    hero->setState(kHeroKnockedDown);
    if (hero->currentAnimationId() != kHeroKnockedDownAnimation)
        hero->setAnimation(kHeroKnockedDownAnimation, kPlayLoopForward);
}

void Npc::thinkHeavyCharge() {
    if (!advanceAnimation(1, 0)) return;
    setAnimation(283, kPlayLoopForward);
    // With strikesLeft at 3, the first two ends look for the hero behind, and the third finishes
    // the charge without looking.
    if (strikesLeft-- == 1) {
        setAnimation(264, kPlayLoopForward);
        state = kNpcHeavyReady;
        return;
    }
    // The hero close behind it is picked up.
    Hero* hero = levelHero(level);
    if (!hero) return;
    // Positive y is behind at heading 0. The hero is caught within 150 units of a point 100 behind
    // the character, and no more than 179 above or below it.
    int32_t behind[2] = {0, kCarryBehind};
    rotateVector2D(behind, heading);
    const int32_t dz = wrapSub(hero->z, z);
    if (dz > kCarryHeight || dz < -kCarryHeight) return;
    if (squared2D(wrapSub(hero->x, wrapAdd(x, behind[0])), wrapSub(hero->y, wrapAdd(y, behind[1]))) >
        kCarryReachSquared)
        return;
    setAnimation(265, kPlayLoopForward);
    state = kNpcHeavyCarry;
    carryPhase = 1;
    if (gGame && gGame->sharedRuntime) gGame->sharedRuntime->heroCarried = 1;
}

void Npc::thinkHeavyCarry() {
    if (!advanceAnimation(1, 0)) return;
    setAnimation(283, kPlayLoopForward);
    // The hero is thrown down behind it.
    const int32_t facing = heading;
    // The strike is made along the heading, so the character is turned round for the call and back
    // straight after; the half turn never shows.
    heading = (heading + 2048) & 4095;
    const int32_t hit = strikeHero(-30, kDamageHeavyStrike, 300);
    heading = facing;
    state = kNpcHeavyCharge;
    Hero* hero = levelHero(level);
    if (hit && hero) {
        hero->setState(kHeroKnockedDown);
        if (hero->currentAnimationId() != kHeroKnockedDownAnimation)
            hero->setAnimation(kHeroKnockedDownAnimation, kPlayLoopForward);
    }
    carryPhase = 0;
    if (attachmentCount > 1) attachmentBones[1] = 1;
}

void Npc::thinkArcherShot() {
    // A shot whose target is gone is not taken.
    if (!aimTarget) {
        setAnimation(161, kPlayLoopForward);
        state = kNpcArcherReady;
        return;
    }
    // Taken anew each tick, so the archer follows a moving target until the arrow leaves; the
    // point lies 120 units above the target's position.
    aimPoint = Vec3{aimTarget->x, aimTarget->y, wrapAdd(aimTarget->z, kAimRaise)};
    heading = headingTo(aimPoint.x, aimPoint.y) & 4095;
    // The draw plays on to frame 3, where the arrow leaves: one step a tick.
    if (!reachedFrame(3)) {
        advanceAnimation(1, 0);
        return;
    }
    aimProjectile();
    // An archer whose place asks for it shoots what the hero carries.
    const Hero* hero = levelHero(level);
    // Something carried counts only when the hero is the one aimed at, and the archer's own item
    // must have the flag as well. itemIndex can be -1, so it is checked before the item is read.
    const Entity* carried = hero && aimTarget == hero ? hero->carriedObject : nullptr;
    const LevelItem* own = itemIndex >= 0 && itemIndex < level->levelData.itemCount && level->levelData.items
                               ? &level->levelData.items[itemIndex]
                               : nullptr;
    const bool atCarried = carried && own && (own->flags & kAimAtCarriedItemFlag);
    const Vec3 aim = atCarried ? Vec3{carried->x, carried->y, wrapAdd(carried->z, kCarriedAimRaise)} : aimPoint;
    if (Prop* arrow = launchProjectile(aim, kProjectileArrow, kArcherLaunchBone)) {
        // The mark is this shot's: a pooled arrow keeps nothing of its last.
        arrow->markByte = atCarried ? 1 : 0;
        arrow->trail = level->takeTrail(heading, Vec3{arrow->x, arrow->y, arrow->z}, atCarried ? 4 : 0);
    }
    requestSound(kBowSound);
    state = kNpcArcherAfterShot;
    // The release tick has not advanced the animation yet, so its one step is made here, after the
    // arrow has left from the pose of frame 3.
    if (advanceAnimation(1, 0)) {
        if (currentAnimationId() == 169) {
            setAnimation(168, kPlayLoopForward);
        } else if (currentAnimationId() == 168) {
            setAnimation(161, kPlayLoopForward);
            state = kNpcArcherReady;
        }
    }
}

// Works at the ends of two animations: when 347 ends the hero is caught if close and in front, and
// 348 follows either way; when 348 ends the grab is over and the pairing is undone.
void Npc::thinkGrab() {
    if (!advanceAnimation(0, 0)) return;
    Hero* hero = levelHero(level);
    const int32_t id = currentAnimationId();
    if (id == 347) {
        if (hero) {
            const int32_t dx = wrapSub(hero->x, x), dy = wrapSub(hero->y, y), dz = wrapSub(hero->z, z);
            const bool close = dz <= kGrabHeight && dz >= -kGrabHeight && dx <= kGrabReach && dx >= -kGrabReach &&
                               dy <= kGrabReach && dy >= -kGrabReach &&
                               squared2D(dx, dy) < kGrabReachSquared;
            // signedAngle makes the comparison hold across the zero heading: a hero at 100 seen
            // with heading 4000 gives -3900, which becomes 196 and lies inside the arc.
            const int32_t off = signedAngle(atan2Fixed(dx, dy) + 1024 - heading);
            if (close && off <= kGrabArc && off >= -kGrabArc) {
                // The hero is turned to face the grabber. All three angles are set together so
                // that no earlier turn goes on pulling the hero away.
                const int32_t toNpc = (atan2Fixed(-dx, -dy) + 1024) & 4095;
                hero->facing = toNpc;
                hero->targetHeading = toNpc;
                hero->heading = toNpc;
                hero->setState(kHeroKnockedDown);
                hero->startSequence(kHeroKnockedDownAnimation, -1, -1, -1);
                // Amounts dealt to the hero are negative, as with strikeHero, while
                // Npc::takeDamage expects a positive amount and negates it.
                hero->takeDamage(-30, kDamagePlain);
            }
        }
        setAnimation(348, kPlayLoopForward);
    } else if (id == 348) {
        returnToIdle(1);
        // Each side is let go only if it still points at the other, so a pairing made with someone
        // else in the meantime stays.
        if (hero && hero->opponent == this) hero->opponent = nullptr;
        if (opponent == hero) opponent = nullptr;
    }
}

void Npc::thinkDisarmed() {
    if (!advanceAnimation(0, 0)) {
        applyRootMotion();
        return;
    }
    if (attachmentCount > 2) attachmentBones[2] = kHiddenBone;
    // The disarmed fighter goes on as a sword guard of skill 0.
    setup(0, 0);
    // The noise is placed 50 units in front of the character, not at its feet.
    int32_t ahead[2] = {0, -50};
    rotateVector2D(ahead, heading);
    emitNoise(4, wrapAdd(x, ahead[0]), wrapAdd(y, ahead[1]), z);
    alertKind64Near(x, y, z);
    setAnimation(272, kPlayLoopForward);
    state = kNpcIdle;
}

void Npc::thinkHoldProjectile() {
    Prop* held = heldProjectile(heldObject);
    // heldObject is cleared on release, so the later frames find nothing to throw. Anything held
    // that is not in the prop list is left in the hand.
    if (held && reachedFrame(8)) {
        // Out of the hand: from the holding bone as it stands at the
        // animation's start, along the heading and a little up.
        held->markByte = 0;
        // The sine table's 4096 stands for 1, so times 16 it becomes 65536: 1 m a tick along the
        // heading, beside a lift of a quarter of that.
        held->velocity = Vec3{sinFixed(heading) * 16, -cosFixed(heading) * 16, kProjectileLift};
        held->flags |= kEntityLive;
        held->state = kPropInFlight;
        held->heading = heading;
        held->owner = this;
        // The time is set to 0 just for the bone query and then put back, so the throw goes on
        // from the frame it had reached.
        const int32_t time = animation->time;
        animation->time = 0;
        Vec3 bone{};
        boneTranslation(heldBone, bone);
        animation->time = time;
        const int64_t c = cosFixed(heading), s = sinFixed(heading);
        // Turns the bone's offset by the heading. Adding 2048 before the shift rounds to the
        // nearest unit: 6144 gives 2, 6143 gives 1.
        held->x = wrapAdd(x, static_cast<int32_t>((c * bone.x - s * bone.y + 2048) >> 12));
        held->y = wrapAdd(y, static_cast<int32_t>((s * bone.x + c * bone.y + 2048) >> 12));
        held->z = wrapAdd(z, bone.z);
        // The physics position must follow the new place, or the flight would start from where the
        // prop was before.
        held->physPosition = worldToFixed(Vec3{held->x, held->y, held->z});
        held->changed = 1;
        heldObject = nullptr;
    }
    if (advanceAnimation(1, 0)) returnToIdle(1);
}
