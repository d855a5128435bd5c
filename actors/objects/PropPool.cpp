#include "actors/objects/PropPool.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

// The pool's groups: first slot, count, model and kind.
struct PoolGroup {
    int32_t first, count, model, kind;
};
constexpr PoolGroup kPoolGroups[] = {{kPoolHealthFirst, kPoolHealthCount, 94, kPropHealth},
                                     {kPoolCollectibleFirst, kPoolCollectibleCount, 92, kPropCollectible},
                                     {kPoolHealthEffectFirst, kPoolEffectCount, 151, kPropHealthEffect},
                                     {kPoolCollectibleEffectFirst, kPoolEffectCount, 152, kPropCollectibleEffect}};

// Loot chances in percent for sizes 0..4, by difficulty and by the row of
// the health: above 50 %, 21 to 50 %, 20 % and below. Each row sums to 100,
// so a roll of 100 drops nothing.
constexpr int32_t kLootChances[3][3][5] = {
    {{10, 15, 20, 25, 30}, {5, 10, 20, 30, 35}, {5, 10, 15, 30, 40}},
    {{30, 25, 20, 15, 10}, {15, 20, 25, 20, 20}, {10, 15, 20, 25, 30}},
    {{35, 30, 20, 10, 5}, {35, 25, 25, 10, 5}, {20, 30, 25, 15, 10}},
};
constexpr int32_t kLootOffset = 30;
// Sizes up to this bring a collectible with the health pickup.
constexpr int32_t kLargestWithCollectible = 3;
constexpr int32_t kPendingWindow = 2000;

Level* currentLevel() { return gGame ? gGame->level : nullptr; }

// The loot's offsets: three draws of the game's generator for z, y and x.
Vec3 scattered(const Vec3& point) {
    Level* level = currentLevel();
    if (!level) return point;
    const int32_t dz = level->random(-kLootOffset, kLootOffset);
    const int32_t dy = level->random(-kLootOffset, kLootOffset);
    const int32_t dx = level->random(-kLootOffset, kLootOffset);
    return Vec3{wrapAdd(point.x, dx), wrapAdd(point.y, dy), wrapAdd(point.z, dz)};
}

}  // namespace

int32_t PropPool::init() {
    for (const PoolGroup& g : kPoolGroups)
        for (int32_t i = g.first; i < g.first + g.count; i++) {
            props[i].init(0, 0, 0, g.model, g.model, 0, g.kind & 0xFFFF, g.kind >> 16, -1);
            props[i].leavePlay();
        }
    lastSpawnTime = platform::tickCount();
    for (PendingSpawn& p : pending) p = PendingSpawn{};
    pendingCount = 0;
    return 0;
}

uint32_t PropPool::nextStamp(int32_t immediate) {
    const uint32_t now = platform::tickCount();
    uint32_t stamp = now;
    // The last stamp may lie ahead of now: the difference is signed.
    if (!immediate && static_cast<int32_t>(now - lastSpawnTime) < static_cast<int32_t>(kPickupSpacing))
        stamp = lastSpawnTime + kPickupSpacing;
    lastSpawnTime = stamp;
    return stamp;
}

Prop* PropPool::freeSlot(int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; i++)
        if (!props[i].isLive()) return &props[i];
    return nullptr;
}

void PropPool::place(Prop& prop, int32_t x, int32_t y, int32_t z, int32_t wait, int32_t immediate) {
    prop.setPosition(x, y, z);
    prop.flags |= kEntityLive;
    prop.state = wait ? kPropWaiting : kPropIdle;
    prop.fadeLevel = wait ? 0 : kFadeOpaque;
    prop.timer = static_cast<int32_t>(nextStamp(immediate));
}

int32_t PropPool::spawnHealth(int32_t x, int32_t y, int32_t z, int32_t size, int32_t wait, int32_t immediate) {
    Prop* prop = freeSlot(kPoolHealthFirst, kPoolHealthCount);
    if (!prop) return -1;
    place(*prop, x, y, z, wait, immediate);
    prop->variant = std::clamp(size, 0, 4);
    return 0;
}

