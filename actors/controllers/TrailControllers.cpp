/*
 * Drives two single-member controllers. The follower samples the hero's path into a short queue,
 * takes the points oldest first as its target, and stands, walks or runs by its distance from him;
 * the wall, ledge and drop callbacks use the same target heights to choose how to cross. In an
 * update recording comes before following, so a fresh point can be taken at once. The thrower
 * keeps only a countdown and picks its action from its exact distance to the hero.
 */
#include "actors/controllers/TrailControllers.h"

#include "actors/controllers/PatrolController.h"
#include "actors/controllers/PursuitControllers.h"
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

namespace {

// The hero has moved far enough from the last point (squared world units).
constexpr uint64_t kTrailSpacing = 12000;
// A point is reached this near (squared, about 89 units).
constexpr uint64_t kPointReached = 8000;
// Beyond this the follower walks after the hero; nearer than the second
// it stops (squared: 200 and about 158 units).
constexpr uint64_t kFollowDistance = 40000;
// The gap below kFollowDistance stops the follower from flickering between stop and go: at 180
// units (32400 squared) a standing one stays put, while a moving one keeps running.
constexpr uint64_t kStopDistance = 25000;
// The follower jumps where the hero did when it stands this near the
// jump point (squared).
constexpr uint64_t kJumpReach = 25000;
// A target this far above makes a wall a climb; this far below, a drop a fall.
constexpr int32_t kClimbRise = 40;

// The thrower's bands (world units) and the pause between its throws.
constexpr int32_t kRunBand = 900;
constexpr int32_t kThrowBand = 700;
constexpr int32_t kGuardBand = 100;
constexpr int32_t kThrowTicks = 50;
constexpr int32_t kRunWobble = 512;

Hero* heroOf(const Npc& npc) { return npc.level ? npc.level->hero : nullptr; }

uint64_t squaredApart(int32_t ax, int32_t ay, int32_t bx, int32_t by) { return squared2D(wrapSub(ax, bx), wrapSub(ay, by)); }

bool standsIdle(const Npc& npc) {
    return !npc.orderHeld && npc.health > 0 &&
           (npc.state == kNpcIdle || npc.state == kNpcFacing || npc.state == kNpcLookAround);
}

}  // namespace

// ---- The trail follower ----------------------------------------------------------------------

void TrailController::reset() {
    BehaviourController::reset();
    current = TrailPoint{};
    currentActive = 0;
    lastJump = TrailPoint{kNoJumpPoint, kNoJumpPoint, kNoJumpPoint, 0, kTrailMoved};
    trailCount = 0;
    // The state -1 matches no jump, fall or wall run, so a hero already in one at the first update
    // still leaves a point.
    lastHeroState = -1;
}

// Shifts from the back so that no point is overwritten before it is copied. With two points the
// loop starts at slot 2; with four it starts at slot 3.
void TrailController::pushPoint(const TrailPoint& point) {
    for (int32_t i = trailCount < kTrailLength ? trailCount : kTrailLength - 1; i > 0; i--) trail[i] = trail[i - 1];
    trail[0] = point;
    if (trailCount < kTrailLength) trailCount++;
}

// Callers must check trailCount first, since an empty trail would read slot -1. Lowering the count
// is enough to remove the last slot.
void TrailController::takeOldest() {
    current = trail[trailCount - 1];
    currentActive = 1;
    trailCount--;
}

void TrailController::recordHeroPosition() {
    const Npc* npc = memberAt(0);
    const Hero* hero = npc ? heroOf(*npc) : nullptr;
    if (!hero) return;
    const int32_t s = hero->state;
    const int32_t before = lastHeroState;
    lastHeroState = s;
    const auto at = [&](int32_t tag) { return TrailPoint{hero->x, hero->y, hero->z, hero->heading, tag}; };
    const bool taking = s == HeroJump || s == HeroFall || s == HeroWallRunUp;
    if (s != before) {
        if (s == HeroJump) pushPoint(at(kTrailJump));
        else if (s == HeroFall) pushPoint(at(kTrailFall));
        else if (s == HeroWallRunUp) pushPoint(at(kTrailWallRun));
        if (taking) return;
    } else if (taking) {
        // While the jump, fall or wall run lasts, no distance points are added; only its start is
        // kept.
        return;
    }
    // Measures from the newest queued point, else the one being walked to, else the follower
    // itself. A hero 100 units away gives 10000 and adds nothing; 110 gives 12100 and adds a
    // point.
    const TrailPoint& reference = trailCount > 0 ? trail[0] : currentActive ? current : TrailPoint{npc->x, npc->y, npc->z, 0, 0};
    if (squaredApart(hero->x, hero->y, reference.x, reference.y) > kTrailSpacing) pushPoint(at(kTrailMoved));
}

void TrailController::followTrail() {
    const Npc* npc = memberAt(0);
    const Hero* hero = npc ? heroOf(*npc) : nullptr;
    if (!hero) return;
    const uint64_t heroApart = squaredApart(hero->x, hero->y, npc->x, npc->y);
    while (trailCount > 0 && heroApart < squaredApart(current.x, current.y, npc->x, npc->y)) takeOldest();
    // A reached point is retired first so that the last step can take the next one in the same
    // update. Jump points are remembered because onDrop needs them afterwards.
    if (currentActive && squaredApart(current.x, current.y, npc->x, npc->y) < kPointReached) {
        currentActive = 0;
        if (current.tag == kTrailJump) lastJump = current;
    }
    if (!currentActive && trailCount > 0) takeOldest();
}

