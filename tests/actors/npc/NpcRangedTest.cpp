// The characters' throws, shots and grabs: the lob's ballistic launch from
// the first spare group, the reserved projectile taken into the hand, the
// aim led on a running hero, the throws at the level's target and the grab
// within arm's reach.
#include "tests/actors/npc/NpcFixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Calls the characters' throw, aim and grab methods one at a time and reads back the state,
// heading, velocity and pointers each leaves, without stepping the game between calls. Throws draw
// on a pool of idle props that makeProjectiles must set up first, and a prop's live flag is what
// marks it as taken, so the tests set and clear that flag to fill or free the pool. Positions are
// in hundredths of a metre, velocities in 16.16 metres a tick, and headings run 4096 to the turn
// with 0 along -y.
class NpcRangedTest : public NpcTest {
protected:
    // The first spare group's ten lobbed projectiles and the knives' four,
    // idle in the level's prop list.
    void makeProjectiles() {
        // Ten lobbed projectiles take indices 0 to 9 and the four knives 10 to 13; the group
        // starts set below rely on this order.
        for (int32_t i = 0; i < 14; i++) {
            Prop* p = place<Prop>(kListProps, 0, 0);
            // A live prop counts as already flying, so each one has to be made idle before a throw
            // can pick it.
            p->flags &= ~kEntityLive;
            projectiles.push_back(p);
        }
        // A group is given as its count, then the index of its first prop in the level's list.
        level().spareProps[0] = SparePropGroup{10, 0};
        level().spareProps[2] = SparePropGroup{4, 10};
    }
    // Counts the live props among `count` entries from `first`. The range must stay within the
    // fourteen made, as nothing checks it.
    int32_t flying(int32_t first, int32_t count) const {
        int32_t n = 0;
        for (int32_t i = first; i < first + count; i++) n += projectiles[i]->isLive() ? 1 : 0;
        return n;
    }
    std::vector<Prop*> projectiles;
};

// Turns a vector into a tuple so that one EXPECT_EQ compares all three coordinates and prints them
// on failure.
std::tuple<int32_t, int32_t, int32_t> point(const Vec3& v) { return {v.x, v.y, v.z}; }

// The height (16.16) of a body launched at vz under 0.16 m a tick squared after t ticks.
int64_t heightAfter(int64_t vz, int64_t t) { return vz * t - 10484 * t * t / 2; }

TEST_F(NpcRangedTest, ALobArcsOntoItsPoint) {
    makeProjectiles();
    const struct {
        const char* what;
        Vec3 point;
        int32_t vz;
    } cases[] = {
        {"level, 10 m along x", {1000, 0, 0}, 52429},
        {"2 m higher", {1000, 0, 200}, 65536},
        {"10 m along -y", {0, -1000, 0}, 52429},
        {"straight above", {0, 0, 300}, 0},
    };
    // One thrower serves every case, so only the point changes between them.
    Npc* thrower = spawn(23, 0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prop* p = thrower->lobProjectile(c.point);
        ASSERT_NE(p, nullptr);
        // This holds for each case only because the loop ends by making the projectile idle again.
        EXPECT_EQ(p, projectiles[0]) << "the first idle one";
        // 0.8 m a tick for a level point 10 m away, 1.0 m for one 2 m higher
        // (the distance is the game's square root).
        EXPECT_NEAR(p->velocity.z, c.vz, 100);
        // The quarter turn added converts a bearing measured from +x into a heading measured from
        // -y: a point along +x gives 0 + 1024 = 1024, and one along -y wraps round to 0.
        EXPECT_EQ(p->heading, (atan2Fixed(c.point.x, c.point.y) + 1024) & 4095);
        // Squared in 64 bits, since 1 m a tick is 65536 and its square, 2^32, does not fit in 32.
        const int64_t horizontal = static_cast<int64_t>(p->velocity.x) * p->velocity.x +
                                   static_cast<int64_t>(p->velocity.y) * p->velocity.y;
        // The point straight above has no horizontal distance to cover, so neither the speed nor
        // the ten-tick landing applies to it.
        if (c.vz != 0) {
            // The tolerance is on the square; it allows about 128 of 65536 in the speed itself, or
            // 0.2 percent.
            EXPECT_NEAR(static_cast<double>(horizontal), 65536.0 * 65536.0, 65536.0 * 256) << "1 m a tick";
            // Down at its point after 10 ticks of 1 m.
            EXPECT_NEAR(static_cast<double>(heightAfter(p->velocity.z, 10)), worldToFixed(c.point.z), 1000);
        }
        EXPECT_EQ(p->state, kPropInFlight);
        EXPECT_TRUE(p->isLive());
        EXPECT_EQ(p->owner, thrower);
        // The 16.16 physics position has to start at the same height as the prop's own z.
        EXPECT_EQ(p->physPosition.z, worldToFixed(p->z));
        p->flags &= ~kEntityLive;
    }
    // All ten flying: nothing is thrown.
    for (int32_t i = 0; i < 10; i++) projectiles[i]->flags |= kEntityLive;
    EXPECT_EQ(thrower->lobProjectile(Vec3{1000, 0, 0}), nullptr);
    // A group outside the list throws nothing either.
    level().spareProps[0] = SparePropGroup{10, 1000};
    EXPECT_EQ(thrower->lobProjectile(Vec3{1000, 0, 0}), nullptr);
}

