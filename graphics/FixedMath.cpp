/*
 * Fills three lookup tables during static initialisation and does integer roots, angles and vector
 * work with them. Roots below 2^32 are interpolated from sqrtTable by isqrt; isqrt64 hands larger
 * values to exactSqrt64, which needs no table. normalizeDirection builds on isqrt64, the rotations
 * on the sine table and atan2Fixed on atanTable. The tables are the only shared state and nothing
 * here writes them after start-up.
 */
#include "graphics/FixedMath.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

int16_t sineTable[4096];
uint16_t sqrtTable[4097];
uint8_t atanTable[513];

namespace {

// The tables are generated once, before anything draws, by their rules.
struct TableBuilder {
    TableBuilder() {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 4096; i++) {
            double s = 4096.0 * std::sin(2.0 * pi * i / 4096.0);
            // Quarter-turn points are exact; elsewhere truncate toward zero.
            if (i == 1024) s = 4096.0;
            else if (i == 3072) s = -4096.0;
            else if (i == 0 || i == 2048) s = 0.0;
            // Truncation keeps the halves symmetric: entry 512 is 2896 and entry 2560 is -2896.
            sineTable[i] = static_cast<int16_t>(std::trunc(s));
        }
        for (int i = 0; i < 4096; i++) sqrtTable[i] = static_cast<uint16_t>(std::lround(1024.0 * std::sqrt(static_cast<double>(i))));
        // The rounded root would be 65536, one too many for 16 bits. The entry exists so that
        // isqrt can read t[i + 1] when i is 4095.
        sqrtTable[4096] = 65535;
        // Entries are in half angle units, which atan2Fixed doubles. 45 degrees would be 256, past
        // a byte, so the last entry is set to 255.
        for (int i = 0; i < 512; i++) atanTable[i] = static_cast<uint8_t>(std::floor(std::atan(i / 512.0) * 1024.0 / pi));
        atanTable[512] = 255;
    }
};
// Static initialisers in other source files may run before this one and would then read zeros from
// the tables.
const TableBuilder gTableBuilder;

}  // namespace

// Scales x down by a power of four until it indexes the table, interpolates with the bits shifted
// out, then shifts off the fraction bits left over. For 100000, i is 24 and f is 1696: 5017 + (103
// * 1696 >> 12) = 5059, and 5059 >> 4 = 316.
int32_t isqrt(uint32_t x) {
    const uint16_t* t = sqrtTable;
    if (x < 4096) return t[x] >> 10;
    if (x < 65536) {
        uint32_t i = x >> 4, f = x & 15;
        if (f == 0) return t[i] >> 8;
        return static_cast<int32_t>((t[i] + (((static_cast<uint32_t>(t[i + 1]) - t[i]) * f) >> 4)) >> 8);
    }
    if (x < (1u << 24)) {
        uint32_t i = x >> 12, f = x & 4095;
        if (f == 0) return t[i] >> 4;
        return static_cast<int32_t>((t[i] + (((static_cast<uint32_t>(t[i + 1]) - t[i]) * f) >> 12)) >> 4);
    }
    uint32_t i = x >> 20, f = x & ((1u << 20) - 1);
    if (f == 0) return t[i];
    return static_cast<int32_t>(t[i] + (((static_cast<uint32_t>(t[i + 1]) - t[i]) * f) >> 20));
}

