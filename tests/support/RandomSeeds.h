// Seeds of the game's generator for tests that need a given draw.
#pragma once

#include <cstdint>

// A seed whose next draw of Game::random (or Level::random) over low..high
// (low below high) is value.
inline uint32_t seedForDraw(int32_t value, int32_t low, int32_t high) {
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(high) - low + 1);
    uint32_t seed = 0;
    while (static_cast<int64_t>(((seed * 1664525u + 1013904223u) >> 16) % span) + low != value) seed++;
    return seed;
}
