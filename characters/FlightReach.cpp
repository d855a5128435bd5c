#include "characters/FlightReach.h"

#include "graphics/FixedMath.h"
#include "level/Level.h"

#include <algorithm>

LevelBounds flightReach(const CollisionWorld* world, const FlightLimits& f) {
    // The height its highest jump takes it over the ground it leaves: each
    // tick moves it one whole step of its speed.
    const int64_t rise = std::max<int64_t>(f.room, (f.still + 1) * f.rise + f.rise * f.rise / (2 * f.pull));
    const LevelBounds geometry = levelBounds(world);
    // The longest way down: from a jump over the top to the lowest it can be.
    const int64_t top = geometry.maxZ + rise;
    const int64_t bottom = std::min<int64_t>(geometry.minZ, kNoGround) - f.below;
    const int64_t ticks = 2 * f.rise / f.pull + f.still + isqrt64(static_cast<uint64_t>(2 * (top - bottom) / f.pull)) + 2;
    const int64_t across = ticks * f.drift;
    return geometry.widened(across, kNoGround, f.below, rise).openAcross(kNoGround - f.below, kNoGround + rise);
}
