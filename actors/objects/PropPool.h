// The level's pool of health pickups, collectibles and their pickup
// effects, and the collectibles the level places for later.
#pragma once

#include "actors/objects/Prop.h"

#include <cstdint>

class MemoryStream;

constexpr int32_t kPoolPropCount = 41;
constexpr int32_t kPoolHealthCount = 15;
constexpr int32_t kPendingSpawnLimit = 50;

struct PendingSpawn {
    int16_t x, y, z;
    int16_t pending;  // 1 until the collectible is spawned
};

struct PropPool {
    // Every slot at the origin with its group's model and kind, out of
    // play; no pending collectibles: 0.
    int32_t init();
    // A health pickup of a size at a point: 0, or -1 when all 15 are live.
    int32_t spawnHealth(int32_t x, int32_t y, int32_t z, int32_t size, int32_t wait, int32_t immediate);
    // A collectible at a point: 0, or -1 when all 20 are live.
    int32_t spawnCollectible(int32_t x, int32_t y, int32_t z, int32_t wait, int32_t immediate);
    // Rolls the loot of a point (world units) by a health percentage, the
    // hero's own when it is negative.
    void dropLoot(const Vec3& point, int32_t healthPercent);
    // A collectible for later, kept sorted by x: 0, or -1 when 50 wait.
    int32_t addPendingSpawn(int32_t x, int32_t y, int32_t z);
    void update();
    // The pool's part of the checkpoint, read back byte for byte; the
    // pooled props' states come with the pool (nothing is written until then).
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    Prop props[kPoolPropCount];
    uint32_t lastSpawnTime = 0;
    PendingSpawn pending[kPendingSpawnLimit] = {};
    int32_t pendingCount = 0;
};
