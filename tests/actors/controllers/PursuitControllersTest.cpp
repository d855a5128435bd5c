// The pursuit and close-combat controllers on the headless clock and a
// seeded generator: the heavy fighter's blows, swing and chase, the probed
// chase heading, the grappler's grab, the panic's side dashes and the armed
// fighter's slowed sword lock with the player's counter.
#include "actors/controllers/PursuitControllers.h"

#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/screens/Input.h"
#include "level/GameSpeed.h"
#include "platform/Headless.h"
#include "tests/actors/controllers/ControllerFixture.h"
#include "tests/support/RandomSeeds.h"

#include <climits>
#include <cstdlib>

namespace hl = platform::headless;

namespace {

constexpr int32_t kHeavyFighter = 15;
constexpr int32_t kStrongFighter = 16;
constexpr int32_t kSwordGuard = 0;

// World units as 16.16 metres, for the boxes.
int32_t cm(int32_t v) { return worldToFixed(v); }

// Circular distance of two angles.
int32_t apart(int32_t a, int32_t b) {
    // Masking with 4095 folds both angles into one turn of 4096 units, negative ones too, and the
    // shorter way round is then taken. For 4000 and 100 the plain difference is 3900, so the
    // answer is 4096 - 3900 = 196.
    const int32_t d = std::abs((a & 4095) - (b & 4095));
    return std::min(d, 4096 - d);
}

// The tests here share one pattern: joined puts a member with its controller into the level,
// placeHero sets the distance that decides the behaviour, and the controller is updated by hand
// until the state under test appears. The clock is moved with setTickCount and the random seed is
// set just before the update that draws from it, so each limit can be hit exactly. Loops over
// cases end with done and put back what the next case relies on.
class PursuitControllersTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        hl::setTickCount(kStart);
    }
    // Controller updates until the member leaves its state: false when it
    // has not within the ticks.
    static bool updateWhile(Npc& npc, int32_t state, int32_t ticks = 200) {
        // The controller is looked up again on each pass because an update may replace it. A
        // member that is already in another state gives true without an update, and a change on
        // the very last tick still counts, since the state is compared again after the loop. The
        // clock stands still meanwhile, so waits measured in milliseconds do not run out in here.
        for (int32_t t = 0; t < ticks && npc.state == state; t++) {
            if (!npc.controller) return false;
            npc.controller->update();
        }
        return npc.state != state;
    }
    int32_t timeStep() const { return gGame->sharedRuntime->timeStep; }

    // Far enough above zero that a test can place an earlier moment, such as start - 1000, without
    // passing below zero.
    static constexpr uint32_t kStart = 100000;
};

// ---- The heavy fighter -----------------------------------------------------------------------

TEST_F(PursuitControllersTest, AStandingBruteBlowsSwingsOrWaitsByItsRollAndChasesFromThreeMetres) {
    struct Case {
        int32_t distance, roll, state, animation;
    };
    // At 250 the roll chooses: 5 gives the blow, 12 the swing and 50 leaves it idle. At 500 the
    // same roll of 5 starts the chase, and at 850 he is too far for either. An animation of -1
    // means that it is not checked.
    const Case cases[] = {
        {250, 5, kNpcHeavyBlow, 260}, {250, 12, 41, 263},  {250, 50, kNpcIdle, 1},
        {500, 5, kNpcWalk, -1},       {850, 5, kNpcIdle, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " roll " << c.roll);
        Npc* npc = joined(kControllerBrute, kHeavyFighter, 0, 0);
        EXPECT_EQ(npc->state, kNpcHeavyReady) << "as it joins";
        // Joining leaves it in its ready state, so the idle state whose choice is tested has to be
        // entered by hand.
        npc->enterState(kNpcIdle, 1);
        // Starting from 0 makes the later check for 1024 prove that the update turned it.
        npc->heading = 0;
        placeHero(c.distance, 0);
        // Seeded after the set-up, so that the draw inside the update is the one that yields the
        // case's roll.
        gGame->randomSeed = seedForDraw(c.roll, 0, 100);
        npc->controller->update();
        EXPECT_EQ(npc->state, c.state);
        EXPECT_NE(npc->flags & kEntityUnshakeable, 0u);
        if (c.animation >= 0) {
            EXPECT_EQ(npc->currentAnimationId(), c.animation);
        }
        if (c.distance < 300) {
            // A member's heading of 1024 looks along +x, where the hero stands. The chase headings
            // further down count differently: there 0 runs along +x and 1024 along +y.
            EXPECT_EQ(npc->heading & 4095, 1024) << "it faces him";
        }
        if (c.state == kNpcWalk) {
            EXPECT_EQ(npc->moveTarget.x, c.distance) << "at the hero";
            EXPECT_EQ(npc->moveTarget.y, 0);
        }
        if (c.state == 41) {
            // The swing must begin with the flag cleared, because it is what records that this
            // swing has already struck.
            EXPECT_EQ(controllerOf<BruteController>(*npc).chargeHit, 0);
        }
        done(*npc);
    }
}

