// The spawner: what each item type makes, the spare characters and props,
// the pool's pickups, the fixed pools and the limit of 4096 items.
#include "actors/objects/FallingBomb.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/Rope.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/StaticObstacle.h"
#include "actors/objects/TimedEntity.h"
#include "actors/objects/TreasureChest.h"
#include "actors/objects/TriggerVolume.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "level/collision/CollisionMath.h"
#include "tests/level/CollisionFixture.h"
#include "tests/level/LevelRuntimeFixture.h"

namespace {

using ObjectSpawnerTest = LevelRuntimeTest;

// The position is an offset from the item that owns the waypoint, and bit 2 of the flags makes it
// a spawn point.
LevelDataFile::Waypoint waypoint(int16_t flags, int16_t x, int16_t y) {
    LevelDataFile::Waypoint w;
    w.flags = flags;
    w.x = x;
    w.y = y;
    return w;
}

// The values are read by position, with a meaning that depends on the item type. The item is taken
// by value, so the caller's own copy stays as it was.
Item withValues(Item item, std::vector<int16_t> values) {
    item.listA = std::move(values);
    return item;
}

// Checks that placed characters come first in the list, in item order, with the spares behind
// them. The first three entries are two guards of item 1 and the thrower of item 6.
TEST_F(ObjectSpawnerTest, CharactersAtTheirSpawnWaypointsAndTheSpares) {
    Item guards = itemOf(0, 1000, 2000, 50);
    // Two of the three spawn: 1000 + 10, 2000 - 5 gives (1010, 1995), and 1000 - 30, 2000 + 40
    // gives (970, 2040). The middle one lacks the spawn bit.
    guards.waypoints = {waypoint(2, 10, -5), waypoint(0, 20, 0), waypoint(2, -30, 40)};
    Item civilians = itemOf(2, 0, 0, 0);
    civilians.waypoints = {waypoint(1, 0, 0), waypoint(4, 0, 0)};  // no spawn flag
    Item thrower = withValues(itemOf(23, 500, 0, 7), {0, 0});
    thrower.waypoints = {waypoint(2, 0, 0)};
    // Of the three spare items only the first adds any: 3, then a negative count and a missing one
    // that both add nothing.
    loadItems({itemOf(6), guards, civilians, withValues(itemOf(7), {3}), withValues(itemOf(7), {-2}), itemOf(7),
               thrower});
    ASSERT_EQ(count(kListNpcs), 3 + 3);
    const struct {
        int32_t x, y, z, tag, column, kind;
    } placed[] = {{1010, 1995, 50, 1, 0, 2}, {970, 2040, 50, 1, 2, 2}, {500, 0, 7, 6, 0, 256}};
    // The column is the waypoint's index among all of the item's waypoints, not a count of the
    // spawn points, so the second guard has 2. The waypoint in turn records the list entry that
    // stands on it.
    for (int g = 0; g < 3; g++) {
        SCOPED_TRACE(g);
        const Npc* npc = entry<Npc>(kListNpcs, g);
        EXPECT_TRUE(npc->isLive());
        EXPECT_EQ(npc->listIndex, kListNpcs);
        EXPECT_EQ(npc->listSlot, g);
        EXPECT_EQ(npc->x, placed[g].x);
        EXPECT_EQ(npc->y, placed[g].y);
        EXPECT_EQ(npc->z, placed[g].z);
        EXPECT_EQ(npc->itemIndex, placed[g].tag);
        EXPECT_EQ(npc->navItem, placed[g].tag);
        EXPECT_EQ(npc->navWaypoint, placed[g].column);
        EXPECT_EQ(npc->classMask, placed[g].kind);
        EXPECT_EQ(item(placed[g].tag).waypoints[placed[g].column].owner, g);
    }
    EXPECT_EQ(entry<Npc>(kListNpcs, 2)->state, kNpcIdle) << "a thrower returns to idle";
    // A spare waits far below the level, not live and tied to no item, until something spawns it.
    for (int g = 3; g < 6; g++) {
        const Npc* spare = entry<Npc>(kListNpcs, g);
        EXPECT_FALSE(spare->isLive()) << g;
        EXPECT_EQ(spare->x, 0);
        EXPECT_EQ(spare->y, 0);
        EXPECT_EQ(spare->z, -500);
        EXPECT_EQ(spare->itemIndex, -1);
        EXPECT_EQ(spare->navItem, -1);
        EXPECT_EQ(spare->navNextItem, -1);
    }
}

// Whether the prop drew its parts from the model of that id.
bool usesModel(Level& level, const Prop& prop, uint16_t id) {
    const Mesh* meshes = level.objectLibrary.findMeshes(id);
    // Every id is given the same still model, so comparing contents would prove nothing. The
    // address tells them apart: a prop's part points into the library's own meshes for its id.
    return meshes && prop.meshCount > 0 && prop.meshes[0] && prop.meshes[0]->mesh == &meshes[0];
}

// Follows five prop items into the prop list and the pool. Items 1, 4 and 5 take entries 0 to 2,
// while items 2 and 3 become pickups of the pool.
TEST_F(ObjectSpawnerTest, PropsPickupsAndTheSpareGroups) {
    std::vector<ObjectLibraryItem> models;
    for (uint16_t id : {16, 38, 43, 47, 48, 61, 62, 66, 70, 73, 92, 94, 151, 152})
        models.push_back({id, stillKeyframeModel()});
    // The models have to be written before the load, which looks the props' meshes up.
    writeLevelModels(models);
    loadItems({
        itemOf(6),
        withValues(itemOf(8, 10, 20, 30), {70, 1, 2, 0x80, 1, 0}),  // a prop, kind 0x10080
        withValues(itemOf(8, 40, 50, 60), {71, 0, 3, 0x8}),          // a pool health pickup of size 3
        withValues(itemOf(8, 5, 6, 7), {72, 0, 0, 0x100}),           // a pending collectible
        withValues(itemOf(20, 1, 2, 3), {0, 900}),                   // a collectible prop turned 900
        withValues(itemOf(8, 9, 9, 9), {73}),                        // the missing values read as 0
    });
    // Five prop items count five entries; the two that go to the pool leave
    // theirs at the end, never set up.
    ASSERT_EQ(count(kListProps), 5 + 33);
    const Prop* prop = entry<Prop>(kListProps, 0);
    EXPECT_TRUE(usesModel(level(), *prop, 70));
    EXPECT_EQ(prop->variant, 1);
    EXPECT_EQ(prop->secondValue, 2);
    // The fourth value is the low half of the mask and the fifth the high half: 1 << 16 | 0x80.
    EXPECT_EQ(prop->classMask, 0x10080);
    EXPECT_EQ(prop->itemIndex, 1);
    EXPECT_EQ(prop->x, 10);
    // Item 4 has entry 1, since the two pool items before it used none. Its second value, 900,
    // became the heading.
    const Prop* collectible = entry<Prop>(kListProps, 1);
    EXPECT_TRUE(usesModel(level(), *collectible, 16));
    EXPECT_EQ(collectible->state, kPropSnakeHidden);
    EXPECT_EQ(collectible->classMask, 64);
    EXPECT_EQ(collectible->heading, 900);
    EXPECT_EQ(collectible->itemIndex, 4);
    const Prop* bare = entry<Prop>(kListProps, 2);
    EXPECT_TRUE(usesModel(level(), *bare, 73));
    EXPECT_EQ(bare->classMask, 0);
    EXPECT_EQ(bare->itemIndex, 5);

    const PropPool& pool = *level().propPool;
    EXPECT_TRUE(pool.props[0].isLive());
    EXPECT_EQ(pool.props[0].x, 40);
    // The pool takes the variant from the third value, 3, where an ordinary prop takes it from the
    // second.
    EXPECT_EQ(pool.props[0].variant, 3);
    EXPECT_FALSE(pool.props[1].isLive());
    ASSERT_EQ(pool.pendingCount, 1);
    EXPECT_EQ(pool.pending[0].x, 5);
    EXPECT_EQ(pool.pending[0].pending, 1);

    // The spares start right after the three entries used.
    const struct {
        // The counts add up to 33, the spare part of the list's size. The last column is what each
        // spare carries as its second value.
        int32_t count, model, kind, third;
    } groups[] = {{10, 43, 1024, 0}, {10, 47, 2048, 0},     {4, 48, 4096, 0},      {2, 61, 8192, 0},
                  {1, 61, 0x4000, 0}, {2, 62, 0x10000, 62}, {1, 66, 0x20000, 66}, {3, 38, 16, 0}};
    // Each group starts where the one before it ended: 3, 13, 23, 27, 29, 30, 32 and 33. The last
    // one ends at 36, which leaves entries 36 and 37 of the 38 for the two pool items.
    int32_t first = 3;
    for (int g = 0; g < 8; g++) {
        SCOPED_TRACE(g);
        EXPECT_EQ(level().spareProps[g].count, groups[g].count);
        EXPECT_EQ(level().spareProps[g].first, first);
        for (int k = 0; k < groups[g].count; k++) {
            const Prop* spare = entry<Prop>(kListProps, first + k);
            EXPECT_FALSE(spare->isLive());
            EXPECT_TRUE(usesModel(level(), *spare, static_cast<uint16_t>(groups[g].model)));
            EXPECT_EQ(spare->classMask, groups[g].kind);
            EXPECT_EQ(spare->secondValue, groups[g].third);
        }
        first += groups[g].count;
    }
    EXPECT_EQ(first, 36);
}

// One level with an item of each remaining kind. The item indices checked below are positions in
// the list, with the start item at 0, so reordering the list changes them.
TEST_F(ObjectSpawnerTest, LevelObjectsByItemType) {
    Item platformStart = withValues(itemOf(13, 0, 0, 0), {9});
    // Bit 0x1 is what makes a path item start a platform; the other path item, without it, starts
    // none.
    platformStart.flags = 0x1 | 0x4 | 0x10;
    Item timedOff = withValues(itemOf(9, 70, 80, 90), {0});
    // The same bit on a timed entity means disabled, and the load is expected to clear it.
    timedOff.flags = 0x1;
    writeLevelModels({{kChestModel, keyframeModelStream(1)}, {kChestMarkerModel, keyframeModelStream(1)}});
    MissionContent mission;
    // The platform's box around its start point, 5 cm each way.
    mission.collision.boxes.push_back(boxOf(-3277, 3277, -3277, 3277, -3277, 3277));
    mission.data.items = {
        itemOf(6),
        withValues(itemOf(9, 10, 20, 30), {4}),  // a rope of four segments
        timedOff,                                 // a timed entity, enabled by the spawner
        itemOf(9, 1, 2, 3),                       // without values: a timed entity too
        withValues(itemOf(11, 100, 200, 300), {10, 20, 30, 50, 1024, 7}),
        platformStart,
        withValues(itemOf(13), {8}),  // a path item that starts no platform
        withValues(itemOf(14, 5, 5, 500), {3, 1, 40, 0, 30}),
        withValues(itemOf(17, 1, 1, 1), {0x1000, -1}),
        withValues(itemOf(19, 300, 300, 0), {41, 42}),
        itemOf(24, 7, 8, 9),
        itemOf(24, 1, 1, 1),
    };
    // The level has to be in place before the load steps read it.
    putLevel(gGame->currentLevel, wholeLevelLayout({mission}));
    ASSERT_EQ(loadSteps(), 0) << failedAt;
    ASSERT_EQ(count(kListRopes), 1);
    const Rope* rope = entry<Rope>(kListRopes, 0);
    EXPECT_EQ(rope->itemIndex, 1);
    EXPECT_EQ(rope->segmentCount, 4);

    // An item of type 9 becomes a rope if its first value is a segment count above 0, here 4. A 0
    // or a missing value makes it a timed entity.
    ASSERT_EQ(count(kListTimedEntities), 2);
    const TimedEntity* timed = entry<TimedEntity>(kListTimedEntities, 0);
    EXPECT_EQ(timed->itemIndex, 2);
    EXPECT_EQ(timed->x, 70);
    EXPECT_EQ(timed->point.z, worldToFixed(90));
    EXPECT_EQ(timed->groundZ, -1000 + 8) << "no ground below";
    EXPECT_EQ(item(2).flags & 0x1, 0u);

    ASSERT_EQ(count(kListTriggerVolumes), 1);
    const TriggerVolume* volume = entry<TriggerVolume>(kListTriggerVolumes, 0);
    // The first three of the item's values are left to the volume's size; the strength, heading
    // and tag come from the fourth to the sixth, with just the strength turned into fixed point.
    EXPECT_EQ(volume->strength, worldToFixed(50));
    EXPECT_EQ(volume->pushHeading, 1024);
    EXPECT_EQ(volume->tag, 7);

    ASSERT_EQ(count(kListPlatforms), 1);
    const MovingPlatform* platform = entry<MovingPlatform>(kListPlatforms, 0);
    EXPECT_EQ(platform->tag, 9);
    EXPECT_EQ(platform->itemIndex, 5);
    EXPECT_EQ(platform->crushes, 0);
    EXPECT_EQ(platform->crushAlongY, 1);
    EXPECT_EQ(platform->lethal, 0);

    ASSERT_EQ(count(kListPendulums), 1);
    const Pendulum* pendulum = entry<Pendulum>(kListPendulums, 0);
    EXPECT_EQ(pendulum->links, 3);
    // A second value of 1 comes out as 1024, a quarter of the 4096 units in a full turn.
    EXPECT_EQ(pendulum->planeHeading, 1024);
    EXPECT_EQ(pendulum->gravity, 40);
    // 30 degrees: 30 * 4096 / 360 is 341 in whole units, then moved up 16 bits. Dividing before
    // the shift drops the fraction, so the order matters for an exact match.
    EXPECT_EQ(pendulum->amplitude, (30 * 4096 / 360) << 16);

    ASSERT_EQ(count(kListStaticObstacles), 1);
    const StaticObstacle* stash = entry<StaticObstacle>(kListStaticObstacles, 0);
    EXPECT_EQ(stash->variant, 0x1000);
    EXPECT_EQ(stash->value, -1);

    ASSERT_EQ(level().shootableTrapCount, 1);
    const ShootableTrap* trap = level().shootableTraps[0];
    EXPECT_EQ(trap->x, 300);
    // There is no ground under the trap, so it rests 5 above the floor value of -1000.
    EXPECT_EQ(trap->z, -1000 + 5);
    EXPECT_EQ(trap->baseModel, 41);
    EXPECT_EQ(trap->mechanismModel, 42);
    EXPECT_EQ(trap->armed, 0) << "armed once the opening has played";
    EXPECT_EQ(trap->state, kTrapOpening);
    EXPECT_EQ(trap->itemIndex, 9);

    ASSERT_EQ(level().treasureChestCount, 2);
    EXPECT_EQ(level().treasureChests[0].x, 7);
    // A chest keeps a pointer to its item, so the item array must stay where it is while the chest
    // lives.
    EXPECT_EQ(level().treasureChests[1].item, &item(11));

    // Every slot has to be filled as the level loads, before any effect asks for a trail.
    for (TrailEffect* trail : level().trails) {
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->capacity, 6);
        EXPECT_EQ(trail->duration, 2);
    }
    for (int b = 0; b < kFallingBombCount; b++) {
        ASSERT_NE(level().fallingBombs[b], nullptr);
        EXPECT_EQ(level().fallingBombs[b]->index, b);
        EXPECT_EQ(level().fallingBombs[b]->level, &level());
    }
}

TEST_F(ObjectSpawnerTest, ItemsAfterThe4096thAreNeitherCountedNorSpawned) {
    std::vector<Item> items(4096, itemOf(5));
    items[0] = itemOf(6);
    // Index 4096, one past the last item that counts. It has a full set of values, so its place in
    // the list is the one thing that keeps the volume from being made.
    items.push_back(withValues(itemOf(11), {1, 1, 1, 1, 1, 1}));
    loadItems(items);
    EXPECT_EQ(count(kListTriggerVolumes), 0);
}

}  // namespace
