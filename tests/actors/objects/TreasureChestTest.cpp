// The treasure chest: its set-up, the prompt's bands, the hero's walk along
// its waypoints to the spot in front of it, the opening and the five
// collectibles it throws.
#include "actors/objects/TreasureChest.h"
#include "core/SharedRuntime.h"
#include "core/screens/Input.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/models/AnimationPlayer.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/actors/objects/LevelObjectFixture.h"

namespace {

// Puts one chest into the level as its only one and drives it from outside: tests place the hero,
// set the pressed buttons and call update(), then read the chest's state and the hero's. The state
// runs from idle through hero near, walking, opening, lid opening and throwing to open, and
// startWalk() takes a chest as far as walking. The chest throws its collectibles out of the
// level's prop pool, so the fixture creates one for each test. The hero is not updated here, so
// tests move him and end his actions by hand.
class TreasureChestTest : public LevelObjectTest {
protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        level().propPool = createZeroed<PropPool>();
        ASSERT_NE(level().propPool, nullptr);
        ASSERT_EQ(level().propPool->init(), 0);
    }
    void TearDown() override {
        // Done before the base tear-down, while gGame is still sure to be there, so that no press
        // outlasts the test.
        gGame->pressedButtons = 0;
        LevelObjectTest::TearDown();
    }
    // The chest (item 0) at the origin with these waypoint items after it:
    // each a point and the index of its next one (-1 none).
    TreasureChest& chestWith(const std::vector<std::array<int16_t, 3>>& waypoints, std::vector<int16_t> listed = {}) {
        // The chest takes index 0, so waypoint k becomes item k + 1. Links between waypoints and
        // the listed indices must count from there.
        std::vector<Item> items = {itemOf(24, 0, 0, 0)};
        for (size_t k = 0; k < waypoints.size(); k++) {
            const auto& w = waypoints[k];
            items.push_back(itemOf(5, w[0], w[1], 0, {}, w[2] >= 0 ? std::vector<int16_t>{w[2]} : std::vector<int16_t>{}));
        }
        // Without a list of its own the chest names every waypoint as a possible start.
        if (listed.empty())
            for (size_t k = 0; k < waypoints.size(); k++) listed.push_back(static_cast<int16_t>(k + 1));
        items[0].listB = listed;
        useItems(items);
        // A second call in one test destroys the chest of the first, so references from the
        // earlier call must not be used afterwards.
        destroyTreasureChests(level().treasureChests);
        level().treasureChests = allocCounted<TreasureChest>(1);
        level().treasureChestCount = 1;
        TreasureChest& c = level().treasureChests[0];
        EXPECT_EQ(c.init(&itemAt(0)), 0);
        return c;
    }
    // The button stays pressed for every later update until pressedButtons is cleared.
    void press() { gGame->pressedButtons = ActionButtonTable[9]; }
    // The chest brought to the hero walking to it.
    void startWalk(TreasureChest& c) {
        // Two updates are needed: the first only brings the chest from idle to near, and the press
        // counts on the next one. A failed ASSERT leaves just this helper, not the test that
        // called it.
        placeHero(100, 0);
        c.update();
        ASSERT_EQ(c.state, kChestHeroNear);
        press();
        c.update();
        gGame->pressedButtons = 0;
        ASSERT_EQ(c.state, kChestHeroWalking);
    }
    int32_t liveCollectibles() {
        int32_t n = 0;
        // Collectibles use slots 15 to 34 of the pool, 20 in all.
        for (int32_t i = 15; i < 35; i++) n += level().propPool->props[i].isLive() ? 1 : 0;
        return n;
    }
};

TEST_F(TreasureChestTest, InitMakesBothModelsAtTheItem) {
    TreasureChest& c = chestWith({});
    ASSERT_NE(c.chest, nullptr);
    ASSERT_NE(c.marker, nullptr);
    EXPECT_EQ(c.chest->transform.m[9], 0);
    EXPECT_NE(c.chest->flags & kSceneAnimating, 0u);
    EXPECT_EQ(c.state, kChestIdle);
    EXPECT_EQ(c.level, &level());
    TreasureChest other;
    EXPECT_EQ(other.init(nullptr), -1);
    // With 0 the next allocation already fails, and init() answers with the same -1 as for a null
    // item. Setting -1 turns the failures off again before anything else allocates.
    setAllocationFailureAfter(0);
    EXPECT_EQ(other.init(&itemAt(0)), -1);
    setAllocationFailureAfter(-1);
    // This chest is not in the level's array, so its models are destroyed by hand.
    destroyZeroed(other.chest);
    destroyZeroed(other.marker);
}

