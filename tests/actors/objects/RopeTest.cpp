// The rope: how it hangs, sways, is grabbed, climbed and strung as the
// hook line, how the swing stops at a wall, and its shadow.
#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "tests/actors/objects/LevelObjectFixture.h"

namespace {

constexpr int32_t kAnchorZ = 500;  // world units

class RopeTest : public LevelObjectTest {
protected:
    // A level rope of n segments hanging from 5 m above the floor at (0, 0).
    Rope& hangingRope(int32_t n) {
        Rope* rope = place<Rope>(kListRopes, 0, 0);
        EXPECT_EQ(rope->initHanging(0, 0, kAnchorZ, n), 0);
        return *rope;
    }
    // The rope swinging rigidly at an angle (units), its segments laid out.
    static void swingAt(Rope& rope, int32_t units, int32_t velocity = 0) {
        rope.swingAngle = units * 65536;
        rope.swingVelocity = velocity;
        for (int32_t i = 0; i < rope.segmentCount; i++)
            rope.segments[i] = RopeSegment{units, (i + 1) * 5 * sinFixed(units), 0, -(i + 1) * 5 * cosFixed(units)};
    }
    // A hook anchor at a point (world units) over the floor.
    TimedEntity& anchorAt(int32_t px, int32_t py, int32_t pz) {
        TimedEntity* anchor = place<TimedEntity>(kListTimedEntities, px, py, pz);
        anchor->point = worldToFixed(Vec3{px, py, pz});
        anchor->groundZ = 8;
        return *anchor;
    }
};

TEST_F(RopeTest, ARopeAtRestHangsStraightBelowItsAnchor) {
    Rope& rope = hangingRope(10);
    EXPECT_EQ(rope.anchor.z, worldToFixed(kAnchorZ));
    EXPECT_EQ(rope.groundBelow, 8) << "the floor plus 8";
    EXPECT_EQ(rope.gripIndex, 10);
    for (int32_t i = 0; i < 10; i++) {
        EXPECT_EQ(rope.segments[i].x, 0) << i;
        EXPECT_EQ(rope.segments[i].z, -(i + 1) * 20480) << i;
    }
    // Without a kick it stays so.
    nextRollIs(50);
    rope.update();
    EXPECT_EQ(rope.swingVelocity, 0);
    EXPECT_EQ(rope.segments[9].z, -10 * 20480);
}

TEST_F(RopeTest, AStraightRopeIsKickedAboutOneTickInTen) {
    Rope& rope = hangingRope(6);
    int32_t kicks = 0;
    for (int32_t t = 0; t < 2000; t++) {
        swingAt(rope, 0);
        rope.update();
        if (rope.swingVelocity != 0) {
            EXPECT_EQ(rope.swingVelocity, -rope.pushStrength) << "at rest the kick goes the negative way";
            kicks++;
        }
    }
    EXPECT_GT(kicks, 150);
    EXPECT_LT(kicks, 250);
    // The kick follows the swing's way after the tick's damping.
    for (int32_t velocity : {0x100000, -0x100000}) {
        for (int32_t roll : {9, 10}) {
            swingAt(rope, 100, velocity);
            const int64_t s = sinFixed(100);
            const int32_t damped = static_cast<int32_t>((velocity - 192 * s) * 31 / 32);
            const int32_t kick = roll < 10 ? (damped > 0 ? rope.pushStrength : -rope.pushStrength) : 0;
            nextRollIs(roll);
            rope.update();
            EXPECT_EQ(rope.swingVelocity, damped + kick) << velocity << " rolled " << roll;
        }
    }
}

TEST_F(RopeTest, AGrabEasesTheHeroOntoTheGrip) {
    Rope& rope = hangingRope(10);
    hero().facing = 1024;
    rope.grab(&hero(), 5, 0);
    EXPECT_EQ(rope.holder, &hero());
    EXPECT_EQ(rope.gripIndex, 5);
    EXPECT_EQ(rope.swingAngle, 0);
    EXPECT_EQ(rope.swingVelocity, 0);
    EXPECT_EQ(rope.grabTimer, -4) << "-5, and one step at once";

    // The grip is the end of segment 4 and the hero hangs 1.8 m below it.
    const Vec3 grip{rope.anchor.x + rope.segments[4].x, rope.anchor.y, rope.anchor.z + rope.segments[4].z - 117964};
    Vec3 p{grip.x + 80000, grip.y - 16000, grip.z + 40000};
    for (int32_t call = 0; call < 3; call++) {
        const Vec3 before = p;
        rope.updateHangingPosition(p);
        EXPECT_EQ(p.x - before.x, (grip.x - before.x) * 5 / 8);
        EXPECT_EQ(p.y - before.y, (grip.y - before.y) * 5 / 8);
        EXPECT_EQ(p.z - before.z, (grip.z - before.z) * 5 / 8);
        EXPECT_EQ(rope.hangOffset.x, grip.x - p.x) << "the rest of the way";
    }
    while (rope.grabTimer < 0) rope.update();
    rope.updateHangingPosition(p);
    EXPECT_EQ(p.x, grip.x);
    EXPECT_EQ(p.z, grip.z);
    EXPECT_EQ(rope.hangOffset.x, 0);
}

TEST_F(RopeTest, AGrabTurnsTheRopeIntoTheHerosPlaneAndPushesIt) {
    const struct {
        int32_t ropeHeading, units, facing;
        int32_t heading, angleSign;
    } cases[] = {
        {1024, 0, 3000, 2048, 1},     // hanging: takes his side
        {512, 200, 1000, 0, 1},       // one octant off: his plane
        {2048, 200, 1000, 0, -1},     // the other way round: turned, the swing reversed
        {1024, 200, 1000, 1024, 1},   // two octants off: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ropeHeading);
        Rope& rope = hangingRope(10);
        swingAt(rope, c.units);
        rope.swingHeading = rope.swingTargetHeading = c.ropeHeading;
        hero().facing = c.facing;
        rope.grab(&hero(), 5, 0);
        EXPECT_EQ(rope.swingTargetHeading, c.heading);
        if (c.units != 0) {
            EXPECT_EQ(rope.swingAngle > 0 ? 1 : -1, c.angleSign);
        }
    }
    // His speed pushes the swing, within its limits.
    Rope& rope = hangingRope(10);
    hero().facing = 0;
    rope.grab(&hero(), 5, 1 << 24);
    // At most 1024 units and 1000 a tick, then the grab's one step.
    EXPECT_LE(rope.swingAngle, 0x4000000 + 65536000);
    EXPECT_LE(rope.swingVelocity, 65536000);
    EXPECT_GT(rope.swingVelocity, 0);
}

TEST_F(RopeTest, ClimbsStopAtTheEndsAndWhileTheRopeSwingsWide) {
    const struct {
        bool up;
        int32_t grip, units;
        bool hook;
        int32_t result, gripAfter;
    } cases[] = {
        {true, 7, 0, false, -1, 7},    // n - 3: the next step passes n - 2
        {true, 6, 0, false, 0, 8},
        {false, 3, 0, false, -1, 3},
        {false, 4, 0, false, 0, 2},
        {true, 4, 57, false, -2, 4},
        {false, 6, -57, false, -2, 6},
        {true, 4, 56, false, 0, 6},
        {true, 4, 0, true, -1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.up ? "up " : "down ") << c.grip << " at " << c.units);
        Rope& rope = hangingRope(10);
        const int32_t away = c.units < 0 ? -1 : 1;
        swingAt(rope, c.units, 64);
        rope.swingAngle += 2 * away;
        rope.gripIndex = c.grip;
        rope.isHook = c.hook ? 1 : 0;
        EXPECT_EQ(c.up ? rope.climbUp() : rope.climbDown(), c.result);
        EXPECT_EQ(rope.gripIndex, c.gripAfter);
        EXPECT_EQ(rope.swingVelocity, 62) << "damped by 31/32";
        EXPECT_EQ(rope.swingAngle, c.units * 65536 + away) << "one step toward the vertical";
    }
}

