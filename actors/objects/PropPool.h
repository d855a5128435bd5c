// The level's pool of the props it spawns during play: health pickups,
// collectibles and the pickup effects at the hero's hand; the loot drops;
// and the collectibles the level file places for later, which come into
// play as the hero nears them along x.
#pragma once

#include "actors/objects/Prop.h"

#include <cstdint>

class MemoryStream;

constexpr int32_t kPoolPropCount = 41;
// The groups of slots: health pickups, collectibles, and the two kinds of
// pickup effect.
constexpr int32_t kPoolHealthFirst = 0, kPoolHealthCount = 15;
constexpr int32_t kPoolCollectibleFirst = 15, kPoolCollectibleCount = 20;
constexpr int32_t kPoolHealthEffectFirst = 35, kPoolCollectibleEffectFirst = 38, kPoolEffectCount = 3;
constexpr int32_t kPendingSpawnLimit = 50;
// Spawned pickups show up at least this far apart, in milliseconds.
constexpr uint32_t kPickupSpacing = 800;
// Collectibles stop spawning at so many collected, or spawned in the level.
constexpr int32_t kCollectedLimit = 1500;
constexpr int32_t kLevelSpawnLimit = 20;

struct PendingSpawn {
    int16_t x, y, z;
    int16_t pending;  // 1 until the collectible is spawned
};

struct PropPool {
    // The props are built in place (the pool's construction) and destroyed
    // from the last to the first.

    // Every slot at the origin with its group's model and kind, out of
    // play; the stamp starts now; no pending collectibles: 0.
    int32_t init();
    // A health pickup of a size (0..4) at a point; waiting, it shows itself
    // at its stamp and flies in, else it waits for the hero to come near.
    // 0, or -1 when all 15 are live.
    int32_t spawnHealth(int32_t x, int32_t y, int32_t z, int32_t size, int32_t wait, int32_t immediate);
    // A collectible, the same way: 0 (also when the limits refuse it), or
    // -1 when all 20 are live and none of them is a placed one waiting
    // where the level file put it; such a one, the farthest from the hero,
    // gives up its slot and waits to come back (see update).
    int32_t spawnCollectible(int32_t x, int32_t y, int32_t z, int32_t wait, int32_t immediate);
    // A collectible that flies from a point to a target in ten ticks and
    // then into the hero: as spawnCollectible.
    int32_t spawnFlyingCollectible(int32_t x, int32_t y, int32_t z, int32_t targetX, int32_t targetY, int32_t targetZ);
    // A pickup effect at the hero's hand (health 1: the health one): 0, or
    // -1 when the group's three are busy or there is no hero.
    int32_t spawnPickupEffect(int32_t health);
    // Rolls loot at a point by the health percentage (negative: the hero's
    // own) and the difficulty: a health pickup, and with the smaller sizes
    // a collectible too.
    void dropLoot(const Vec3& point, int32_t healthPercent);
    // A collectible for later, kept sorted by x: 0, or -1 when 50 wait.
    int32_t addPendingSpawn(int32_t x, int32_t y, int32_t z);
    // The live props, then the pending collectibles within 2000 of the
    // hero. One that finds the pool full waits, or takes the place of a
    // placed one farther from him, which waits again: none is lost.
    void update();
    // PropPoolSaveRecord: save answers 1. The load takes the pending flags
    // only over a table of the count the record names; false when a prop's
    // record puts it out of the level.
    int32_t save(MemoryStream& stream);
    bool load(MemoryStream& stream);

    Prop props[kPoolPropCount];
    uint32_t lastSpawnTime = 0;  // the stamp of the last spawned pickup
    PendingSpawn pending[kPendingSpawnLimit] = {};
    int32_t pendingCount = 0;

private:
    // The stamp of a new pickup, 800 ms after the last unless immediate.
    uint32_t nextStamp(int32_t immediate);
    // The first free slot of a group, or null.
    Prop* freeSlot(int32_t first, int32_t count);
    // Puts a pickup into play at a point, waiting or idle.
    void place(Prop& prop, int32_t x, int32_t y, int32_t z, int32_t wait, int32_t immediate);
    bool collectiblesRefused() const;
    // A free collectible slot, else one given up by a placed collectible
    // farther from the hero than (x, y) (at any distance for loot), or null.
    Prop* collectibleSlot(int32_t x, int32_t y, bool anyDistance);
    Prop* makeRoomForCollectible(int32_t x, int32_t y, bool anyDistance);
    // The spent pending entry that put a collectible where it stands, or null.
    PendingSpawn* spentEntryAt(const Prop& prop);
};
