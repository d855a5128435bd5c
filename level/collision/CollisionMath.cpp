#include "level/collision/CollisionMath.h"

int32_t sqrtFixed(uint32_t value) {
    uint64_t x = value;
    uint64_t b = 0;
    uint64_t c = 1u << 30;
    for (;;) {
        const uint64_t d = b + c;
        const bool fits = x >= d;
        if (fits) b = d + c;
        if (c < 512) return static_cast<int32_t>(b >> 8);
        x = (fits ? x - d : x) << 1;
        c >>= 1;
    }
}

int64_t sqrtFixed64(uint64_t x) {
    if (x <= 0xFFFFFFFFu) return sqrtFixed(static_cast<uint32_t>(x));
    // The root of x in 16.16 is the integer root of x x 2^16.
    if (x < (uint64_t{1} << 48)) return static_cast<int64_t>(exactSqrt64(x << 16));
    return static_cast<int64_t>(exactSqrt64(x) << 8);
}

int64_t normalizeVector(Vec3& out, const Vec3& in) {
    // Each square is at most 2^46, so the sum stays below 2^48.
    const uint64_t sum = static_cast<uint64_t>(mulFixed(in.x, in.x)) + static_cast<uint64_t>(mulFixed(in.y, in.y)) +
                         static_cast<uint64_t>(mulFixed(in.z, in.z));
    const int64_t length = sqrtFixed64(sum);
    if (length < 256 || length == kCollisionOne) {
        out = in;
        return length;
    }
    // f = 2^48 / L is 1 / L with 32 fraction bits.
    const int64_t f = (int64_t{1} << 48) / length;
    // |c| hardly passes L, so c x f stays near 2^48.
    out.x = static_cast<int32_t>((in.x * f) >> 32);
    out.y = static_cast<int32_t>((in.y * f) >> 32);
    out.z = static_cast<int32_t>((in.z * f) >> 32);
    return length;
}
