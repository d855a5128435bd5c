// The spawner: the placed items of the level data become the level's
// entities, every list allocated at its final size, and the level's fixed
// pools of trails, bombs, traps and chests are made.
#include "actors/npc/Npc.h"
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
#include "core/Memory.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

namespace {

// Only the first 4096 items are spawned.
constexpr int32_t kSpawnedItemLimit = 4096;

// Compared with LevelItem::type. Type 9 covers two kinds of entity: a first value above zero makes
// a rope, zero or less a timed entity.
enum ItemType : int16_t {
    kSpareCharacters = 7,
    kPropItem = 8,
    kRopeOrTimed = 9,
    kTriggerVolumeItem = 11,
    kPlatformPath = 13,
    kPendulumItem = 14,
    kObstacleItem = 17,
    kTrapItem = 19,
    kCollectibleProp = 20,
    kChestItem = 24,
};

// Both bits are tested in value 3 of a prop item, health first, so an item with both set (0x108)
// goes to the pool as health and is not added as a pending spawn.
constexpr uint32_t kPoolHealthFlag = 0x8;
constexpr uint32_t kPendingCollectibleFlag = 0x100;
// A path item with flag bit 0 starts a platform.
constexpr uint32_t kPathStart = 0x1;
// Item flag bits 1 to 3 of a platform's start: it crushes, along y, and kills.
constexpr uint32_t kPlatformCrushes = 0x2, kPlatformAlongY = 0x4, kPlatformKills = 0x8;

// The spare groups at the end of list 3: count, model, kind, third value.
struct SpareGroupRow {
    int32_t count, model, kind, third;
};
// Row s describes spareProps[s], so the order of the rows is the numbering of the groups. The
// counts must add up to kSparePropTotal, because the spawn loop takes a list slot for each spare
// without a bounds check.
constexpr SpareGroupRow kSpareGroups[kSparePropGroups] = {
    {10, 43, 1024, 0}, {10, 47, 2048, 0}, {4, 48, 4096, 0},       {2, 61, 8192, 0},
    {1, 61, 0x4000, 0}, {2, 62, 0x10000, 62}, {1, 66, 0x20000, 66}, {3, 38, 16, 0},
};
// The sum of the row counts, 10 + 10 + 4 + 2 + 1 + 2 + 1 + 3; it has to change with the table.
constexpr int32_t kSparePropTotal = 33;

constexpr uint16_t kFixedTextures[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  13,  14,  15,
                                       41, 42, 43, 44, 48, 49, 69, 70, 71,  89,  95,  93,  94,  96,
                                       108, 116, 117, 122, 123, 124, 125, 133, 146, 147, 148, 151, 154};

// The level's trails: ring capacity, texture, duration and fades.
constexpr int32_t kTrailCapacity = 6, kTrailTexture = 39, kTrailDuration = 2, kTrailFadeStart = 111,
                  kTrailFadeEnd = 559;

// placed counts spawn waypoints rather than items, and spares adds up a value of the items; the
// other counts grow by one per item.
struct SpawnCounts {
    int32_t placed = 0, spares = 0, props = 0, ropes = 0, timed = 0, volumes = 0, platforms = 0, pendulums = 0,
            obstacles = 0, traps = 0, chests = 0;
};

// Shared by the counting pass and the platform loop, so the number of slots and the number of
// platforms set up cannot drift apart.
bool isPlatformStart(const LevelItem& item) { return item.type == kPlatformPath && (item.flags & kPathStart); }

// The lists are sized from this single pass, so a case here has to accept every item that the
// matching fill loop accepts; otherwise that loop would run past the end of its list. A character
// item with five waypoints, two of them flagged kWaypointSpawn, adds 2 to placed.
SpawnCounts countItems(const LevelItem* items, int32_t n) {
    SpawnCounts c;
    for (int32_t i = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (isCharacterSpawnType(item.type)) {
            for (int32_t w = 0; w < item.waypointCount; w++)
                if (item.waypoints[w].flags & kWaypointSpawn) c.placed++;
            continue;
        }
        switch (item.type) {
            // A negative spare count adds none.
            case kSpareCharacters: c.spares += std::max<int32_t>(itemValueA(item, 0), 0); break;
            // Health and pending-spawn items are counted as well, though they take no list slot,
            // so this is an upper bound. With 5 prop items, 2 of them handed to the pool, the list
            // has 5 + 33 = 38 slots and the last 2 stay unused.
            case kPropItem: case kCollectibleProp: c.props++; break;
            case kRopeOrTimed: (itemValueA(item, 0) > 0 ? c.ropes : c.timed)++; break;
            case kTriggerVolumeItem: c.volumes++; break;
            case kPlatformPath: if (isPlatformStart(item)) c.platforms++; break;
            case kPendulumItem: c.pendulums++; break;
            case kObstacleItem: c.obstacles++; break;
            case kTrapItem: c.traps++; break;
            case kChestItem: c.chests++; break;
            default: break;
        }
    }
    return c;
}

// List `list` at its final size, each entry built and numbered: false when
// the array or an entry cannot be had (what was made stays for the clear).
template <class T>
bool makeList(Level& level, int32_t list, int32_t count) {
    level.lists[list] = allocZeroedArray<Entity*>(count);
    if (!level.lists[list]) return false;
    // Set before the entries exist: after a failed entry, the slots from there on are null but
    // still within the count, so whoever walks the list then has to expect null.
    level.listCounts[list] = count;
    for (int32_t i = 0; i < count; i++) {
        T* entity = createZeroed<T>();
        level.lists[list][i] = entity;
        if (!entity) return false;
        entity->listIndex = list;
        entity->listSlot = i;
    }
    return true;
}

// The cast is unchecked: T must be the type makeList built this list with, and i must be below its
// count.
template <class T>
T* entry(Level& level, int32_t list, int32_t i) {
    return static_cast<T*>(level.lists[list][i]);
}

}  // namespace