bool PropPool::collectiblesRefused() const {
    const Progress* progress = gGame ? gGame->progress : nullptr;
    return progress && (progress->collectedTotal >= kCollectedLimit || progress->levelSpawnCount >= kLevelSpawnLimit);
}

// A full pool gives up the slot of the placed collectible that lies
// farthest from the hero, farther than `x`, `y` (with `anyDistance`, at any
// distance): its entry waits to come back, so that no coin is lost, and
// the coins in play are those nearest him.
Prop* PropPool::makeRoomForCollectible(int32_t x, int32_t y, bool anyDistance) {
    const Level* level = currentLevel();
    const Hero* hero = level ? level->hero : nullptr;
    if (!hero) return nullptr;
    auto away = [hero](int32_t px, int32_t py) { return squaredDistance(int64_t{px} - hero->x, int64_t{py} - hero->y); };
    int64_t most = anyDistance ? -1 : away(x, y);
    Prop* farthest = nullptr;
    PendingSpawn* entry = nullptr;
    for (int32_t i = kPoolCollectibleFirst; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++) {
        Prop& prop = props[i];
        // Only one still waiting for the hero where the level file put it.
        if (!prop.isLive() || prop.state != kPropIdle) continue;
        const int64_t d = away(prop.x, prop.y);
        if (d <= most) continue;
        if (PendingSpawn* placedBy = spentEntryAt(prop)) {
            farthest = &prop;
            entry = placedBy;
            most = d;
        }
    }
    if (!farthest) return nullptr;
    entry->pending = 1;
    farthest->leavePlay();
    return farthest;
}

PendingSpawn* PropPool::spentEntryAt(const Prop& prop) {
    const int32_t n = std::clamp(pendingCount, 0, kPendingSpawnLimit);
    for (int32_t k = 0; k < n; k++) {
        PendingSpawn& p = pending[k];
        if (!p.pending && p.x == prop.x && p.y == prop.y && p.z == prop.z) return &p;
    }
    return nullptr;
}

Prop* PropPool::collectibleSlot(int32_t x, int32_t y, bool anyDistance) {
    if (Prop* prop = freeSlot(kPoolCollectibleFirst, kPoolCollectibleCount)) return prop;
    return makeRoomForCollectible(x, y, anyDistance);
}

int32_t PropPool::spawnCollectible(int32_t x, int32_t y, int32_t z, int32_t wait, int32_t immediate) {
    if (collectiblesRefused()) return 0;
    Prop* prop = collectibleSlot(x, y, true);
    if (!prop) return -1;
    place(*prop, x, y, z, wait, immediate);
    return 0;
}

int32_t PropPool::spawnFlyingCollectible(int32_t x, int32_t y, int32_t z, int32_t targetX, int32_t targetY,
                                         int32_t targetZ) {
    if (collectiblesRefused()) return 0;
    Prop* prop = collectibleSlot(x, y, true);
    if (!prop) return -1;
    prop->setPosition(x, y, z);
    // The target is read as 16-bit world coordinates.
    const Vec3 to = worldToFixed(Vec3{static_cast<int16_t>(targetX), static_cast<int16_t>(targetY),
                                      static_cast<int16_t>(targetZ)});
    const Vec3& from = prop->physPosition;
    prop->velocity = Vec3{static_cast<int32_t>((int64_t{to.x} - from.x) / kPropFlightTicks),
                          static_cast<int32_t>((int64_t{to.y} - from.y) / kPropFlightTicks),
                          static_cast<int32_t>((int64_t{to.z} - from.z) / kPropFlightTicks)};
    prop->fadeLevel = kFadeOpaque;
    prop->timer = kPropFlightTicks;
    prop->flags |= kEntityLive;
    prop->state = kPropFlyToPoint;
    return 0;
}