TEST_F(RopeTest, AHeldSwingStopsWhereTheHeroWouldStandInAWall) {
    // A wall from 5 cm beside the rope on +x.
    useWorld({boxOf(3277, metres(5), -metres(5), metres(5), -metres(5), metres(10))});
    for (bool wall : {true, false}) {
        SCOPED_TRACE(wall);
        if (!wall) useWorld({});
        Rope& rope = hangingRope(10);
        hero().facing = 1024;
        rope.grab(&hero(), 5, 0);
        swingAt(rope, 100, 20 * 65536);
        rope.blocked = 0;
        rope.update();
        if (wall) {
            EXPECT_EQ(rope.swingAngle, 100 * 65536) << "kept";
            EXPECT_EQ(rope.swingVelocity, 0);
            EXPECT_EQ(rope.blocked, 1);
            EXPECT_EQ(rope.segments[0].angle, 100);
        } else {
            EXPECT_GT(rope.swingAngle >> 16, 100);
            EXPECT_EQ(rope.blocked, 0);
            EXPECT_EQ(rope.segments[0].angle, rope.swingAngle >> 16);
        }
    }
}

TEST_F(RopeTest, TheHandsTakeASegmentWithinReach) {
    Rope& rope = hangingRope(10);
    const int32_t top = rope.anchor.z - 41943;
    const struct {
        const char* name;
        Vec3 hand;
        int32_t segment;
    } cases[] = {
        {"at segment 5's depth", {0, 0, top - 5 * 20971}, 5},
        {"near the anchor", {0, 0, top}, 2},
        {"at the end", {0, 0, top - 10 * 20971}, 8},
        {"below the end", {0, 0, top - 10 * 20971 - 1}, -1},
        {"above the anchor", {0, 0, top + 1}, -1},
        {"1.5 m aside on x", {98305, 0, top - 4 * 20971}, -1},
        {"1.2 m aside on both", {78643, 78643, top - 4 * 20971}, -1},
        {"1 m aside", {65536, 0, top - 4 * 20971}, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(rope.findGrabSegment(c.hand), c.segment) << c.name;

    const Vec3 hand{0, 0, top - 5 * 20971};
    rope.grabTimer = 1;
    EXPECT_EQ(rope.findGrabSegment(hand), -1) << "just let go";
    rope.grabTimer = -3;
    EXPECT_EQ(rope.findGrabSegment(hand), 5);
    rope.holder = &hero();
    EXPECT_EQ(rope.findGrabSegment(hand), -1) << "held";

    // Three segments leave none between 2 and n - 2.
    Rope& shortRope = hangingRope(3);
    EXPECT_EQ(shortRope.findGrabSegment(Vec3{0, 0, top - 2 * 20971}), -1);

    // Swung wide, the hand takes the segment at its share of the rope's height.
    Rope& swung = hangingRope(10);
    swingAt(swung, 300);
    const RopeSegment& s6 = swung.segments[6];
    const Vec3 onRope{swung.anchor.x + s6.x, swung.anchor.y, swung.anchor.z + s6.z};
    const int32_t taken = swung.findGrabSegment(onRope);
    EXPECT_GE(taken, 2);
    EXPECT_LE(taken, 8);
    EXPECT_EQ(swung.findGrabSegment(Vec3{onRope.x, onRope.y + metres(2), onRope.z}), -1) << "beside the line";
}

TEST_F(RopeTest, TheHookLineTakesItsLengthFromTheAnchor) {
    TimedEntity& anchor = anchorAt(300, 0, 200);
    placeHero(0, 0, 0);
    Rope& line = *hero().grapplingRope;
    line.attachHook(&hero(), &anchor, 0);
    // (2 m - the ground word - 1.8 m) / 0.32 m is 0: raised to 4.
    EXPECT_EQ(line.segmentCount, 4);
    EXPECT_EQ(line.gripIndex, 2);
    EXPECT_EQ(line.holder, &hero());
    EXPECT_EQ(line.isHook, 1);
    EXPECT_EQ(line.grabTimer, -4);
    EXPECT_EQ(line.anchorObject, &anchor);
    EXPECT_EQ(line.x, 300);
    EXPECT_EQ(line.z, 200);

    // Flying out it is laid toward the hero, unheld: 16 segments at most.
    const struct {
        int32_t heroX, segments;
    } cases[] = {{-1000, 16}, {200, 4}, {150, 4}};
    for (const auto& c : cases) {
        line.attachToward(worldToFixed(c.heroX), 0, worldToFixed(200), &anchor);
        EXPECT_EQ(line.segmentCount, c.segments) << c.heroX;
        EXPECT_EQ(line.holder, nullptr);
        EXPECT_EQ(line.gripIndex, c.segments - 2);
    }
    // Laid out straight toward the hero below: the line leans on -x.
    line.attachToward(0, 0, 0, &anchor);
    EXPECT_EQ(line.segments[0].angle, line.swingAngle >> 16);
    EXPECT_EQ(line.swingHeading, 0);
    EXPECT_EQ(line.swingTargetHeading, 0);
}

// A rope at the edge of the 16.16 world and a hand (a damaged hero record)
// at the other edge: the differences pass 2^32 and their squares 64 bits.
TEST_F(RopeTest, AHandAcrossTheWorldTakesNoSegment) {
    constexpr int32_t kEdge = -3276700;  // world units: 16.16 just inside -2^31
    Rope* rope = place<Rope>(kListRopes, 0, 0);
    ASSERT_EQ(rope->initHanging(kEdge, kEdge, kAnchorZ, 10), 0);
    const int32_t top = rope->anchor.z - 41943;
    EXPECT_EQ(rope->findGrabSegment(Vec3{rope->anchor.x, rope->anchor.y, top - 5 * 20971}), 5) << "at the rope";
    EXPECT_EQ(rope->findGrabSegment(Vec3{INT32_MAX, INT32_MAX, top - 5 * 20971}), -1);

    swingAt(*rope, 300);
    const RopeSegment& s6 = rope->segments[6];
    const Vec3 onRope{rope->anchor.x + s6.x, rope->anchor.y, rope->anchor.z + s6.z};
    EXPECT_GE(rope->findGrabSegment(onRope), 2) << "at the rope";
    for (const Vec3& hand : {Vec3{INT32_MAX, rope->anchor.y, onRope.z}, Vec3{onRope.x, INT32_MAX, onRope.z},
                             Vec3{INT32_MAX, INT32_MAX, onRope.z}})
        EXPECT_EQ(rope->findGrabSegment(hand), -1) << hand.x << "," << hand.y;
}

TEST_F(RopeTest, AHookLineTowardAHeroAcrossTheWorldIsLaidAtFullLength) {
    TimedEntity& anchor = anchorAt(-3276700, -3276700, 200);
    placeHero(0, 0, 0);
    Rope& line = *hero().grapplingRope;
    line.attachToward(INT32_MAX, INT32_MAX, INT32_MAX, &anchor);
    EXPECT_EQ(line.segmentCount, 16);
    EXPECT_EQ(line.gripIndex, 14);
    EXPECT_EQ(line.holder, nullptr);
}

TEST_F(RopeTest, TheJumpOffPushTakesTheSwing) {
    Rope& rope = hangingRope(10);
    rope.gripIndex = 8;
    // 8 x 20971 x 64000 passes 32 bits; >> 28 it is 39.
    rope.swingVelocity = 1000 * 65536;
    const struct {
        int32_t units, up, forward;
    } cases[] = {{0, 0, -4096 * 39}, {1024, 4096 * 39, 0}};
    for (const auto& c : cases) {
        rope.swingAngle = c.units * 65536;
        Vec3 push{0, 0, 0};
        rope.addSwingVelocity(push);
        EXPECT_EQ(push.z, c.up) << c.units;
        EXPECT_EQ(push.y, c.forward) << c.units;
    }
}

TEST_F(RopeTest, AFreeRopeTrailsAndStraightensAgain) {
    Rope& rope = hangingRope(10);
    hero().facing = 1024;
    rope.grab(&hero(), 4, 0);
    swingAt(rope, 200, 30 * 65536);
    rope.update();
    // The two below the hands hang straight down from them.
    EXPECT_EQ(rope.segments[4].x, rope.segments[3].x);
    EXPECT_EQ(rope.segments[4].z, rope.segments[3].z - 20971);
    EXPECT_EQ(rope.segments[5].angle, 0);
    // Let go, it straightens from the grip down and comes to rest.
    rope.holder = nullptr;
    for (int32_t t = 0; t < 400 && rope.gripIndex < 10; t++) {
        nextRollIs(50);
        rope.update();
    }
    EXPECT_EQ(rope.gripIndex, 10);
}

TEST_F(RopeTest, ALevelRopeDrawsItsShadowOnTheGround) {
    Rope& rope = hangingRope(6);
    ModelObject& mark = shadow();
    rope.render(*renderer);
    EXPECT_EQ(mark.scale, 384);
    EXPECT_EQ(mark.transform.m[11], 8 * 16);
    EXPECT_EQ(rope.groundBelow, 8);
    // The hook line draws none.
    mark.scale = 1;
    rope.isHook = 1;
    rope.render(*renderer);
    EXPECT_EQ(mark.scale, 1);
}

}  // namespace
