/*
 * Runs the heavy fighter, the grappler, the panic and the armed fighter's lock, each for the
 * member in slot 0. An update calls the base update, looks up member and hero afresh, measures the
 * hero into a HeroOffset and gives orders through the member's state, animation and move target.
 * The three fighters switch on the member's state, and their moves advance when an animation ends;
 * a state without a case gets no orders. Their chases share ChaseCourse, which steers by the wall
 * probes. Grabs and locks also set the hero's animation, state and heading, so both sides must be
 * changed together.
 */
#include "actors/controllers/PursuitControllers.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/screens/Input.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/update/AlarmState.h"
#include "platform/Platform.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int32_t kLoopFlags = 17;
// A full turn is 4096, so 1024 is a quarter, and a sum is brought back into range with & 4095.
constexpr int32_t kHalfTurn = 2048;

// The probe: three lines of 1.5 m at 0.5 m above the feet, the middle one
// and one 0.4 m to each side.
constexpr int32_t kProbeLength = 150;
constexpr int32_t kProbeRise = 50;
constexpr int32_t kProbeSide = 40;
// A probe's hits lie at most about 155 from the feet (150 ahead, 40 aside), so this value ranks an
// open heading above a blocked one.
constexpr int32_t kFreeWay = INT32_MAX;
// The chase keeps its heading this long while the way stays free.
constexpr uint32_t kReplanMs = 500;
// Turns against the present course: none, 22.5 degrees and 45 degrees to either side. The order
// matters on a full tie, where the earlier entry stays.
constexpr int32_t kChaseOffsets[] = {0, 256, -256, 512, -512};

// Height differences over which the fighters act, and beyond which a chase stops.
constexpr int32_t kReachHeight = 179;
// One more than kReachHeight: at a difference of 180 a standing fighter starts nothing, but a
// walking one goes on; at 181 the walk stops too.
constexpr int32_t kChaseHeight = 180;

// The heavy fighter.
constexpr int32_t kBruteStep = 200;
constexpr int32_t kBruteStrikeRange = 300;
constexpr int32_t kBruteChaseRange = 800;
constexpr int32_t kHeavyBlowAnimation = 260;
constexpr int32_t kSwingAnimation = 263;
constexpr int32_t kChargeAnimation = 283;
constexpr int32_t kChargeStrikes = 50;
// Damage to the hero is passed as a negative amount, damage to a member as a positive one.
constexpr int32_t kSwingDamage = -60;
constexpr int32_t kSwingReach = 300;
constexpr int32_t kHeroKnockedDownAnimation = 207;
constexpr int32_t kNpcSwing = 41;

// The grappler.
constexpr int32_t kGrappleStep = 200;
constexpr int32_t kGrabRange = 200;
constexpr int32_t kGrappleReach = 300;
constexpr uint32_t kGrabPauseMs = 2800;
constexpr int32_t kGrapplerStand = 326;
constexpr int32_t kGrabAnimation = 322;
constexpr int32_t kGrabHoldAnimation = 306;
constexpr int32_t kGrabThrowAnimation = 307;
constexpr int32_t kGrabMissAnimation = 323;
constexpr int32_t kGroundAttackAnimation = 308;
constexpr int32_t kGroundAttackEndAnimation = 309;
constexpr int32_t kTauntAnimation = 317;
constexpr int32_t kTauntLoopAnimation = 335;
constexpr int32_t kTauntEndAnimation = 336;
constexpr int32_t kThrownAnimation = 320;
constexpr int32_t kThrownEndAnimation = 321;
constexpr int32_t kTauntLoops = 5;
// The count goes into the member's stateTimer, so it has to stay within the longest wait a
// character may have.
static_assert(kTauntLoops <= kLongestNpcWait);
constexpr int32_t kGrabThrowDamage = -50;
constexpr int32_t kGroundAttackDamage = -40;
constexpr int32_t kGroundAttackReach = 200;
constexpr int32_t kGrabPartnerTag = 11;
// The grappler's own moves, stepped by updateMove. They lead back to kNpcGrapplerReady, except
// kGrapplerThrown, which ends in the member's death.
enum GrapplerState : int32_t {
    kGrapplerTaunt = 46,
    kGrapplerGrab = 47,
    kGrapplerMissed = 48,
    kGrapplerHold = 49,
    kGrapplerGroundAttack = 50,
    kGrapplerThrown = 51,
};

// The panic.
constexpr int32_t kPanicGiveUp = 4000;
constexpr int32_t kPanicClose = 1000;
constexpr int32_t kSideStep = 100;
constexpr int32_t kSideJitterX = 50;
constexpr int32_t kSideJitterY = 130;
constexpr int32_t kDashTicks = 20;