// Each parameter pairs the model left out of the library with the code init() must return for it.
class TreasureChestWithoutModelTest : public TreasureChestTest,
                                      public ::testing::WithParamInterface<std::pair<uint16_t, int32_t>> {
protected:
    // Set in the constructor because GoogleTest runs it before SetUp(), where the fixture gets
    // ready.
    TreasureChestWithoutModelTest() { missingModels = {GetParam().first}; }
};

TEST_P(TreasureChestWithoutModelTest, AMissingModelHasItsCode) {
    useItems({itemOf(24, 0, 0, 0)});
    TreasureChest c;
    EXPECT_EQ(c.init(&itemAt(0)), GetParam().second);
    destroyZeroed(c.chest);
    destroyZeroed(c.marker);
}

INSTANTIATE_TEST_SUITE_P(Models, TreasureChestWithoutModelTest,
                         ::testing::Values(std::make_pair(uint16_t{kChestModel}, -2),
                                           std::make_pair(uint16_t{kChestMarkerModel}, -5)));

// A skeletal chest whose oriented tag 0 stands 30 along x and 90 in front
// of it, its first axis turned a quarter toward +y.
class TreasureChestTaggedTest : public TreasureChestTest {
protected:
    // The pose of a skeletal model is worked out in the shared runtime.
    void SetUp() override {
        TreasureChestTest::SetUp();
        // A runtime that is already there is used as it is. ownRuntime then stays null, which
        // tells TearDown() to leave it alone.
        if (gGame->sharedRuntime) return;
        gGame->sharedRuntime = ownRuntime = createZeroed<SharedRuntime>();
        ASSERT_NE(ownRuntime, nullptr);
    }
    void TearDown() override {
        // The base goes first, so the runtime is still there while the level and its models are
        // taken down.
        TreasureChestTest::TearDown();
        if (!ownRuntime) return;
        gGame->sharedRuntime = nullptr;
        destroyZeroed(ownRuntime);
    }
    SharedRuntime* ownRuntime = nullptr;
    // Keeps the base's list and swaps only the chest's stream for a skeletal model with the one
    // tag.
    std::vector<ObjectLibraryItem> moreModels() const override {
        std::vector<ObjectLibraryItem> items = TreasureChestTest::moreModels();
        SkeletalModelLayout chest = chainModel(1, 2);
        chest.parts[0].orientedTags.push_back(SkeletalTagLayout{-1, 30, -90, 0, {0, 0, -2896, 2896}, 0});
        for (ObjectLibraryItem& item : items)
            if (item.id == kChestModel) item.stream = writeSkeletalModel(chest);
        return items;
    }
};

TEST_F(TreasureChestTaggedTest, TheUsePointIsTheChestsTagAndTheHeroFacesAlongIt) {
    useItems({itemOf(24, 100, 200, 10)});
    destroyTreasureChests(level().treasureChests);
    level().treasureChests = allocCounted<TreasureChest>(1);
    level().treasureChestCount = 1;
    TreasureChest& c = level().treasureChests[0];
    ASSERT_EQ(c.init(&itemAt(0)), 0);
    c.computeUsePoint();
    auto at = [](const Vec3& v) { return std::array<int32_t, 3>{v.x, v.y, v.z}; };
    // 1000 / 16 is 62.5, cut to 62, so y goes from 110 to 172.
    EXPECT_EQ(at(c.usePoint), (std::array<int32_t, 3>{130, 110, 10}));
    // 1000 sixteenths along the tag's first axis: 62 units toward +y.
    EXPECT_EQ(at(c.facePoint), (std::array<int32_t, 3>{130, 172, 10}));

    // With no waypoint he is put there, facing along it.
    placeHero(130, 0);
    c.update();
    gGame->pressedButtons = ActionButtonTable[9];
    // The first update noticed the hero and this one takes the press. The next finds no waypoint
    // and puts him on the use point.
    c.update();
    gGame->pressedButtons = 0;
    c.update();
    EXPECT_EQ(c.state, kChestHeroOpening);
    EXPECT_EQ(at(hero().physPosition), at(worldToFixed(Vec3{130, 110, 10})));
    // A full turn is 4096. The bearing is shifted by a quarter turn, 1024, and the mask wraps it
    // into 0 to 4095.
    EXPECT_EQ(hero().facing, (atan2Fixed(0, 62) + 1024) & 4095);
}

