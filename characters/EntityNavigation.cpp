// Binding an object to the level's waypoint graph: the level items linked
// through their list B, each of which (or each of whose waypoints) one
// character can claim, and the breadth-first route toward the bound item.
// Every item index read here (navigation words, links, claims) is used only
// inside the level's items: a bad link is skipped, a bad word counts as none.
#include "characters/Entity.h"

#include "level/Level.h"

namespace {

LevelData* levelData(Level* level) { return level && level->levelData.items ? &level->levelData : nullptr; }

bool validItem(const LevelData* data, int32_t index) { return data && index >= 0 && index < data->itemCount; }

int32_t linkAt(const LevelItem& item, int32_t k) { return item.listB ? item.listB[k] : -1; }

int32_t firstFreeWaypoint(const LevelItem& item) {
    for (int32_t w = 0; item.waypoints && w < item.waypointCount; w++)
        if (!(item.waypoints[w].flags & kWaypointClaimed)) return w;
    return -1;
}

}  // namespace

void Entity::waypointTarget(int16_t& outX, int16_t& outY, int16_t& outZ) {
    const LevelData* data = levelData(level);
    if (!validItem(data, navNextItem)) navNextItem = navItem;
    if (!validItem(data, navNextItem)) {
        outX = outY = outZ = 0;
        return;
    }
    const LevelItem& item = data->items[navNextItem];
    outX = item.x;
    outY = item.y;
    outZ = item.z;
    // A waypoint word outside this item's waypoints gives the item's point.
    if (item.waypoints && navWaypoint >= 0 && navWaypoint < item.waypointCount) {
        outX = item.waypoints[navWaypoint].x;
        outY = item.waypoints[navWaypoint].y;
    }
}

int32_t Entity::claimWaypoint(int32_t n) {
    LevelData* data = levelData(level);
    if (!validItem(data, n)) return navWaypoint;
    LevelItem& item = data->items[n];
    const int32_t free = firstFreeWaypoint(item);
    if (item.waypointCount > 0 && free < 0) return navWaypoint;

    // The old claim is let go only where this object holds it: the birth
    // words must not free what another character claimed.
    if (validItem(data, navItem)) {
        LevelItem& old = data->items[navItem];
        if (navWaypoint >= 0) {
            if (old.waypoints && navWaypoint < old.waypointCount && old.waypoints[navWaypoint].owner == listSlot) {
                old.waypoints[navWaypoint].flags = static_cast<int16_t>(old.waypoints[navWaypoint].flags & ~kWaypointClaimed);
                old.waypoints[navWaypoint].owner = kNoOwner;
            }
        } else if (old.owner == listSlot) {
            old.flags &= ~kItemClaimed;
            old.owner = kNoOwner;
        }
    }

    if (item.waypointCount > 0) {
        const int32_t oldItem = navItem;
        navNextItem = oldItem;
        navItem = n;
        navWaypoint = free;
        item.waypoints[free].flags = static_cast<int16_t>(item.waypoints[free].flags | kWaypointClaimed);
        item.waypoints[free].owner = static_cast<int16_t>(listSlot);
        navNextItem = nextNodeToward(oldItem);
        return free;
    }
    item.flags |= kItemClaimed;
    item.owner = static_cast<int16_t>(listSlot);
    navWaypoint = -1;
    navItem = n;
    return -1;
}

int32_t Entity::findFreeNeighbourNode(int32_t* outWaypoint) {
    const LevelData* data = levelData(level);
    if (!validItem(data, navItem)) return -1;
    const LevelItem& from = data->items[navItem];
    for (int32_t k = 0; k < from.countB; k++) {
        const int32_t link = linkAt(from, k);
        if (!validItem(data, link) || link == navItem) continue;
        const LevelItem& item = data->items[link];
        if ((item.flags & kItemDisabled) || !isCharacterSpawnType(item.type)) continue;
        const int32_t free = firstFreeWaypoint(item);
        if (free < 0) continue;
        if (outWaypoint) *outWaypoint = free;
        return link;
    }
    return -1;
}

int32_t Entity::nextNodeToward(int32_t from) {
    LevelData* data = levelData(level);
    if (!validItem(data, from) || !data->searchQueue || !data->searchQueued) return -1;
    SearchQueueEntry* queue = data->searchQueue;
    uint8_t* queued = data->searchQueued;
    // Each item is queued at most once, so the queue holds them all.
    int32_t tail = 0;
    queue[tail++] = SearchQueueEntry{static_cast<uint16_t>(from), 0, -1};
    queued[from] = 1;
    int32_t result = -1;
    for (int32_t head = 0; head < tail && result < 0; head++) {
        const SearchQueueEntry taken = queue[head];
        const LevelItem& item = data->items[taken.item];
        for (int32_t k = 0; k < item.countB; k++) {
            const int32_t link = linkAt(item, k);
            if (!validItem(data, link) || queued[link]) continue;
            const LevelItem& next = data->items[link];
            if ((next.flags & kItemDisabled) || !isRouteType(next.type)) continue;
            if (link == navItem) {
                result = taken.depth == 0 ? link : taken.firstStep;
                break;
            }
            const int16_t firstStep = taken.depth == 0 ? static_cast<int16_t>(link) : taken.firstStep;
            queue[tail++] = SearchQueueEntry{static_cast<uint16_t>(link), static_cast<int16_t>(taken.depth + 1), firstStep};
            queued[link] = 1;
        }
    }
    for (int32_t i = 0; i < tail; i++) queued[queue[i].item] = 0;
    return result;
}
