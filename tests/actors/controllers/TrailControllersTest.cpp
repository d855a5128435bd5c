// The trail follower's record of the hero's path and its walk along it,
// and the thrower's bands: the run at a distant hero, the throws from
// middle distance, the side step and the turn into a sword guard.
#include "actors/controllers/TrailControllers.h"

#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "tests/actors/controllers/ControllerFixture.h"

namespace {

constexpr int32_t kThrowerType = 23;

// The trail is a short queue: recordHeroPosition puts new points in front, at index 0, and
// followTrail takes the oldest from the back into current, the point the follower walks to. The
// tests call these steps one at a time, so that each can be checked without the others changing
// the trail, and then update, which joins them up.
class TrailControllersTest : public ControllerTest {
protected:
    static TrailController& trailOf(Npc& npc) { return controllerOf<TrailController>(npc); }
    static TrailPoint at(int32_t x, int32_t y, int32_t tag = kTrailMoved) { return TrailPoint{x, y, 0, 0, tag}; }
    // The trail's x values, newest first.
    static std::vector<int32_t> xs(const TrailController& c) {
        std::vector<int32_t> v;
        // Only the first trailCount entries belong to the trail, so what lies behind them is not
        // read.
        for (int32_t i = 0; i < c.trailCount; i++) v.push_back(c.trail[i].x);
        return v;
    }
};

TEST_F(TrailControllersTest, AJumpIsRecordedOnceAsItStartsAndAgainOnlyAfterTheNextStart) {
    Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
    TrailController& c = trailOf(*npc);
    // No state has been seen yet, so whatever he does first counts as a change. The last jump
    // starts at a marker value, so that it is not taken for a real place.
    EXPECT_EQ(c.lastHeroState, -1);
    EXPECT_EQ(c.lastJump.x, kNoJumpPoint);
    EXPECT_EQ(c.lastJump.z, kNoJumpPoint);
    EXPECT_EQ(c.currentActive, 0);
    // He jumps, and is carried far along x over many ticks in the air.
    hero().state = HeroJump;
    // He covers 200 units a tick, more than the distance that leaves a point on the ground, and
    // ends at 3800. While the jump lasts that distance must not count, or the follower would get
    // points in the air to walk to.
    for (int32_t t = 0; t < 20; t++) {
        placeHero(t * 200, 0);
        c.recordHeroPosition();
    }
    ASSERT_EQ(c.trailCount, 1) << "one point, and none for the distance covered";
    EXPECT_EQ(c.trail[0].tag, kTrailJump);
    EXPECT_EQ(c.trail[0].x, 0) << "where he took off";
    // He lands where he is and jumps again.
    hero().state = HeroStand;
    c.recordHeroPosition();
    // The point lies at 3800, and the distance is measured from the take-off at 0.
    EXPECT_EQ(c.trailCount, 2) << "far from the take-off: a point of its own";
    hero().state = HeroJump;
    c.recordHeroPosition();
    // He has not moved since the last point, so it is the change of state that records this one.
    ASSERT_EQ(c.trailCount, 3);
    EXPECT_EQ(c.trail[0].tag, kTrailJump);
    // A fall and a wall run are tagged as such.
    hero().state = HeroFall;
    c.recordHeroPosition();
    EXPECT_EQ(c.trail[0].tag, kTrailFall);
    hero().state = HeroWallRunUp;
    c.recordHeroPosition();
    // This is the fifth point in a trail of four, so the first take-off has dropped out by now;
    // the newest is at index 0 all the same.
    EXPECT_EQ(c.trail[0].tag, kTrailWallRun);
}

TEST_F(TrailControllersTest, TheHeroWalkingAwayLeavesAPointOnceHeIsMoreThanABitOverAMetreFromTheLast) {
    struct Case {
        int32_t x;
        int32_t count;
    };
    // The reference is the follower itself at first, then each new point;
    // 12,000 squared units lie just under 110.
    const Case steps[] = {{109, 0}, {110, 1}, {200, 1}, {219, 1}, {220, 2}};
    Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
    TrailController& c = trailOf(*npc);
    for (const Case& s : steps) {
        placeHero(s.x, 0);
        c.recordHeroPosition();
        EXPECT_EQ(c.trailCount, s.count) << s.x;
    }
    EXPECT_EQ(c.trail[0].x, 220);
    EXPECT_EQ(c.trail[0].tag, kTrailMoved);
}

TEST_F(TrailControllersTest, FivePushesKeepTheFourNewest) {
    Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
    TrailController& c = trailOf(*npc);
    // The fifth point pushes out the oldest, 1, and the count stays at the length of the trail.
    for (int32_t i = 1; i <= 5; i++) {
        c.pushPoint(at(i, 0));
        EXPECT_EQ(c.trailCount, std::min(i, kTrailLength));
    }
    EXPECT_EQ(xs(c), (std::vector<int32_t>{5, 4, 3, 2}));
}

TEST_F(TrailControllersTest, AFollowerNearerTheHeroThanItsPointSkipsThePointsBehindIt) {
    struct Case {
        const char* what;
        int32_t heroX;
        int32_t currentX;
        std::vector<int32_t> trail;
    };
    // The follower stands at the origin, its current point at 1000; the
    // trail holds (oldest last) 800, 500, 150.
    const Case cases[] = {
        {"the hero beyond its point: nothing skipped", 1200, 1000, {150, 500, 800}},
        {"the hero at 600: the points until one nearer than him", 600, 500, {150}},
        {"the hero at 200: on to the newest", 200, 150, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
        TrailController& c = trailOf(*npc);
        c.current = at(1000, 0);
        c.currentActive = 1;
        // Pushed oldest first, as recording would do it, so 150 ends up at the front.
        for (const int32_t x : {800, 500, 150}) c.pushPoint(at(x, 0));
        placeHero(k.heroX, 0);
        c.followTrail();
        EXPECT_EQ(c.currentActive, 1);
        EXPECT_EQ(c.current.x, k.currentX);
        EXPECT_EQ(xs(c), k.trail);
        done(*npc);
    }
}

TEST_F(TrailControllersTest, AReachedPointGivesWayToTheNextAndAReachedJumpIsKept) {
    Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
    TrailController& c = trailOf(*npc);
    // He is farther away than either point, so nothing is skipped and only reaching a point can
    // move the trail on.
    placeHero(2000, 0);
    c.current = TrailPoint{80, 0, 30, 0, kTrailJump};
    c.currentActive = 1;
    c.pushPoint(at(600, 0));
    c.followTrail();
    EXPECT_EQ(c.lastJump.x, 80) << "89 units counts as reached";
    // The whole point is kept, its height included, since onDrop later compares the follower's
    // place with the last jump.
    EXPECT_EQ(c.lastJump.z, 30);
    EXPECT_EQ(c.current.x, 600);
    EXPECT_EQ(c.currentActive, 1);
    EXPECT_EQ(c.trailCount, 0);
    // Not yet near the next point: it stays.
    c.followTrail();
    EXPECT_EQ(c.current.x, 600);
    EXPECT_EQ(c.currentTarget().x, 600);
    c.currentActive = 0;
    // The old point at 600 is still stored in current. The flag decides whether it counts.
    EXPECT_EQ(c.currentTarget().x, 2000) << "without a point, the hero himself";
}

TEST_F(TrailControllersTest, AnIdleFollowerWalksToItsPointWhileTheHeroIsFarAndAMovingOneStopsNearHim) {
    struct Case {
        int32_t heroX, state, stateAfter;
    };
    // An idle follower sets off at 250 and just turns to him at 190. One on the move stops at 150
    // but runs on at 170, so the distance for stopping is shorter than the one for starting, and
    // it does not flicker between the two.
    const Case cases[] = {{250, kNpcIdle, kNpcWalk}, {190, kNpcIdle, kNpcFacing}, {150, kNpcWalk, kNpcIdle},
                          {170, kNpcWalk, kNpcRun}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.heroX << " " << k.state);
        Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
        TrailController& c = trailOf(*npc);
        placeHero(k.heroX, 0, 20);
        // The walk leads away from him, so the state after the update comes from his distance and
        // not from having arrived.
        if (k.state == kNpcWalk) npc->walkTo(-500, 0, 0);
        c.update();
        EXPECT_EQ(npc->state, k.stateAfter);
        if (k.stateAfter == kNpcWalk) {
            EXPECT_EQ(npc->moveTarget.x, c.currentTarget().x);
            // The height comes from the hero even when x and y come from a point of the trail; the
            // follower itself stands at 0.
            EXPECT_EQ(npc->moveTarget.z, 20) << "at the hero's height";
        }
        done(*npc);
    }
}

TEST_F(TrailControllersTest, AtADropTheFollowerJumpsWhereTheHeroJumpedAndElseStepsDownToItsPoint) {
    struct Case {
        const char* what;
        int32_t jumpX, jumpTag, pointZ, npcZ, drop, state;
    };
    // The drops are in 16.16 metres: 400000 is about 6.1 m, 200000 about 3.05 m and 327680 exactly
    // 5 m. A jump point 100 away leads to a jump whatever the depth. Otherwise it steps down only
    // if the drop is under 5 m and it stands well above its point: 100 above is enough, 40 is not.
    const Case cases[] = {
        {"by the jump point", 100, kTrailJump, 0, 0, 400000, kNpcJump},
        {"by a point of another tag", 100, kTrailFall, 0, 0, 400000, kNpcIdle},
        {"far from the jump point, high above its point", 400, kTrailJump, 0, 100, 200000, kNpcFall},
        {"high above, but a drop of 5 m", 400, kTrailJump, 0, 100, 327680, kNpcIdle},
        {"just 40 above its point", 400, kTrailJump, 60, 100, 200000, kNpcIdle},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Npc* npc = joined(kControllerTrail, kCivilian, 0, 0);
        npc->z = k.npcZ;
        TrailController& c = trailOf(*npc);
        c.lastJump = TrailPoint{k.jumpX, 0, 0, 0, k.jumpTag};
        c.current = TrailPoint{1000, 0, k.pointZ, 0, kTrailMoved};
        c.currentActive = 1;
        placeHero(2000, 0);
        // The depth is handed in directly, so no floor with an edge has to be built.
        c.onDrop(0, k.drop);
        EXPECT_EQ(npc->state, k.state);
        done(*npc);
    }
}

// ---- The thrower -----------------------------------------------------------------------------

class TrailControllersThrowerTest : public TrailControllersTest {
protected:
    // The base set-up must run first, because the projectiles are placed into the level it makes.
    void SetUp() override {
        TrailControllersTest::SetUp();
        // The first spare group's ten lobbed projectiles, idle.
        for (int32_t i = 0; i < 10; i++) {
            Prop* p = place<Prop>(kListProps, 0, 0);
            // Idle means not live: clearing the flag makes the prop available for a throw.
            p->flags &= ~kEntityLive;
            projectiles.push_back(p);
        }
        level().spareProps[0] = SparePropGroup{10, 0};
    }
    // The thrown one lands: both reserved ones are idle again.
    void landAll() {
        for (Prop* p : projectiles) p->flags &= ~kEntityLive;
    }
    std::vector<Prop*> projectiles;
};

TEST_F(TrailControllersThrowerTest, AThrowerSpawnedWithItsControllerRunsThrowsSideStepsOrTurnsGuardByTheHerosDistance) {
    struct Case {
        int32_t distance, state;
    };
    // The pairs mark the edges of the bands: from 900 it runs at him, from 700 to 899 it throws,
    // from 100 to 699 it dodges, and below 100 it turns guard. Two bands end in kNpcRun, so the
    // target's x tells them apart.
    const Case cases[] = {{950, kNpcRun}, {900, kNpcRun}, {899, kNpcHoldProjectile}, {700, kNpcHoldProjectile},
                          {690, kNpcRun}, {100, kNpcRun},  {99, kNpcTurnGuard}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        Npc* npc = joined(kControllerThrower, kThrowerType, 0, 0);
        auto& c = controllerOf<ThrowerController>(*npc);
        // At -1 no wait is running, so the first throw can come at once.
        EXPECT_EQ(c.throwTimer, -1);
        placeHero(k.distance, 0);
        gGame->randomSeed = 99;
        c.update();
        EXPECT_EQ(npc->state, k.state);
        if (k.distance >= 900) {
            EXPECT_EQ(npc->moveTarget.x, k.distance) << "at the hero";
        } else if (k.distance >= 700) {
            EXPECT_EQ(npc->heading & 4095, 1024) << "facing him";
            EXPECT_EQ(c.throwTimer, 50);
        } else if (k.distance >= 100) {
            EXPECT_LE(npc->moveTarget.x, -50) << "away from him";
        } else {
            EXPECT_EQ(npc->awareness, 2);
        }
        // The throwing cases leave projectiles reserved; freeing them gives the next case the full
        // ten.
        landAll();
        done(*npc);
    }
}

TEST_F(TrailControllersThrowerTest, AtSevenMetresItThrowsEachTimeItsTimerOfFiftyHasRunOutAndCloserItDropsWhatItHolds) {
    Npc* npc = joined(kControllerThrower, kThrowerType, 0, 0);
    auto& c = controllerOf<ThrowerController>(*npc);
    placeHero(700, 0);
    std::vector<int32_t> throws;
    // The throw at tick 0 sets the timer to 50, ticks 1 to 50 run it down and tick 51 throws
    // again, then 102. The 110 ticks leave room for three throws and not a fourth.
    for (int32_t t = 0; t < 110; t++) {
        c.update();
        if (npc->heldObject) {
            throws.push_back(t);
            // Thrown and landed at once.
            npc->heldObject = nullptr;
            landAll();
        }
    }
    EXPECT_EQ(throws, (std::vector<int32_t>{0, 51, 102})) << "fifty ticks of the timer between throws";

    // Holding one, it dodges the hero a step nearer and lets it fall.
    landAll();
    // The wait begun by the throw at tick 102 is still running, so it is cancelled to get a
    // projectile into the hand at once.
    c.throwTimer = -1;
    c.update();
    ASSERT_EQ(npc->state, kNpcHoldProjectile);
    // Kept apart because the dodge clears heldObject, and the projectile must still be checked
    // afterwards.
    Entity* held = npc->heldObject;
    ASSERT_NE(held, nullptr);
    placeHero(699, 0);
    c.update();
    EXPECT_EQ(npc->heldObject, nullptr);
    // Letting go has to clear the live flag as well, or the projectile would stay reserved and be
    // lost to later throws.
    EXPECT_FALSE(held->isLive());
    EXPECT_EQ(npc->state, kNpcRun);
    EXPECT_LE(npc->moveTarget.x, -50);
    EXPECT_GE(npc->moveTarget.x, -150);
}

TEST_F(TrailControllersThrowerTest, ADeadOrFallingThrowerIsLeftAlone) {
    for (const int32_t state : {kNpcDying, kNpcCorpse}) {
        Npc* npc = joined(kControllerThrower, kThrowerType, 0, 0);
        auto& c = controllerOf<ThrowerController>(*npc);
        // At 50 a healthy thrower would turn guard, so an unchanged state shows that the update
        // stopped before looking at the distance.
        placeHero(50, 0);
        npc->state = state;
        c.update();
        EXPECT_EQ(npc->state, state);
        EXPECT_EQ(c.throwTimer, -1);
        npc->state = kNpcIdle;
        // The second half checks health alone: the state is an ordinary idle one, and zero health
        // must still be enough to stop the update.
        npc->health = 0;
        c.update();
        EXPECT_EQ(npc->state, kNpcIdle);
        npc->health = 10;
        done(*npc);
    }
}

}  // namespace