int32_t PropPool::spawnPickupEffect(int32_t health) {
    Level* level = currentLevel();
    const Hero* hero = level ? level->hero : nullptr;
    Prop* prop = freeSlot(health ? kPoolHealthEffectFirst : kPoolCollectibleEffectFirst, kPoolEffectCount);
    if (!prop || !hero) return -1;
    prop->setPosition(hero->x, hero->y, hero->z);
    prop->flags |= kEntityLive;
    if (AnimationPlayer* player = prop->setAnimation(0, kPlayLoopForward)) player->setTime(0);
    prop->state = kPropIdle;
    return 0;
}

void PropPool::dropLoot(const Vec3& point, int32_t healthPercent) {
    Level* level = currentLevel();
    if (!level) return;
    int32_t percent = healthPercent;
    if (percent < 0) {
        // Without a hero, or one without a maximum, the health counts as 0.
        const Hero* hero = level->hero;
        const int32_t maximum = hero ? hero->maxHealth() : 0;
        percent = maximum > 0 ? static_cast<int32_t>(int64_t{hero->health} * 100 / maximum) : 0;
    }
    const int32_t row = percent > 50 ? 0 : percent >= 21 ? 1 : 2;
    const Progress* progress = gGame ? gGame->progress : nullptr;
    const int32_t difficulty = progress ? std::min<int32_t>(progress->difficulty, 2) : 0;
    const int32_t roll = level->random(0, 100);
    int32_t size = -1;
    for (int32_t s = 0, sum = 0; s < 5 && size < 0; s++) {
        sum += kLootChances[difficulty][row][s];
        if (sum > roll) size = s;
    }
    if (size < 0) return;
    const Vec3 at = scattered(point);
    spawnHealth(at.x, at.y, at.z, size, 1, 0);
    if (size > kLargestWithCollectible) return;
    const Vec3 second = scattered(point);
    spawnCollectible(second.x, second.y, second.z, 1, 0);
}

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

void PropPool::update() {
    for (Prop& prop : props)
        if (prop.isLive()) prop.update();
    const Level* level = currentLevel();
    const Hero* hero = level ? level->hero : nullptr;
    if (!hero) return;
    const int64_t h = hero->x;
    const int32_t n = std::clamp(pendingCount, 0, kPendingSpawnLimit);
    for (int32_t i = 0; i < n; i++) {
        PendingSpawn& entry = pending[i];
        if (entry.x < h - kPendingWindow || !entry.pending) continue;
        if (entry.x > h + kPendingWindow) break;
        // Refused by the limits it is spent; with no slot near enough it
        // waits, and comes into play once one is.
        if (!collectiblesRefused()) {
            Prop* prop = collectibleSlot(entry.x, entry.y, false);
            if (!prop) continue;
            place(*prop, entry.x, entry.y, entry.z, 0, 1);
        }
        entry.pending = 0;
    }
}

int32_t PropPool::save(MemoryStream& stream) {
    for (Prop& prop : props) prop.save(stream);
    const int32_t n = std::clamp(pendingCount, 0, kPendingSpawnLimit);
    stream.writeI32(n);
    for (int32_t i = 0; i < n; i++) stream.writeU8(static_cast<uint32_t>(pending[i].pending));
    return 1;
}

bool PropPool::load(MemoryStream& stream) {
    // Every prop is read, so that the record stays in step.
    bool fits = true;
    for (Prop& prop : props) fits = prop.load(stream) && fits;
    // The spawner has rebuilt the table from the level file: a record of
    // another count is not this table's, and a count past the table's
    // room cannot be read past (the stream fails).
    const uint32_t n = static_cast<uint32_t>(stream.readI32());
    if (n > static_cast<uint32_t>(kPendingSpawnLimit) || n != static_cast<uint32_t>(pendingCount)) {
        stream.skip(static_cast<int32_t>(std::min<uint32_t>(n, 0x7FFFFFFF)));
        return fits;
    }
    for (uint32_t i = 0; i < n; i++) pending[i].pending = stream.readU8();
    return fits;
}
