/*
 * Pins the fixed-point maths to exact integers, so a change of rounding, shift or intermediate
 * width fails here even when the result stays nearly right. A full turn is 4096 units, and 4096
 * also stands for 1.0 in sines, directions and Matrix rows. Matrices hold three rows in slots 0 to
 * 8 and a translation in 9 to 11, and vectors multiply from the left. The checks run from the
 * tables through the roots, distances and angles built on such values to vectors, planes and
 * matrices. The tests share no state, so they can run in any order.
 */
#include "graphics/FixedMath.h"
#include "graphics/Matrix.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FixedMathTables, SpotValues) {
    EXPECT_EQ(sinFixed(0), 0);
    EXPECT_EQ(sinFixed(1024), 4096);
    EXPECT_EQ(sinFixed(2048), 0);
    EXPECT_EQ(sinFixed(3072), -4096);
    // A negative angle wraps within the turn, so -1 reads the last entry instead of indexing
    // before the table.
    EXPECT_EQ(sinFixed(-1), sineTable[4095]);
    // Entries are cut towards zero: -6.28 gives -6, where rounding down would give -7.
    EXPECT_EQ(sineTable[4095], -6);  // 4096 sin(-2 pi / 4096) = -6.28
    EXPECT_EQ(sineTable[256], 1567);
    EXPECT_EQ(sineTable[512], 2896);
    EXPECT_EQ(cosFixed(256), 3784);
    EXPECT_EQ(sqrtTable[0], 0);
    EXPECT_EQ(sqrtTable[2], 1448);  // 1024 sqrt 2 = 1448.15
    EXPECT_EQ(sqrtTable[4095], 65528);
    // 1024 x 64 would be 65536, one more than 16 bits hold, so the last entry stops at 65535.
    EXPECT_EQ(sqrtTable[4096], 65535);
    EXPECT_EQ(atanTable[0], 0);
    EXPECT_EQ(atanTable[256], 151);  // atan(0.5) 1024 / pi = 151.1
    EXPECT_EQ(atanTable[511], 255);  // 255.75
    // An exact atan(1) would give 256; the last entry repeats 255, which is why the diagonals in
    // the atan2 tests come out at 510 and not 512.
    EXPECT_EQ(atanTable[512], 255);
}

struct SqrtCase {
    uint32_t x;
    int32_t root;
};

TEST(FixedMathIsqrt, Ranges) {
    // Roots round down, as 17 gives 4 and 65535 gives 255. The largest input is the exception to
    // an exact floor: its true root is 65535, but interpolating between the last two table entries
    // ends one short.
    const SqrtCase cases[] = {
        {0, 0},          {17, 4},        {4095, 63},      {4096, 64},     {65535, 255},  {65536, 256},
        {1u << 24, 4096}, {100000000, 10000}, {0xFFFFFFFFu, 65534},  // 65528 + ((7 x (2^20 - 1)) >> 20)
    };
    for (const SqrtCase& c : cases) EXPECT_EQ(isqrt(c.x), c.root) << c.x;
}

// For atan2Fixed, x and y are the coordinates; for nearestAngle, x is the angle to stay close to
// and y the target angle.
struct AngleCase {
    int32_t x, y, angle;
};

TEST(FixedMathIsqrt, WideRoot) {
    // Below 2^32 the table root, so results match wherever the 32-bit one served.
    for (uint32_t x : {0u, 15u, 4095u, 65535u, 1000000u, 0xFFFFFFFFu}) EXPECT_EQ(isqrt64(x), isqrt(x)) << x;
    // From 2^32 on the root is the exact floor: 40000000000 gives 200000 and one less gives
    // 199999. The 65534 for 0xFFFFFFFF above is therefore a property of the table range only.
    const struct {
        uint64_t x;
        int64_t root;
    } exact[] = {{uint64_t{1} << 32, 65536},
                 {40000000000ull, 200000},
                 {40000000000ull - 1, 199999},
                 {(uint64_t{1} << 62) - 1, 2147483647},
                 // Roots of 2^31 and more, which a 32-bit answer cuts.
                 {uint64_t{1} << 62, 2147483648},
                 {uint64_t{INT64_MAX}, 3037000499},
                 {0xFFFFFFFE00000001ull, 4294967295},  // (2^32 - 1)^2
                 {UINT64_MAX, 4294967295}};
    for (const auto& c : exact) EXPECT_EQ(isqrt64(c.x), c.root) << c.x;
}

