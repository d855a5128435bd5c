// The small services the characters, objects and scripts call on the
// level: ground height, the nearest character, timed entries and the
// level's random numbers.
#include "actors/npc/Npc.h"
#include "core/Game.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <cstdlib>

namespace {

// The nearest-character search: both axes within the bound, the squared
// distance below the best so far.
constexpr int64_t kNearestBound = 300;
constexpr int64_t kNearestSquared = 90000;


}  // namespace

int32_t Level::groundHeight(int32_t x, int32_t y, int32_t z) {
    // No triangle hint: the search starts afresh every time.
    groundHit.kind = kHitNone;
    groundHit.triangle = nullptr;
    groundHit.box = nullptr;
    if (!collision) return kNoGround;
    collision->groundHeight(groundHit, x, y, z, &groundHit);
    return groundHit.kind != kHitNone ? groundHit.z : kNoGround;
}

int32_t Level::groundHeightCm(int32_t x, int32_t y, int32_t z) {
    return fixedToWorld(groundHeight(worldToFixed(x), worldToFixed(y), worldToFixed(z)));
}

Npc* Level::nearestNpc(const Entity* npc, int32_t* outSquaredDistance) {
    Npc* best = nullptr;
    int64_t bestSquared = kNearestSquared;
    int64_t bound = kNearestBound;
    Entity** list = lists[kListNpcs];
    for (int32_t i = list && npc ? listCounts[kListNpcs] - 1 : -1; i >= 0; i--) {
        Npc* other = static_cast<Npc*>(list[i]);
        if (!other || other == npc || !(other->flags & kEntityLive)) continue;
        const int64_t dx = std::llabs(static_cast<int64_t>(other->x) - npc->x);
        const int64_t dy = std::llabs(static_cast<int64_t>(other->y) - npc->y);
        if (dx >= bound || dy >= bound) continue;
        const int64_t squared = squaredDistance(dx, dy);
        if (squared >= bestSquared) continue;
        best = other;
        bestSquared = squared;
        bound = dx + dy;
    }
    if (outSquaredDistance) *outSquaredDistance = static_cast<int32_t>(bestSquared);
    return best;
}

void Level::tickTimedEntries() {
    if (timedEntryCount > kTimedEntryCount) timedEntryCount = kTimedEntryCount;
    for (int32_t i = 0; i < timedEntryCount; i++) {
        TimedEntry& entry = timedEntries[i];
        entry.countdown = static_cast<int16_t>(entry.countdown - 1);
        if (entry.countdown > 0) continue;
        timedEntryCount = static_cast<int8_t>(timedEntryCount - 1);
        // The last entry takes the place; it is ticked again next frame.
        if (i < timedEntryCount) entry = timedEntries[timedEntryCount];
    }
}

int32_t Level::random(int32_t a, int32_t b) {
    return game ? game->random(a, b) : a;
}
