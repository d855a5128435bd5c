// Integer geometry: the sine, square-root and arc-tangent tables, the
// integer square root, the four-quadrant angle and a few vector helpers.
// Angles run 0..4095 a turn; 4096 = 1.0 for sines and unit directions.
#pragma once

#include <cstdint>

struct Vec3 {
    int32_t x, y, z;
    bool operator==(const Vec3&) const = default;
};

extern int16_t sineTable[4096];
extern uint16_t sqrtTable[4097];
extern uint8_t atanTable[513];

inline int32_t sinFixed(int32_t angle) { return sineTable[angle & 4095]; }
inline int32_t cosFixed(int32_t angle) { return sineTable[(angle + 1024) & 4095]; }

int32_t isqrt(uint32_t x);
// The squared length of a vector of s32 components in 64 bits: the squares
// of three of any s32 values sum without overflow.
inline uint64_t squaredLength(int32_t x, int32_t y, int32_t z = 0) {
    const auto sq = [](int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v) * v); };
    return sq(x) + sq(y) + sq(z);
}
// The squared distance of two world points from their exact differences:
// a difference of two s32 coordinates takes 33 bits and its square 64, so
// the sum is formed in 64 bits and stops at INT64_MAX. It is exact wherever
// it fits and beyond every reach where it does not; any components are taken.
int64_t squaredDistance(int64_t dx, int64_t dy, int64_t dz = 0);
// Squares past 32 bits: isqrt below 2^32, the exact floor root above, for
// every 64-bit value (roots up to 2^32 - 1).
int64_t isqrt64(uint64_t x);
// The truncated root of any 64-bit value, exactly.
uint64_t exactSqrt64(uint64_t x);
// Angle of (x, y): 0 along +x, 1024 along +y; 0..4096 inclusive.
int32_t atan2Fixed(int32_t x, int32_t y);
// Of angle and angle -/+ 4096, the one nearest the reference (ties keep angle).
int32_t nearestAngle(int32_t reference, int32_t angle);

void normalizeDirection(Vec3& v);
void rotateVectorX(Vec3& v, int32_t angle);
void rotateVector2D(int32_t pair[2], int32_t angle);
// 0 no hit (parallel, zero normal or plane behind p0), 2 the plane cuts the
// segment, 1 it cuts the line beyond p1; out is written for 1 and 2.
int32_t intersectSegmentPlane(const Vec3& p0, const Vec3& p1, const Vec3& planePoint, const Vec3& normal, Vec3& out);