TEST(FixedMathSquaredDistance, ExactWhereItFitsAndBeyondEveryReachWhereNot) {
    // 4294967295 squared is about 1.8 x 10^19, twice what a signed 64-bit integer holds, so one
    // axis alone can overflow. The result then stops at INT64_MAX. The sum can overflow as well:
    // two axes of 2^31 give 2^62 + 2^62 = 2^63, just one too many.
    constexpr int64_t kMost = int64_t{INT32_MAX} - INT32_MIN;  // the widest difference of two s32
    const struct {
        const char* name;
        int64_t dx, dy, dz, squared;
    } cases[] = {
        {"none", 0, 0, 0, 0},
        {"ordinary", 300, -400, 0, 250000},
        {"ordinary in 3D", -3, 4, 12, 169},
        {"a 16.16 metre on each axis", 65536, 65536, 65536, 3 * (int64_t{1} << 32)},
        {"one s32 axis", INT32_MIN, 0, 0, int64_t{1} << 62},
        {"two s32 axes", INT32_MAX, INT32_MAX, 0, 2 * int64_t{INT32_MAX} * INT32_MAX},
        {"the last that fits", 3037000499, 0, 0, int64_t{3037000499} * 3037000499},
        {"one past", 3037000500, 0, 0, INT64_MAX},
        {"the widest difference", kMost, 0, 0, INT64_MAX},
        {"the widest the other way", 0, -kMost, 0, INT64_MAX},
        {"two that sum past", 2147483648, 2147483648, 0, INT64_MAX},
        {"three s32 axes", INT32_MIN, INT32_MIN, INT32_MIN, INT64_MAX},
        {"any 64-bit component", INT64_MIN, INT64_MAX, 0, INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(squaredDistance(c.dx, c.dy, c.dz), c.squared) << c.name;
}

// Range checks compare squares, so an overflow that wrapped could make a very distant point look
// near. Stopping at the maximum keeps it beyond the reach of 600, whose square is 360000.
TEST(FixedMathSquaredDistance, FarPointsOrderAfterNearOnes) {
    constexpr int64_t kMost = int64_t{INT32_MAX} - INT32_MIN;
    const int64_t reach = squaredDistance(600, 0);
    for (const int64_t far : {int64_t{601}, int64_t{1} << 31, int64_t{3037000500}, kMost}) {
        EXPECT_GT(squaredDistance(far, 0), reach) << far;
        EXPECT_GT(squaredDistance(0, -far), reach) << far;
        EXPECT_GT(squaredDistance(far, far, far), reach) << far;
        // Only "not less" can hold here, because both sides may already have stopped at INT64_MAX.
        EXPECT_GE(squaredDistance(far, far), squaredDistance(far, 0)) << far;
    }
    EXPECT_EQ(isqrt64(squaredDistance(kMost, kMost, kMost)), 3037000499);
}

TEST(FixedMathMatrixProducts, TranslateThroughTheRotation) {
    Matrix m = Matrix::identity();
    rotateMatrixZ(m, 1024);
    // A translation already in place shows that translateMatrix adds to it; the 160 is 10 units in
    // the same sixteenths.
    m.m[9] = 160;
    translateMatrix(m, 10, 20, 30);
    // (10, 20, 30) x Rz(90 degrees) = (-20, 10, 30), in sixteenths.
    EXPECT_EQ(m.m[9], 160 - 320);
    EXPECT_EQ(m.m[10], 160);
    EXPECT_EQ(m.m[11], 480);
    EXPECT_EQ(m.m[0], 0);
}

TEST(FixedMathAtan2, Quadrants) {
    // The table angle is half size and gets doubled: 100, 50 reads entry 256, 151, and gives 302.
    // Other octants mirror it, so 50, 100 gives 1024 - 302 = 722. The origin counts as straight up
    // the y axis, 1024. Just below the positive x axis the result is 4096 and not 0, so callers
    // must accept both ends of the range.
    const AngleCase cases[] = {
        {0, 0, 1024},      {0, 5, 1024},      {0, -5, 3072},   {5, 0, 0},       {1000, -1, 4096},
        {100, 100, 510},   {-100, 100, 1538}, {-100, -100, 2558}, {100, -100, 3586}, {-100, 0, 2048},
        {100, 50, 302},    {50, 100, 722},
    };
    for (const AngleCase& c : cases) EXPECT_EQ(atan2Fixed(c.x, c.y), c.angle) << c.x << "," << c.y;
}

// The ratio is scaled by 512 to index the table, and 2^22 x 512 is already 2^31. INT32_MIN adds a
// second edge, since its magnitude does not fit a signed 32-bit integer.
TEST(FixedMathAtan2, MagnitudesPastTheShift) {
    // From 2^22 on the shifted smaller magnitude no longer fits 32 bits.
    const AngleCase cases[] = {
        {1 << 22, 1 << 22, 510},     {INT32_MAX, INT32_MAX, 510},  {INT32_MIN, INT32_MIN, 2558},
        {INT32_MIN, 0, 2048},        {0, INT32_MIN, 3072},         {1 << 24, 1 << 23, 302},  // A[256] = 151
        {-(1 << 23), -(1 << 24), 2770}, {1 << 23, INT32_MIN, 3074},  // A[2] = 1
        {INT32_MIN, INT32_MAX, 1538},
    };
    for (const AngleCase& c : cases) EXPECT_EQ(atan2Fixed(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(FixedMathNearestAngle, ShortWay) {
    // The result is the target plus or minus whole turns, whichever lies closest to the first
    // angle. From 4000 to 10 it is 10 + 4096 = 4106, a step of 106 instead of -3990. It is not
    // reduced to one turn, so it can be negative or exceed 4096.
    const AngleCase cases[] = {{4000, 10, 4106}, {10, 4000, -96}, {2048, 0, 0}, {100, 200, 200}, {-3000, 1000, -3096}};
    for (const AngleCase& c : cases) EXPECT_EQ(nearestAngle(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(FixedMathVectors, NormalizeAndRotate) {
    Vec3 v{300, 0, 400};
    normalizeDirection(v);
    // isqrt(250000) = 500; 300 x 4096 / 500 = 2457.6 truncated.
    EXPECT_EQ(v.x, 2457);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 3276);
    // The length is 0 here, so dividing by it has to be avoided; the vector stays zero.
    Vec3 zero{0, 0, 0};
    normalizeDirection(zero);
    EXPECT_EQ(zero.x, 0);
    // Squares past 32 bits (a target 700 m off) take the wide root, not a wrapped sum.
    Vec3 far{70000, 0, 0};
    normalizeDirection(far);
    EXPECT_EQ(far.x, 4096);
    Vec3 farther{300000, 400000, 0};
    normalizeDirection(farther);
    EXPECT_EQ(farther.x, 2457);
    EXPECT_EQ(farther.y, 3276);
    // The squares sum to 3 x 2^62, which fits 64 bits only when unsigned. A sum stopped at
    // INT64_MAX would have the root 3037000499 and give -2896 instead of -2364.
    Vec3 widest{INT32_MIN, INT32_MIN, INT32_MIN};
    normalizeDirection(widest);  // 2^31 sqrt 3 = 3719550786.1
    EXPECT_EQ(widest.x, -2364);
    EXPECT_EQ(widest.z, -2364);

    Vec3 r{7, 100, 0};
    rotateVectorX(r, 1024);  // y onto z
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 100);

    int32_t pair[2] = {100, 0};
    rotateVector2D(pair, 512);  // 100 x 2896 / 4096 = 70.7, rounded
    EXPECT_EQ(pair[0], 71);
    EXPECT_EQ(pair[1], 71);
}

TEST(FixedMathPlane, SegmentIntersection) {
    // The plane lies at z 100 with a unit normal. The result is 2 when the segment reaches the
    // plane, 1 when only its extension past p1 does, and 0 when there is no crossing ahead of p0.
    // For both 1 and 2 the point is written to out.
    const Vec3 q{0, 0, 100}, up{0, 0, 4096};
    Vec3 out{-1, -1, -1};
    // Segment from z 0 to z 200 crosses at its middle.
    EXPECT_EQ(intersectSegmentPlane(Vec3{10, 20, 0}, Vec3{30, 20, 200}, q, up, out), 2);
    EXPECT_EQ(out.x, 20);
    EXPECT_EQ(out.z, 100);
    // Start on the plane.
    EXPECT_EQ(intersectSegmentPlane(Vec3{5, 6, 100}, Vec3{5, 6, 300}, q, up, out), 2);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 6);
    EXPECT_EQ(out.z, 100);
    // The line meets the plane beyond p1.
    EXPECT_EQ(intersectSegmentPlane(Vec3{0, 0, 0}, Vec3{0, 0, 50}, q, up, out), 1);
    EXPECT_EQ(out.z, 100);
    // Plane behind p0.
    EXPECT_EQ(intersectSegmentPlane(Vec3{0, 0, 200}, Vec3{0, 0, 300}, q, up, out), 0);
    // Parallel, or a zero normal: out is left alone.
    out = Vec3{-7, -7, -7};
    EXPECT_EQ(intersectSegmentPlane(Vec3{0, 0, 0}, Vec3{100, 0, 0}, q, up, out), 0);
    EXPECT_EQ(intersectSegmentPlane(Vec3{0, 0, 0}, Vec3{0, 0, 300}, q, Vec3{0, 0, 0}, out), 0);
    EXPECT_EQ(out.x, -7);
}

TEST(FixedMathPlane, ExtremeCoordinates) {
    // p0 - q is 2^31 across x and a full range across y: neither fits 32 bits.
    const Vec3 q{-(1 << 30), INT32_MIN, 0}, normal{4096, 0, 0};
    Vec3 out{};
    // The fraction t is held in 4096ths and cut from 2730.67 to 2730. Over a segment this long
    // that puts the point 524288 short of the plane at -2^30, so the expected x is not q.x.
    EXPECT_EQ(intersectSegmentPlane(Vec3{1 << 30, INT32_MAX, 0}, Vec3{INT32_MIN, INT32_MAX, 0}, q, normal, out), 2);
    // t = 2^43 / (3 x 2^30) = 2730; 2^30 - 3 x 2^30 x 2730 / 4096.
    EXPECT_EQ(out.x, -1073217536);
    EXPECT_EQ(out.y, INT32_MAX);
    EXPECT_EQ(out.z, 0);
}

void expectMatrix(const Matrix& m, const int32_t (&expected)[12]) {
    for (int i = 0; i < 12; i++) EXPECT_EQ(m.m[i], expected[i]) << "m" << i;
}

TEST(FixedMathMatrixProducts, LocalActsFirst) {
    Matrix target = Matrix::identity();
    target.m[9] = 100;
    // The turn applies before the existing translation, so the 100 in slot 9 stays where it is.
    rotateMatrixZ(target, 1024);  // local rows (0, 1), (-1, 0)
    expectMatrix(target, {0, 4096, 0, -4096, 0, 0, 0, 0, 4096, 100, 0, 0});

    // A translation of 1,000,000 through a doubled row passes 32 bits.
    Matrix scaled = Matrix::identity();
    // 8192 x 1000000 is 8192000000, so the product needs 64 bits before the division by 4096. That
    // gives 2000000, and the translation of 5 already present is added unscaled.
    scaled.m[0] = 8192;
    scaled.m[9] = 5;
    Matrix local = Matrix::identity();
    local.m[9] = 1000000;
    local.m[10] = -3;
    multiplyMatrix(scaled, local);
    expectMatrix(scaled, {8192, 0, 0, 0, 4096, 0, 0, 0, 4096, 2000005, -3, 0});
}

TEST(FixedMathMatrixProducts, ScaleAndRotations) {
    // Distinct values in every slot reveal a swapped or skipped one. Scale factors use 256 as 1.0,
    // unlike the 4096 of the rows, and leave the translation alone.
    Matrix m{{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 11, 12, 13}};
    Matrix same = m;
    scaleMatrix(same, 256, 256, 256);
    expectMatrix(same, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 11, 12, 13});
    Matrix doubled = m;
    scaleMatrixUniform(doubled, 512);
    expectMatrix(doubled, {2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 11, 12, 13});

    Matrix x = Matrix::identity();
    rotateMatrixX(x, 1024);
    expectMatrix(x, {4096, 0, 0, 0, 0, 4096, 0, -4096, 0, 0, 0, 0});
    Matrix y = Matrix::identity();
    rotateMatrixY(y, 1024);
    expectMatrix(y, {0, 0, -4096, 0, 4096, 0, 4096, 0, 0, 0, 0, 0});
}

TEST(FixedMathMatrixConstruction, QuaternionAndAxisTurnOppositeWays) {
    // A quarter turn about z: q = (0, 0, sin 45, cos 45) at 14 bits.
    Matrix q{{0, 0, 0, 0, 0, 0, 0, 0, 0, 21, 22, 23}};
    // The shift rounds down, so the two sines differ in size: 4095.8 becomes 4095, while -4095.8
    // becomes -4096. The translation slots keep their 21, 22 and 23.
    matrixFromQuaternion(q, Quaternion{0, 0, 11585, 11585});
    // 2 z^2 = 268423450; (2^28 - 268423450) >> 16 = 0; 2 zw >> 16 = 4095.
    expectMatrix(q, {0, -4096, 0, 4095, 0, 0, 0, 0, 4096, 21, 22, 23});

    Matrix a{};
    matrixFromAxisAngle(a, Vec3{0, 0, 4096}, 1024);
    // The same quarter turn has the opposite signs in slots 1 and 3 here, so the two constructors
    // cannot be swapped without negating the angle.
    expectMatrix(a, {0, 4096, 0, -4096, 0, 0, 0, 0, 4096, 0, 0, 0});
}

TEST(FixedMathMatrixConstruction, DirectionBasis) {
    Matrix m{};
    matrixFromDirection(m, Vec3{4096, 0, 0});
    expectMatrix(m, {0, 0, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 0});
    // The direction becomes the third row, so pointing along z gives the identity.
    matrixFromDirection(m, Vec3{0, 0, 4096});
    // u = (0, 4096, 0); w = u x d = (4096, 0, 0).
    expectMatrix(m, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0});
    Vec3 out{};
    // The 9s in the translation slots must not reach the result: only the rows are applied.
    rotateByMatrix(Matrix{{0, 4096, 0, -4096, 0, 0, 0, 0, 4096, 9, 9, 9}}, Vec3{10, 20, 30}, out);
    EXPECT_EQ(out.x, -20);
    EXPECT_EQ(out.y, 10);
    EXPECT_EQ(out.z, 30);
}

TEST(FixedMathBoneMatrices, QuaternionAndConcatenation) {
    BoneMatrix b{};
    // Quaternion parts come in with 4096 as 1.0, while bone matrices use 0x4000 as 1.0.
    boneMatrixFromQuaternion(b, 0, 0, 0, 4096);
    const int32_t identity[12] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000, 0, 0, 0};
    for (int i = 0; i < 12; i++) EXPECT_EQ(b.m[i], identity[i]);
    // Quarter turn about z at 12 bits: Z = W = 2896 x 4 = 11584.
    boneMatrixFromQuaternion(b, 0, 0, 2896, 2896);
    // ZZ = 11584^2 >> 13 = 16380; ZW the same.
    EXPECT_EQ(b.m[0], 4);
    EXPECT_EQ(b.m[1], -16380);
    EXPECT_EQ(b.m[3], 16380);
    EXPECT_EQ(b.m[8], 0x4000);

    const BoneMatrix a0{{0, 0x4000, 0, -0x4000, 0, 0, 0, 0, 0x4000, 100, 200, 300}};
    const BoneMatrix shift{{0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000, 7, 8, 9}};
    BoneMatrix post = a0;
    // The second matrix is a pure translation, and the first comes back unchanged, its own
    // translation included: this variant takes nothing from the second's slots 9 to 11.
    concatBoneMatrixPost(post, shift);
    for (int i = 0; i < 12; i++) EXPECT_EQ(post.m[i], a0.m[i]);
    BoneMatrix full = a0;
    // The first matrix acts first here, the reverse of multiplyMatrix: 100 + 7 = 107. In the other
    // order the 7, 8, 9 would be turned by a0 and slot 9 would be 100 - 8 = 92.
    concatBoneMatrix(full, shift);
    EXPECT_EQ(full.m[9], 107);
    EXPECT_EQ(full.m[10], 208);
    EXPECT_EQ(full.m[11], 309);
    EXPECT_EQ(full.m[1], 0x4000);
}

}  // namespace
