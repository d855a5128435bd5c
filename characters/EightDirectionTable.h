// The eight compass steps that reach tests, climbing and wall probes share:
// x and y steps of one unit, nine entries so that index 8 repeats index 0.
#pragma once

#include <cstdint>

inline constexpr int32_t kEightDirectionX[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
inline constexpr int32_t kEightDirectionY[9] = {-1, -1, 0, 1, 1, 1, 0, -1, -1};

// The step index of a heading (0..4095); a quadrant uses entries 0, 2, 4, 6.
inline int32_t eightDirectionIndex(int32_t heading) { return ((heading + 256) >> 9) & 7; }
inline int32_t quadrantIndex(int32_t heading) { return ((heading + 512) >> 10) & 3; }
// A heading rounded to the nearest quarter turn: 0, 1024, 2048 or 3072.
inline int32_t squaredHeading(int32_t heading) { return (heading + 512) & 3072; }

// The steps of a heading's eight-direction index and of its quadrant.
inline int32_t dir8X(int32_t heading) { return kEightDirectionX[eightDirectionIndex(heading)]; }
inline int32_t dir8Y(int32_t heading) { return kEightDirectionY[eightDirectionIndex(heading)]; }
inline int32_t dir4X(int32_t heading) { return kEightDirectionX[quadrantIndex(heading) * 2]; }
inline int32_t dir4Y(int32_t heading) { return kEightDirectionY[quadrantIndex(heading) * 2]; }

// The eight-direction steps between two headings, the short way round (0..4).
inline int32_t octantDifference(int32_t a, int32_t b) {
    const int32_t d = eightDirectionIndex(a) - eightDirectionIndex(b);
    const int32_t m = d < 0 ? -d : d;
    return m > 4 ? 8 - m : m;
}