TEST_F(NpcRangedTest, TheReservedProjectileIsTakenOnlyWhileBothAreIdle) {
    makeProjectiles();
    Npc* thrower = spawn(23, 0, 100, 200);
    placeHero(100, 800);
    // A moving thrower, so that the zero velocity checked below shows that taking the projectile
    // stops it.
    thrower->velocity = Vec3{5, 6, 0};
    // The last two of the ten are tried in turn: either one being live is enough to refuse, though
    // only 9 is ever handed over.
    for (const int32_t busy : {8, 9}) {
        projectiles[busy]->flags |= kEntityLive;
        EXPECT_EQ(thrower->takeProjectile(), 0) << busy;
        EXPECT_EQ(thrower->heldObject, nullptr);
        projectiles[busy]->flags &= ~kEntityLive;
    }
    ASSERT_EQ(thrower->takeProjectile(), 1);
    Prop* held = projectiles[9];
    EXPECT_EQ(thrower->heldObject, held);
    EXPECT_EQ(thrower->heldBone, 1);
    EXPECT_EQ(thrower->state, kNpcHoldProjectile);
    EXPECT_EQ(thrower->currentAnimationId(), 93);
    EXPECT_EQ(thrower->heading, 2048) << "facing the hero along +y";
    EXPECT_EQ(thrower->velocity.x, 0);
    EXPECT_EQ(thrower->velocity.y, 0);
    EXPECT_EQ(held->markByte, 1);
    EXPECT_TRUE(held->isLive());
    EXPECT_EQ(held->owner, thrower);
    EXPECT_EQ(held->x, 100);
    EXPECT_EQ(held->y, 200);
    // Projectile 9 became live when it was taken, so a second attempt meets the same refusal as in
    // the loop above.
    EXPECT_EQ(thrower->takeProjectile(), 0) << "while it flies or is held";
}

TEST_F(NpcRangedTest, TheAimLeadsARunningHero) {
    Npc* archer = spawn(12, 0, 0, 0);
    placeHero(0, -600, 0);
    archer->aimTarget = &hero();
    hero().state = HeroStand;
    // He has a velocity although he stands, which shows that the lead depends on his state and not
    // on the velocity alone.
    hero().velocity[0] = 65536;
    archer->aimProjectile();
    EXPECT_EQ(point(archer->aimPoint), point(Vec3{0, -600, 120})) << "a standing hero: 120 above his feet";
    EXPECT_EQ(archer->heading, 0);

    // Running: led by his velocity over 6 m / 3 + 1 = 3 ticks.
    hero().state = HeroRun;
    hero().velocity[0] = 65536;
    hero().velocity[1] = 32768;
    archer->aimProjectile();
    // Three ticks at 1 m a tick move the aim 300 along x, and at half a metre a tick 150 along y.
    EXPECT_NEAR(archer->aimPoint.x, 300, 1);
    EXPECT_NEAR(archer->aimPoint.y, -600 + 150, 1);
    EXPECT_EQ(archer->aimPoint.z, 120);
    EXPECT_EQ(archer->heading, (atan2Fixed(archer->aimPoint.x, archer->aimPoint.y) + 1024) & 4095);

    // A target that is not the hero is never led.
    Npc* other = spawn(2, 0, 500, 0);
    // The hero is still running here, so an aim point left at x 500 proves that the target decides
    // the lead.
    archer->aimTarget = other;
    archer->aimProjectile();
    EXPECT_EQ(point(archer->aimPoint), point(Vec3{500, 0, 120}));
}