// Takes the kinds one after another: a list of the counted size, then a pass over the items in
// which a separate counter gives the next slot. Returns 0, or a negative code at the first
// failure, with everything built so far left in place. -1 means an array or list entry could not
// be had; most other codes point to the kind that failed. Trails, bombs and single traps may fail
// without ending the load.
int32_t Level::spawnObjects() {
    // Without item data n is 0 and the item loops do nothing, but the spare props, trails and
    // bombs are still made.
    const int32_t n = std::min<int32_t>(levelData.items ? levelData.itemCount : 0, kSpawnedItemLimit);
    LevelItem* items = levelData.items;
    const SpawnCounts counts = countItems(items, n);
    // Zeroed before anything can fail, so an early return does not leave a count from before
    // standing beside arrays that were not rebuilt.
    shootableTrapCount = 0;
    treasureChestCount = 0;

    for (uint16_t id : kFixedTextures) textureLibrary.mark(id, kTextureNeeded);

    // Characters: one for every spawn waypoint, then the spares.
    if (!makeList<Npc>(*this, kListNpcs, counts.placed + counts.spares)) return -1;
    int32_t g = 0;
    for (int32_t i = 0; i < n && g < counts.placed; i++) {
        LevelItem& item = items[i];
        if (!isCharacterSpawnType(item.type)) continue;
        for (int32_t w = 0; w < item.waypointCount && g < counts.placed; w++) {
            Waypoint& waypoint = item.waypoints[w];
            if (!(waypoint.flags & kWaypointSpawn)) continue;
            Npc* npc = entry<Npc>(*this, kListNpcs, g);
            npc->flags |= kEntityLive;
            const int32_t code = npc->setup(item.type, itemValueA(item, 1));
            if (code < 0) return code;
            // The waypoint refers to its character by list slot, so this has to happen before g
            // moves on.
            waypoint.owner = static_cast<int16_t>(g);
            npc->x = waypoint.x;
            npc->y = waypoint.y;
            // Only x and y come from the waypoint; the height is the item's, shared by all
            // characters it spawns.
            npc->z = item.z;
            npc->navItem = npc->navNextItem = npc->itemIndex = i;
            npc->navWaypoint = w;
            npc->seekMarker();
            if (npc->classMask == kNpcThrower) {
                npc->returnToIdle(1);
                npc->setController(kControllerThrower);
            } else {
                npc->setController(kControllerPatrol);
            }
            g++;
        }
    }
    // Slots from g on are the spares. With 12 placed and 3 spare characters, slots 12 to 14 lose
    // the live flag, are parked at z -500 and belong to no item; setup is not run for them here.
    for (int32_t k = 0; k < listCounts[kListNpcs]; k++) {
        Npc* npc = entry<Npc>(*this, kListNpcs, k);
        if (k < g) continue;
        npc->flags &= ~kEntityLive;
        npc->x = 0;
        npc->y = 0;
        npc->z = -500;
        npc->navItem = npc->navNextItem = npc->itemIndex = -1;
    }

    // Timed entities and ropes: type 9 with and without segments.
    if (!makeList<TimedEntity>(*this, kListTimedEntities, counts.timed)) return -1;
    if (!makeList<Rope>(*this, kListRopes, counts.ropes)) return -1;
    int32_t timed = 0, ropes = 0;
    for (int32_t i = 0; i < n; i++) {
        LevelItem& item = items[i];
        if (item.type != kRopeOrTimed) continue;
        // Cleared before the segment test, so ropes lose the flag as well as timed entities.
        item.flags &= ~kItemDisabled;
        const int32_t segments = itemValueA(item, 0);
        if (segments > 0) continue;
        TimedEntity* t = entry<TimedEntity>(*this, kListTimedEntities, timed++);
        t->itemIndex = i;
        t->script = item.script;
        t->x = item.x;
        t->y = item.y;
        t->z = item.z;
        // The fixed-point position has to be set before groundZ, which looks up the ground below
        // it and keeps the result in world units, raised by 8.
        t->point = Vec3{worldToFixed(item.x), worldToFixed(item.y), worldToFixed(item.z)};
        t->groundZ = fixedToWorld(groundHeight(t->point.x, t->point.y, t->point.z)) + 8;
        t->spare = 0;
        t->timer = 0;
    }
    for (int32_t i = 0; i < n; i++) {
        const LevelItem& item = items[i];
        const int32_t segments = itemValueA(item, 0);
        // The exact complement of the pass above, which took the items with zero or fewer
        // segments, so a type 9 item fills one slot in just one of the two lists.
        if (item.type != kRopeOrTimed || segments <= 0) continue;
        Rope* rope = entry<Rope>(*this, kListRopes, ropes++);
        rope->itemIndex = i;
        if (rope->initHanging(item.x, item.y, item.z, segments) < 0) return -4;
    }

    if (!makeList<Pendulum>(*this, kListPendulums, counts.pendulums)) return -1;
    for (int32_t i = 0, k = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (item.type != kPendulumItem) continue;
        if (entry<Pendulum>(*this, kListPendulums, k++)
                ->init(item.x, item.y, item.z, itemValueA(item, 0), itemValueA(item, 1), itemValueA(item, 2),
                       itemValueA(item, 3), itemValueA(item, 4), item.id, item.flags & kItemDisabled) < 0)
            return -5;
    }

    if (!makeList<StaticObstacle>(*this, kListStaticObstacles, counts.obstacles)) return -1;
    for (int32_t i = 0, k = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (item.type != kObstacleItem) continue;
        if (entry<StaticObstacle>(*this, kListStaticObstacles, k++)
                ->setup(item.x, item.y, item.z, itemValueA(item, 0), itemValueA(item, 1)) < 0)
            return -6;
    }

    treasureChests = allocCounted<TreasureChest>(counts.chests);
    if (!treasureChests) return -66;
    // Set before the chests are initialised, so a failing init leaves the whole array counted.
    // Unlike the lists, this array holds the chests themselves, not pointers.
    treasureChestCount = counts.chests;
    // k advances for chest items only, since && does not evaluate its right side for the others.
    for (int32_t i = 0, k = 0; i < n; i++)
        if (items[i].type == kChestItem && treasureChests[k++].init(&items[i]) < 0) return -66;

    // first stays 0 until the items' own props are placed; the spare loop below then writes the
    // real slot.
    for (int32_t s = 0; s < kSparePropGroups; s++) spareProps[s] = SparePropGroup{kSpareGroups[s].count, 0};
    // The pool has to be ready before the prop items are read, because some of them go to it
    // instead of the list.
    if (!propPool || propPool->init() < 0) return -111;

    // Props: the items' own, then the spare groups after the last one used.
    if (!makeList<Prop>(*this, kListProps, counts.props + kSparePropTotal)) return -1;
    int32_t used = 0;
    for (int32_t i = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (item.type == kPropItem) {
            const uint16_t kind = static_cast<uint16_t>(itemValueA(item, 3));
            if (kind & kPoolHealthFlag) {
                propPool->spawnHealth(item.x, item.y, item.z, itemValueA(item, 2), 0, 1);
            } else if (kind & kPendingCollectibleFlag) {
                propPool->addPendingSpawn(item.x, item.y, item.z);
            } else {
                Prop* prop = entry<Prop>(*this, kListProps, used++);
                if (prop->init(item.x, item.y, item.z, itemValueA(item, 0), itemValueA(item, 1), itemValueA(item, 2),
                               kind, static_cast<uint16_t>(itemValueA(item, 4)), item.script) < 0)
                    return -7;
                prop->itemIndex = i;
            }
        } else if (item.type == kCollectibleProp) {
            Prop* prop = entry<Prop>(*this, kListProps, used++);
            // Type 20 has a fixed model, 16, and kind, 64; the item supplies only the place, the
            // script and, below, the heading.
            if (prop->init(item.x, item.y, item.z, 16, 0, 0, 64, 0, item.script) < 0) return -8;
            prop->itemIndex = i;
            prop->heading = itemValueA(item, 1);
        }
    }
    // Each group occupies a run of neighbouring slots. If the items used 7 slots, the groups start
    // at 7, 17, 27, 31, 33, 34, 36 and 37, and used ends at 40.
    for (int32_t s = 0; s < kSparePropGroups; s++) {
        const SpareGroupRow& row = kSpareGroups[s];
        spareProps[s].first = used;
        for (int32_t k = 0; k < row.count; k++) {
            Prop* prop = entry<Prop>(*this, kListProps, used++);
            if (prop->init(0, 0, 0, row.model, 0, row.third, row.kind, 0, 0) < 0) return -9 - s;
            // Cleared after init, so the spare waits in its slot without being live whatever init
            // did to the flags.
            prop->flags &= ~kEntityLive;
        }
    }

    if (!makeList<TriggerVolume>(*this, kListTriggerVolumes, counts.volumes)) return -1;
    for (int32_t i = 0, k = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (item.type != kTriggerVolumeItem) continue;
        int16_t values[6];
        for (int32_t v = 0; v < 6; v++) values[v] = itemValueA(item, v);
        if (entry<TriggerVolume>(*this, kListTriggerVolumes, k++)->setBox(item.x, item.y, item.z, values) < 0)
            return -18;
    }

    if (!makeList<MovingPlatform>(*this, kListPlatforms, counts.platforms)) return -1;
    for (int32_t i = 0, k = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (!isPlatformStart(item)) continue;
        // The platform is given the index of its item, i, while k counts path starts only, so the
        // two numbers usually differ.
        if (entry<MovingPlatform>(*this, kListPlatforms, k++)
                ->init(itemValueA(item, 0), i, item.flags & kPlatformCrushes, item.flags & kPlatformAlongY,
                       item.flags & kPlatformKills) < 0)
            return -19;
    }

    // The loop variable is a reference so that the pointers in trails themselves are replaced. The
    // old trail is destroyed first, so a second call does not leak it. setup reports success as
    // true, unlike the negative codes above, and a failure just leaves a null trail.
    for (TrailEffect*& trail : trails) {
        destroyZeroed(trail);
        trail = createZeroed<TrailEffect>(static_cast<int16_t>(0));
        if (trail && !trail->setup(kTrailCapacity, kTrailTexture, kTrailDuration, kTrailFadeStart, kTrailFadeEnd)) {
            destroyZeroed(trail);
            trail = nullptr;
        }
    }
    for (int32_t b = 0; b < kFallingBombCount; b++) {
        FallingBomb*& bomb = fallingBombs[b];
        // Bombs that already exist are kept, in contrast to the trails, so a repeated call only
        // fills the gaps.
        if (bomb) continue;
        bomb = createZeroed<FallingBomb>();
        if (!bomb) continue;
        bomb->level = this;
        bomb->createModels();
        bomb->index = b;
    }

    shootableTraps = allocZeroedArray<ShootableTrap*>(counts.traps);
    if (!shootableTraps) return -1;
    // Counts null slots too: a trap that could not be created keeps its place in the array.
    shootableTrapCount = counts.traps;
    for (int32_t k = 0; k < counts.traps; k++) {
        shootableTraps[k] = createZeroed<ShootableTrap>();
        if (shootableTraps[k]) shootableTraps[k]->level = this;
    }
    for (int32_t i = 0, k = 0; i < n; i++) {
        const LevelItem& item = items[i];
        if (item.type != kTrapItem) continue;
        // k advances before the null test, which keeps slots and items paired: if the third trap
        // is null, slot 2 stays empty and the fourth item still goes to slot 3.
        ShootableTrap* trap = shootableTraps[k++];
        // A trap whose record could not be had is left out.
        if (!trap) continue;
        trap->x = item.x;
        trap->y = item.y;
        // The trap stands 5 above the ground found at the item, not at the item's own height.
        trap->z = groundHeightCm(item.x, item.y, item.z) + 5;
        trap->baseModel = itemValueA(item, 0);
        trap->mechanismModel = itemValueA(item, 1);
        trap->itemIndex = i;
        // The trap counts as building while build() runs and moves to opening only after its base,
        // if there is one, has started its animation.
        trap->state = kTrapBuilding;
        // A part that could not be made leaves the trap without it; the load goes on.
        trap->build();
        trap->armed = 0;
        if (trap->base) trap->base->playAnimation(0, 1, -1, 0);
        trap->state = kTrapOpening;
    }
    return 0;
}