TEST_F(PursuitControllersTest, AChasingBruteCloseToTheHeroSwingsOrBlowsByALimitOfItsHealth) {
    struct Case {
        int32_t health, roll, state;
    };
    // The cases come in pairs around a limit: the roll equal to it still swings and the next one
    // blows. The limit is 40 at a health of 200, 30 at 250 and 50 at 300, so it does not simply
    // rise or fall with health.
    const Case cases[] = {{200, 40, 41}, {200, 41, kNpcHeavyBlow}, {300, 50, 41},
                          {300, 51, kNpcHeavyBlow}, {250, 30, 41}, {250, 31, kNpcHeavyBlow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " roll " << c.roll);
        Npc* npc = joined(kControllerBrute, kHeavyFighter, 0, 0);
        npc->health = c.health;
        // The chase is entered directly, which skips the idle choice and its own roll.
        npc->enterState(kNpcWalk, 305);
        placeHero(280, 0);
        gGame->randomSeed = seedForDraw(c.roll, 0, 100);
        npc->controller->update();
        EXPECT_EQ(npc->state, c.state);
        done(*npc);
    }
    // Too far above him the chase stops.
    Npc* npc = joined(kControllerBrute, kHeavyFighter, 0, 0);
    npc->enterState(kNpcWalk, 305);
    // The distance of 280 is the one that led to an attack in the cases above, so the height of
    // 181 is all that differs.
    placeHero(280, 0, 181);
    npc->controller->update();
    EXPECT_EQ(npc->state, kNpcHeavyReady);
    EXPECT_EQ(npc->currentAnimationId(), 1);
}

TEST_F(PursuitControllersTest, TheSwingLandsOnceHalfWayAndRunsIntoTheCharge) {
    Npc* npc = joined(kControllerBrute, kHeavyFighter, 0, 0);
    npc->enterState(kNpcIdle, 1);
    placeHero(250, 0);
    // The roll of 12 at a distance of 250 is the case that starts the swing, state 41.
    gGame->randomSeed = seedForDraw(12, 0, 100);
    npc->controller->update();
    ASSERT_EQ(npc->state, 41);
    const int32_t before = hero().health;
    const BruteController& c = controllerOf<BruteController>(*npc);
    bool hitBeforeHalf = false;
    int32_t hits = 0, lastHealth = before;
    // The bound of 200 keeps a swing that never ends from hanging the run; the state check after
    // the loop then fails instead.
    for (int32_t t = 0; t < 200 && npc->state == 41; t++) {
        const int32_t time = npc->animation->time;
        npc->controller->update();
        // Health is compared with that of the tick before, not with the starting value, so a
        // second strike on a later tick would raise the count to 2.
        if (hero().health < lastHealth) {
            hits++;
            hitBeforeHalf = hitBeforeHalf || time > npc->animation->lastFrameTime() / 2;
        }
        lastHealth = hero().health;
    }
    EXPECT_EQ(npc->state, kNpcHeavyCharge);
    EXPECT_EQ(npc->currentAnimationId(), 283);
    EXPECT_EQ(npc->strikesLeft, 50);
    // The flag set by the strike is still up when the charge begins, and the reference is valid
    // because the controller has stayed the same one.
    EXPECT_EQ(c.chargeHit, 1);
    EXPECT_EQ(hits, 1) << "once";
    EXPECT_FALSE(hitBeforeHalf) << "past half the swing, not before";
    EXPECT_LT(hero().health, before);
    EXPECT_EQ(hero().state, HeroKnockedDown);
}

