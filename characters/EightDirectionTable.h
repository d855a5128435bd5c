// The eight compass steps that reach tests, climbing and wall probes share:
// x and y steps of one unit, nine entries so that index 8 repeats index 0.
#pragma once

#include <cstdint>

inline constexpr int32_t kEightDirectionX[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
inline constexpr int32_t kEightDirectionY[9] = {-1, -1, 0, 1, 1, 1, 0, -1, -1};

// The step index of a heading (0..4095); a quadrant uses entries 0, 2, 4, 6.
inline int32_t eightDirectionIndex(int32_t heading) { return ((heading + 256) >> 9) & 7; }
inline int32_t quadrantIndex(int32_t heading) { return ((heading + 512) >> 10) & 3; }