Vec3 TrailController::currentTarget() const {
    if (currentActive) return Vec3{current.x, current.y, current.z};
    const Npc* npc = memberAt(0);
    const Hero* hero = npc ? heroOf(*npc) : nullptr;
    return hero ? Vec3{hero->x, hero->y, hero->z} : Vec3{};
}

void TrailController::update() {
    BehaviourController::update();
    Npc* npc = memberAt(0);
    if (!npc) return;
    recordHeroPosition();
    followTrail();
    const Hero* hero = heroOf(*npc);
    if (!hero || !isMemberAvailable(0)) return;
    const uint64_t apart = squaredApart(npc->x, npc->y, hero->x, hero->y);
    if (standsIdle(*npc)) {
        const Vec3 target = currentTarget();
        if (apart > kFollowDistance) npc->walkTo(target.x, target.y, hero->z);
        else npc->faceToward(target.x, target.y);
    } else if (apart < kStopDistance) {
        npc->returnToIdle(0);
    } else {
        npc->startRunning();
    }
}

void TrailController::onObstacle(int32_t index, const CollisionHit& hit, int32_t side) {
    Npc* npc = memberAt(index);
    if (!npc || !heroOf(*npc)) return;
    // With the member at 100, a target at 141 makes it climb, while one at 140 does not. The
    // 64-bit difference cannot overflow.
    if (static_cast<int64_t>(currentTarget().z) - npc->z > kClimbRise) npc->climbUpNode(hit, side);
    else jitterMember(index, npc->x, npc->y);
}

void TrailController::onLedge(int32_t index, const CollisionHit& hit, int32_t side) {
    Npc* npc = memberAt(index);
    if (!npc || !heroOf(*npc)) return;
    if (static_cast<int64_t>(currentTarget().z) - npc->z > kClimbRise) startLedgeClimb(*npc, hit, side);
    else jitterMember(index, npc->x, npc->y);
}

void TrailController::onClimbDone(int32_t index) {
    if (Npc* npc = memberAt(index)) finishLedgeClimb(*npc);
}

void TrailController::onDrop(int32_t index, int32_t drop) {
    Npc* npc = memberAt(index);
    const Hero* hero = npc ? heroOf(*npc) : nullptr;
    if (!hero) return;
    // Tested before isHeroFree, so the jump does not depend on it. After a reset the plain tag in
    // lastJump rules the jump out.
    if (squaredApart(npc->x, npc->y, lastJump.x, lastJump.y) < kJumpReach && lastJump.tag == kTrailJump &&
        npc->health > 0 && !isDeadOrDyingState(npc->state)) {
        npc->startJump();
        return;
    }
    if (!isHeroFree()) return;
    // From 100 down to a target at 60 the member stays; at 59 it may fall, if the drop is also
    // under kStepDownDrop.
    const int32_t ground = currentActive ? current.z : hero->z;
    if (static_cast<int64_t>(npc->z) - ground > kClimbRise && drop < kStepDownDrop) npc->startFall();
}

// ---- The thrower -----------------------------------------------------------------------------

void ThrowerController::reset() {
    BehaviourController::reset();
    throwTimer = -1;
}

void ThrowerController::update() {
    BehaviourController::update();
    Npc* npc = memberAt(0);
    if (!npc || npc->health <= 0 || isDeadOrDyingState(npc->state) || !npc->isLive()) return;
    Npc& m = *npc;
    // Runs down in every band, and -1 means ready. Set to 50 in one update, it reads -1 again 51
    // counts later.
    if (throwTimer > -1) throwTimer--;
    Hero* hero = heroOf(m);
    if (!m.level || !hero) return;
    const HeroOffset o = offsetFromHero(m, *hero);
    // Its bands are measured with the exact root: 700 units are 700.
    const auto distance = static_cast<int64_t>(exactSqrt64(squared2D(o.dx, o.dy)));
    if (distance >= kRunBand) {
        const int32_t wobble = gGame ? gGame->random(-kRunWobble, kRunWobble) : 0;
        // The mask keeps the heading within one turn of 4096 units, so a wobble of 512 is 45
        // degrees.
        m.heading = (atan2Fixed(-o.dx, -o.dy) + 1024 + wobble) & 4095;
        m.runTo(o.heroX, o.heroY, o.heroZ);
    } else if (distance >= kThrowBand) {
        m.heading = headingToHero(o);
        // The pause starts only when takeProjectile succeeds, so a failed try is repeated at the
        // next update in this band.
        if (throwTimer < 0 && m.takeProjectile()) throwTimer = kThrowTicks;
    } else if (distance >= kGuardBand) {
        // What it holds falls from its hand as it dodges.
        if (m.state == kNpcHoldProjectile && m.heldObject) {
            m.heldObject->flags &= ~kEntityLive;
            m.heldObject = nullptr;
        }
        sideStepFromHero(m, o);
    } else {
        // The think makes it a sword guard at the end of this state.
        m.state = kNpcTurnGuard;
        m.awareness = 2;
    }
}