uint64_t exactSqrt64(uint64_t x) {
    // Digit by digit, two bits of x a step.
    uint64_t root = 0, bit = uint64_t{1} << 62;
    while (bit > x) bit >>= 2;
    // x holds the remainder and bit the power of four being tried. For 10: bit 4 leaves 6 with
    // root 4, then bit 1 leaves 1 with root 3. Zero shifts bit down to 0 and skips the loop.
    while (bit != 0) {
        if (x >= root + bit) {
            x -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

int64_t squaredDistance(int64_t dx, int64_t dy, int64_t dz) {
    uint64_t sum = 0;
    for (const int64_t d : {dx, dy, dz}) {
        // Negated as unsigned because the magnitude of INT64_MIN does not fit a signed 64-bit
        // value.
        const uint64_t m = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
        // Past 2^32 - 1 the square alone is past 64 bits.
        if (m > 0xFFFFFFFFu) return INT64_MAX;
        const uint64_t square = m * m;
        // Compared by subtraction since sum + square could wrap. sum never passes INT64_MAX, so
        // the right side cannot go below zero.
        if (square > static_cast<uint64_t>(INT64_MAX) - sum) return INT64_MAX;
        sum += square;
    }
    return static_cast<int64_t>(sum);
}

int64_t isqrt64(uint64_t x) {
    if (x <= 0xFFFFFFFFu) return isqrt(static_cast<uint32_t>(x));
    return static_cast<int64_t>(exactSqrt64(x));
}

namespace {

// Table index of the slope small / large (small <= large): magnitudes up to
// 2^31 do not fit the shift in 32 bits, so the quotient is formed in 64.
inline int32_t slopeIndex(int64_t small, int64_t large) {
    const int64_t q = (small << 9) / large;
    return static_cast<int32_t>(q < 0 ? 0 : (q > 512 ? 512 : q));
}

}  // namespace

// Folds the vector into one octant, looks up the smaller magnitude over the larger, and adds or
// subtracts that from the nearest axis angle. For (-100, 50) the index is 256, the entry 151 and
// the result 2048 - 302 = 1746.
int32_t atan2Fixed(int32_t x, int32_t y) {
    const uint8_t* a = atanTable;
    // With x = 0 gone, the larger magnitude below is at least 1, so slopeIndex never divides by
    // zero. (0, 0) gives 1024.
    if (x == 0) return y >= 0 ? 1024 : 3072;
    const int64_t ax = x < 0 ? -static_cast<int64_t>(x) : x;
    const int64_t ay = y < 0 ? -static_cast<int64_t>(y) : y;
    if (x > 0) {
        if (y >= 0) {
            if (ax >= ay) return 2 * a[slopeIndex(ay, ax)];
            return 1024 - 2 * a[slopeIndex(ax, ay)];
        }
        // A slope that rounds down to index 0, such as (1000, -1), returns 4096 rather than 0.
        if (ax >= ay) return 4096 - 2 * a[slopeIndex(ay, ax)];
        return 3072 + 2 * a[slopeIndex(ax, ay)];
    }
    if (y >= 0) {
        if (ax >= ay) return 2048 - 2 * a[slopeIndex(ay, ax)];
        return 1024 + 2 * a[slopeIndex(ax, ay)];
    }
    if (ax >= ay) return 2048 + 2 * a[slopeIndex(ay, ax)];
    return 3072 - 2 * a[slopeIndex(ax, ay)];
}

// The result may lie outside 0..4095: reference 4000 and angle 100 give 4196, only 196 away. Just
// one turn either way is tried.
int32_t nearestAngle(int32_t reference, int32_t angle) {
    int32_t best = angle;
    int32_t bestDistance = std::abs(angle - reference);
    for (int32_t candidate : {angle - 4096, angle + 4096}) {
        int32_t d = std::abs(candidate - reference);
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

void normalizeDirection(Vec3& v) {
    // The 32-bit root serves squares below 2^32; longer directions (a far
    // objective) take the wide one instead of a wrapped sum.
    int64_t n = isqrt64(squaredLength(v.x, v.y, v.z));
    // A zero vector stays zero instead of dividing by zero. Otherwise (3, 0, 4) has n = 5 and
    // becomes (2457, 0, 3276).
    if (n == 0) n = 1;
    v.x = static_cast<int32_t>((static_cast<int64_t>(v.x) << 12) / n);
    v.y = static_cast<int32_t>((static_cast<int64_t>(v.y) << 12) / n);
    v.z = static_cast<int32_t>((static_cast<int64_t>(v.z) << 12) / n);
}

void rotateVectorX(Vec3& v, int32_t angle) {
    int64_t c = cosFixed(angle), s = sinFixed(angle);
    // Both old values are needed for both results, so they are copied before v.y is overwritten.
    // Adding 2048 rounds to nearest; a quarter turn takes +y to +z.
    int64_t y = v.y, z = v.z;
    v.y = static_cast<int32_t>((c * y - s * z + 2048) >> 12);
    v.z = static_cast<int32_t>((c * z + s * y + 2048) >> 12);
}

void rotateVector2D(int32_t pair[2], int32_t angle) {
    int64_t c = cosFixed(angle), s = sinFixed(angle);
    int64_t x = pair[0], y = pair[1];
    pair[0] = static_cast<int32_t>((c * x - s * y + 2048) >> 12);
    pair[1] = static_cast<int32_t>((c * y + s * x + 2048) >> 12);
}

int32_t intersectSegmentPlane(const Vec3& p0, const Vec3& p1, const Vec3& q, const Vec3& n, Vec3& out) {
    if (n.x == 0 && n.y == 0 && n.z == 0) return 0;
    // Differences of extreme coordinates do not fit 32 bits.
    int64_t num = n.x * (static_cast<int64_t>(p0.x) - q.x) + n.y * (static_cast<int64_t>(p0.y) - q.y) +
                  n.z * (static_cast<int64_t>(p0.z) - q.z);
    int64_t dx = static_cast<int64_t>(p1.x) - p0.x, dy = static_cast<int64_t>(p1.y) - p0.y,
            dz = static_cast<int64_t>(p1.z) - p0.z;
    int64_t den = n.x * dx + n.y * dy + n.z * dz;
    // The line moves by d along the normal. Within one unit of zero it counts as parallel, which
    // also keeps the division below away from zero.
    int64_t d = den >> 12;
    if (d >= -1 && d <= 1) return 0;
    // t is the position along the segment, 4096 at p1. From z = 0 to z = 100 with a plane at z =
    // 50 and normal (0, 0, 4096), num >> 12 is -50, d is 100 and t is 2048, so out.z is 50.
    int64_t t = ((-(num >> 12)) * 4096) / d;
    if (t < 0) return 0;
    out.x = static_cast<int32_t>(p0.x + ((dx * t) >> 12));
    out.y = static_cast<int32_t>(p0.y + ((dy * t) >> 12));
    out.z = static_cast<int32_t>(p0.z + ((dz * t) >> 12));
    return t <= 4096 ? 2 : 1;
}
