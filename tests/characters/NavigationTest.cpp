// Claims of items and waypoints, the target point, free neighbours and the
// route search over the level items' links.
#include "tests/characters/CharacterFixture.h"

namespace {

using Waypoint = LevelDataFile::Waypoint;

class NavigationTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        walker = place<Npc>(kListNpcs, 0, 0);
        // Claims store this slot as their owner. The 4 keeps the walker's claims apart from the 0
        // that waypoint owners are born with and from the -1 of a free one.
        walker->listSlot = 4;
    }
    // Item i of the level data with waypoints (flags, relative x, y).
    static LevelDataFile::Item withWaypoints(int16_t type, std::vector<Waypoint> waypoints, std::vector<int16_t> links = {}) {
        LevelDataFile::Item it = item(type, std::move(links));
        it.waypoints = std::move(waypoints);
        return it;
    }
    Npc* walker = nullptr;
};

TEST_F(NavigationTest, ItemOwnersStartFreeAndWaypointOwnersAtZero) {
    LevelDataFile f;
    f.items = {withWaypoints(0, {{2, 1, 1, 0}, {0, 2, 2, 0}}), item(3)};
    useLevelData(f);
    EXPECT_EQ(itemAt(0).owner, -1);
    EXPECT_EQ(itemAt(1).owner, -1);
    // The 0 stands even though this waypoint's flags already say claimed, so at birth the flags
    // tell whether a waypoint is taken, not the owner.
    EXPECT_EQ(itemAt(0).waypoints[0].owner, 0);
    ASSERT_NE(level().levelData.searchQueue, nullptr);
    ASSERT_NE(level().levelData.searchQueued, nullptr);
}

TEST_F(NavigationTest, ClaimingAWaypointMovesTheClaim) {
    LevelDataFile f;
    f.items = {withWaypoints(0, {{0, 0, 0, 0}}, {1}), withWaypoints(2, {{2, 0, 0, 0}, {0, 5, 5, 0}}, {0})};
    useLevelData(f);
    walker->navItem = 0;
    walker->navWaypoint = -1;
    // With navWaypoint at -1 there is no old claim to let go, so this call only takes one. It
    // answers with the index of the waypoint it took.
    ASSERT_EQ(walker->claimWaypoint(0), 0);
    EXPECT_EQ(walker->navItem, 0);
    EXPECT_EQ(itemAt(0).waypoints[0].flags & kWaypointClaimed, kWaypointClaimed);
    EXPECT_EQ(itemAt(0).waypoints[0].owner, 4);

    EXPECT_EQ(walker->claimWaypoint(1), 1) << "waypoint 0 is taken";
    EXPECT_EQ(walker->navItem, 1);
    EXPECT_EQ(walker->navWaypoint, 1);
    EXPECT_EQ(walker->navNextItem, 1) << "the route from the old item's neighbour";
    EXPECT_EQ(itemAt(0).waypoints[0].flags & kWaypointClaimed, 0) << "the old claim is let go";
    // A waypoint let go gets -1 as its owner, not the 0 it had at birth.
    EXPECT_EQ(itemAt(0).waypoints[0].owner, -1);
    EXPECT_EQ(itemAt(1).waypoints[1].owner, 4);
}

TEST_F(NavigationTest, AFullItemChangesNothing) {
    LevelDataFile f;
    f.items = {withWaypoints(0, {{2, 0, 0, 0}, {2, 0, 0, 0}}), item(0)};
    useLevelData(f);
    walker->navItem = 1;
    walker->navNextItem = 7;
    walker->navWaypoint = 3;
    // The answer is the walker's own unchanged navWaypoint, so the result alone does not tell a
    // refusal from a claim of waypoint 3. A caller has to look at navItem as well.
    EXPECT_EQ(walker->claimWaypoint(0), 3);
    EXPECT_EQ(walker->navItem, 1);
    EXPECT_EQ(walker->navNextItem, 7);
    EXPECT_EQ(walker->navWaypoint, 3);
}

TEST_F(NavigationTest, AnItemWithoutWaypointsIsClaimedItself) {
    LevelDataFile f;
    f.items = {item(0), item(0), item(0)};
    useLevelData(f);
    walker->navItem = 2;
    walker->navNextItem = 1;
    walker->navWaypoint = -1;
    // The old claim is set by hand, with the walker's slot as owner, so that the claim below has
    // something to let go.
    itemAt(2).flags |= kItemClaimed;
    itemAt(2).owner = 4;
    // Here -1 is a success: the item has no waypoint to number, and the claim shows in its own
    // flag and owner instead.
    EXPECT_EQ(walker->claimWaypoint(0), -1);
    EXPECT_EQ(walker->navItem, 0);
    EXPECT_EQ(walker->navNextItem, 1) << "left as it was";
    EXPECT_EQ(walker->navWaypoint, -1);
    EXPECT_EQ(itemAt(0).flags & kItemClaimed, kItemClaimed);
    EXPECT_EQ(itemAt(0).owner, 4);
    EXPECT_EQ(itemAt(2).flags & kItemClaimed, 0u);
    EXPECT_EQ(itemAt(2).owner, -1);
}

