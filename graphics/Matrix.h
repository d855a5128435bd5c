// 3 x 4 fixed-point transforms. Rows m0..m8 are rotation and scale
// (4096 = 1.0), m9..m11 the translation in sixteenths of a world unit.
// Points are rows: p' = p x R + T.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

struct Matrix {
    int32_t m[12];

    static Matrix identity() { return Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0}}; }
};

// The skeletal models' matrix: 0x4000 = 1.0 in the rotation part.
struct BoneMatrix {
    int32_t m[12];
};

// 14 fraction bits as the level stores them.
struct Quaternion {
    int16_t x, y, z, w;
};

// target := local x target (local acts first).
void multiplyMatrix(Matrix& target, const Matrix& local);
// Scales have 8 fraction bits (256 = 1.0).
void scaleMatrix(Matrix& target, int32_t sx, int32_t sy, int32_t sz);
void scaleMatrixUniform(Matrix& target, int32_t s);
void rotateMatrixX(Matrix& target, int32_t angle);
void rotateMatrixY(Matrix& target, int32_t angle);
void rotateMatrixZ(Matrix& target, int32_t angle);
// Replaces the rotation part, keeps the translation.
void matrixFromQuaternion(Matrix& target, const Quaternion& q);
// Rotation about a unit axis; translation zero.
void matrixFromAxisAngle(Matrix& target, const Vec3& axis, int32_t angle);
// A basis whose third row is d; translation zero.
void matrixFromDirection(Matrix& target, const Vec3& d);
void rotateByMatrix(const Matrix& m, const Vec3& v, Vec3& out);
// Moves the matrix to a point given in world units in its own space:
// translation += (p x R) >> 8.
void translateMatrix(Matrix& target, int32_t x, int32_t y, int32_t z);

// Quaternion with 12 fraction bits.
void boneMatrixFromQuaternion(BoneMatrix& target, int32_t x, int32_t y, int32_t z, int32_t w);
// a := a x b (a acts first).
void concatBoneMatrix(BoneMatrix& a, const BoneMatrix& b);
// a := a x R_b; b's translation is not used.
void concatBoneMatrixPost(BoneMatrix& a, const BoneMatrix& b);