// The armed fighter's lock.
constexpr int32_t kFleeStep = 150;
constexpr int32_t kAlarmReach = 1000;
// A standing fighter sets off beyond 300 and a walking one halts under 200. The gap keeps it from
// changing between the two at one distance.
constexpr int32_t kLockRange = 300;
constexpr int32_t kLockCloseRange = 200;
constexpr uint32_t kLockPauseMs = 2000;
constexpr int32_t kLockSpeed = 70;
// What a fall may last is reckoned at the slowest the game runs.
static_assert(kLockSpeed >= kSlowMotionPercent);
constexpr int32_t kNormalSpeed = 100;
constexpr int32_t kLockAnimation = 361;
constexpr int32_t kHeroLockAnimation = 368;
constexpr int32_t kLockPartnerTag = 16;
constexpr int32_t kCounterRow = 10;
constexpr int32_t kLockRepeats = 10;
constexpr int32_t kLockDeath = 227;
constexpr int32_t kCaughtDamage = -35;
constexpr int32_t kCaughtReach = 300;
constexpr int32_t kSequenceDamage = -20;
constexpr int32_t kSequenceReach = 4000;
constexpr int32_t kHeroArmedStand = 101;
constexpr int32_t kHeroBagSlot = 0;
constexpr int32_t kHeroBagBone = 5;
// Only the ends of the range have names; updateSequence and switchPairedAnimation use the bare
// numbers between them, so renumbering means changing those too.
enum FleeState : int32_t {
    kLockFirst = 79,
    kLockLast = 103,
};

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool heroEnded(const Hero& hero) { return isDyingOrAfter(hero.state); }

Level* levelOf(const Npc& npc) { return npc.level; }
Hero* heroOf(const Npc& npc) { return npc.level ? npc.level->hero : nullptr; }

// 4096-scaled steps along a heading, x on the cosine and y on the sine.
int32_t alongX(int32_t heading, int32_t length) {
    // The product is formed in 64 bits because 4096 times a length above 524287 no longer fits
    // s32. A cosine of 4096 and a length of 150 give 150 again.
    return static_cast<int32_t>((static_cast<int64_t>(cosFixed(heading)) * length) >> 12);
}
int32_t alongY(int32_t heading, int32_t length) {
    return static_cast<int32_t>((static_cast<int64_t>(sinFixed(heading)) * length) >> 12);
}

// Two wrapped s32 differences reach 2^31 sqrt 2: a length past INT32_MAX
// stops there, farther than every range.
int32_t distance2D(int32_t dx, int32_t dy) {
    return static_cast<int32_t>(std::min<int64_t>(isqrt64(squared2D(dx, dy)), INT32_MAX));
}

// The first wall met along a segment (world units): the 2D distance from
// the feet to the hit, or -1 when the segment is free.
int32_t wallDistance(const Npc& npc, const CollisionWorld& world, const Vec3& from, const Vec3& to) {
    CollisionHit hit{};
    // A hit right at the feet gives 0, so callers have to test for >= 0 and not for a nonzero
    // result.
    if (!world.intersectSegment(worldToFixed(from), worldToFixed(to), hit)) return -1;
    return distance2D(wrapSub(fixedToWorld(hit.x), npc.x), wrapSub(fixedToWorld(hit.y), npc.y));
}

// The member plays its animation with the loop flags; 1 when it ended
// (wrapped) this tick.
bool animationEnds(Npc& npc) { return npc.advanceAnimation(1, 0) != 0; }

void faceTheHero(Npc& npc, const HeroOffset& o) { npc.heading = headingToHero(o); }

// Walks at the hero, as the chases start.
void chaseHero(Npc& npc, const HeroOffset& o) {
    npc.moveTarget = Vec3{o.heroX, o.heroY, o.heroZ};
    npc.state = kNpcWalk;
    npc.playWalkAnimation();
}

uint32_t now() { return platform::tickCount(); }
// The unsigned difference stays right when the tick counter wraps: since 0xFFFFFF00 and now 0x50
// give 336 ms.
bool longerThan(int32_t since, uint32_t ms) { return now() - static_cast<uint32_t>(since) > ms; }

// The bag at his back shows and the sword comes out, unless it is drawn.
void heroDrawsSword(Hero& hero) {
    if (hero.isWeaponDrawn()) return;
    if (hero.attachmentBones && hero.attachmentCount > kHeroBagSlot) hero.attachmentBones[kHeroBagSlot] = kHeroBagBone;
    hero.drawWeapon();
}

