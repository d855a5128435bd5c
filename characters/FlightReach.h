// How far past the level's geometry a body's jumps and falls can carry it:
// one reckoning for the hero and the characters, each with what moves it.
#pragma once

#include "level/collision/CollisionWorld.h"

#include <cstdint>

// What moves a body through the air, in 16.16 metres and ticks.
struct FlightLimits {
    // The fastest it leaves the ground upward.
    int64_t rise = 0;
    // The least its upward speed falls by in a tick (above 0).
    int64_t pull = 1;
    // Ticks in which it may move on at its speeds while they stay unchanged.
    int64_t still = 0;
    // The most it moves across in a tick.
    int64_t drift = 0;
    // The most a take-off carries it across in its first tick past the
    // drift: a launch the cap of its speed in the air lowers only after it.
    int64_t leap = 0;
    // The least height over a top it is given, whatever its jump.
    int64_t room = 0;
    // How deep under the lowest of the geometry and the ground of nothing it
    // may stand or hang.
    int64_t below = 0;
};

// The bounds of where the body stands or hangs (`footing`: the geometry's,
// or more) with its highest jump over the top, `below` under the bottom,
// and across as far as it drifts while it falls from that height to that
// depth. Off the level it lands on the ground of nothing, which reaches
// everywhere: from `below` under it to a jump over it, any point across is in.
LevelBounds flightReach(const LevelBounds& footing, const FlightLimits& limits);
// The same from the geometry's bounds alone.
LevelBounds flightReach(const CollisionWorld* world, const FlightLimits& limits);

// Bounds that also take in a box (16.16): open bounds stay open.
LevelBounds takenIn(LevelBounds b, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int64_t minZ, int64_t maxZ);
