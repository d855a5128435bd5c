// 16.16 arithmetic of the collision geometry (65536 = 1.0 m): the square
// root, vector normalising and the product and difference rules that every
// collision routine shares.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

// One metre in 16.16.
constexpr int32_t kCollisionOne = 65536;

// World units (hundredths of a metre) to 16.16 metres, truncated toward
// zero, and back (arithmetic shift).
inline int32_t worldToFixed(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }
inline int32_t fixedToWorld(int32_t h) { return static_cast<int32_t>((static_cast<int64_t>(h) * 100) >> 16); }
inline Vec3 worldToFixed(const Vec3& v) { return Vec3{worldToFixed(v.x), worldToFixed(v.y), worldToFixed(v.z)}; }

// a x b in 16.16, formed in 64 bits: no operand pair of s32 can overflow it.
inline int64_t mulFixed(int32_t a, int32_t b) { return (static_cast<int64_t>(a) * b) >> 16; }

// a - b (and a + b) as the geometry stores it, an s32 that wraps: points more than
// 32,768 m apart are not a level, and nothing downstream may overflow.
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// dx^2 + dy^2 of two s32 differences, which 64 bits always hold.
inline uint64_t squared2D(int32_t dx, int32_t dy) {
    return static_cast<uint64_t>(static_cast<int64_t>(dx) * dx) + static_cast<uint64_t>(static_cast<int64_t>(dy) * dy);
}

// The bit-by-bit 16.16 root of a 16.16 value, truncated. The remainder is
// held in 64 bits, so values at and above 2^30 keep their top bit.
int32_t sqrtFixed(uint32_t x);

// The 16.16 root of a 64-bit 16.16 value: sqrtFixed where the value fits 32
// bits, the truncated root above.
int64_t sqrtFixed64(uint64_t x);

// Scales `in` to unit length into `out` (the two may be the same) and
// returns the length; a length below 1/256 or of exactly 1.0 copies `in`.
int64_t normalizeVector(Vec3& out, const Vec3& in);