TEST_F(TreasureChestTest, ThePromptShowsWithinItsBandsAndStaysWithinWiderOnes) {
    // dx and dz are the hero's offset from the chest. The prompt appears for dz from -99 to 19 and
    // a distance under 400, and stays for dz from -120 to 30 and up to 500. The gap keeps it from
    // flickering at the edge: at 450 an open prompt stays, but a closed one does not appear.
    const struct {
        int32_t dx, dz;
        uint8_t from, to;
    } cases[] = {
        {0, 20, kChestIdle, kChestIdle},        {0, 19, kChestIdle, kChestHeroNear},
        {0, -99, kChestIdle, kChestHeroNear},   {0, -100, kChestIdle, kChestIdle},
        {400, 0, kChestIdle, kChestIdle},       {399, 0, kChestIdle, kChestHeroNear},
        {0, 30, kChestHeroNear, kChestHeroNear}, {0, 31, kChestHeroNear, kChestIdle},
        {0, -120, kChestHeroNear, kChestHeroNear}, {0, -121, kChestHeroNear, kChestIdle},
        {500, 0, kChestHeroNear, kChestHeroNear}, {501, 0, kChestHeroNear, kChestIdle},
    };
    TreasureChest& c = chestWith({});
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << ", " << k.dz << " from " << int{k.from});
        c.state = k.from;
        // Any value other than -1 will do; it shows that leaving the band is what withdraws the
        // icon.
        level().promptIconRequested = 23;
        placeHero(k.dx, 0, k.dz);
        c.update();
        EXPECT_EQ(c.state, k.to);
        if (k.from == kChestHeroNear && k.to == kChestIdle) {
            EXPECT_EQ(level().promptIconRequested, -1);
        }
    }
    // Coming near closes an open message box.
    c.state = kChestIdle;
    level().messageBoxState = 1;
    placeHero(0, 0);
    c.update();
    EXPECT_EQ(level().messageBoxState, 255);
    // The tick that enters the near state leaves the count at 0; it rises from the next one.
    EXPECT_EQ(c.nearTicks, 0);
    c.update();
    EXPECT_EQ(c.nearTicks, 1);
}

TEST_F(TreasureChestTest, TheHeroWalksAlongTheNearestVisibleWaypointsToTheUsePoint) {
    // Item 1 (300, 0) leads to item 2 (300, 300); item 3 (-500, 0) is farther.
    TreasureChest& c = chestWith({{300, 0, 2}, {300, 300, -1}, {-500, 0, -1}}, {1, 3, 77});
    startWalk(c);
    EXPECT_EQ(hero().state, HeroUseObject);
    c.update();
    EXPECT_EQ(c.waypoint, &itemAt(1));
    EXPECT_EQ(hero().facing, 1024);
    EXPECT_EQ(hero().velocity[0], 10240) << "640 x 256 >> 16 along the bearing";
    EXPECT_EQ(hero().velocity[1], 0);

    // 20 short of the exact point already counts as reached, and the same update turns him to the
    // linked item.
    placeHero(300, 20);
    c.update();
    EXPECT_EQ(c.waypoint, &itemAt(2));
    EXPECT_EQ(hero().facing, 2048);
    EXPECT_EQ(hero().velocity[1], 10240);

    // Item 2 has no next one, so reaching it ends the walk. He is then set exactly on the use
    // point, wherever the last waypoint lay.
    placeHero(300, 310);
    c.update();
    EXPECT_EQ(c.state, kChestHeroOpening);
    EXPECT_EQ(hero().state, HeroUseObjectTimed);
    EXPECT_EQ(hero().physPosition.x, worldToFixed(c.usePoint.x));
    EXPECT_EQ(hero().velocity[0], 0);
    EXPECT_EQ(hero().facing, (atan2Fixed(c.facePoint.x - c.usePoint.x, c.facePoint.y - c.usePoint.y) + 1024) & 4095);
    EXPECT_EQ(c.chest->flags & kSceneAnimating, 0u);
    EXPECT_EQ(c.marker->flags & kSceneAnimating, 0u);
}