TEST_F(PursuitControllersTest, TheProbeMeasuresTheWayAlongTheHeadingOnThreeLines) {
    struct Case {
        const char* what;
        std::vector<CollisionBlock::Box> boxes;
        int32_t lo, hi;  // the answer's range
    };
    // The heading is 0, along +x, so left is +y. A post between 30 and 50 to one side leaves the
    // middle line clear and can be found by that side's line alone. A free way is reported as
    // INT_MAX: the wall at 160 lies beyond the reach of the lines, and the kerb of 40 passes
    // beneath them.
    const Case cases[] = {
        {"open floor", {}, INT_MAX, INT_MAX},
        {"a wall a metre ahead", {boxOf(cm(100), cm(130), cm(-200), cm(200), 0, metres(2))}, 97, 101},
        {"a post on the left line only", {boxOf(cm(90), cm(110), cm(30), cm(50), 0, metres(2))}, 90, 120},
        {"a post on the right line only", {boxOf(cm(90), cm(110), cm(-50), cm(-30), 0, metres(2))}, 90, 120},
        {"a wall past the lines' end", {boxOf(cm(160), cm(190), cm(-200), cm(200), 0, metres(2))}, INT_MAX, INT_MAX},
        {"a kerb below the probe", {boxOf(cm(100), cm(130), cm(-200), cm(200), 0, cm(40))}, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        floorWith(c.boxes);
        Npc* npc = spawn(kHeavyFighter, 0, 0, 0);
        // The probe is static and needs just the member and a heading, so the member is spawned
        // without joining it to a controller.
        const int32_t d = BruteController::probeDirection(*npc, 0);
        EXPECT_GE(d, c.lo);
        EXPECT_LE(d, c.hi);
        // Both controllers have a probe of their own to call, and the two must agree in every
        // case.
        EXPECT_EQ(FleeController::probeDirection(*npc, 0), d);
        // Spawned rather than joined, the member is retired by clearing its live flag, so that it
        // does not stay live into the next case.
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(PursuitControllersTest, AChaseBoxedInOnEverySideTurnsBack) {
    // Walls a metre away all round.
    floorWith({boxOf(cm(100), cm(130), cm(-300), cm(300), 0, metres(2)), boxOf(cm(-130), cm(-100), cm(-300), cm(300), 0, metres(2)),
               boxOf(cm(-300), cm(300), cm(100), cm(130), 0, metres(2)), boxOf(cm(-300), cm(300), cm(-130), cm(-100), 0, metres(2))});
    struct Case {
        int32_t kind, type, step;
    };
    // The brute and the grappler set their target 200 units ahead, the flight 150.
    for (const Case c : {Case{kControllerBrute, kHeavyFighter, 200}, Case{kControllerGrapple, kStrongFighter, 200},
                         Case{kControllerFlee, kSwordGuard, 150}}) {
        SCOPED_TRACE(c.kind);
        Npc* npc = joined(c.kind, c.type, 0, 0);
        npc->enterState(kNpcWalk, 305);
        placeHero(0, -700);
        // The three controllers each hold a course of the same type, so one reference serves the
        // checks below. It has to be taken from the controller that matches the kind.
        ChaseCourse& chase = c.kind == kControllerBrute    ? controllerOf<BruteController>(*npc).chase
                             : c.kind == kControllerGrapple ? controllerOf<GrappleController>(*npc).chase
                                                            : controllerOf<FleeController>(*npc).chase;
        // With a course of 0 the way straight back is 2048, the value that the checks are built
        // around.
        chase.heading = 0;
        npc->controller->update();
        if (c.kind == kControllerFlee) {
            EXPECT_EQ(chase.heading, 2048) << "the flight turns back without the offset";
        } else {
            // The chasers add half a turn to the best of their offset headings. An offset of -512,
            // for instance, gives 0 - 512 + 2048 = 1536, which is 512 from straight back and so
            // just within the limit.
            EXPECT_LE(apart(chase.heading, 2048), 512) << chase.heading;
            EXPECT_NE(chase.heading, 2048) << "the best offset, then half a turn";
        }
        // A course found by turning back is stamped with the time as well, so it is kept like any
        // other until the next probe.
        EXPECT_EQ(chase.probeTime, static_cast<int32_t>(kStart));
        // The sine and cosine are scaled by 4096, hence the shift by 12. For the flight at 2048
        // the cosine is -4096, and -4096 * 150 >> 12 gives x = -150. No position is added because
        // the member stands at the origin.
        EXPECT_EQ(npc->moveTarget.x, (cosFixed(chase.heading) * c.step) >> 12);
        EXPECT_EQ(npc->moveTarget.y, (sinFixed(chase.heading) * c.step) >> 12);
        done(*npc);
    }
}

TEST_F(PursuitControllersTest, AFreeChaseKeepsItsHeadingForHalfASecondAcrossTheClocksWrapToo) {
    // The second start lies 256 ms before the 32-bit clock wraps: 499 ms later it reads 243. The
    // elapsed time comes out right only if it is taken as a difference modulo 2^32, not by
    // comparing the two readings.
    for (const uint32_t start : {kStart, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        Npc* npc = joined(kControllerBrute, kHeavyFighter, 0, 0);
        npc->enterState(kNpcWalk, 305);
        BruteController& c = controllerOf<BruteController>(*npc);
        c.chase.heading = 0;
        // A second old, which is past the half second a course is kept, so the first update must
        // probe.
        c.chase.probeTime = static_cast<int32_t>(start - 1000);
        // He stands along +y: of the five headings the one nearest him wins.
        placeHero(0, 700);
        hl::setTickCount(start);
        c.update();
        // He stands at 1024 on the chase's scale. From 0 the widest turn to his side reaches 512,
        // so the course needs two probes to point at him.
        EXPECT_EQ(c.chase.heading, 512);
        EXPECT_EQ(c.chase.probeTime, static_cast<int32_t>(start));
        // One millisecond short of the half second. This update must leave the probe time alone
        // too, or the next one would not be due at 500.
        hl::setTickCount(start + 499);
        c.update();
        EXPECT_EQ(c.chase.heading, 512) << "kept";
        hl::setTickCount(start + 500);
        c.update();
        EXPECT_EQ(c.chase.heading, 1024) << "probed again";
        done(*npc);
    }
}

// ---- The grappler ----------------------------------------------------------------------------

TEST_F(PursuitControllersTest, AGrabFromTwoAndAHalfMetresMissesAndOneFromOneAndAHalfHoldsTheHero) {
    // The grab is called directly in this test, so the wait between grabs plays no part.
    Npc* npc = joined(kControllerGrapple, kStrongFighter, 0, 0);
    EXPECT_EQ(npc->state, kNpcGrapplerReady);
    EXPECT_EQ(npc->currentAnimationId(), 326);
    GrappleController& c = controllerOf<GrappleController>(*npc);
    placeHero(250, 0);
    // A miss returns 0 but still costs the grappler its time: it plays the failed grab in state 48
    // before it is ready again, and the hero is left standing.
    EXPECT_EQ(c.grabHero(), 0);
    EXPECT_EQ(npc->state, 48);
    EXPECT_EQ(npc->currentAnimationId(), 322);
    EXPECT_EQ(hero().state, HeroStand);
    ASSERT_TRUE(updateWhile(*npc, 48));
    EXPECT_EQ(npc->state, kNpcGrapplerReady);
    EXPECT_EQ(npc->currentAnimationId(), 323);

    placeHero(150, 0);
    // Speeds are planted in two components so that the zeros below show that the grab stops him,
    // rather than that he was at rest anyway.
    hero().velocity[0] = 5000;
    hero().velocity[2] = -700;
    EXPECT_EQ(c.grabHero(), 1);
    EXPECT_EQ(npc->state, 47);
    EXPECT_EQ(hero().state, HeroGrabbedByFoe);
    EXPECT_EQ(hero().currentAnimationId(), 310);
    EXPECT_EQ(hero().sequence[1], 457);
    // He stands on the +x side, so the grappler looks along 1024 and he looks back along 1024 +
    // 2048 = 3072. The target heading must match, or he would go on turning in the hold.
    EXPECT_EQ(hero().heading & 4095, 3072) << "facing the grappler";
    EXPECT_EQ(hero().targetHeading & 4095, 3072);
    EXPECT_EQ(npc->heading & 4095, 1024);
    EXPECT_EQ(hero().velocity[0], 0);
    EXPECT_EQ(hero().velocity[2], 0);
    // The hold, then the throw that costs him 50.
    const int32_t health = hero().health;
    ASSERT_TRUE(updateWhile(*npc, 47));
    EXPECT_EQ(npc->state, 49);
    EXPECT_EQ(npc->currentAnimationId(), 306);
    ASSERT_TRUE(updateWhile(*npc, 49));
    EXPECT_EQ(npc->state, kNpcGrapplerReady);
    EXPECT_EQ(npc->currentAnimationId(), 307);
    EXPECT_LT(hero().health, health);
}

TEST_F(PursuitControllersTest, ANearGrapplerGrabsOnlyOnceMoreThanTwoPointEightSecondsHavePassed) {
    struct Case {
        uint32_t after;
        int32_t state;
    };
    // The wait counts from the joining at kStart and must be exceeded: exactly 2800 ms is still
    // too soon, 2801 is enough.
    for (const Case c : {Case{2800, kNpcGrapplerReady}, Case{2801, 47}}) {
        SCOPED_TRACE(c.after);
        Npc* npc = joined(kControllerGrapple, kStrongFighter, 0, 0);
        placeHero(150, 0);
        hl::setTickCount(kStart + c.after);
        npc->controller->update();
        EXPECT_EQ(npc->state, c.state);
        if (c.state == 47) {
            // The grab itself restarts the wait.
            EXPECT_EQ(controllerOf<GrappleController>(*npc).replanTime, static_cast<int32_t>(kStart + c.after));
        }
        done(*npc);
        // The second case leaves him held, and the next member's wait is to count from kStart
        // again, so both he and the clock are put back.
        hero().setState(HeroStand);
        hl::setTickCount(kStart);
    }
}

TEST_F(PursuitControllersTest, AGrapplerStrikesTheHeroOnTheGroundAndGrabsOnlyLongEnoughAfterHeRose) {
    Npc* npc = joined(kControllerGrapple, kStrongFighter, 0, 0);
    GrappleController& c = controllerOf<GrappleController>(*npc);
    placeHero(150, 0);
    hero().setAnimation(207, 17);  // knocked down
    // The flag allows one blow at a hero on the ground. It is raised by hand here and must be down
    // again once the blow has begun.
    c.groundAttack = 1;
    // After 5000 ms a grab would long be due, so its absence shows that a hero on the ground holds
    // it off. Each update while he lies moves the start of the wait to the present.
    const uint32_t down = kStart + 5000;
    hl::setTickCount(down);
    c.update();
    EXPECT_EQ(c.replanTime, static_cast<int32_t>(down)) << "no grab is planned while he lies";
    EXPECT_EQ(npc->state, 50);
    EXPECT_EQ(npc->currentAnimationId(), 308);
    EXPECT_EQ(c.groundAttack, 0);
    const int32_t health = hero().health;
    ASSERT_TRUE(updateWhile(*npc, 50));
    EXPECT_EQ(npc->state, kNpcGrapplerReady);
    EXPECT_EQ(npc->currentAnimationId(), 309);
    EXPECT_LT(hero().health, health) << "struck where he lay";
    // Up again: the grab waits 2.8 s from the last tick he lay.
    hero().setAnimation(1, 17);
    // The clock stood at the same reading through the whole ground blow, so the wait still counts
    // from there and its limit is again 2800 against 2801.
    hl::setTickCount(down + 2800);
    c.update();
    EXPECT_EQ(npc->state, kNpcGrapplerReady);
    hl::setTickCount(down + 2801);
    c.update();
    EXPECT_EQ(npc->state, 47);
}

// ---- The panic -------------------------------------------------------------------------------

TEST_F(PursuitControllersTest, APanickingCivilianDashesSidewaysByItsDistanceFromTheHero) {
    struct Case {
        int32_t distance;
        int32_t dashEvery;  // 0 never
    };
    // At 800 the dash is renewed on each tick. At 1200 the timer of 20 has to run down first,
    // which puts the dashes at ticks 0, 20 and 40 of the 45. At 4100 there is none and the run
    // ends.
    for (const Case c : {Case{800, 1}, Case{1200, 20}, Case{4100, 0}}) {
        SCOPED_TRACE(c.distance);
        // The alarm is refilled for each case, since a panic without an alarm can end and hand the
        // member to another controller.
        level().alarm->timer = kAlarmTicks;
        Npc* npc = joined(kControllerPanic, kCivilian, 0, 0);
        ASSERT_EQ(npc->controller->kind(), kControllerPanic);
        PanicController& p = controllerOf<PanicController>(*npc);
        npc->runTo(-1000, 0, 0);
        placeHero(c.distance, 0);
        gGame->randomSeed = 4321;
        for (int32_t t = 0; t < 45; t++) {
            // Copied before the update, because a dash overwrites the target it is compared with.
            const Vec3 target = npc->moveTarget;
            p.update();
            // A new dash sets the timer to 20, so that value right after an update marks the tick
            // on which one began.
            const bool dashed = p.dashTimer == 20;
            EXPECT_EQ(dashed, c.dashEvery != 0 && t % c.dashEvery == 0) << t;
            if (!dashed) continue;
            EXPECT_EQ(npc->state, kNpcRun);
            EXPECT_NE(npc->moveTarget.x, target.x);
            // Away from him, along -x.
            EXPECT_GE(npc->moveTarget.x, -150);
            EXPECT_LE(npc->moveTarget.x, -50);
            EXPECT_GE(npc->moveTarget.y, -130);
            EXPECT_LE(npc->moveTarget.y, 130);
        }
        if (c.dashEvery == 0) {
            EXPECT_EQ(npc->state, kNpcIdle) << "it stops";
        }
        done(*npc);
    }
}

// The member's offset wraps in 32 bits, so its length reaches 2^31 sqrt 2:
// past 2^31 it stops at INT32_MAX instead of turning negative and near.
TEST_F(PursuitControllersTest, TheHerosDistanceAcrossTheWorldIsTheFarthest) {
    // The first case is the plain 3-4-5 triangle. The offset of INT32_MAX just fits, INT32_MIN
    // alone has a length of 2^31, one too many, and with both axes at INT32_MIN it is about 3.04
    // thousand million.
    const struct {
        int32_t x, y, distance;
    } cases[] = {{300, -400, 500}, {INT32_MAX, 0, INT32_MAX}, {INT32_MIN, 0, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MAX}};
    placeHero(0, 0);
    for (const auto& c : cases) {
        Npc* npc = spawn(kCivilian, 0, 0, 0);
        npc->x = c.x;
        npc->y = c.y;
        EXPECT_EQ(offsetFromHero(*npc, hero()).distance, c.distance) << c.x << "," << c.y;
        npc->flags &= ~kEntityLive;
    }

    // A civilian that far off gives up its panic rather than dashing.
    level().alarm->timer = kAlarmTicks;
    Npc* npc = joined(kControllerPanic, kCivilian, 0, 0);
    // The alarm is full, so the panic cannot have ended for want of one. A distance that had
    // turned negative would have looked nearer than 800 and started a dash.
    npc->x = INT32_MIN;
    npc->y = INT32_MIN;
    controllerOf<PanicController>(*npc).update();
    EXPECT_EQ(controllerOf<PanicController>(*npc).dashTimer, 0);
    EXPECT_EQ(npc->state, kNpcIdle);
    done(*npc);
}

TEST_F(PursuitControllersTest, APanicEndsWithTheAlarmOnceTheFrightHasPassed) {
    struct Case {
        int32_t alarm, panicTicks, kind;
    };
    // Both conditions are needed: the alarm at zero and no fright left. Either one alone keeps the
    // panic going, and the member returns to its patrol when both are met.
    for (const Case c : {Case{0, 0, kControllerPatrol}, Case{0, 5, kControllerPanic}, Case{kAlarmTicks, 0, kControllerPanic}}) {
        SCOPED_TRACE(testing::Message() << c.alarm << " " << c.panicTicks);
        Npc* npc = joined(kControllerPanic, kCivilian, 0, 0);
        // Alarm and fright are set after the joining, so that nothing done while it joins can
        // change the values of the case.
        level().alarm->timer = c.alarm;
        npc->panicTicks = c.panicTicks;
        placeHero(500, 0);
        npc->controller->update();
        // The update may have replaced the controller it was called on, so the pointer is read
        // anew and no reference from before is used.
        ASSERT_NE(npc->controller, nullptr);
        EXPECT_EQ(npc->controller->kind(), c.kind);
        done(*npc);
    }
}

// ---- The armed fighter's lock ----------------------------------------------------------------

TEST_F(PursuitControllersTest, PressingActionTenDuringTheSlowedLockMakesTheHeroCounterInsteadOfTakingTheBlow) {
    struct Case {
        bool pressed;
        int32_t heroState;
    };
    for (const Case c : {Case{true, 65}, Case{false, 64}}) {
        SCOPED_TRACE(c.pressed);
        // The lock's wait of two seconds counts from the joining, so each case must join at the
        // same reading.
        hl::setTickCount(kStart);
        Npc* npc = joined(kControllerFlee, kSwordGuard, 0, 0);
        EXPECT_EQ(npc->state, kNpcIdle);
        FleeController& f = controllerOf<FleeController>(*npc);
        placeHero(150, 0);
        hero().state = HeroStand;
        hero().setHealth(hero().maxHealth());
        const int32_t health = hero().health;
        // One millisecond past the two seconds; together with a roll of 5, below the limit of 10,
        // the lock starts on this update.
        hl::setTickCount(kStart + 2001);
        gGame->randomSeed = seedForDraw(5, 0, 100);
        f.update();
        ASSERT_EQ(npc->state, 79);
        EXPECT_EQ(hero().state, HeroKillSlowMotion);
        EXPECT_EQ(hero().currentAnimationId(), 368);
        EXPECT_EQ(timeStep(), kNormalTimeStep * 70 / 100) << "slowed";
        EXPECT_EQ(f.sequenceStart, static_cast<int32_t>(kStart + 2001));
        // The button is down for a single update. The press has to be remembered in countered,
        // because it is not acted on until the lock's animation ends many ticks later.
        gGame->pressedButtons = c.pressed ? ActionButtonTable[10] : 0;
        f.update();
        gGame->pressedButtons = 0;
        EXPECT_EQ(f.countered, c.pressed ? 1 : 0);
        ASSERT_TRUE(updateWhile(*npc, 79));
        EXPECT_EQ(npc->state, 80);
        EXPECT_EQ(npc->currentAnimationId(), 362);
        // The end of state 79 settles the lock: 65 is the hero who countered and 64 the one who is
        // hit.
        EXPECT_EQ(hero().state, c.heroState);
        EXPECT_EQ(timeStep(), kNormalTimeStep) << "back to normal speed";
        if (c.pressed) {
            EXPECT_EQ(hero().health, health);
        } else {
            EXPECT_LT(hero().health, health) << "the blow caught him";
        }
        // Countered, the second blow sends both into the long counter.
        if (c.pressed) {
            // The fighter goes on from 80 through 81 to 84. The repeat count of 10 is what state
            // 86 later uses up.
            ASSERT_TRUE(updateWhile(*npc, 80));
            EXPECT_EQ(hero().state, HeroKillSlowMotion) << "faced into the lock again";
            ASSERT_TRUE(updateWhile(*npc, 81));
            EXPECT_EQ(npc->state, 84);
            EXPECT_EQ(hero().state, 66);
            EXPECT_EQ(f.repeatCounter, 10);
            EXPECT_EQ(npc->currentAnimationId(), 424);
        }
        done(*npc);
        // The countered case ends inside a lock, so the speed is set back by hand before the next
        // one.
        level().setGameSpeed(100, true);
    }
}

TEST_F(PursuitControllersTest, NoLockStartsForAHeroWithoutHealthOrWithinTwoSecondsOfTheLast) {
    struct Case {
        bool health;
        uint32_t after;
        int32_t roll, state;
    };
    // The first three cases each break one condition: no health, exactly 2000 ms, and a roll of
    // 10. The last meets all of them at their limits and starts the lock.
    const Case cases[] = {{false, 2001, 5, kNpcIdle}, {true, 2000, 5, kNpcIdle}, {true, 2001, 10, kNpcIdle},
                          {true, 2001, 9, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " " << c.after << " " << c.roll);
        Npc* npc = joined(kControllerFlee, kSwordGuard, 0, 0);
        placeHero(250, 0);
        hero().state = HeroStand;
        // The field is written directly, so that he keeps his standing state and his health is all
        // that differs.
        hero().health = c.health ? hero().maxHealth() : 0;
        hl::setTickCount(kStart + c.after);
        gGame->randomSeed = seedForDraw(c.roll, 0, 100);
        npc->controller->update();
        EXPECT_EQ(npc->state, c.state);
        // The turn towards him does not depend on the lock: it is made in the refused cases too.
        EXPECT_EQ(npc->heading & 4095, 1024) << "it faces him";
        done(*npc);
        hero().setState(HeroStand);
        level().setGameSpeed(100, true);
        hl::setTickCount(kStart);
    }
}

TEST_F(PursuitControllersTest, TheLocksSequenceStepsThroughItsStatesAtEachAnimationsEnd) {
    struct Case {
        int32_t from, to, animation;
    };
    // Each row is a state, the one that follows it and the animation that one starts with. Some
    // paths meet again: 88 and 90 both lead to 91, and 99 and 101 both to 102.
    const Case cases[] = {{82, 83, 425}, {83, kNpcIdle, 105}, {85, 86, 366}, {88, 91, 404}, {90, 91, 404},
                          {95, 98, 412}, {98, 99, 413},       {99, 102, 422}, {101, 102, 422}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Npc* npc = joined(kControllerFlee, kSwordGuard, 0, 0);
        placeHero(150, 0);
        // Animation 1 stands in for the state's own. The step is decided by the state, and the
        // animation just has to come to its end.
        npc->enterState(c.from, 1);
        ASSERT_TRUE(updateWhile(*npc, c.from));
        EXPECT_EQ(npc->state, c.to);
        EXPECT_EQ(npc->currentAnimationId(), c.animation);
        done(*npc);
    }
    // The repeats of 366, then 367.
    Npc* npc = joined(kControllerFlee, kSwordGuard, 0, 0);
    placeHero(150, 0);
    controllerOf<FleeController>(*npc).repeatCounter = 2;
    npc->enterState(86, 366);
    int32_t repeats = 0;
    for (int32_t t = 0; t < 400 && npc->state == 86; t++) {
        const int32_t time = npc->animation->time;
        npc->controller->update();
        // The time climbs while an animation runs, so a lower value after the update means that it
        // began again. The state is checked as well, because the change to 87 also starts an
        // animation from the beginning.
        repeats += npc->state == 86 && npc->animation->time < time ? 1 : 0;
    }
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(npc->state, 87);
    EXPECT_EQ(npc->currentAnimationId(), 367);
    // The last: the two animations of 414, 415, then its death.
    npc->enterState(100, 1);
    ASSERT_TRUE(updateWhile(*npc, 100));
    EXPECT_EQ(npc->state, 103);
    EXPECT_EQ(npc->currentAnimationId(), 414);
    // State 103 plays two animations, one after the other, hence twice the usual number of ticks.
    ASSERT_TRUE(updateWhile(*npc, 103, 400));
    EXPECT_TRUE(isDeadOrDyingState(npc->state)) << npc->state;
}

TEST_F(PursuitControllersTest, TheFighterRaisesTheAlarmNearTheHeroAndGoesBackWhereItLastStoodFree) {
    struct Alarm {
        int32_t distance, height, state, timer;
    };
    // The game's square root makes 1000 units 999.
    const Alarm alarms[] = {{990, 0, kNpcWalk, kAlarmTicks}, {1010, 0, kNpcWalk, 0}, {900, 181, kNpcWalk, 0},
                            {900, 0, 100, 0}};
    for (const Alarm& a : alarms) {
        SCOPED_TRACE(testing::Message() << a.distance << " " << a.height << " " << a.state);
        level().alarm->timer = 0;
        Npc* npc = joined(kControllerFlee, kSwordGuard, 0, 0);
        npc->enterState(a.state, 1);
        placeHero(a.distance, 0, a.height);
        npc->controller->update();
        EXPECT_EQ(level().alarm->timer, a.timer);
        done(*npc);
    }

    // A box stands east of the origin; the fighter is pushed into it.
    floorWith({boxOf(cm(200), cm(400), cm(-100), cm(100), 0, metres(2))});
    // He is put well beyond the reach of the alarm and the lock, so that only the check of the
    // fighter's place acts.
    placeHero(3000, 3000);
    struct Case {
        bool stoodFree;
        int32_t x;  // where it ends
    };
    for (const Case c : {Case{true, 0}, Case{false, 300}}) {
        SCOPED_TRACE(c.stoodFree);
        Npc* npc = joined(kControllerFlee, kSwordGuard, 0, 0);
        npc->enterState(kNpcFacing, 1);
        // An update on free ground records the place to return to. Without it there is none, as
        // joining alone does not record one, and the fighter stays at 300 inside the box.
        if (c.stoodFree) npc->controller->update();
        npc->x = 300;
        npc->controller->update();
        EXPECT_EQ(npc->x, c.x) << "never to a place it did not stand on";
        EXPECT_EQ(npc->y, 0);
        done(*npc);
    }
}

}  // namespace
