// The hero's frame: game speed, moving ground, trap areas, heading easing,
// the death check and the dispatch to the state families.
#include "actors/objects/Pendulum.h"
#include "actors/objects/ShootableTrap.h"
#include "graphics/effects/FootprintTrail.h"
#include "level/collision/CollisionWorld.h"
#include "tests/characters/hero/HeroMoveFixture.h"

namespace {

// Pairs a state with the time step target expected after one frame. The slow motion's 853 is half
// of the normal 1706, so the number read back shows at once whether the frame ended it.
struct SpeedCase {
    int32_t state;
    int32_t target;
};

class HeroUpdateSpeedRestoreTest : public HeroMoveTest, public ::testing::WithParamInterface<SpeedCase> {};

// Slow motion is started by hand before the frame, so a target back at 1706 can only come from the
// hero's own update. Health is 100 because at 0 the death check would swap the state under test
// for a dying one before the result is read.
TEST_P(HeroUpdateSpeedRestoreTest, OnlyTheKillMovesKeepTheSlowMotion) {
    level().setGameSpeed(50, true);
    hero().setState(GetParam().state);
    hero().health = 100;
    standAt(0, 0, 0);
    frame();
    EXPECT_EQ(gGame->sharedRuntime->timeStepTarget, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(States, HeroUpdateSpeedRestoreTest,
                         ::testing::Values(SpeedCase{HeroStand, 1706}, SpeedCase{HeroRun, 1706}, SpeedCase{HeroJump, 1706},
                                           SpeedCase{HeroKillMove, 853}, SpeedCase{HeroKillSlowMotion, 853},
                                           SpeedCase{HeroFightStand, 1706}));

// The fixture under this file's name, which a filter by it finds.
class HeroUpdateTest : public HeroMoveTest {};

// The first frame makes the box his standing node, and the second finds that the box has moved and
// adds the same shift to him. The three deltas differ in size and sign, so a swapped axis or a
// lost minus would show.
TEST_F(HeroUpdateTest, APlatformCarriesHimByItsExactDelta) {
    useWorld(floorWith({boxOf(metres(-2), metres(2), metres(-2), metres(2), 0, metres(1))}));
    standAt(0, 0, metres(2));
    frame();
    CollisionBox* box = boxAt(metres(-2));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(hero().standingNode, box);
    // Taken after the first frame and not from standAt, so that settling on the box is not counted
    // as part of the carry.
    const Vec3 before = hero().physPosition;
    const Vec3 delta{1234, -2345, 3456};
    // Both faces on an axis move together, so the box keeps its size and the shift is a pure
    // translation.
    box->minX += delta.x, box->maxX += delta.x;
    box->minY += delta.y, box->maxY += delta.y;
    box->minZ += delta.z, box->maxZ += delta.z;
    frame();
    EXPECT_EQ(hero().movedWithNode, 1);
    EXPECT_EQ(hero().physPosition.x, before.x + delta.x);
    EXPECT_EQ(hero().physPosition.y, before.y + delta.y);
    EXPECT_EQ(hero().physPosition.z, before.z + delta.z);
    // The remembered corner has to follow the box. If it kept the old value, the third frame would
    // see the same 1234 again and carry him twice; instead it finds no movement and clears
    // movedWithNode.
    EXPECT_EQ(hero().nodeLastPosition.x, box->minX);
    frame();
    EXPECT_EQ(hero().movedWithNode, 0);
}

// Between the two frames nothing but the box is altered, so the fall and the cleared node come
// from what the frame reads in it. He is put in the hanging state first, which makes the expected
// change to HeroFall visible.
TEST_F(HeroUpdateTest, ANodeFallenOutOfTheWorldDropsHim) {
    useWorld(floorWith({boxOf(metres(-2), metres(2), metres(-2), metres(2), 0, metres(1))}));
    standAt(0, 0, metres(2));
    frame();
    CollisionBox* box = boxAt(metres(-2));
    ASSERT_EQ(hero().standingNode, box);
    hero().setState(HeroHang);
    const int32_t z = hero().physPosition.z;
    mirrorBoxZ(*box);
    frame();
    EXPECT_EQ(hero().state, HeroFall);
    EXPECT_EQ(hero().standingNode, nullptr);
    // The fall is measured from below his old height: 123863 is about 1.89 m on the scale where
    // 0.16 m is 10486, the same 189 cm that the ledge test below uses to place him under an edge.
    EXPECT_EQ(hero().fallStartZ, z - 123863);
}

// One wall for the hanging hero: the kind of its box, whether a slab takes the room under the
// edge, and whether he is expected to let go.
struct HangCase {
    const char* what;
    int8_t kind;
    bool blockBelow;
    bool drops;
};

class HeroUpdateHangOnMovingNodeTest : public HeroMoveTest, public ::testing::WithParamInterface<HangCase> {};

// Hanging 0.08 m off the -x face of a box 3 m high that moves along y: the
// hands must still find the edge with room to hang below it.
TEST_P(HeroUpdateHangOnMovingNodeTest, AMoveLeavingNoLedgeIsUndone) {
    // The wall's near face is at x = 1 m and its top at 3 m. The optional slab fills x from 0.70
    // to 0.90 m up to a height of 1.5 m, which leaves the edge itself free but not the space a
    // hanging body needs.
    std::vector<CollisionBlock::Box> boxes{boxOf(metres(1), metres(3), metres(-2), metres(2), 0, metres(3), GetParam().kind)};
    // A slab against the wall below the edge, clear of where a drop lands.
    if (GetParam().blockBelow)
        boxes.push_back(boxOf(metres(1) - cmFixed(30), metres(1) - cmFixed(10), metres(-2), metres(2), 0, cmFixed(150)));
    useWorld(floorWith(boxes));
    CollisionBox* box = boxAt(metres(1));
    ASSERT_NE(box, nullptr);
    Hero& h = hero();
    // This puts him at x = 0.92 m and z = 1.11 m, facing the wall along +x.
    placeHero(metres(1) - cmFixed(8), 0, metres(3) - cmFixed(189));
    face(1024);
    h.setState(HeroHang);
    h.standingNode = box;
    // No earlier frame attached him, so the node and its last corner are filled in here. The
    // corner must be stored before the box moves, or the frame would see no shift to carry him by.
    h.nodeLastPosition = Vec3{box->minX, box->minY, box->minZ};
    const Vec3 before = h.physPosition;
    // The shift runs along the face, so he stays 8 cm from the wall and the distance to the edge
    // cannot be what makes him drop.
    box->minY += 5000, box->maxY += 5000;
    frame();
    // A drop takes back the whole carry, so y is unchanged, and sets him 0.32 m away from the
    // wall. From 0.92 m that is x = 0.60 m, outside the slab that begins at 0.70 m.
    if (GetParam().drops) {
        EXPECT_EQ(h.state, HeroFall);
        EXPECT_EQ(h.physPosition.x, before.x - cmFixed(32));
        EXPECT_EQ(h.physPosition.y, before.y);
    } else {
        EXPECT_EQ(h.state, HeroHang);
        EXPECT_EQ(h.physPosition.y, before.y + 5000);
        EXPECT_EQ(h.ledgeNode, box);
    }
}

// The first two cases share the same geometry and differ only in the box kind, so the kind alone
// decides between holding on and falling. The third keeps the ledge kind and takes away the room.
INSTANTIATE_TEST_SUITE_P(Ledges, HeroUpdateHangOnMovingNodeTest,
                         ::testing::Values(HangCase{"a ledge", kBoxKindLedge, false, false},
                                           HangCase{"a plain box", 0, false, true},
                                           HangCase{"room for a short hang only", kBoxKindLedge, true, true}));

// Sets up one armed trap tied through itemIndex 0 to the only item of the level, with both at x =
// 500. The tests cross its area by standing at world x 0 (outside) or 500 (inside) and running
// frames.
class HeroUpdateTrapAreaTest : public HeroMoveTest {
protected:
    void SetUp() override {
        HeroMoveTest::SetUp();
        LevelDataFile file;
        LevelDataFile::Item area = item(19);
        area.x = 500, area.y = 0, area.shape = 2, area.size1 = 100, area.size2 = 100;
        file.items = {area};
        useLevelData(file);
        level().shootableTraps = allocZeroedArray<ShootableTrap*>(1);
        ASSERT_NE(level().shootableTraps, nullptr);
        trap = createZeroed<ShootableTrap>();
        ASSERT_NE(trap, nullptr);
        level().shootableTraps[0] = trap;
        // The count is raised once slot 0 holds a trap, so a walk over the list meets no null
        // pointer.
        level().shootableTrapCount = 1;
        trap->x = 500, trap->z = 5, trap->state = 2, trap->armed = 1, trap->itemIndex = 0;
        hero().health = 100;
        ASSERT_NE(level().footprints, nullptr);
    }
    void standAtWorld(int32_t wx) { standAt(worldToFixed(wx), 0, 0); }
    void expectPrints(int8_t budget, uint8_t texture, uint8_t height) {
        EXPECT_EQ(level().footprints->budget, budget);
        EXPECT_EQ(level().footprints->textureId, texture);
        EXPECT_EQ(level().footprints->heightOffset, height);
    }
    ShootableTrap* trap = nullptr;
};

// Speed and footprints change on the crossing and not on every frame spent inside or outside. The
// speed factor goes from 256 to 128 and back, while the print settings are written once on the way
// in and once on the way out.
TEST_F(HeroUpdateTrapAreaTest, EnteringAndLeavingChangeSpeedAndPrintsOncePerCrossing) {
    standAtWorld(0);
    // A marker: 7 matches neither the -1 of entering nor the 30 of leaving, so it survives only if
    // a frame without a crossing leaves the prints alone.
    level().footprints->budget = 7;
    frame();
    EXPECT_EQ(hero().trapArea, nullptr);
    EXPECT_EQ(hero().speedFactor, 256);
    EXPECT_EQ(level().footprints->budget, 7);

    standAtWorld(500);
    frame();
    EXPECT_EQ(hero().trapArea, trap);
    EXPECT_EQ(hero().speedFactor, 128);
    EXPECT_EQ(hero().trapAreaSlowed, 1);
    EXPECT_NE(hero().modeFlags & kHeroTrapSlowed, 0u);
    expectPrints(-1, 158, 30);

    // The budget is overwritten while he stands inside. A frame that treated him as newly arrived
    // would put -1 back.
    level().footprints->budget = 3;
    frame();
    EXPECT_EQ(level().footprints->budget, 3);

    standAtWorld(0);
    frame();
    EXPECT_EQ(hero().trapArea, nullptr);
    EXPECT_EQ(hero().speedFactor, 256);
    EXPECT_EQ(hero().trapAreaSlowed, 0);
    EXPECT_EQ(hero().modeFlags & kHeroTrapSlowed, 0u);
    expectPrints(30, 159, 10);
    level().footprints->budget = 3;
    frame();
    EXPECT_EQ(level().footprints->budget, 3);
}

// While grace frames remain he moves at 204, between the free 256 and the slowed 128, and does not
// count as slowed. The first frame takes the counter from 2 to 1; two more bring it to 0, where it
// stays, and the full slowing applies.
TEST_F(HeroUpdateTrapAreaTest, GraceFramesLetHimGoAtTheMiddleSpeed) {
    standAtWorld(500);
    hero().trapAreaGrace = 2;
    frame();
    EXPECT_EQ(hero().speedFactor, 204);
    EXPECT_EQ(hero().trapAreaSlowed, 0);
    EXPECT_EQ(hero().trapAreaGrace, 1);
    frame();
    frame();
    EXPECT_EQ(hero().speedFactor, 128);
    EXPECT_EQ(hero().trapAreaGrace, 0);
}

TEST_F(HeroUpdateTrapAreaTest, OutsideTheHeightBandOrAnUnarmedTrapIsNoArea) {
    standAtWorld(500);
    // World height 26 is 21 above the trap's z of 5 and falls outside its band although x still
    // matches. The fixed point position and the world z are set together so that they agree.
    hero().physPosition.z = worldToFixed(26);
    hero().z = 26;
    frame();
    EXPECT_EQ(hero().trapArea, nullptr);
    // He returns to the ground, where an armed trap would catch him, so only the cleared flag can
    // explain the missing area.
    trap->armed = 0;
    standAtWorld(500);
    frame();
    EXPECT_EQ(hero().trapArea, nullptr);
}

// State 3 is the trap after it has gone off. The loss repeats on each frame inside, 100 to 98 to
// 96, and losing the weapon also ends the fighting stance, since he goes back to the plain stand.
TEST_F(HeroUpdateTrapAreaTest, ASetOffTrapCostsTwoAFrameAndTheSword) {
    trap->state = 3;
    hero().weapon = 2;
    hero().weaponDrawn = 1;
    hero().setState(HeroFightStand);
    standAtWorld(500);
    frame();
    EXPECT_EQ(hero().health, 98);
    EXPECT_EQ(hero().weapon, kNoItem);
    EXPECT_EQ(hero().weaponDrawn, 0);
    EXPECT_EQ(hero().state, HeroStand);
    frame();
    EXPECT_EQ(hero().health, 96);
}

// Angles run from 0 to 4095 for a full turn, and eased is the value expected after a single frame.
struct EaseCase {
    int32_t facing;
    int32_t target;
    int32_t eased;
};

class HeroUpdateHeadingEasingTest : public HeroMoveTest, public ::testing::WithParamInterface<EaseCase> {};

// The signed difference is taken the short way round, halved toward zero and wrapped. From 4000 to
// 100 it is +196, so 4000 + 98 = 4098 wraps to 2; from 200 to 4000 it is -296, which gives 52. A
// difference of one goes straight to the target, because half of one is 0 and the turn would never
// finish.
TEST_P(HeroUpdateHeadingEasingTest, MovesHalfwayTheShortWayAndSnapsAtOne) {
    hero().health = 100;
    standAt(0, 0, 0);
    hero().facing = GetParam().facing;
    hero().targetHeading = GetParam().target;
    hero().setState(HeroDying);
    frame();
    EXPECT_EQ(hero().facing, GetParam().eased);
    EXPECT_EQ(hero().heading, GetParam().eased);
}

INSTANTIATE_TEST_SUITE_P(Headings, HeroUpdateHeadingEasingTest,
                         ::testing::Values(EaseCase{0, 100, 50}, EaseCase{100, 0, 50}, EaseCase{0, 1, 1},
                                           EaseCase{1, 0, 0}, EaseCase{0, 4095, 4095}, EaseCase{4095, 0, 0},
                                           EaseCase{4000, 100, 2}, EaseCase{200, 4000, 52},
                                           EaseCase{1024, 1024, 1024}, EaseCase{0, 3, 1}));

TEST_F(HeroUpdateTest, TheFlyingHookLineCarriesTheEmbeddedAnchorToItsTarget) {
    standAt(0, 0, 0);
    Npc* target = npcAt(300, -200);
    target->z = 50;
    hero().grappleTarget = target;
    // Two frames remain, so the line is still in flight after the one run here and the anchor can
    // be checked under way.
    hero().ropeCountdown = 2;
    frame();
    EXPECT_EQ(hero().ropeCountdown, 1);
    const TimedEntity& a = hero().grappleAnchor;
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.y, -200);
    EXPECT_EQ(a.z, 130) << "80 above the target's feet";
    EXPECT_EQ(a.point.z, worldToFixed(130));
}

// With no health left, the ground gives HeroDying and the air gives HeroDead at once, each with
// its own animation.
TEST_F(HeroUpdateTest, DyingOnTheGroundAndDeathInTheAir) {
    // A body whose dying animation outlasts the frame that starts it.
    writeAnimatedHeroModels();
    ASSERT_EQ(hero().loadModel(0), 0);
    standAt(0, 0, 0);
    hero().health = 0;
    frame();
    EXPECT_EQ(hero().state, HeroDying);
    EXPECT_EQ(hero().currentAnimationId(), 173);

    hero().setState(HeroJump);
    // The ground flag is cleared along with the height so that nothing still marks him as standing
    // when the death check runs.
    hero().onGroundByte = 0;
    hero().physPosition.z = metres(3);
    frame();
    EXPECT_EQ(hero().state, HeroDead);
    EXPECT_EQ(hero().currentAnimationId(), 236);

    // Health is not restored after the first part, yet these states must stay as they are. If the
    // check fired for them, a dead hero would start dying again on every frame.
    for (int32_t s : {HeroDead, HeroFailed, HeroKnockedDown}) {
        standAt(0, 0, 0);
        hero().setState(s);
        // An animation that does not end in this frame: a knock-down that
        // ends without health goes on to dying.
        hero().setAnimation(0, 17);
        frame();
        EXPECT_EQ(hero().state, s);
    }
}

// One request to be knocked back, with the push expected in ax and ay. For a source that is not a
// pendulum the strength is not used.
struct KnockCase {
    const char* name;
    bool pendulum;
    int32_t strength;  // the pendulum's swing strength, as its item gives it
    int32_t heading;   // the pendulum's
    int32_t ax, ay;    // the push he is given
};

class HeroUpdateKnockBackTest : public HeroMoveTest, public ::testing::WithParamInterface<KnockCase> {};

// Only a pendulum pushes with its swing, its strength times 0.16 m along
// its heading; any other asker only turns him to face it.
TEST_P(HeroUpdateKnockBackTest, APendulumPushesHimBackAlongItsHeading) {
    const KnockCase& c = GetParam();
    SCOPED_TRACE(c.name);
    Entity* source = nullptr;
    if (c.pendulum) {
        Pendulum* pendulum = place<Pendulum>(kListPendulums, 0, 0);
        pendulum->gravity = c.strength;
        source = pendulum;
    } else {
        source = npcAt(0, 0);
    }
    source->heading = c.heading;
    // A state that leaves the push as it is to the end of the frame.
    hero().setState(HeroDying);
    hero().health = 100;
    standAt(0, 0, 0);
    // The request is the flag together with its source, and the frame has to clear both; a flag
    // left set would repeat the push on the next frame.
    hero().knockBackPending = 1;
    hero().attacker = source;
    hero().acceleration[0] = hero().acceleration[1] = 0;
    frame();
    EXPECT_EQ(hero().knockBackPending, 0);
    EXPECT_EQ(hero().attacker, nullptr);
    // Half a turn is added and wrapped, so a source heading of 3072 gives 5120 & 4095 = 1024. The
    // target heading is set to the same value, or the easing would turn him away again on later
    // frames.
    EXPECT_EQ(hero().facing, (c.heading + 2048) & 4095);
    EXPECT_EQ(hero().targetHeading, (c.heading + 2048) & 4095);
    EXPECT_EQ(hero().acceleration[0], c.ax);
    EXPECT_EQ(hero().acceleration[1], c.ay);
}

// 0.16 m is 10486; a heading of 1024 points along +x, 2048 along +y, 3072
// along -x. The largest strength an item gives pushes 3276.7 x 0.16 m
// exactly; one a loaded scripted change has run out of that range is held
// at the edge of the world's extent.
constexpr int32_t kEdge = static_cast<int32_t>(kSafeExtent);
// Heading 0 points along -y, as the south case shows. The two extreme strengths give products far
// beyond 32 bits, where a wrapped result could even change sign, so they expect the push held at
// the edge with the sign the true product has.
INSTANTIATE_TEST_SUITE_P(Askers, HeroUpdateKnockBackTest,
                         ::testing::Values(KnockCase{"strength 40, east", true, 40, 1024, 40 * 10486, 0},
                                           KnockCase{"strength 10, west", true, 10, 3072, -10 * 10486, 0},
                                           KnockCase{"strength 2, north", true, 2, 2048, 0, 2 * 10486},
                                           KnockCase{"strength 40, south", true, 40, 0, 0, -40 * 10486},
                                           KnockCase{"a strength below zero pushes the other way", true, -5, 1024, -5 * 10486, 0},
                                           KnockCase{"the largest an item gives", true, INT16_MAX, 1024, INT16_MAX * 10486, 0},
                                           KnockCase{"out of any item's range", true, INT32_MAX, 3072, -kEdge, 0},
                                           KnockCase{"out of any item's range, below", true, INT32_MIN, 1024, -kEdge, 0},
                                           KnockCase{"not a pendulum", false, 0, 1024, 0, 0}));

// Every state from -1 to 123 is compared with the list, so adding or removing a state fails here
// until the list is changed as well. The number is written straight into the field, without the
// work setState may do on entry.
TEST_F(HeroUpdateTest, TheStateSetsAreExactLists) {
    const std::vector<int32_t> pushOut = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 15, 33, 37, 38, 42, 43,
                                          44, 49, 58, 80, 82, 83, 86, 87, 88, 91, 93, 114, 118};
    for (int32_t s = -1; s <= 123; s++) {
        hero().state = s;
        const bool listed = std::find(pushOut.begin(), pushOut.end(), s) != pushOut.end();
        EXPECT_EQ(hero().needsWallPushOut(), listed ? 1 : 0) << s;
    }
    // For state 33 the second argument decides the answer, 394 but not 393. The other calls probe
    // numbers next to the borders of their sets.
    EXPECT_TRUE(isRootMotionState(33, 394));
    EXPECT_FALSE(isRootMotionState(33, 393));
    EXPECT_TRUE(isRootMotionState(65, 0));
    EXPECT_FALSE(isRootMotionState(64, 0));
    EXPECT_TRUE(isIntegratedState(15));
    EXPECT_FALSE(isIntegratedState(16));
    EXPECT_FALSE(isIntegratedState(12));
}
}  // namespace