TEST_F(TreasureChestTest, AWaypointBehindAWallIsPassedOver) {
    // A wall between the hero at (100, 0) and item 1 at (300, 0).
    useWorld({boxOf(worldToFixed(180), worldToFixed(220), -metres(2), metres(2), 0, metres(3))});
    TreasureChest& c = chestWith({{300, 0, -1}, {-500, 0, -1}});
    startWalk(c);
    c.update();
    // Item 1 is only 200 away but hidden by the wall, so item 2 at 600 is taken.
    EXPECT_EQ(c.waypoint, &itemAt(2));
}

TEST_F(TreasureChestTest, WithNoWaypointToWalkToHeStepsOntoTheUsePointAtOnce) {
    TreasureChest& c = chestWith({});
    startWalk(c);
    c.update();
    EXPECT_EQ(c.state, kChestHeroOpening);
    EXPECT_EQ(hero().state, HeroUseObjectTimed);
    EXPECT_EQ(hero().physPosition.x, worldToFixed(c.usePoint.x));
    EXPECT_EQ(hero().physPosition.y, worldToFixed(c.usePoint.y));
}

TEST_F(TreasureChestTest, TheOpenedChestThrowsFiveCollectiblesInOneTick) {
    TreasureChest& c = chestWith({});
    startWalk(c);
    c.update();
    c.update();
    EXPECT_EQ(c.state, kChestHeroOpening) << "until the hero's opening ends";
    // Set by hand, since nothing here runs the hero's own animation to its end. The chest waits
    // for this state before it opens the lid.
    hero().setState(HeroEndOfUse);
    c.update();
    EXPECT_EQ(c.state, kChestLidOpening);
    EXPECT_EQ(c.chest->player->animationId, 1);
    for (int32_t t = 0; t < 20 && c.state == kChestLidOpening; t++) c.update();
    EXPECT_EQ(c.state, kChestThrowing);
    EXPECT_EQ(c.chest->player->animationId, 2);
    EXPECT_EQ(hero().state, HeroStand);
    // The chest enters the throwing state with 5 here and leaves it with 0. Tests that jump
    // straight to that state must therefore set both fields.
    EXPECT_EQ(c.nearTicks, 5);
    EXPECT_EQ(liveCollectibles(), 0);
    c.update();
    EXPECT_EQ(liveCollectibles(), 5);
    EXPECT_EQ(c.state, kChestOpen);
    EXPECT_EQ(c.nearTicks, 0);
    c.update();
    EXPECT_EQ(liveCollectibles(), 5);

    // With 17 of the pool's 20 collectibles out, three more fly.
    TreasureChest& again = chestWith({});
    // The five thrown above are still live, so all slots are cleared before 15 to 31 are marked.
    // That leaves 32, 33 and 34 free: three of the five find a slot and the count stops at 20.
    for (int32_t i = 15; i < 35; i++) level().propPool->props[i].flags &= ~kEntityLive;
    for (int32_t i = 15; i < 32; i++) level().propPool->props[i].flags |= kEntityLive;
    again.state = kChestThrowing;
    again.nearTicks = 5;
    again.update();
    EXPECT_EQ(liveCollectibles(), 20);

    // Past the progress's limit of collectibles none flies.
    for (int32_t i = 15; i < 35; i++) level().propPool->props[i].flags &= ~kEntityLive;
    gGame->progress->collectedTotal = 1500;
    again.state = kChestThrowing;
    again.nearTicks = 5;
    again.update();
    EXPECT_EQ(liveCollectibles(), 0);
    // The chest still ends open when nothing could be thrown, so it does not stay in the throwing
    // state.
    EXPECT_EQ(again.state, kChestOpen);
}

}  // namespace
