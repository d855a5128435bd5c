#include "characters/FlightReach.h"

#include "graphics/FixedMath.h"
#include "level/Level.h"

#include <algorithm>

LevelBounds flightReach(const LevelBounds& footing, const FlightLimits& f) {
    // The height its highest jump takes it over the ground it leaves: each
    // tick moves it one whole step of its speed.
    const int64_t rise = std::max<int64_t>(f.room, (f.still + 1) * f.rise + f.rise * f.rise / (2 * f.pull));
    // The longest way down: from a jump over the top to the lowest it can be.
    const int64_t top = footing.maxZ + rise;
    const int64_t bottom = std::min<int64_t>(footing.minZ, kNoGround) - f.below;
    const int64_t ticks = 2 * f.rise / f.pull + f.still + isqrt64(static_cast<uint64_t>(2 * (top - bottom) / f.pull)) + 2;
    const int64_t across = ticks * f.drift + f.leap;
    return footing.widened(across, kNoGround, f.below, rise).openAcross(kNoGround - f.below, kNoGround + rise);
}

LevelBounds flightReach(const CollisionWorld* world, const FlightLimits& f) { return flightReach(levelBounds(world), f); }

LevelBounds takenIn(LevelBounds b, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int64_t minZ, int64_t maxZ) {
    if (!b.bounded || minX > maxX || minY > maxY || minZ > maxZ) return b;
    b.minX = std::min(b.minX, minX);
    b.maxX = std::max(b.maxX, maxX);
    b.minY = std::min(b.minY, minY);
    b.maxY = std::max(b.maxY, maxY);
    b.minZ = std::min(b.minZ, minZ);
    b.maxZ = std::max(b.maxZ, maxZ);
    return b;
}