void clearHeroSpeeds(Hero& hero) {
    for (int32_t& v : hero.velocity) v = 0;
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------

HeroOffset offsetFromHero(const Npc& npc, const Hero& hero) {
    HeroOffset o{};
    o.heroX = fixedToWorld(hero.physPosition.x);
    o.heroY = fixedToWorld(hero.physPosition.y);
    o.heroZ = hero.z;
    // The differences run from the hero to the member; negated, they point at the hero.
    o.dx = wrapSub(npc.x, o.heroX);
    o.dy = wrapSub(npc.y, o.heroY);
    o.dz = wrapSub(npc.z, o.heroZ);
    o.distance = distance2D(o.dx, o.dy);
    return o;
}

int32_t headingToHero(const HeroOffset& o) { return atan2Fixed(-o.dx, -o.dy) + 1024; }

// Sends the member 50 to 150 units in x to the side away from the hero, with up to 130 either way
// in y, so repeated steps do not follow one line.
void sideStepFromHero(Npc& npc, const HeroOffset& o) {
    const int32_t a = atan2Fixed(-o.dx, -o.dy);
    // The hero on the negative-x side: step toward +x.
    const int32_t quarter = (a + 3072) & 4095;
    const int32_t sideX = wrapAdd(npc.x, quarter >= 1 && quarter <= 2047 ? kSideStep : -kSideStep);
    const int32_t jitterX = gGame ? gGame->random(-kSideJitterX, kSideJitterX) : 0;
    const int32_t jitterY = gGame ? gGame->random(-kSideJitterY, kSideJitterY) : 0;
    npc.runTo(wrapAdd(sideX, jitterX), wrapAdd(npc.y, jitterY), npc.z);
}

// Gives the distance from the feet to a wall along the heading, or kFreeWay when the three lines
// are clear. It returns the first hit in test order, not the nearest of the three; without a
// collision world the way counts as free.
int32_t BruteController::probeDirection(const Npc& npc, int32_t heading) {
    const CollisionWorld* world = npc.level ? npc.level->collision : nullptr;
    if (!world) return kFreeWay;
    const int32_t z = wrapAdd(npc.z, kProbeRise);
    const int32_t aheadX = alongX(heading, kProbeLength), aheadY = alongY(heading, kProbeLength);
    // Left of the heading is a quarter turn on.
    const int32_t sideX = alongX(heading + 1024, kProbeSide), sideY = alongY(heading + 1024, kProbeSide);
    const Vec3 from{npc.x, npc.y, z};
    int32_t d = wallDistance(npc, *world, from, Vec3{wrapAdd(npc.x, aheadX), wrapAdd(npc.y, aheadY), z});
    if (d >= 0) return d;
    // The side lines are tested from their far end back.
    for (const int32_t side : {1, -1}) {
        const int32_t nearX = wrapAdd(npc.x, side * sideX), nearY = wrapAdd(npc.y, side * sideY);
        // The distance is still taken from the member's feet, not from the start of the side line,
        // so results of the three lines can be compared.
        d = wallDistance(npc, *world, Vec3{wrapAdd(nearX, aheadX), wrapAdd(nearY, aheadY), z}, Vec3{nearX, nearY, z});
        if (d >= 0) return d;
    }
    return kFreeWay;
}

// Picks the course's own heading and puts the move target a step along it; the member's facing is
// not touched. Until kReplanMs has passed the heading is kept, unless a wall comes into the probe.
// A new plan takes the offset with the longest free way and, among equals, the one whose next
// point lies nearest the hero.
void ChaseCourse::steer(Npc& npc, const Hero& hero, int32_t step, bool turnOnlyWhenBlocked) {
    const uint32_t t = now();
    // Unsigned, so a wrap of the tick counter does no harm.
    const bool recent = t - static_cast<uint32_t>(probeTime) < kReplanMs;
    if (!recent || BruteController::probeDirection(npc, heading) != kFreeWay) {
        probeTime = static_cast<int32_t>(t);
        const HeroOffset o = offsetFromHero(npc, hero);
        int32_t best = -1, bestOffset = 0;
        uint64_t bestNearness = UINT64_MAX;
        for (const int32_t offset : kChaseOffsets) {
            const int32_t h = heading + offset;
            const int32_t free = BruteController::probeDirection(npc, h);
            // The point a step ahead, measured from the hero.
            const uint64_t nearness = squared2D(wrapAdd(o.dx, alongX(h, step)), wrapAdd(o.dy, alongY(h, step)));
            // best starts at -1 and a probe gives at least 0, so the first offset is accepted in
            // any case and bestOffset is always one that was measured.
            if (free > best || (free == best && nearness < bestNearness)) {
                best = free;
                bestOffset = offset;
                bestNearness = nearness;
            }
        }
        if (turnOnlyWhenBlocked) {
            // With no heading free the course turns straight back and drops the offset: 4000
            // becomes 6048, masked to 1952. With the offset 512 free it becomes 4512, masked to
            // 416.
            heading = best != kFreeWay ? heading + kHalfTurn : heading + bestOffset;
        } else {
            heading += bestOffset;
            // Here the offset stays in the turn back: 4000 with a best offset of 512 becomes 6560,
            // masked to 2464.
            if (best != kFreeWay) heading += kHalfTurn;
        }
        heading &= 4095;
    }
    // Set on every call, also while the heading is kept, so the target moves along ahead of the
    // walking member.
    npc.moveTarget = Vec3{wrapAdd(npc.x, alongX(heading, step)), wrapAdd(npc.y, alongY(heading, step)), npc.z};
}

// ---- The heavy fighter -----------------------------------------------------------------------

void BruteController::reset() {
    BehaviourController::reset();
    chargeHit = 0;
    chase = ChaseCourse{};
}

void BruteController::startHeavyBlow(Npc& npc) {
    npc.setAnimation(kHeavyBlowAnimation, kLoopFlags);
    npc.state = kNpcHeavyBlow;
}

void BruteController::startSwing(Npc& npc) {
    npc.setAnimation(kSwingAnimation, kLoopFlags);
    npc.state = kNpcSwing;
    // Arms the single hit of the new swing; without this a second swing would never land.
    chargeHit = 0;
}

// Plays the swing, lands its one hit and passes into the charge when the animation ends. If the
// stand animation is already back in this state, the swing is over and a roll under 5 starts a
// heavy blow instead.
void BruteController::updateSwing(Npc& npc, int32_t roll) {
    if (npc.currentAnimationId() == kNpcStandAnimation) {
        if (roll < 5) startHeavyBlow(npc);
        return;
    }
    const bool ended = animationEnds(npc);
    // Half way through the swing it lands, once.
    if (!chargeHit && npc.animation && npc.animation->time > npc.animation->lastFrameTime() / 2) {
        // Set before the strike is tried, so a swing that misses is spent as well and does not
        // strike again on later ticks.
        chargeHit = 1;
        Hero* hero = heroOf(npc);
        if (npc.strikeHero(kSwingDamage, kDamageHeavyStrike, kSwingReach) && hero) {
            hero->setState(HeroKnockedDown);
            // An animation already playing is not started again, or the hero's fall would jump
            // back to its first frame.
            if (hero->currentAnimationId() != kHeroKnockedDownAnimation)
                hero->setAnimation(kHeroKnockedDownAnimation, kLoopFlags);
        }
    }
    if (!ended) return;
    npc.strikesLeft = kChargeStrikes;
    npc.setAnimation(kChargeAnimation, kLoopFlags);
    npc.state = kNpcHeavyCharge;
}

void BruteController::update() {
    BehaviourController::update();
    Npc* npc = memberAt(0);
    if (!npc) return;
    Npc& m = *npc;
    m.flags |= kEntityUnshakeable;
    // One roll serves the whole tick, so the ranges below must not overlap.
    const int32_t roll = gGame ? gGame->random(0, 100) : 0;
    Hero* hero = heroOf(m);
    if (!hero) return;
    // Near the hero the level would play its combat music for this tick:
    // the level keeps no word of its own for it, its music follows the alarm.
    const HeroOffset o = offsetFromHero(m, *hero);
    const int32_t height = std::abs(o.dz);
    switch (m.state) {
        case kNpcIdle:
        case kNpcHeavyReady:
            // Waits for the stand animation, so a move that is still playing out is not cut off.
            if (m.currentAnimationId() != kNpcStandAnimation || height > kReachHeight || heroEnded(*hero)) return;
            if (o.distance < kBruteStrikeRange) {
                faceTheHero(m, o);
                // Per tick, rolls 0 to 9 start the heavy blow and 10 to 14 the swing; on higher
                // rolls he just keeps facing the hero.
                if (roll < 10) startHeavyBlow(m);
                else if (roll < 15) startSwing(m);
            } else if (o.distance < kBruteChaseRange) {
                chaseHero(m, o);
            }
            return;
        case kNpcWalk: {
            if (height > kChaseHeight) {
                m.setAnimation(kNpcStandAnimation, kLoopFlags);
                m.state = kNpcHeavyReady;
                return;
            }
            chase.steer(m, *hero, kBruteStep, false);
            if (o.distance > kBruteStrikeRange) return;
            faceTheHero(m, o);
            // The choice on arrival depends on exact health values: at 200 a roll of 40 still
            // swings and 41 gives the heavy blow, while at 250 the limit is 30.
            const int32_t limit = m.health == 200 ? 40 : m.health == 300 ? 50 : 30;
            if (roll > limit) startHeavyBlow(m);
            else startSwing(m);
            return;
        }
        case kNpcSwing: updateSwing(m, roll); return;
        default: return;
    }
}

// ---- The grappler ----------------------------------------------------------------------------

void GrappleController::reset() {
    BehaviourController::reset();
    chase = ChaseCourse{};
    // Starting from now holds back the first grab from a stand by kGrabPauseMs.
    replanTime = static_cast<int32_t>(now());
    groundAttack = 0;
}

// Starts a grab and gives 1 when the hero is caught. Animation and state are set before the range
// is tested, so a miss plays the same opening: at 250 units he reaches out and goes to
// kGrapplerMissed, at 199 he holds the hero.
int32_t GrappleController::grabHero() {
    Npc* npc = memberAt(0);
    Hero* hero = npc ? heroOf(*npc) : nullptr;
    if (!hero) return 0;
    Npc& m = *npc;
    const HeroOffset o = offsetFromHero(m, *hero);
    m.setAnimation(kGrabAnimation, kLoopFlags);
    m.state = kGrapplerGrab;
    faceTheHero(m, o);
    // Half of the attempts, missed ones too, arm one ground attack. The mark stays set until it is
    // used on a hero lying down.
    if (gGame && gGame->random(0, 100) < 50) groundAttack = 1;
    if (o.distance >= kGrabRange) {
        m.state = kGrapplerMissed;
        return 0;
    }
    // He turns to face the grappler, who turns to him.
    const int32_t toGrappler = atan2Fixed(o.dx, o.dy) + 1024;
    hero->heading = hero->targetHeading = toGrappler;
    m.heading = toGrappler + kHalfTurn;
    hero->startSequence(310, 457, 311, -1);
    hero->setState(HeroGrabbedByFoe);
    // The heading from the bone alignment replaces the one set above; the speeds are cleared next
    // so the hero does not drift out of the hold.
    hero->heading = hero->targetHeading = hero->alignToPartnerBone(&m, kGrabPartnerTag);
    clearHeroSpeeds(*hero);
    return 1;
}

// Steps a running move and gives false for a state that is not one of them. A caught hero passes
// through kGrapplerGrab and kGrapplerHold, each lasting one animation. The closing animation is
// started together with the ready state.
bool GrappleController::updateMove(Npc& m, Hero& hero, bool heroDown) {
    switch (m.state) {
        case kGrapplerTaunt:
            if (!animationEnds(m)) return true;
            m.setAnimation(kTauntLoopAnimation, kLoopFlags);
            // The opening's end counts as well: from 5 it leaves 4, then four rounds of the loop
            // bring it to 0 and the end animation replaces the loop just set.
            if (--m.stateTimer <= 0) {
                m.setAnimation(kTauntEndAnimation, kLoopFlags);
                m.state = kNpcGrapplerReady;
            }
            return true;
        case kGrapplerGrab:
            if (!animationEnds(m)) return true;
            m.setAnimation(kGrabHoldAnimation, kLoopFlags);
            m.state = kGrapplerHold;
            return true;
        case kGrapplerHold:
            if (!animationEnds(m)) return true;
            // The damage falls when the hold animation ends, and without a test of reach, since
            // the hero is already held.
            hero.takeDamage(kGrabThrowDamage, kDamageHeavyStrike);
            m.setAnimation(kGrabThrowAnimation, kLoopFlags);
            m.state = kNpcGrapplerReady;
            return true;
        case kGrapplerMissed:
            if (!animationEnds(m)) return true;
            m.setAnimation(kGrabMissAnimation, kLoopFlags);
            m.state = kNpcGrapplerReady;
            return true;
        case kGrapplerGroundAttack:
            if (!animationEnds(m)) return true;
            // The hero may have got up during the animation, so the blow is tried only if he is
            // still down.
            if (heroDown) m.strikeHero(kGroundAttackDamage, kDamageHeavyStrike, kGroundAttackReach);
            m.setAnimation(kGroundAttackEndAnimation, kLoopFlags);
            m.state = kNpcGrapplerReady;
            return true;
        case kGrapplerThrown:
            if (!animationEnds(m)) return true;
            // Two animations share this state: the end of the first starts the second, and the end
            // of the second takes the member's full health.
            if (m.currentAnimationId() == kThrownAnimation) m.setAnimation(kThrownEndAnimation, kLoopFlags);
            else m.takeDamage(m.maxHealth(), kDamageCharacterDeath);
            return true;
        default: return false;
    }
}

void GrappleController::update() {
    BehaviourController::update();
    Npc* npc = memberAt(0);
    if (!npc) return;
    Npc& m = *npc;
    m.flags |= kEntityUnshakeable;
    Hero* hero = heroOf(m);
    if (!hero) return;
    const bool heroDown = isDyingAnimation(hero->currentAnimationId());
    // No grab while he lies down, nor for a while after he got up.
    if (heroDown) replanTime = static_cast<int32_t>(now());
    const HeroOffset o = offsetFromHero(m, *hero);
    const int32_t height = std::abs(o.dz);
    switch (m.state) {
        case kNpcIdle:
        case kNpcGrapplerReady:
            if (height > kReachHeight) return;
            faceTheHero(m, o);
            if (heroDown) {
                // Only from the stand animation, so the end of an earlier move is played out
                // first.
                if (m.currentAnimationId() == kGrapplerStand && groundAttack) {
                    m.setAnimation(kGroundAttackAnimation, kLoopFlags);
                    m.state = kGrapplerGroundAttack;
                    groundAttack = 0;
                }
            } else if (o.distance > kGrappleReach) {
                chaseHero(m, o);
            } else if (longerThan(replanTime, kGrabPauseMs)) {
                replanTime = static_cast<int32_t>(now());
                grabHero();
            }
            return;
        case kNpcWalk:
            if (height > kChaseHeight) {
                m.setAnimation(kGrapplerStand, kLoopFlags);
                m.state = kNpcGrapplerReady;
                return;
            }
            chase.steer(m, *hero, kGrappleStep, false);
            if (o.distance < kGrabRange && grabHero()) return;
            // The shift leaves 0 for times 0 to 1023, so a taunt can break off the walk only near
            // the start of its animation.
            if (m.animation && (m.animation->time >> 10) == 0 && gGame && gGame->random(0, 100) < 5) {
                m.stateTimer = kTauntLoops;
                m.setAnimation(kTauntAnimation, kLoopFlags);
                m.state = kGrapplerTaunt;
            }
            return;
        default: updateMove(m, *hero, heroDown); return;
    }
}

// ---- The panic -------------------------------------------------------------------------------

void PanicController::reset() {
    BehaviourController::reset();
    dashTimer = 0;
}

// Makes the member run aside again and again: on every tick while the hero is nearer than
// kPanicClose, otherwise once in kDashTicks ticks, up to kPanicGiveUp, beyond which it goes idle.
void PanicController::update() {
    BehaviourController::update();
    Npc* npc = memberAt(0);
    if (!npc) return;
    Npc& m = *npc;
    const Level* level = levelOf(m);
    // A level without an alarm counts as quiet, so the fright alone then keeps the panic going.
    const int32_t alarm = level && level->alarm ? level->alarm->alarmPercent() : 0;
    // The alarm is over and the fright has passed: back to the patrol.
    if (alarm == 0 && m.panicTicks == 0) {
        // The member now belongs to the patrol, so nothing more may be ordered from here in this
        // tick.
        m.setController(kControllerPatrol);
        return;
    }
    Hero* hero = heroOf(m);
    if (!hero) return;
    if (dashTimer > 0) dashTimer--;
    const HeroOffset o = offsetFromHero(m, *hero);
    if (o.distance > kPanicGiveUp) {
        m.returnToIdle(1);
        return;
    }
    // The timer was lowered above: set to 20, it reaches 0 on the twentieth tick after, and that
    // tick steps again.
    if (o.distance >= kPanicClose && dashTimer > 0) return;
    sideStepFromHero(m, o);
    dashTimer = kDashTicks;
}

// ---- The armed fighter's lock ----------------------------------------------------------------

void FleeController::reset() {
    BehaviourController::reset();
    repeatCounter = 0;
    sequenceStart = static_cast<int32_t>(now());
    chase = ChaseCourse{};
    lastFree = Vec3{};
    countered = 0;
    lastFreeKnown = 0;
}

// Turns the hero toward the member, not the other way round, and draws his sword. From a stand or
// an aim he also enters the slow-motion state, which switchPairedAnimation counts as locked; in
// other states he keeps his own.
void FleeController::faceHero() {
    Npc* npc = memberAt(0);
    Hero* hero = npc ? heroOf(*npc) : nullptr;
    if (!hero || heroEnded(*hero)) return;
    const HeroOffset o = offsetFromHero(*npc, *hero);
    hero->heading = atan2Fixed(o.dx, o.dy) + 1024;
    const int32_t s = hero->state;
    if (s == HeroStand || s == HeroFightStand || s == HeroRangedAim || s == HeroHeavySequenceFirst)
        hero->setState(HeroKillSlowMotion);
    heroDrawsSword(*hero);
}

// Settles one of the lock's two blows, the first with 1 and the second with 0. A countered blow
// plays the hero's answer, an uncountered one may catch him, and a hero left in the lock animation
// goes back to his armed stand.
void FleeController::switchPairedAnimation(int32_t first) {
    Npc* npc = memberAt(0);
    Hero* hero = npc ? heroOf(*npc) : nullptr;
    if (!hero || heroEnded(*hero)) return;
    Npc& m = *npc;
    const int32_t s = hero->state;
    const bool locked = s == HeroKillSlowMotion || s == HeroRangedAim;
    if (locked && countered) {
        if (first) {
            hero->startSequence(369, 370, -1, -1);
            hero->setState(65);
        } else {
            hero->startSequence(371, 372, 373, -1);
            hero->setState(66);
            m.startSequence(424, 364, -1, -1);
            // Replaces the state 82 that updateSequence set just before the call, which is why the
            // call has to come after that assignment there.
            m.state = 84;
            repeatCounter = kLockRepeats;
        }
        return;
    }
    // In these states he is caught whatever the distance, while a locked hero must be nearer than
    // 200. The strike below still applies its own reach of 300.
    const bool open = inRange(s, 0, 4) || s == 39 || inRange(s, 42, 44) || s == 50 || s == 58 || s == 80 || s == 82 ||
                      s == 83 || inRange(s, 86, 88) || s == 96 || s == 99 || s == 100;
    const bool caught = open || (locked && offsetFromHero(m, *hero).distance < kLockCloseRange);
    if (caught) {
        if (first) hero->startSequence(374, 375, -1, -1);
        else hero->startSequence(376, 377, -1, -1);
        hero->setState(64);
        m.strikeHero(kCaughtDamage, kDamagePunch, kCaughtReach);
        heroDrawsSword(*hero);
    } else if (hero->currentAnimationId() == kHeroLockAnimation) {
        hero->setAnimation(kHeroArmedStand, kLoopFlags);
    }
}

// Begins the paired lock: the member in state 79, the game slowed, the hero stopped and aligned to
// him. faceHero comes before the alignment because it sets a heading too, and the aligned one has
// to stand.
void FleeController::startLock(Npc& m, Hero& hero) {
    m.setAnimation(kLockAnimation, kLoopFlags);
    m.state = kLockFirst;
    if (Level* level = levelOf(m)) level->setGameSpeed(kLockSpeed, true);
    hero.setAnimation(kHeroLockAnimation, kLoopFlags);
    hero.setState(HeroKillSlowMotion);
    clearHeroSpeeds(hero);
    // A counter pressed in an earlier lock must not answer this one.
    countered = 0;
    faceHero();
    hero.heading = hero.targetHeading = hero.alignToPartnerBone(&m, kLockPartnerTag);
}

// Moves the paired sequences on when an animation ends. An uncountered lock runs 79, 80, 81, 82,
// 83 and back to idle; a counter turns it after 81 to 84, 85, 86, 87 and idle. States 88 to 103
// are separate sequences which the lock does not lead into.
void FleeController::updateSequence(Npc& m, Hero& hero) {
    Level* level = levelOf(m);
    if (m.state == kLockFirst) {
        if (hero.state == HeroKillSlowMotion && level) level->setGameSpeed(kLockSpeed, true);
        // Read before the test for the animation's end, so a press in the last tick of state 79
        // still counts. Later states do not read it.
        if (isActionPressed(kCounterRow)) countered = 1;
    }
    if (!animationEnds(m)) return;
    switch (m.state) {
        case 79:
            m.setAnimation(362, kLoopFlags);
            m.state = 80;
            switchPairedAnimation(1);
            if (level) level->setGameSpeed(kNormalSpeed, true);
            return;
        case 80:
            m.setAnimation(363, kLoopFlags);
            m.state = 81;
            // Puts a hero who is back in a stand or an aim into the slow-motion state again, so
            // the second blow at the end of 81 can find him locked.
            faceHero();
            return;
        case 81:
            m.setAnimation(424, kLoopFlags);
            m.state = 82;
            switchPairedAnimation(0);
            if (level) level->setGameSpeed(kNormalSpeed, true);
            return;
        case 82:
            m.setAnimation(425, kLoopFlags);
            m.state = 83;
            return;
        case 83:
        case 87:
        case 92:
            m.setAnimation(kNpcArmedReadyAnimation, kLoopFlags);
            m.state = kNpcIdle;
            return;
        case 84:
            // The member's sequence holds several animations; until stepSequence reports its end
            // the state stays and the next animation plays.
            if (!m.stepSequence(true)) return;
            m.setAnimation(365, kLoopFlags);
            m.state = 85;
            return;
        case 85:
            m.setAnimation(366, kLoopFlags);
            m.state = 86;
            return;
        case 86:
            // Animation 366 already played once when state 85 ended; a count of 10 restarts it ten
            // times, so it plays eleven times before 367.
            if (--repeatCounter >= 0) {
                m.setAnimation(366, kLoopFlags);
            } else {
                m.setAnimation(367, kLoopFlags);
                m.state = 87;
            }
            return;
        case 88:
        case 90:
            m.setAnimation(404, kLoopFlags);
            m.state = 91;
            return;
        case 89:
            m.startSequence(400, 401, -1, -1);
            m.state = 93;
            // The state is set before the damage, so a state that the damage brings about is not
            // overwritten.
            m.takeDamage(20, kDamageSword);
            return;
        case 91:
            m.setAnimation(405, kLoopFlags);
            m.state = 92;
            m.strikeHero(kSequenceDamage, kDamagePunch, kSequenceReach);
            return;
        case 93:
            if (!m.stepSequence(true)) return;
            m.setAnimation(kNpcStandAnimation, kLoopFlags);
            m.state = kNpcIdle;
            return;
        case 94:
        case 96:
            m.startSequence(418, 419, -1, -1);
            m.state = 91;
            return;
        case 95:
            m.setAnimation(412, kLoopFlags);
            m.state = 98;
            m.takeDamage(0, kDamageSword);
            return;
        case 97:
        case 102:
            if (!m.stepSequence(true)) return;
            m.strikeHero(kSequenceDamage, kDamagePunch, kSequenceReach);
            m.setAnimation(kNpcStandAnimation, kLoopFlags);
            m.state = kNpcIdle;
            return;
        case 98:
            m.setAnimation(413, kLoopFlags);
            m.state = 99;
            m.takeDamage(0, kDamageSword);
            return;
        case 99:
        case 101:
            m.startSequence(422, 423, -1, -1);
            m.state = 102;
            return;
        case 100:
            m.startSequence(414, 415, -1, -1);
            m.state = 103;
            m.takeDamage(40, kDamageSword);
            return;
        case 103:
            // Death waits until both animations of the sequence started in state 100 have played.
            if (m.stepSequence(true)) m.die(kLockDeath);
            return;
        default: return;
    }
}

void FleeController::update() {
    BehaviourController::update();
    Npc* npc = memberAt(0);
    if (!npc) return;
    Npc& m = *npc;
    m.flags |= kEntityUnshakeable;
    const int32_t roll = gGame ? gGame->random(0, 100) : 0;
    m.drawWeapon();
    Hero* hero = heroOf(m);
    if (!hero) return;
    Level* level = levelOf(m);
    const HeroOffset o = offsetFromHero(m, *hero);
    const int32_t height = std::abs(o.dz);
    // Setting the timer on every tick keeps the alarm from running down while the hero is within
    // 10 m and about on one level. A member in its death sequence, 100 or 103, no longer does so.
    if (height <= kChaseHeight && o.distance < kAlarmReach && m.state != 100 && m.state != 103 && level &&
        level->alarm)
        level->alarm->timer = kAlarmTicks;
    // Pushed where it cannot stand, it goes back to the last place it could;
    // before it has stood anywhere there is none.
    if (m.canStandAt(worldToFixed(m.x), worldToFixed(m.y), worldToFixed(m.z))) {
        lastFree = Vec3{m.x, m.y, m.z};
        lastFreeKnown = 1;
    } else if (lastFreeKnown) {
        m.x = lastFree.x;
        m.y = lastFree.y;
        m.z = lastFree.z;
    }
    switch (m.state) {
        case kNpcIdle:
            if (height > kReachHeight) return;
            if (o.distance > kLockRange) {
                m.moveTarget = Vec3{o.heroX, o.heroY, o.heroZ};
                // A member bound to an area does not follow the hero out of it; it stays idle and
                // only faces him.
                if (m.areaItem && m.isOutsideNode(o.heroX, o.heroY)) {
                    faceTheHero(m, o);
                } else {
                    m.setAnimation(kNpcArmedWalkAnimation, kLoopFlags);
                    m.state = kNpcWalk;
                }
                return;
            }
            if (!m.canStartPairedMove()) return;
            faceTheHero(m, o);
            // From a stand the lock needs the pause, a roll under 10 and a living hero, so a hero
            // standing close is not locked again at once.
            if (longerThan(sequenceStart, kLockPauseMs) && roll < 10 && hero->health != 0) {
                sequenceStart = static_cast<int32_t>(now());
                startLock(m, *hero);
            }
            return;
        case kNpcWalk:
            if (height > kChaseHeight) {
                m.setAnimation(kNpcArmedReadyAnimation, kLoopFlags);
                m.state = kNpcIdle;
                return;
            }
            chase.steer(m, *hero, kFleeStep, true);
            if (o.distance >= kLockCloseRange) return;
            // Idle is set first, so a fighter who may not start a paired move is left standing
            // ready; startLock otherwise replaces both animation and state.
            m.setAnimation(kNpcArmedReadyAnimation, kLoopFlags);
            m.state = kNpcIdle;
            faceTheHero(m, o);
            if (m.canStartPairedMove()) startLock(m, *hero);
            return;
        default:
            if (inRange(m.state, kLockFirst, kLockLast)) updateSequence(m, *hero);
            return;
    }
}
