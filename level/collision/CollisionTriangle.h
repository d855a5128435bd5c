// The collision world's triangle mesh and the tests made against one
// triangle: box overlap, segment hit, height under a point.
#pragma once

#include "graphics/FixedMath.h"
#include "level/collision/CollisionBox.h"

#include <cstdint>

struct CollisionTriangle {
    Vec3* a;
    Vec3* b;
    Vec3* c;
    CollisionTriangle* neighbours[3];
    int32_t flags;
    int32_t minX, maxX, minY, maxY, minZ, maxZ;
    // +1 when b and c run one way round a seen from above, -1 the other.
    int8_t orientation;
    Vec3 normal;

    // The unit normal (b - a) x (c - a).
    void computeNormal();
};

// The vertex and triangle arrays of the world; it frees them.
struct CollisionMesh {
    CollisionMesh() = default;
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;
    virtual ~CollisionMesh();

    int32_t vertexCount = 0;
    Vec3* vertices = nullptr;
    int32_t triangleCount = 0;
    CollisionTriangle* triangles = nullptr;
};

// A segment as the triangle test takes it; all 16.16.
struct CollisionSegment {
    Vec3 start;
    Vec3 direction;  // unit
    int64_t length;
    Vec3 end;
};

// 1 when the triangle overlaps the box (separating axes, bounds inclusive).
int32_t triangleOverlapsBox(const CollisionTriangle& t, const AxisBox& box);
// The plane test of the overlap: 1 when the plane of normal n through v0
// (relative to the box centre) meets the box of half sizes h.
int32_t triangleAxisTest(const Vec3& n, const Vec3& v0, const Vec3& h);
// 1 when the segment meets the triangle's front at 0 <= t <= length: length
// becomes t and hit the point there; else 0.
int32_t segmentHitsTriangle(const CollisionSegment& segment, const CollisionTriangle& t, Vec3& hit, int64_t& length);
// The height of the triangle's plane at (x, y), or the smallest s32 when
// the point lies outside the triangle seen from above.
int32_t triangleHeightAt(int32_t x, int32_t y, const CollisionTriangle& t);
// 1 when (x, y) lies inside the triangle or on an edge, seen from above.
int32_t pointInTriangle2D(int32_t x, int32_t y, const CollisionTriangle& t);
