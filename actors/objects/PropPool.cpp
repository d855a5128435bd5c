#include "actors/objects/PropPool.h"

#include "platform/Platform.h"

namespace {

// The pool's groups: first slot, count, model and kind.
struct PoolGroup {
    int32_t first, count, model, kind;
};
constexpr PoolGroup kPoolGroups[] = {
    {0, 15, 94, 0x8}, {15, 20, 92, 0x100}, {35, 3, 151, 0x40000}, {38, 3, 152, 0x100000}};

}  // namespace

int32_t PropPool::init() {
    for (const PoolGroup& g : kPoolGroups)
        for (int32_t i = g.first; i < g.first + g.count; i++) {
            props[i].init(0, 0, 0, g.model, g.model, 0, g.kind & 0xFFFF, g.kind >> 16, -1);
            props[i].flags &= ~kEntityLive;
        }
    lastSpawnTime = platform::tickCount();
    for (PendingSpawn& p : pending) p = PendingSpawn{};
    pendingCount = 0;
    return 0;
}

// The wait and the rise into view come with the pickups' own update.
int32_t PropPool::spawnHealth(int32_t x, int32_t y, int32_t z, int32_t size, int32_t, int32_t) {
    for (int32_t i = 0; i < kPoolHealthCount; i++) {
        Prop& p = props[i];
        if (p.isLive()) continue;
        p.x = x;
        p.y = y;
        p.z = z;
        p.variant = size;
        p.flags |= kEntityLive;
        return 0;
    }
    return -1;
}

// For now a collectible only takes its slot at the point.
int32_t PropPool::spawnCollectible(int32_t x, int32_t y, int32_t z, int32_t, int32_t) {
    const PoolGroup& collectibles = kPoolGroups[1];
    for (int32_t i = collectibles.first; i < collectibles.first + collectibles.count; i++) {
        Prop& p = props[i];
        if (p.isLive()) continue;
        p.x = x;
        p.y = y;
        p.z = z;
        p.flags |= kEntityLive;
        return 0;
    }
    return -1;
}

// The roll comes with the pool's loot.
void PropPool::dropLoot(const Vec3&, int32_t) {}

int32_t PropPool::addPendingSpawn(int32_t x, int32_t y, int32_t z) {
    if (pendingCount >= kPendingSpawnLimit) return -1;
    int32_t at = pendingCount;
    while (at > 0 && pending[at - 1].x > x) {
        pending[at] = pending[at - 1];
        at--;
    }
    pending[at] = PendingSpawn{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), 1};
    pendingCount++;
    return 0;
}

// The pickups' flight and the pending collectibles come with the pool's
// own update.
void PropPool::update() {}

void PropPool::save(MemoryStream&) const {}

void PropPool::load(MemoryStream&) {}