// The lead past 327.67 m, whose 16.16 distance passes 32 bits, and across
// the world, where the squares pass 64 bits and the lead wraps with the point.
TEST_F(NpcRangedTest, TheAimLeadsAFarHeroToo) {
    // For 400 m the lead is 400 / 3 + 1 = 134.33 ticks, which puts the aim at y 13433.
    const struct {
        const char* what;
        int32_t ax, hx;
        int32_t v[3];
        Vec3 aim;
    } cases[] = {
        // (327.67 m / 3 + 1) ticks of 1 m along y.
        {"327.67 m", 0, 32767, {0, 65536, 0}, {32766, 11022, 120}},
        {"400 m", 0, 40000, {0, 65536, 0}, {40000, 13433, 120}},
        {"30 km", 0, 3000000, {0, 65536, 0}, {3000000, 1000100, 120}},
        {"across the world", INT32_MIN, INT32_MAX, {INT32_MAX, INT32_MIN, 65536}, {-2123550, 10950, 3079319}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* archer = spawn(12, 0, 0, 0);
        archer->x = c.ax;
        placeHero(c.hx, 0, 0);
        hero().state = HeroRun;
        for (int k = 0; k < 3; k++) hero().velocity[k] = c.v[k];
        archer->aimTarget = &hero();
        archer->aimProjectile();
        EXPECT_EQ(point(archer->aimPoint), point(c.aim));
        // Retires this case's archer before the next one is spawned.
        archer->flags &= ~kEntityLive;
    }
}

TEST_F(NpcRangedTest, ALobAcrossTheWorldStillFlies) {
    makeProjectiles();
    Npc* thrower = spawn(23, 0, 0, 0);
    // INT32_MAX - INT32_MIN is 2^32 - 1, which wraps to -1 in 32 bits on both axes.
    thrower->x = INT32_MIN;
    thrower->y = INT32_MIN;
    Prop* p = thrower->lobProjectile(Vec3{INT32_MAX, INT32_MAX, 0});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->state, kPropInFlight);
    // Along the bearing of the wrapped difference (-1, -1).
    EXPECT_EQ(p->heading, (atan2Fixed(-1, -1) + 1024) & 4095);
}

TEST_F(NpcRangedTest, OrdersOfThrowsAndTheBow) {
    Npc* npc = spawn(12, 0, 0, 0);
    npc->throwAt(&hero(), Vec3{0, 400, 0});
    EXPECT_EQ(npc->state, kNpcThrow);
    EXPECT_EQ(npc->currentAnimationId(), 93);
    EXPECT_EQ(npc->heading, 2048);
    EXPECT_EQ(npc->aimTarget, &hero());
    EXPECT_EQ(npc->shotReleased, 0);

    npc->aimAt(&hero(), Vec3{400, 0, 0});
    EXPECT_EQ(npc->state, kNpcArcherShoot);
    EXPECT_EQ(npc->currentAnimationId(), 169);
    EXPECT_EQ(npc->heading, 1024);

    npc->flags |= kEntityWatching;
    npc->startSearch();
    EXPECT_EQ(npc->state, kNpcArcherRaise);
    EXPECT_EQ(npc->currentAnimationId(), 160);
    EXPECT_EQ(npc->overheadIcon, 0) << "the level has no alert icon";
    npc->startLookout();
    EXPECT_EQ(npc->state, kNpcArcherLower);
    EXPECT_EQ(npc->currentAnimationId(), 162);

    // A scripted wait holds it.
    npc->state = kNpcScriptedWait;
    // No tick of the ten has passed, so the wait is still running when the two orders arrive.
    npc->waitTicks = 0;
    npc->waitLength = 10;
    npc->throwAt(&hero(), Vec3{0, -400, 0});
    npc->startLookout();
    EXPECT_EQ(npc->state, kNpcScriptedWait);

    npc->state = kNpcIdle;
    npc->startThrowLoop();
    EXPECT_EQ(npc->state, kNpcThrowWait);
    EXPECT_EQ(level().throwRequest, 1);
    // Cleared by hand so that a second request would show; the character is already in
    // kNpcThrowWait and must not raise one.
    level().throwRequest = 0;
    npc->startThrowLoop();
    EXPECT_EQ(level().throwRequest, 0) << "already waiting";
}