TEST_F(NavigationTest, AClaimIsLetGoOnlyByItsOwner) {
    LevelDataFile f;
    f.items = {withWaypoints(0, {{2, 0, 0, 0}}), item(0), item(0)};
    useLevelData(f);
    // Another character spawned on waypoint 0 of item 0, which the birth
    // words of this one point at.
    itemAt(0).waypoints[0].owner = 3;
    walker->navItem = 0;
    walker->navWaypoint = 0;
    // Item 1 has no waypoints, so -1 is its normal answer. What is tested is the old claim: its
    // owner 3 is not the walker's slot 4, so it has to stay.
    EXPECT_EQ(walker->claimWaypoint(1), -1);
    EXPECT_EQ(itemAt(0).waypoints[0].flags & kWaypointClaimed, kWaypointClaimed);
    EXPECT_EQ(itemAt(0).waypoints[0].owner, 3);
    // An item claim of someone else stays too.
    itemAt(2).flags |= kItemClaimed;
    itemAt(2).owner = 9;
    walker->navItem = 2;
    walker->navWaypoint = -1;
    EXPECT_EQ(walker->claimWaypoint(1), -1);
    EXPECT_EQ(itemAt(2).owner, 9);
    EXPECT_EQ(itemAt(2).flags & kItemClaimed, kItemClaimed);
}

