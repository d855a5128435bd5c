/*
 * Builds and chains fixed-point transforms for row vectors. The scale and axis rotation functions
 * fill a local matrix and pass it through applyLocal to multiplyMatrix, which puts it in front of
 * the target, so the last one applied acts first on a point. The quaternion, axis-angle and
 * direction builders instead overwrite the rotation part directly. The bone functions follow the
 * same row layout with 14 fraction bits in place of 12, and their products land in the left
 * operand. No state is kept between calls.
 */
#include "graphics/Matrix.h"

namespace {

// Products are widened: a large translation times a rotation entry passes
// 32 bits, and the result is the same wherever it did not.
inline int32_t dot3(int64_t a0, int64_t a1, int64_t a2, int64_t b0, int64_t b1, int64_t b2, int shift) {
    return static_cast<int32_t>((a0 * b0 + a1 * b1 + a2 * b2) >> shift);
}

// Rotation rows of a x b, all from the old values.
void rotationProduct(int32_t out[9], const int32_t a[12], const int32_t b[12], int shift) {
    // Row i of a meets column j of b. out must not overlap a or b, as their entries are read again
    // after the first write, so callers pass a temporary.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out[i * 3 + j] = dot3(a[i * 3], a[i * 3 + 1], a[i * 3 + 2], b[j], b[3 + j], b[6 + j], shift);
}

// (t x R_b) >> shift.
void translationProduct(int32_t out[3], const int32_t t[3], const int32_t b[12], int shift) {
    for (int j = 0; j < 3; j++) out[j] = dot3(t[0], t[1], t[2], b[j], b[3 + j], b[6 + j], shift);
}

void applyLocal(Matrix& target, const Matrix& local) { multiplyMatrix(target, local); }

}  // namespace

void multiplyMatrix(Matrix& target, const Matrix& local) {
    // target is both a factor and the result, so both products are finished in temporaries before
    // any entry changes.
    int32_t r[9], t[3];
    rotationProduct(r, local.m, target.m, 12);
    translationProduct(t, local.m + 9, target.m, 12);
    for (int i = 0; i < 9; i++) target.m[i] = r[i];
    // Added as unsigned so that an extreme translation wraps instead of overflowing a signed sum.
    for (int j = 0; j < 3; j++) target.m[9 + j] = static_cast<int32_t>(static_cast<uint32_t>(target.m[9 + j]) + static_cast<uint32_t>(t[j]));
}

void scaleMatrix(Matrix& target, int32_t sx, int32_t sy, int32_t sz) {
    // The local translation is zero, so the target's own translation is left as it was and only
    // its rows are scaled.
    Matrix local{};
    // Turns 8 fraction bits into 12: 256 becomes 4096 and 384 becomes 6144. The shift by 12 comes
    // first, so a scale keeps its value only while its magnitude is below 2^19.
    local.m[0] = (sx << 12) >> 8;
    local.m[4] = (sy << 12) >> 8;
    local.m[8] = (sz << 12) >> 8;
    applyLocal(target, local);
}

void scaleMatrixUniform(Matrix& target, int32_t s) { scaleMatrix(target, s, s, s); }

// The second row (0, c, s) takes +y toward +z for a positive angle, the same sense as
// rotateVectorX.
void rotateMatrixX(Matrix& target, int32_t angle) {
    int32_t c = cosFixed(angle), s = sinFixed(angle);
    applyLocal(target, Matrix{{4096, 0, 0, 0, c, s, 0, -s, c, 0, 0, 0}});
}

// Here the positive sense takes +z toward +x, hence the minus sign in the first row.
void rotateMatrixY(Matrix& target, int32_t angle) {
    int32_t c = cosFixed(angle), s = sinFixed(angle);
    applyLocal(target, Matrix{{c, 0, -s, 0, 4096, 0, s, 0, c, 0, 0, 0}});
}

void rotateMatrixZ(Matrix& target, int32_t angle) {
    int32_t c = cosFixed(angle), s = sinFixed(angle);
    applyLocal(target, Matrix{{c, s, 0, -s, c, 0, 0, 0, 4096, 0, 0, 0}});
}