TEST_F(NpcRangedTest, KnivesAtTheMarkedTargetAndAtThePoint) {
    makeProjectiles();
    Npc* thrower = spawn(23, 0, 0, 0);
    Npc* target = spawn(2, 0, 400, 0);
    level().throwTarget = target;
    thrower->setAnimation(330, kPlayForward);
    thrower->throwAtSpecialTarget();
    EXPECT_EQ(level().lockedTarget, target);
    // The knife comes from the group starting at 10, not from the lobbed projectiles.
    EXPECT_EQ(flying(10, 4), 1);
    EXPECT_EQ(projectiles[10]->owner, thrower);

    thrower->aimPoint = Vec3{0, 400, 0};
    EXPECT_EQ(thrower->throwAtTarget(), 1);
    EXPECT_EQ(flying(10, 4), 2);
    // Marks all four knives as flying, which leaves the group nothing to give.
    for (int32_t i = 10; i < 14; i++) projectiles[i]->flags |= kEntityLive;
    EXPECT_EQ(thrower->throwAtTarget(), 0) << "no knife left";

    // A marked target that is no character locks on to nothing.
    level().throwTarget = projectiles[0];
    // The lock still holds the earlier target at this point, so the null below shows that it is
    // cleared and not merely left alone.
    thrower->throwAtSpecialTarget();
    EXPECT_EQ(level().lockedTarget, nullptr);
    level().throwTarget = nullptr;
}

TEST_F(NpcRangedTest, TheGrabWithinArmsReach) {
    // Facing reaches further than grabbing. At 90, 90 each offset is under the 100 that grabs on
    // one axis, but the straight distance is about 127 and the grab is refused.
    const struct {
        const char* what;
        int32_t npcState, hx, hy, hz, heroState, heroHealth;
        bool faces, grabs;
    } cases[] = {
        {"130 along x: faces only", kNpcIdle, 130, 0, 0, HeroStand, 100, true, false},
        {"100 along x: grabs", kNpcIdle, 100, 0, 0, HeroStand, 100, true, true},
        {"100 along -y while facing a point", kNpcFacing, 0, -100, 0, HeroStand, 100, true, true},
        {"a barging hero is not grabbed", kNpcIdle, 100, 0, 0, HeroBarge, 100, true, false},
        {"90, 90: the corner of the box", kNpcIdle, 90, 90, 0, HeroStand, 100, true, false},
        {"50 above: faces only", kNpcIdle, 100, 0, 50, HeroStand, 100, true, false},
        {"a dead hero: faces only", kNpcIdle, 100, 0, 0, HeroStand, 0, true, false},
        {"900 away: nothing", kNpcIdle, 900, 0, 0, HeroStand, 100, false, false},
        {"900 away on y", kNpcIdle, 0, 900, 0, HeroStand, 100, false, false},
        {"walking: nothing", kNpcWalk, 100, 0, 0, HeroStand, 100, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn(18, 0, 0, 0);
        npc->state = c.npcState;
        // None of the cases' bearings gives 123, so finding it afterwards means the heading was
        // not touched.
        npc->heading = 123;
        npc->comboStep = 2;
        placeHero(c.hx, c.hy, c.hz);
        hero().state = c.heroState;
        hero().health = c.heroHealth;
        // A grab in an earlier case leaves the hero tied to that character, which would spoil the
        // opponent check of the next one.
        hero().opponent = nullptr;
        npc->tryGrabHero();
        EXPECT_EQ(npc->heading, c.faces ? (atan2Fixed(c.hx, c.hy) + 1024) & 4095 : 123);
        EXPECT_EQ(npc->state, c.grabs ? kNpcGrab : c.npcState);
        EXPECT_EQ(npc->opponent, c.grabs ? &hero() : nullptr);
        EXPECT_EQ(hero().opponent, c.grabs ? npc : nullptr);
        // Compares two truths, so animation 347 must play on a grab and must not play otherwise.
        EXPECT_EQ(npc->currentAnimationId() == 347, c.grabs);
        npc->flags &= ~kEntityLive;
    }
}

}  // namespace