TEST_F(NavigationTest, BadItemWordsAreLeftAlone) {
    LevelDataFile f;
    f.items = {withWaypoints(0, {{0, 0, 0, 0}}), item(0)};
    useLevelData(f);
    // A claim of an item that does not exist answers with the walker's own waypoint word, as the
    // -1 and the 5 of the first two rows show. In the next two only the old words are bad, and the
    // new claim still goes ahead.
    const struct {
        int32_t navItem, navWaypoint, claim, result;
    } cases[] = {
        {0, -1, -1, -1},      // no such item to claim
        {0, 5, 2, 5},         // past the items
        {40, 0, 1, -1},       // an old item past the items: nothing to let go
        {0, 9, 1, -1},        // an old waypoint past its item's waypoints
        {-3, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        walker->navItem = c.navItem;
        walker->navWaypoint = c.navWaypoint;
        // The last row claims this waypoint and has to find it free whatever the rows before it
        // did.
        itemAt(0).waypoints[0].flags = 0;
        EXPECT_EQ(walker->claimWaypoint(c.claim), c.result);
    }
}

TEST_F(NavigationTest, TargetPointOfTheNextItem) {
    LevelDataFile f;
    LevelDataFile::Item a = withWaypoints(0, {{0, 10, -5, 77}, {0, 20, 30, 0}});
    a.x = 1000;
    a.y = 2000;
    a.z = 300;
    LevelDataFile::Item b = item(0);
    b.x = -40;
    b.y = 50;
    b.z = 60;
    f.items = {a, b};
    useLevelData(f);
    // A next item that is missing or out of range is first replaced by navItem, and that is kept
    // even when navItem is no item itself, as with 7 in the last row. The point is then the item's
    // position plus the waypoint's offset: 1000 + 20 and 2000 + 30 give 1020 and 2030.
    const struct {
        int32_t navItem, navNextItem, navWaypoint;
        int16_t x, y, z;
        int32_t nextAfter;
    } cases[] = {
        {0, -1, 1, 1020, 2030, 300, 0},   // the next item is the bound one
        {0, 0, 0, 1010, 1995, 300, 0},    // the waypoint's x and y, the item's z
        {0, 0, 2, 1000, 2000, 300, 0},    // a waypoint word past the item's waypoints
        {0, 0, -1, 1000, 2000, 300, 0},
        {1, -1, 0, -40, 50, 60, 1},       // an item without waypoints
        {1, 9, 0, -40, 50, 60, 1},        // a next word past the items counts as none
        {-1, -1, 0, 0, 0, 0, -1},
        {7, -1, 0, 0, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.navItem * 100 + c.navNextItem);
        walker->navItem = c.navItem;
        walker->navNextItem = c.navNextItem;
        walker->navWaypoint = c.navWaypoint;
        // Starting at -1 shows that the outputs are written as 0 when there is no item, not left
        // alone.
        int16_t x = -1, y = -1, z = -1;
        walker->waypointTarget(x, y, z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
        EXPECT_EQ(walker->navNextItem, c.nextAfter);
    }
}

TEST_F(NavigationTest, RouteSearchFindsTheFirstStep) {
    // 0 - 1 - 2 - 3, and 0 - 4 - 3 through a type-12 item; 5 hangs off 3
    // through a disabled item 6.
    LevelDataFile f;
    f.items = {item(0, {1, 4}), item(2, {0, 2}), item(15, {1, 3}), item(22, {2, 4, 6}),
               item(12, {0, 3}), item(0, {6}), item(0, {3, 5}, kItemDisabled)};
    useLevelData(f);
    walker->navItem = 3;
    // The target is item 3. By way of item 4 the path from 0 would be shorter, but type 12 is not
    // passed through, so the step is 1. Starting on item 4 is allowed. The -1 rows are the target
    // itself, an item cut off by the disabled one, and two that do not exist.
    const struct {
        int32_t from, step;
    } cases[] = {{2, 3}, {1, 2}, {0, 1}, {4, 3}, {3, -1}, {5, -1}, {-1, -1}, {7, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(walker->nextNodeToward(c.from), c.step) << c.from;
        // The search works in buffers kept with the level data, so a second identical question
        // shows that the first left nothing behind.
        EXPECT_EQ(walker->nextNodeToward(c.from), c.step) << "again from " << c.from;
    }
}

TEST_F(NavigationTest, ItemsWalkersSpawnOnButDoNotRouteThroughBlockARoute) {
    // Types 12, 18 and 23 are accepted by findFreeNeighbourNode further down and 1 is not, yet
    // none of them may be the middle of a route.
    for (int16_t blocking : {12, 18, 23, 1}) {
        SCOPED_TRACE(blocking);
        LevelDataFile f;
        f.items = {item(0, {1}), item(blocking, {0, 2}), item(0, {1})};
        useLevelData(f);
        walker->navItem = 2;
        EXPECT_EQ(walker->nextNodeToward(0), -1);
        // The blocking item is the start here and is not passed through, so its type does not
        // matter.
        EXPECT_EQ(walker->nextNodeToward(1), 2) << "a neighbour finds it";
    }
}

TEST_F(NavigationTest, BadLinksAreSkipped) {
    LevelDataFile f;
    f.items = {item(0, {-4, 900, 1}), item(0, {32000, 0, 2}), item(0, {})};
    useLevelData(f);
    walker->navItem = 2;
    // The links -4 and 900 lie outside the three items and have to be stepped over, not end the
    // list, because the good link comes last.
    EXPECT_EQ(walker->nextNodeToward(0), 1);
    walker->navItem = 0;
    int32_t waypoint = -1;
    // The one valid neighbour, item 1, has no waypoint to offer.
    EXPECT_EQ(walker->findFreeNeighbourNode(&waypoint), -1);
}

TEST_F(NavigationTest, FreeNeighbourOfTheBoundItem) {
    LevelDataFile f;
    f.items = {
        withWaypoints(0, {{0, 0, 0, 0}}, {0, 1, 2, 3, 4, 5}),
        withWaypoints(0, {{0, 0, 0, 0}}),          // disabled below
        withWaypoints(1, {{0, 0, 0, 0}}),          // not a spawn type
        withWaypoints(12, {{2, 0, 0, 0}}),         // all claimed
        withWaypoints(18, {{2, 0, 0, 0}, {0, 0, 0, 0}}),
        withWaypoints(23, {{0, 0, 0, 0}}),
    };
    useLevelData(f);
    itemAt(1).flags |= kItemDisabled;
    walker->navItem = 0;
    int32_t waypoint = -1;
    // The links are tried in order: 0 is the walker's own item, 1 is disabled, 2 has the wrong
    // type and 3 is full. Item 4 is the first with a free waypoint, its second one.
    EXPECT_EQ(walker->findFreeNeighbourNode(&waypoint), 4);
    EXPECT_EQ(waypoint, 1);
    itemAt(4).waypoints[1].flags = kWaypointClaimed;
    EXPECT_EQ(walker->findFreeNeighbourNode(&waypoint), 5);
    EXPECT_EQ(waypoint, 0);
    walker->navItem = 9;
    // The output pointer may be left out, and a bound item past the end gives -1.
    EXPECT_EQ(walker->findFreeNeighbourNode(), -1);
}

}  // namespace
