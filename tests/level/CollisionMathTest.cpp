/*
 * Checks the fixed-point square roots and vector normalisation against fixed tables and a
 * floating-point reference. Values are raw 16.16 integers, so the root of x is sqrt(x * 65536):
 * raw 1 gives 0x100. The expected numbers pin the rounding exactly.
 */
#include "level/collision/CollisionMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

struct RootCase {
    uint32_t x;
    int32_t root;
};

TEST(CollisionMathSqrt, SpotValues) {
    const RootCase cases[] = {
        {0, 0},           {1, 0x100},        {0x100, 0x1000},     {0x10000, 0x10000},
        {0x20000, 0x16a08}, {0x40000, 0x20000}, {0x190000, 0x50000}, {0x40000000, 0x800000},
    };
    for (const RootCase& c : cases) EXPECT_EQ(sqrtFixed(c.x), c.root) << std::hex << c.x;
}

// The result may fall below the floor of the exact root: 0x20000 has the root 92681.9 but yields
// 92680, hence a tolerance of two units.
TEST(CollisionMathSqrt, StaysBelowTheRootByLessThanTwoUnitsOverTheWholeRange) {
    // At and above 2^30 the remainder's top bit is kept: 0x80000000 is not
    // answered as 0x800000.
    const uint32_t values[] = {3,          0x12345,    0x3FFFFFFF, 0x40000001, 0x7FFFFFFF,
                               0x80000000, 0xC0000000, 0xDEADBEEF, 0xFFFFFFFF};
    for (uint32_t x : values) {
        // The product stays below 2^48, which a double holds exactly.
        const double exact = std::sqrt(static_cast<double>(x) * 65536.0);
        const int32_t root = sqrtFixed(x);
        EXPECT_LE(root, exact) << std::hex << x;
        EXPECT_GT(root, exact - 2.0) << std::hex << x;
    }
}

TEST(CollisionMathSqrt, WideRootAgreesBelowAndRootsAbove) {
    EXPECT_EQ(sqrtFixed64(0x20000), 0x16a08);
    EXPECT_EQ(sqrtFixed64(0xFFFFFFFFu), sqrtFixed(0xFFFFFFFFu));
    // 50,000 m squared in 16.16.
    EXPECT_EQ(sqrtFixed64(uint64_t{2500000000} * 65536), int64_t{50000} * 65536);
    // Scaling 2^50 by 65536 gives 2^66, past 64 bits, and the root 2^33 no longer fits in int32_t.
    EXPECT_EQ(sqrtFixed64(uint64_t{1} << 50), int64_t{1} << 33);
}

struct NormalizeCase {
    const char* name;
    Vec3 in;
    Vec3 out;
    int64_t length;
};

TEST(CollisionMathNormalize, Cases) {
    // 3/5 of 65536 is 39321.6, so the positive case expects 39321 and the negative one -39322.
    const NormalizeCase cases[] = {
        {"3-4-0 m", {3 * 65536, 4 * 65536, 0}, {39321, 52428, 0}, 5 * 65536},
        {"rounds toward minus", {-3 * 65536, 0, 4 * 65536}, {-39322, 0, 52428}, 5 * 65536},
        {"zero stays", {0, 0, 0}, {0, 0, 0}, 0},
        {"unit stays", {0, 65536, 0}, {0, 65536, 0}, 65536},
        {"below 1/256 stays", {200, 100, 0}, {200, 100, 0}, 0},
        // Squares past 32 bits: 24,000 and 32,000 m.
        {"long", {24000 * 65536, 32000 * 65536, 0}, {39321, 52428, 0}, int64_t{40000} * 65536},
    };
    for (const NormalizeCase& c : cases) {
        // Nonzero start values show that the zero vector is really written to the output.
        Vec3 out{1, 2, 3};
        EXPECT_EQ(normalizeVector(out, c.in), c.length) << c.name;
        EXPECT_EQ(out.x, c.out.x) << c.name;
        EXPECT_EQ(out.y, c.out.y) << c.name;
        EXPECT_EQ(out.z, c.out.z) << c.name;
    }
}

TEST(CollisionMathNormalize, InPlace) {
    Vec3 v{0, 3 * 65536, 4 * 65536};
    EXPECT_EQ(normalizeVector(v, v), 5 * 65536);
    EXPECT_EQ(v.y, 39321);
    EXPECT_EQ(v.z, 52428);
}

}  // namespace
