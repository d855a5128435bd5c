// The level's two length units: world units (hundredths of a metre) and
// 16.16 metres.
#pragma once

#include <cstdint>

// v x 65536 / 100, truncated toward zero.
inline int32_t worldToFixed(int32_t worldUnits) {
    return static_cast<int32_t>(static_cast<int64_t>(worldUnits) * 65536 / 100);
}

// h x 100 >> 16.
inline int32_t fixedToWorld(int32_t fixed) { return static_cast<int32_t>((static_cast<int64_t>(fixed) * 100) >> 16); }