// Products of two 14-bit fractions carry 28, and the shift by 16 leaves the matrix's 12. With w =
// 16384 and the rest 0 the diagonal is 4096. The signs turn the opposite way from rotateMatrixZ:
// equal positive z and w take +x to -y.
void matrixFromQuaternion(Matrix& target, const Quaternion& q) {
    const int64_t x = q.x, y = q.y, z = q.z, w = q.w;
    const int64_t one = int64_t{1} << 28;
    auto twice = [](int64_t v) { return static_cast<int32_t>((v * 2) >> 16); };
    int32_t* m = target.m;
    m[0] = static_cast<int32_t>((one - 2 * z * z - 2 * y * y) >> 16);
    m[1] = twice(x * y - z * w);
    m[2] = twice(y * w + x * z);
    m[3] = twice(z * w + x * y);
    m[4] = static_cast<int32_t>((one - 2 * z * z - 2 * x * x) >> 16);
    m[5] = twice(y * z - x * w);
    m[6] = twice(x * z - y * w);
    m[7] = twice(x * w + y * z);
    m[8] = static_cast<int32_t>((one - 2 * x * x - 2 * y * y) >> 16);
}

void matrixFromAxisAngle(Matrix& target, const Vec3& axis, int32_t angle) {
    const int64_t c = cosFixed(angle), s = sinFixed(angle);
    const int64_t x = axis.x, y = axis.y, z = axis.z;
    // t is 1 - cosine. Each entry is the axis product times t, plus the cosine on the diagonal or
    // the sine times an axis component off it. An axis along x, y or z gives the same layout as
    // the matching rotateMatrix function.
    const int64_t t = 4096 - c;
    const int64_t hx = (x * t) >> 12, hy = (y * t) >> 12, hz = (z * t) >> 12;
    int32_t* m = target.m;
    m[0] = static_cast<int32_t>(((c << 12) + hx * x) >> 12);
    m[1] = static_cast<int32_t>((hx * y + z * s) >> 12);
    m[2] = static_cast<int32_t>((hx * z - y * s) >> 12);
    m[3] = static_cast<int32_t>((hx * y - z * s) >> 12);
    m[4] = static_cast<int32_t>(((c << 12) + hy * y) >> 12);
    m[5] = static_cast<int32_t>((hy * z + x * s) >> 12);
    m[6] = static_cast<int32_t>((hx * z + y * s) >> 12);
    m[7] = static_cast<int32_t>((hy * z - x * s) >> 12);
    m[8] = static_cast<int32_t>(((c << 12) + hz * z) >> 12);
    m[9] = m[10] = m[11] = 0;
}

void matrixFromDirection(Matrix& target, const Vec3& d) {
    const int64_t dx = d.x, dy = d.y, dz = d.z;
    // The root takes 32 bits; a unit d gives at most about 2^24 here. d is copied unscaled into
    // the third row, so its length is the caller's to set.
    int64_t len1 = isqrt(static_cast<uint32_t>(dy * dy + dz * dz));
    // For d along the x axis dy and dz are both 0. The divisor of 1 avoids a division by zero, and
    // the first two rows come out as zeros.
    if (len1 == 0) len1 = 1;
    const int64_t u0 = 0, u1 = (dz * 4096) / len1, u2 = (-dy * 4096) / len1;
    // u is perpendicular to d with no x part, and w is the cross product u x d. For d = (0, 0,
    // 4096), u is (0, 4096, 0) and w is (4096, 0, 0), which gives the identity rotation.
    const int64_t w0 = (u1 * dz - u2 * dy) >> 12, w1 = (u2 * dx - u0 * dz) >> 12, w2 = (u0 * dy - u1 * dx) >> 12;
    int64_t len2 = isqrt(static_cast<uint32_t>(w0 * w0 + w1 * w1 + w2 * w2));
    if (len2 == 0) len2 = 1;
    int32_t* m = target.m;
    m[0] = static_cast<int32_t>((w0 * 4096) / len2);
    m[1] = static_cast<int32_t>((w1 * 4096) / len2);
    m[2] = static_cast<int32_t>((w2 * 4096) / len2);
    m[3] = static_cast<int32_t>(u0);
    m[4] = static_cast<int32_t>(u1);
    m[5] = static_cast<int32_t>(u2);
    m[6] = d.x;
    m[7] = d.y;
    m[8] = d.z;
    m[9] = m[10] = m[11] = 0;
}

