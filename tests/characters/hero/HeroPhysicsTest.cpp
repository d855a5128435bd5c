// The hero's movement integration and physics step on small worlds: speed
// caps, game speed, stepping down, slopes, beams, steps, walls, corners,
// steering and bumping into characters.
#include "actors/objects/TriggerVolume.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroUnits.h"
#include "tests/characters/hero/HeroMoveFixture.h"

namespace {

// 0.1 m in 16.16 fixed point: 65536 / 10 = 6553.6, rounded up. Velocities here are such lengths
// per frame.
constexpr int32_t kTenCm = 6554;

// The fixture under this file's name, which a filter by it finds.
class HeroPhysicsTest : public HeroMoveTest {};

// A turn has 4096 heading units: 0 points along -y, 1024 along +x, 2048 along +y. The push toward
// 2048 leaves him facing back where it came from, 2048 + 2048 wrapping to 0, and is used up by the
// one frame, which sets pushHeading to -1.
TEST_F(HeroPhysicsTest, APushHeadingOfHalfATurnFacesHimToZero) {
    standAt(0, 0, 0);
    hero().pushHeading = 2048;
    frame();
    EXPECT_EQ(hero().facing, 0);
    EXPECT_EQ(hero().targetHeading, 0);
    EXPECT_EQ(hero().pushHeading, -1);
    // 0.1 m along +y, then the standing friction halves it.
    EXPECT_EQ(hero().velocity[1], kTenCm / 2);
}

// The position is in 16.16 metres. acts tells whether the volume must reach him there.
struct VolumeCase {
    int32_t px, pz;
    bool acts;
};

class HeroPhysicsForceVolumeTest : public HeroMoveTest, public ::testing::WithParamInterface<VolumeCase> {};

// A 2 m volume round the origin pushes 0.1 m along +x: its box widened by
// 0.25 m and reaching 1.8 m below its bottom, all bounds strict.
TEST_P(HeroPhysicsForceVolumeTest, PushesWhileHeStandsInItsWidenedBox) {
    TriggerVolume* volume = place<TriggerVolume>(kListTriggerVolumes, 0, 0);
    // The sizes along x, y and z in centimetres come first, then the strength, 10 for 0.1 m, and
    // the heading of the push, 1024 for +x.
    const int16_t values[6] = {200, 200, 200, 10, 1024, 7};
    ASSERT_GE(volume->setBox(0, 0, 0, values), 0);
    placeHero(GetParam().px, 0, GetParam().pz);
    // Cleared so that the acceleration read after the frame is the volume's push alone.
    hero().acceleration[0] = 0;
    hero().setState(HeroFightStand);
    hero().health = 100;
    frame();
    EXPECT_EQ(hero().forceVolumeByte, GetParam().acts ? 1 : 0);
    // 6553, not kTenCm's 6554: the volume drops the fraction of 6553.6, where the constant rounds
    // it up.
    EXPECT_EQ(hero().acceleration[0], GetParam().acts ? 6553 : 0);
    EXPECT_EQ(hero().forceVolumePush[0], GetParam().acts ? 6553 : 0);
    EXPECT_EQ(hero().forceVolumePush[1], 0);
}

// The pushes are recorded in every state, so that a hang, which is no
// integrated state, is pushed off by a volume that holds him.
TEST_F(HeroPhysicsTest, AForceVolumePushesAHangingHeroOff) {
    // Strength 0 is the control: the same box, volume and hang without a push must leave him
    // hanging, so the fall at 10 comes from the push and not from the way the hang is set up.
    for (int16_t strength : {0, 10}) {
        SCOPED_TRACE(strength);
        useWorld(floorWith({boxOf(metres(1) / 2, metres(2), -metres(2), metres(2), 0, metres(5) / 2, kBoxKindLedge)}));
        TriggerVolume* volume = place<TriggerVolume>(kListTriggerVolumes, 0, 0);
        const int16_t values[6] = {200, 200, 200, strength, 1024, 7};
        ASSERT_GE(volume->setBox(0, 0, 0, values), 0);
        Hero& h = hero();
        // The hang's own offsets from a ledge: 5242 is 0.08 m short of the face at x = 0.5 m, and
        // 123863 is 1.89 m below the top at 2.5 m.
        placeHero(metres(1) / 2 - 5242, 0, metres(5) / 2 - 123863);
        face(1024);
        h.setState(HeroHang);
        // No grab runs here, so the held box is set by hand, and the corner remembered for it is
        // its present one, which leaves no movement of the box between the two.
        h.standingNode = boxAt(metres(1) / 2);
        h.nodeLastPosition = Vec3{h.standingNode->minX, h.standingNode->minY, h.standingNode->minZ};
        frame();
        EXPECT_EQ(h.forceVolumePush[0], strength ? 6553 : 0);
        EXPECT_EQ(h.state, strength ? HeroFall : HeroHang);
    }
}

// Each bound is tried one unit to either side. Along x, half of the 2 m box and the widening give
// 65536 + 16384 = 81920, which is already outside. Below, the bottom at -65536 less 117964 is
// outside too. The top is not widened: a hero with his feet at 65536 is out.
INSTANTIATE_TEST_SUITE_P(Points, HeroPhysicsForceVolumeTest,
                         ::testing::Values(VolumeCase{0, 0, true}, VolumeCase{metres(1) + 16383, 0, true},
                                           VolumeCase{metres(1) + 16384, 0, false}, VolumeCase{0, -metres(1) - 117963, true},
                                           VolumeCase{0, -metres(1) - 117964, false}, VolumeCase{0, metres(1), false}));

// The position is the centre on all three axes, z included. The low bound lies half the size below
// it, rounded down, and the high bound takes the rest: size 5 round 0 gives -2 to 3, and size 1 at
// -10 gives -10 to -9.
TEST(HeroPhysicsTriggerVolumeBoxTest, AnOddSizeIsOneUnitLargerOnThePositiveSide) {
    TriggerVolume volume;
    const int16_t values[6] = {5, 4, 1, 0, 0, 0};
    volume.setBox(0, 100, -10, values);
    EXPECT_EQ(volume.minX, worldToFixed(-2));
    EXPECT_EQ(volume.maxX, worldToFixed(3));
    EXPECT_EQ(volume.minY, worldToFixed(98));
    EXPECT_EQ(volume.maxY, worldToFixed(102));
    EXPECT_EQ(volume.minZ, worldToFixed(-10));
    EXPECT_EQ(volume.maxZ, worldToFixed(-9));
}

// The speed factor is 256 at full speed. Velocities are 16.16 metres a frame along +x, the way he
// faces.
struct CapCase {
    int32_t state;
    int32_t speedFactor;
    int32_t velocity;
    int32_t expected;
};

class HeroPhysicsSpeedCapTest : public HeroMoveTest, public ::testing::WithParamInterface<CapCase> {};

// One frame is enough, since the velocity left after it is already the capped one. The y speed
// must stay 0: the cap shortens the velocity and does not turn it.
TEST_P(HeroPhysicsSpeedCapTest, HorizontalSpeedIsCappedByState) {
    standAt(0, 0, 0);
    face(1024);
    hero().setState(GetParam().state);
    hero().speedFactor = GetParam().speedFactor;
    setVelocity(GetParam().velocity, 0);
    frame();
    EXPECT_EQ(hero().velocity[0], GetParam().expected);
    EXPECT_EQ(hero().velocity[1], 0);
}

// A cap is the state's multiplier times the speed factor: running gives 81 * 256 = 20736, and with
// the factor at 128 half of that, 10368. A speed under the cap passes unchanged, so 1000 stays
// 1000. The standing case shows friction and not a cap.
INSTANTIATE_TEST_SUITE_P(
    States, HeroPhysicsSpeedCapTest,
    ::testing::Values(CapCase{HeroRun, 256, metres(1) / 2, 81 * 256},        // 0.316 m
                      CapCase{HeroWalk, 256, metres(1) / 2, 40 * 256},       // 0.156 m
                      CapCase{HeroRun, 128, metres(1) / 2, 81 * 128},        // in a trap area
                      CapCase{HeroRun, 256, 1000, 1000},                     // below the cap
                      CapCase{HeroStand, 256, 1000, 500},                    // standing halves
                      CapCase{HeroHoldHeavy, 256, metres(1) / 2, 10 * 256},  // holding the heavy object
                      // Two and eight metres a frame: the root works in 64 bits.
                      CapCase{HeroRun, 256, metres(2), 81 * 256}, CapCase{HeroWalk, 256, metres(8), 40 * 256}));

// Both signs must shrink alike, so a negative speed does not lag behind a positive one. Each frame
// starts from the last one's result: 4000, 2000, 1000, 500.
TEST_F(HeroPhysicsTest, StandingLosesHalfHisSpeedEachFrame) {
    standAt(0, 0, 0);
    setVelocity(4000, -4000);
    for (int32_t expected : {2000, 1000, 500}) {
        frame();
        EXPECT_EQ(hero().velocity[0], expected);
        EXPECT_EQ(hero().velocity[1], -expected);
    }
}

// Argument and result are both 16.16, so the root is taken of the value times 65536 and rounded
// down: for 2.0 that is the root of 2^33, 92681.9, giving 92681. A negative value answers 0.
TEST(HeroPhysicsSpeedRootTest, RootsA16Point16Value) {
    EXPECT_EQ(heroSpeedRoot(0), 0);
    EXPECT_EQ(heroSpeedRoot(-5), 0);
    EXPECT_EQ(heroSpeedRoot(65536), 65536);
    EXPECT_EQ(heroSpeedRoot(4 * 65536), 2 * 65536);
    EXPECT_EQ(heroSpeedRoot(2 * 65536), 92681);
    // 8 m a frame squared: the value x 65536 needs 64 bits.
    EXPECT_EQ(heroSpeedRoot(int64_t{64} * 65536), 8 * 65536);
}

// The whole speed that a rope grab and the hook are given: the squares of
// a fast fall pass 32 bits, and so does their sum.
TEST(HeroPhysicsSpeedRootTest, TheWholeSpeedOfAVelocity) {
    // In the last row 46341 squared is 2147488281, just over the largest signed 32-bit value,
    // 2147483647, and the three squares add up to more than an unsigned one holds. The speed is
    // 46341 times the root of 3, about 80264.9, rounded down.
    const struct {
        int32_t v[3];
        int32_t speed;
    } cases[] = {
        {{0, 0, 0}, 0},
        {{3 * 65536, 0, -4 * 65536}, 5 * 65536},
        {{2 * 65536, 2 * 65536, -2 * 65536}, 227023},  // the root of 12
        {{0, 0, -12 * 65536}, 12 * 65536},
        {{-46341, -46341, -46341}, 80264},  // each square alone passes 31 bits
    };
    for (const auto& c : cases) EXPECT_EQ(heroSpeed(c.v), c.speed) << c.v[0] << " " << c.v[2];
}

// A time step of 1706 moves him by his whole velocity, and 853 by half of it.
struct StepCase {
    int32_t timeStep;
    int32_t distance;
};

class HeroPhysicsGameSpeedTest : public HeroMoveTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(HeroPhysicsGameSpeedTest, TheTimeStepScalesTheDistance) {
    standAt(0, 0, 0);
    face(1024);
    // A state in which the frame leaves the velocity as it is. With friction or a cap at work, the
    // distance would not show the time step alone.
    hero().setState(HeroKillMove);
    gGame->sharedRuntime->timeStep = GetParam().timeStep;
    setVelocity(kTenCm, 0);
    frame();
    EXPECT_EQ(hero().physPosition.x, GetParam().distance);
    // The time step scales the distance covered and not the stored velocity, which would otherwise
    // shrink again with each frame.
    EXPECT_EQ(hero().velocity[0], kTenCm);
}

INSTANTIATE_TEST_SUITE_P(Steps, HeroPhysicsGameSpeedTest,
                         ::testing::Values(StepCase{1706, kTenCm}, StepCase{853, kTenCm / 2}));

// Running off a box top at x = 0 onto the floor.
struct DropCase {
    // The height is the box top's above the floor. frames counts up to the one that decides, and
    // grounded tells whether he then stands on the floor or has left the ground.
    int32_t height;
    int32_t frames;
    bool grounded;
};

class HeroPhysicsStepDownTest : public HeroMoveTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(HeroPhysicsStepDownTest, SmallDropsKeepTheGroundLargeOnesFallOnTheThirdFrame) {
    useWorld(floorWith({boxOf(metres(-5), 0, metres(-5), metres(5), 0, GetParam().height)}));
    // He starts 3000 short of the edge, so one step of 13000 carries his middle to 10000 beyond
    // it.
    standAt(-3000, 0, metres(3));
    face(1024);
    hero().setState(HeroRun);
    setVelocity(13000, 0);
    // Over a large drop the first two frames hold him in place and count stepDownRetries to 1 and
    // 2; the third lets him go. Over a small drop the first frame decides, and the checks inside
    // the loop are not reached.
    for (int32_t i = 1; i <= GetParam().frames; i++) {
        const Vec3 before = hero().physPosition;
        frame();
        if (i < GetParam().frames) {
            EXPECT_EQ(hero().physPosition.x, before.x) << i;
            EXPECT_EQ(hero().onGroundByte, 1) << i;
            EXPECT_EQ(hero().stepDownRetries, i) << i;
        }
    }
    EXPECT_EQ(hero().onGroundByte, GetParam().grounded ? 1 : 0);
    if (GetParam().grounded) {
        EXPECT_EQ(hero().physPosition.z, 0);
        // Stepping down puts him at least half of 0.32 m further on than the step itself: 10000 +
        // 10485 = 20485. That is more than his half width of 16384, so he stands clear of the box
        // he left.
        EXPECT_GT(hero().physPosition.x, 10000 + 20971 / 2 - 1);
    } else {
        // Leaving the ground clears the retries, so that the next edge starts counting afresh. His
        // height is still that of the top, as the fall has only begun.
        EXPECT_EQ(hero().stepDownRetries, 0);
        EXPECT_EQ(hero().physPosition.z, GetParam().height);
    }
}

// The limit is 1.12 m: 73399 is still stepped down and 73400 is a fall.
INSTANTIATE_TEST_SUITE_P(Heights, HeroPhysicsStepDownTest,
                         ::testing::Values(DropCase{metres(1), 1, true}, DropCase{73399, 1, true},
                                           DropCase{73400, 3, false}, DropCase{metres(3) / 2, 3, false}));

TEST_F(HeroPhysicsTest, AWalkKeepsTheGroundOverASmallDrop) {
    useWorld(floorWith({boxOf(metres(-5), 0, metres(-5), metres(5), 0, metres(1))}));
    standAt(-3000, 0, metres(3));
    face(1024);
    hero().setState(HeroWalk);
    setVelocity(20000, 0);
    frame();
    EXPECT_EQ(hero().onGroundByte, 1);
    EXPECT_EQ(hero().physPosition.z, 0);
    // The step ends at -3000 + 20000 = 17000, and a walk adds a third of the 0.32 m where a run
    // adds half: 17000 + 6990 = 23990.
    EXPECT_EQ(hero().physPosition.x, 17000 + 20971 / 3);
}

// The same 1 m drop that a walk steps down. Here the step of 8000 would end 5000 past the edge, so
// it is refused whole: he keeps both his place and his ground.
TEST_F(HeroPhysicsTest, HeavyStatesNeverLeaveTheGround) {
    useWorld(floorWith({boxOf(metres(-5), 0, metres(-5), metres(5), 0, metres(1))}));
    standAt(-3000, 0, metres(3));
    face(1024);
    hero().setState(HeroCarryWalk);
    setVelocity(8000, 0);
    frame();
    EXPECT_EQ(hero().physPosition.x, -3000);
    EXPECT_EQ(hero().physPosition.z, metres(1));
    EXPECT_EQ(hero().onGroundByte, 1);
}

struct SlopeCase {
    int32_t facing;
    bool slides;
};

class HeroPhysicsOnSteepSlopeTest : public HeroMoveTest, public ::testing::WithParamInterface<SlopeCase> {};

// "Downhill" is what isFacingDownhill answers: the step against the
// standing triangle's horizontal normal.
TEST_P(HeroPhysicsOnSteepSlopeTest, NotFacingDownhillSlidesWithFourTimesThePush) {
    useWorld(rampWorld(20));
    standAt(metres(2), 0, metres(5));
    ASSERT_EQ(hero().standingGround.kind, kHitTriangle);
    // Guards the premise: the ramp must count as steep. At 20 degrees the normal's z is about
    // 0.94, or 61584, which is under the bound.
    ASSERT_LT(hero().standingGround.triangle->normal.z, 63301);
    face(GetParam().facing);
    EXPECT_EQ(hero().isFacingDownhill(dir8X(GetParam().facing), dir8Y(GetParam().facing)), !GetParam().slides);
    const Vec3 before = hero().physPosition;
    frame();
    if (GetParam().slides) {
        // Four times the slope push: down the ramp, toward -x.
        const CollisionTriangle& t = *hero().standingGround.triangle;
        // The horizontal part of the normal times its z, times 5000, shifted back after each
        // product. At 20 degrees this is about -0.342 * 0.940 * 5000 = -1607, so the velocity
        // checked below is about -6428.
        const int32_t push = static_cast<int32_t>((int64_t{t.normal.x} * t.normal.z >> 16) * 5000 >> 16);
        EXPECT_LT(push, 0);
        EXPECT_EQ(hero().velocity[0], 4 * push);
        EXPECT_LT(hero().physPosition.x, before.x);
    } else {
        EXPECT_EQ(hero().velocity[0], 0);
        EXPECT_EQ(hero().physPosition.x, before.x);
    }
}

// The ramp rises toward +x. Facing 1024, up the ramp, is the case that isFacingDownhill answers
// with true and that holds him; facing 3072 answers false and slides.
INSTANTIATE_TEST_SUITE_P(Facings, HeroPhysicsOnSteepSlopeTest,
                         ::testing::Values(SlopeCase{1024, false}, SlopeCase{3072, true}));

struct BeamCase {
    int32_t facing;
    int32_t animation;
    int32_t state;
    int32_t timer;
};

class HeroPhysicsRunOntoBeamTest : public HeroMoveTest, public ::testing::WithParamInterface<BeamCase> {};

TEST_P(HeroPhysicsRunOntoBeamTest, AlongTheBeamStepsOnAcrossItStops) {
    // A beam 6 m long in x and 0.2 m wide in y, its top 0.3 m over the floor. Headings near 1024
    // and 3072 therefore run along it, and 0 and 2048 across it.
    useWorld(floorWith({boxOf(metres(-3), metres(3), -6554, 6554, 0, 19660, kBoxKindBeam)}));
    standAt(0, 0, metres(1));
    face(GetParam().facing);
    hero().setState(HeroRun);
    hero().setAnimation(5, 17);
    // A speed of 1000 along the facing. The sine and cosine are scaled by 4096, hence the shift by
    // 12, and the cosine is negated because heading 0 points along -y.
    setVelocity(static_cast<int32_t>(int64_t{1000} * sinFixed(GetParam().facing) >> 12),
                static_cast<int32_t>(int64_t{1000} * -cosFixed(GetParam().facing) >> 12));
    frame();
    EXPECT_EQ(hero().currentAnimationId(), GetParam().animation);
    EXPECT_EQ(hero().state, GetParam().state);
    EXPECT_EQ(hero().stateTimer, GetParam().timer);
    if (GetParam().state == HeroBeamTurn) {
        EXPECT_EQ(hero().velocity[1], 0);
    }
}

// 3072 + 100 shows that along the beam need not be exact: about 9 degrees off still steps on.
INSTANTIATE_TEST_SUITE_P(Headings, HeroPhysicsRunOntoBeamTest,
                         ::testing::Values(BeamCase{1024, 87, HeroStepOntoBeam, 0}, BeamCase{3072 + 100, 87, HeroStepOntoBeam, 0},
                                           // The stop's own body counts its first frame off the 40.
                                           BeamCase{2048, 120, HeroBeamTurn, 39}, BeamCase{0, 120, HeroBeamTurn, 39}));

// ---- The physics step ----

struct RiseCase {
    int32_t top;
    int32_t z;
};

class HeroPhysicsStepUpTest : public HeroMoveTest, public ::testing::WithParamInterface<RiseCase> {};

// stepPhysics is called directly with the wanted position and velocity, so no friction, cap or
// steering of a whole frame enters. The wanted point lies inside the box's footprint: he ends
// either on its top or still on the floor.
TEST_P(HeroPhysicsStepUpTest, TheStepHeightIsClimbed) {
    useWorld(floorWith({boxOf(metres(1), metres(3), metres(-2), metres(2), 0, GetParam().top)}));
    standAt(metres(1) - 30000, 0, 0);
    face(1024);
    hero().setState(HeroWalk);
    Vec3 p{metres(1) + 10000, 0, 0};
    Vec3 v{40000, 0, 0};
    hero().stepPhysics(p, v);
    EXPECT_EQ(hero().physPosition.z, GetParam().z);
}

// The step height is 0.48 m, or 31457, itself included. One unit more is a wall to him, and he
// stays at z = 0.
INSTANTIATE_TEST_SUITE_P(Rises, HeroPhysicsStepUpTest,
                         ::testing::Values(RiseCase{31457, 31457}, RiseCase{31458, 0}, RiseCase{10000, 10000}));

// His feet are 10000 over the floor and he moves upward. A snap to the ground would set his height
// back to it and end the jump as it starts, so both the height and the upward speed must come
// through untouched.
TEST_F(HeroPhysicsTest, ARisingHeroIsNeverSnapped) {
    useWorld(floorWith({boxOf(metres(1), metres(3), metres(-2), metres(2), 0, 20000)}));
    standAt(metres(1) - 30000, 0, 0);
    hero().setState(HeroJump);
    Vec3 p{metres(1) - 29000, 0, 10000};
    Vec3 v{0, 0, 10000};
    hero().stepPhysics(p, v);
    EXPECT_EQ(hero().physPosition.z, 10000);
    EXPECT_EQ(hero().velocity[2], 10000);
}

struct SteepCase {
    double degrees;
    bool halved;
};

class HeroPhysicsSteepGroundTest : public HeroMoveTest, public ::testing::WithParamInterface<SteepCase> {};

// The step is shortened by the ground normal's z and, on the steeper ramp, halved as well. At 20
// degrees 8000 becomes about 7517; at 45 degrees 5656 and then 2828.
TEST_P(HeroPhysicsSteepGroundTest, MotionIsScaledByTheSlope) {
    useWorld(rampWorld(GetParam().degrees));
    standAt(metres(2), 0, metres(9));
    const int32_t nz = hero().standingGround.triangle->normal.z;
    const Vec3 c = hero().physPosition;
    hero().setState(HeroWalk);
    // Uphill along +x, at the feet's height.
    Vec3 p{c.x + 8000, c.y, c.z};
    Vec3 v{8000, 0, 0};
    hero().stepPhysics(p, v);
    const int32_t f = GetParam().halved ? 32768 : 65536;
    // Shifted back after each of the two factors, as the rounding of the first product carries
    // into the second.
    const int32_t dx = static_cast<int32_t>((int64_t{static_cast<int32_t>((int64_t{8000} * nz) >> 16)} * f) >> 16);
    EXPECT_EQ(hero().physPosition.x, c.x + dx);
    // The ground under the new point is followed.
    EXPECT_EQ(hero().physPosition.z, hero().standingGroundHeight);
    EXPECT_GT(hero().physPosition.z, c.z);
}

INSTANTIATE_TEST_SUITE_P(Angles, HeroPhysicsSteepGroundTest,
                         ::testing::Values(SteepCase{20, false}, SteepCase{45, true}));

// The refusal answers 0 and not the 1 of a hero who is stuck, though position and velocity stop
// just the same.
TEST_F(HeroPhysicsTest, BeyondSixtyDegreesHeStops) {
    useWorld(rampWorld(65));
    standAt(metres(2), 0, metres(20));
    const Vec3 c = hero().physPosition;
    setVelocity(8000, 0);
    Vec3 p{c.x + 8000, c.y, c.z};
    Vec3 v{8000, 0, 0};
    EXPECT_EQ(hero().stepPhysics(p, v), 0);
    EXPECT_EQ(hero().physPosition.x, c.x);
    EXPECT_EQ(hero().physPosition.z, c.z);
    EXPECT_EQ(hero().velocity[0], 0);
}

// With his half width of 16384 he is 3616 short of the wall, less than the step of 6554, so the
// full step and the one along x are blocked and the one along y is free. Status 3 stands for that
// y step, as 2 does for a step along x alone.
TEST_F(HeroPhysicsTest, DiagonallyIntoAWallKeepsTheMotionAlongIt) {
    useWorld(floorWith({boxOf(metres(1), metres(3), metres(-5), metres(5), 0, metres(4))}));
    standAt(metres(1) - 20000, 0, 0);
    face(1536);
    const Vec3 c = hero().physPosition;
    Vec3 p{c.x + 6554, c.y + 6554, 0};
    Vec3 v{6554, 6554, 0};
    EXPECT_EQ(hero().stepPhysics(p, v), 0);
    EXPECT_EQ(hero().collisionStatus, 3);
    EXPECT_EQ(hero().physPosition.x, c.x);
    EXPECT_EQ(hero().physPosition.y, c.y + 6554);
    EXPECT_EQ(hero().velocity[0], 0);
    EXPECT_EQ(hero().velocity[1], 6554);
}

TEST_F(HeroPhysicsTest, BoxedInHeIsStuck) {
    // A low ceiling over him and walls around: no try is free.
    useWorld(floorWith({boxOf(-metres(1), metres(1), -metres(1), metres(1), 40000, metres(3))}));
    placeHero(0, 0, 0);
    setVelocity(6554, 6554);
    Vec3 p{6554, 6554, 0};
    Vec3 v{6554, 6554, 0};
    EXPECT_EQ(hero().stepPhysics(p, v), 1);
    EXPECT_EQ(hero().collisionStatus, 5);
    EXPECT_EQ(hero().velocity[0], 0);
    EXPECT_EQ(hero().velocity[1], 0);
}

// sideKind is the kind of the face he walks at, slowed the trap area flag, and the two speeds are
// his y velocity before and after the step.
struct CornerCase {
    int8_t sideKind;
    uint8_t slowed;
    int32_t startVy;
    int32_t driftVy;
};

class HeroPhysicsCornerSlideTest : public HeroMoveTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(HeroPhysicsCornerSlideTest, HeDriftsRoundTheEndOfAFace) {
    CollisionBlock::Box box = boxOf(metres(1), metres(3), -metres(1), metres(1), 0, metres(4));
    // Side 1 is the face at the box's low x, the one he meets when walking along +x.
    box.sides[1] = GetParam().sideKind;
    useWorld(floorWith({box}));
    // 0.2 m from the face's +y end, walking straight at it.
    standAt(metres(1) - 20000, metres(1) - 13107, 0);
    face(1024);
    hero().trapAreaSlowed = GetParam().slowed;
    const Vec3 c = hero().physPosition;
    Vec3 p{c.x + 6554, c.y, 0};
    Vec3 v{6554, GetParam().startVy, 0};
    hero().stepPhysics(p, v);
    EXPECT_EQ(hero().velocity[1], GetParam().driftVy);
}

// The drift adds 2621, or 0.04 m, toward the nearer end: 7863 becomes 10484. From 10485 on nothing
// is added, so it cannot build up without end. A face of kind 3 gives no drift unless he is
// slowed.
INSTANTIATE_TEST_SUITE_P(Sides, HeroPhysicsCornerSlideTest,
                         ::testing::Values(CornerCase{0, 0, 0, 2621}, CornerCase{0, 0, 7863, 10484},
                                           CornerCase{0, 0, 10485, 10485}, CornerCase{3, 0, 0, 0},
                                           CornerCase{3, 1, 0, 2621}));

TEST_F(HeroPhysicsTest, TheEdgePushMovesHimAwayFromARise) {
    // Diagonally at a box's corner: only the (+, +) corner of his feet lies
    // over it; the y motion is then cancelled, the x motion keeps the push.
    useWorld(floorWith({boxOf(metres(1), metres(3), metres(1), metres(3), 0, metres(1))}));
    standAt(metres(1) - 20000, metres(1) - 20000, 0);
    // From here his half width of 16384 reaches 1384 past both near edges of the box, whose 1 m
    // top is too high to step onto. The push that the x speed keeps is 655, or 0.01 m, away from
    // the box.
    Vec3 p{metres(1) - 15000, metres(1) - 15000, 0};
    Vec3 v{5000, 5000, 0};
    EXPECT_EQ(hero().stepPhysics(p, v), 0);
    EXPECT_EQ(hero().collisionStatus, 2);
    EXPECT_EQ(hero().velocity[0], 5000 - 655);
    EXPECT_EQ(hero().velocity[1], 0);
}

struct SteerCase {
    int32_t target;
    int32_t vx, vy;
};

class HeroPhysicsSteeringTest : public HeroMoveTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(HeroPhysicsSteeringTest, ATurnOverNinetyDegreesStopsAtNinetyHalves) {
    face(1024);
    // The old target differs from his facing on purpose: if the turn were measured from it, the
    // case with target 0 would count as going straight on.
    hero().targetHeading = 0;
    setVelocity(8192, 0, 300);
    hero().acceleration[0] = hero().acceleration[1] = 0;
    hero().steerToward(GetParam().target);
    EXPECT_EQ(hero().targetHeading, GetParam().target);
    EXPECT_EQ(hero().velocity[0], GetParam().vx);
    EXPECT_EQ(hero().velocity[1], GetParam().vy);
    // 5 x the speed factor along the new heading.
    EXPECT_EQ(hero().acceleration[0], static_cast<int32_t>((int64_t{1280} * (sinFixed(GetParam().target) * 16)) >> 16));
}

INSTANTIATE_TEST_SUITE_P(Turns, HeroPhysicsSteeringTest,
                         ::testing::Values(SteerCase{1024, 8192, 0}, SteerCase{1536, 5792, 5792}, SteerCase{2048, 0, 4096},
                                           SteerCase{0, 0, -4096}, SteerCase{2560, 0, 0}, SteerCase{3072, 0, 0}));

// The stray 10 on y shows that a velocity already on its heading is not realigned. Only z is
// cleared.
TEST_F(HeroPhysicsTest, SteeringStraightOnOnlyStopsTheVerticalMotion) {
    face(1024);
    setVelocity(8192, 10, 300);
    hero().steerToward(1024);
    EXPECT_EQ(hero().velocity[0], 8192);
    EXPECT_EQ(hero().velocity[1], 10);
    EXPECT_EQ(hero().velocity[2], 0);
}

// One step of 6000 along x would end 3000 past the box's edge, over a 1 m drop, while the step
// along y stays on the top. The axes are judged one by one, and only the velocity changes.
TEST_F(HeroPhysicsTest, StopAtStepsCancelsOnlyTheAxisOverADrop) {
    useWorld(floorWith({boxOf(metres(-5), 0, metres(-5), metres(5), 0, metres(1))}));
    standAt(-3000, 0, metres(3));
    setVelocity(6000, 6000);
    hero().stopAtSteps();
    EXPECT_EQ(hero().velocity[0], 0);
    EXPECT_EQ(hero().velocity[1], 6000);
}

// ---- Bumping into characters ----

// A character that counts the pushes it gets and never moves.
struct StubbornNpc : Npc {
    int32_t onPushed(int32_t, int32_t, int32_t, int32_t, int32_t) override {
        pushes++;
        return 1;
    }
    int32_t pushes = 0;
};

struct BumpCase {
    int32_t state;
    int32_t animation;
    int32_t endState;
};

class HeroPhysicsBumpsCombatGuardTest : public HeroMoveTest, public ::testing::WithParamInterface<BumpCase> {};

// The position, velocity and speed are the caller's own variables, and the bump changes them in
// place: the step to x = 30 cm is taken back and all motion along it ends.
TEST_P(HeroPhysicsBumpsCombatGuardTest, HeStopsOrFallsOver) {
    npcAt(50, 0, kControllerCombatGroup);
    standAt(0, 0, 0);
    face(1024);
    hero().setState(GetParam().state);
    // Off the floor, so that the knock-down has a height to clear: it must set both the wanted and
    // the stored position down to 0.
    hero().physPosition.z = 20000;
    setVelocity(20000, 0);
    Vec3 p{worldToFixed(30), 0, 20000};
    Vec3 v{20000, 0, 0};
    int32_t speed = 20000;
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(hero().velocity[0], 0);
    EXPECT_EQ(hero().currentAnimationId(), GetParam().animation);
    EXPECT_EQ(hero().state, GetParam().endState);
    EXPECT_EQ(hero().bumpHeading, 1024);
    if (GetParam().endState == HeroKnockedDown) {
        EXPECT_EQ(p.z, 0);
        EXPECT_EQ(hero().physPosition.z, 0);
    }
}

// On his feet he only stops; in the air the same character knocks him over.
INSTANTIATE_TEST_SUITE_P(States, HeroPhysicsBumpsCombatGuardTest,
                         ::testing::Values(BumpCase{HeroRun, 55, HeroBump}, BumpCase{HeroWalk, 55, HeroBump},
                                           BumpCase{HeroJump, 207, HeroKnockedDown}, BumpCase{HeroFall, 207, HeroKnockedDown}));

TEST_F(HeroPhysicsTest, MovingAwayFromACharacterBumpsNothing) {
    npcAt(50, 0, kControllerCombatGroup);
    standAt(worldToFixed(20), 0, 0);
    hero().setState(HeroRun);
    Vec3 p{worldToFixed(15), 0, 0};
    Vec3 v{-2000, 0, 0};
    int32_t speed = 2000;
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(speed, 2000);
    EXPECT_EQ(hero().state, HeroRun);
}

TEST_F(HeroPhysicsTest, ACharacterThatNeitherMovesNorChangesIsMetOnceAFrame) {
    StubbornNpc* npc = npcAt<StubbornNpc>(50, 0, kControllerPatrol);
    npc->heading = 3072;  // facing the hero: no knock-over from behind
    standAt(0, 0, 0);
    face(1024);
    hero().setState(HeroRun);
    Vec3 p{worldToFixed(30), 0, 0};
    Vec3 v{2000, 0, 0};
    int32_t speed = 2000;
    hero().handleCharacterBump(p, v, speed);
    // He is still in the way after the push, so a second push in the same call would show as 2.
    // The cooldown of 20 then keeps the next frames from repeating it.
    EXPECT_EQ(npc->pushes, 1);
    EXPECT_EQ(hero().bumpCooldown, 20);
    EXPECT_EQ(hero().currentAnimationId(), 43);
}

TEST_F(HeroPhysicsTest, ACharacterWithoutAControllerDoesNotGiveWay) {
    npcAt(50, 0, 0);
    standAt(0, 0, 0);
    face(1024);
    hero().setState(HeroRun);
    setVelocity(2000, 0);
    Vec3 p{worldToFixed(30), 0, 0};
    Vec3 v{2000, 0, 0};
    int32_t speed = 2000;
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(hero().state, HeroBump);
    EXPECT_EQ(hero().currentAnimationId(), 55);
}

// Against a patrol character the jump fells the other one, where a combat group character fells
// the hero.
TEST_F(HeroPhysicsTest, JumpingIntoACharacterKnocksItDown) {
    Npc* npc = npcAt(50, 0, kControllerPatrol);
    standAt(0, 0, 0);
    face(1024);
    hero().setState(HeroJump);
    Vec3 p{worldToFixed(30), 0, 0};
    Vec3 v{2000, 0, 0};
    int32_t speed = 2000;
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(npc->state, kNpcKnockedDown);
    EXPECT_EQ(npc->heading, 3072) << "knocked over away from him";
}

TEST_F(HeroPhysicsTest, ACharacterInTheCarryPathOfAHeldCharacterIsKnockedDown) {
    Npc* carried = npcAt(0, 0);
    // He lies on the hero's own spot. With the live flag cleared he is not taken for somebody in
    // the way, as the last check's nullptr shows.
    carried->flags &= ~kEntityLive;
    Npc* npc = npcAt(130, 0, kControllerPatrol);
    standAt(0, 0, 0);
    face(1024);
    hero().setState(HeroCarryWalk);
    hero().heldObject = carried;
    // Held 1 m ahead (along his local x before the turn by the facing).
    hero().handPosition = Vec3{0, -100, 0};
    Vec3 p{worldToFixed(5), 0, 0};
    Vec3 v{2000, 0, 0};
    int32_t speed = 2000;
    // This point is in centimetres, unlike p. The offset of -100 on y is straight ahead at heading
    // 0 and turns to +x at 1024, so from x = 5 the held body is at 105, only 25 short of the
    // character at 130.
    EXPECT_EQ(hero().characterInTheWay(Vec3{5, 0, 0}), npc);
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(npc->state, kNpcKnockedDown);
    EXPECT_EQ(npc->heading, 3072);
    hero().heldObject = nullptr;
    // With nothing held the same point finds nobody: the hero himself is still 125 cm away.
    EXPECT_EQ(hero().characterInTheWay(Vec3{5, 0, 0}), nullptr);
}

struct SidestepCase {
    int32_t dx, dy;
    bool steps;
};

class HeroPhysicsSidestepWatchTest : public HeroMoveTest, public ::testing::WithParamInterface<SidestepCase> {};

TEST_P(HeroPhysicsSidestepWatchTest, ACharacterMetHeadOnStepsAsideInItsWindow) {
    Npc* npc = npcAt(GetParam().dx, GetParam().dy, kControllerPatrol);
    npc->heading = 3072;
    npc->state = 1;
    standAt(0, 0, 0);
    face(1024);
    hero().setState(HeroRun);
    hero().runFrames = 16;
    hero().watchedCharacter = npc;
    hero().watchedFrames = 2;
    // A seed whose next draw is below 30.
    uint32_t seed = 1;
    while (((seed * 1664525u + 1013904223u) >> 16) % 101 >= 30) seed++;
    // The sidestep depends on a random draw, so the loop above repeats the generator's formula to
    // find a seed that is sure to react. Seeds 1 to 3 draw 43, 68 and 94, and seed 4 draws 18. A
    // change to the generator must be made in that formula too.
    gGame->randomSeed = seed;
    Vec3 p{0, 0, 0};
    Vec3 v{0, 0, 0};
    int32_t speed = 0;
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(hero().watchedFrames, 3);
    // The distance is kept squared, in square centimetres, which needs no root.
    EXPECT_EQ(hero().watchedDistance, GetParam().dx * GetParam().dx + GetParam().dy * GetParam().dy);
    if (GetParam().steps) {
        EXPECT_EQ(hero().bumpCooldown, 80);
        EXPECT_EQ(npc->state, 24);
        EXPECT_EQ(npc->previousState, 1);
        EXPECT_EQ(npc->currentAnimationId(), -1);  // a body without a player plays nothing
    } else {
        EXPECT_EQ(hero().bumpCooldown, 0);
        EXPECT_EQ(npc->state, 1);
    }
}

// Squared, 83 gives 6889 and is too near, while 35 and 76 together give 7001 and are in the
// window. At the far end 244 gives 59536 and is in, and 245 gives 60025 and is out.
INSTANTIATE_TEST_SUITE_P(Distances, HeroPhysicsSidestepWatchTest,
                         ::testing::Values(SidestepCase{83, 0, false}, SidestepCase{35, 76, true},
                                           SidestepCase{244, 0, true}, SidestepCase{245, 0, false}));

TEST_F(HeroPhysicsTest, TheSidestepWaitsForTheCooldownAndANewWatch) {
    Npc* npc = npcAt(150, 0, kControllerPatrol);
    npc->heading = 3072;
    standAt(0, 0, 0);
    face(1024);
    hero().setState(HeroRun);
    hero().runFrames = 16;
    Vec3 p{0, 0, 0};
    Vec3 v{0, 0, 0};
    int32_t speed = 0;
    // First seen this frame: no reaction yet.
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(hero().watchedCharacter, npc);
    EXPECT_EQ(hero().watchedFrames, 0);
    EXPECT_EQ(npc->state, 0);
    // Watched too long.
    hero().watchedFrames = 7;
    hero().handleCharacterBump(p, v, speed);
    EXPECT_EQ(npc->state, 0);
    // During the cooldown nothing is watched.
    hero().bumpCooldown = 5;
    hero().handleCharacterBump(p, v, speed);
    // The second call counted the 7 up to 8. The third, during the cooldown, leaves that count
    // alone.
    EXPECT_EQ(hero().watchedFrames, 8);
}
}  // namespace