void rotateByMatrix(const Matrix& m, const Vec3& v, Vec3& out) {
    // Copying v first lets out be the same vector. The matrix's translation is not applied.
    const int32_t t[3] = {v.x, v.y, v.z};
    int32_t r[3];
    translationProduct(r, t, m.m, 12);
    out = Vec3{r[0], r[1], r[2]};
}

void translateMatrix(Matrix& target, int32_t x, int32_t y, int32_t z) {
    const int32_t p[3] = {x, y, z};
    int32_t t[3];
    // Shifting by 8 rather than 12 leaves the result 16 times larger, in the translation's
    // sixteenths: 10 units under an identity rotation add 160.
    translationProduct(t, p, target.m, 8);
    for (int j = 0; j < 3; j++) target.m[9 + j] = static_cast<int32_t>(static_cast<uint32_t>(target.m[9 + j]) + static_cast<uint32_t>(t[j]));
}

void boneMatrixFromQuaternion(BoneMatrix& target, int32_t x, int32_t y, int32_t z, int32_t w) {
    const int64_t X = int64_t{x} * 4, Y = int64_t{y} * 4, Z = int64_t{z} * 4, W = int64_t{w} * 4;
    // Inputs times 4 have 14 fraction bits, so a product has 28. Shifting by 13 instead of 14
    // doubles it as well, giving 2ab with 14 bits. The signs are laid out as in
    // matrixFromQuaternion.
    auto p = [](int64_t a, int64_t b) { return (a * b) >> 13; };
    int32_t* m = target.m;
    m[0] = static_cast<int32_t>(0x4000 - p(Z, Z) - p(Y, Y));
    m[1] = static_cast<int32_t>(p(X, Y) - p(Z, W));
    m[2] = static_cast<int32_t>(p(X, Z) + p(Y, W));
    m[3] = static_cast<int32_t>(p(X, Y) + p(Z, W));
    m[4] = static_cast<int32_t>(0x4000 - p(Z, Z) - p(X, X));
    m[5] = static_cast<int32_t>(p(Y, Z) - p(X, W));
    m[6] = static_cast<int32_t>(p(X, Z) - p(Y, W));
    m[7] = static_cast<int32_t>(p(Y, Z) + p(X, W));
    m[8] = static_cast<int32_t>(0x4000 - p(Y, Y) - p(X, X));
    m[9] = m[10] = m[11] = 0;
}

void concatBoneMatrix(BoneMatrix& a, const BoneMatrix& b) {
    // a is read by both products, so it is written only after they are done. Unlike
    // multiplyMatrix, the result replaces the matrix that acts first.
    int32_t r[9], t[3];
    rotationProduct(r, a.m, b.m, 14);
    translationProduct(t, a.m + 9, b.m, 14);
    for (int i = 0; i < 9; i++) a.m[i] = r[i];
    for (int j = 0; j < 3; j++) a.m[9 + j] = static_cast<int32_t>(static_cast<uint32_t>(b.m[9 + j]) + static_cast<uint32_t>(t[j]));
}

void concatBoneMatrixPost(BoneMatrix& a, const BoneMatrix& b) {
    int32_t r[9], t[3];
    rotationProduct(r, a.m, b.m, 14);
    translationProduct(t, a.m + 9, b.m, 14);
    for (int i = 0; i < 9; i++) a.m[i] = r[i];
    // Only a's own translation, turned by b, is stored; concatBoneMatrix adds b's translation at
    // this step.
    for (int j = 0; j < 3; j++) a.m[9 + j] = t[j];
}
