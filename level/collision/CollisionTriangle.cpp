/*
 * Tests a mesh's triangles against boxes, segments and vertical lines, in 16.16 metres. The box
 * test moves the triangle into the box's frame and looks for a separating axis, while the segment
 * test shortens a length that a caller can carry from one triangle to the next. The height query
 * first runs the flat containment test, which relies on the stored orientation, then solves the
 * plane through the stored normal, so computeNormal has to run before it and again after a vertex
 * moves.
 */
#include "level/collision/CollisionTriangle.h"

#include "core/Memory.h"
#include "level/collision/CollisionMath.h"

#include <climits>

CollisionMesh::~CollisionMesh() {
    freeBlock(triangles);
    freeBlock(vertices);
    triangles = nullptr;
    vertices = nullptr;
    triangleCount = 0;
    vertexCount = 0;
}

namespace {

Vec3 difference(const Vec3& p, const Vec3& q) { return Vec3{wrapSub(p.x, q.x), wrapSub(p.y, q.y), wrapSub(p.z, q.z)}; }

// u x v with 16.16 products, stored as s32.
Vec3 cross(const Vec3& u, const Vec3& v) {
    return Vec3{static_cast<int32_t>(mulFixed(u.y, v.z) - mulFixed(u.z, v.y)),
                static_cast<int32_t>(mulFixed(u.z, v.x) - mulFixed(u.x, v.z)),
                static_cast<int32_t>(mulFixed(u.x, v.y) - mulFixed(u.y, v.x))};
}

int64_t dot(const Vec3& u, const Vec3& v) { return mulFixed(u.x, v.x) + mulFixed(u.y, v.y) + mulFixed(u.z, v.z); }

// Widened before the negation, so INT32_MIN gives 2^31 instead of overflowing.
int64_t magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// One of the nine edge axes: the box axis k crossed with the edge e, the
// triangle projected through the two vertices that can differ on it.
bool edgeAxisSeparates(int k, const Vec3& e, const Vec3& p, const Vec3& q, const Vec3& h) {
    // This is the negated dot product with the axis; the sign is harmless because the box's
    // interval runs evenly from -radius to radius.
    auto project = [k, &e](const Vec3& v) -> int64_t {
        if (k == 0) return mulFixed(e.z, v.y) - mulFixed(e.y, v.z);
        if (k == 1) return mulFixed(e.x, v.z) - mulFixed(e.z, v.x);
        return mulFixed(e.y, v.x) - mulFixed(e.x, v.y);
    };
    // Magnitudes up to 2^31 times half sizes below 2^31 fit 64 bits.
    const int64_t fx = magnitude(e.x), fy = magnitude(e.y), fz = magnitude(e.z);
    int64_t radius;
    if (k == 0) radius = ((fz * h.y) >> 16) + ((fy * h.z) >> 16);
    else if (k == 1) radius = ((fz * h.x) >> 16) + ((fx * h.z) >> 16);
    else radius = ((fy * h.x) >> 16) + ((fx * h.y) >> 16);
    const int64_t a = project(p), b = project(q);
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    // Strict comparisons: a triangle that just touches the box is not separated from it.
    return lo > radius || hi < -radius;
}

bool boxAxisSeparates(int32_t a, int32_t b, int32_t c, int32_t half) {
    int32_t lo = a, hi = a;
    if (b < lo) lo = b;
    if (b > hi) hi = b;
    if (c < lo) lo = c;
    if (c > hi) hi = c;
    return lo > half || hi < -half;
}

}  // namespace

// The winding a, b, c sets the side the normal points to. A triangle without area leaves a zero
// normal, since normalizeVector copies very short vectors unscaled.
void CollisionTriangle::computeNormal() {
    const Vec3 n = cross(difference(*b, *a), difference(*c, *a));
    normalizeVector(normal, n);
}

// Asks whether the plane through v0 cuts a box centred on the origin. Just the signs of the dots
// count, so n needs no unit length. With n = (0, 0, 1), v0.z = 3 and h.z = 2 the dots are -5 and
// -1: the box lies wholly behind, giving 0.
int32_t triangleAxisTest(const Vec3& n, const Vec3& v0, const Vec3& h) {
    // Per axis the box corner nearest and farthest along the normal.
    auto nearCorner = [](int32_t nq, int32_t vq, int32_t hq) { return nq > 0 ? wrapSub(-hq, vq) : wrapSub(hq, vq); };
    auto farCorner = [](int32_t nq, int32_t vq, int32_t hq) { return nq > 0 ? wrapSub(hq, vq) : wrapSub(-hq, vq); };
    const Vec3 nearest{nearCorner(n.x, v0.x, h.x), nearCorner(n.y, v0.y, h.y), nearCorner(n.z, v0.z, h.z)};
    if (dot(n, nearest) > 0) return 0;
    const Vec3 farthest{farCorner(n.x, v0.x, h.x), farCorner(n.y, v0.y, h.y), farCorner(n.z, v0.z, h.z)};
    return dot(n, farthest) >= 0 ? 1 : 0;
}

int32_t triangleOverlapsBox(const CollisionTriangle& t, const AxisBox& box) {
    const Vec3 centre{static_cast<int32_t>((static_cast<int64_t>(box.minX) + box.maxX) / 2),
                      static_cast<int32_t>((static_cast<int64_t>(box.minY) + box.maxY) / 2),
                      static_cast<int32_t>((static_cast<int64_t>(box.minZ) + box.maxZ) / 2)};
    const Vec3 h{static_cast<int32_t>((static_cast<int64_t>(box.maxX) - box.minX) / 2),
                 static_cast<int32_t>((static_cast<int64_t>(box.maxY) - box.minY) / 2),
                 static_cast<int32_t>((static_cast<int64_t>(box.maxZ) - box.minZ) / 2)};
    const Vec3 v0 = difference(*t.a, centre), v1 = difference(*t.b, centre), v2 = difference(*t.c, centre);
    const Vec3 e0 = difference(v1, v0), e1 = difference(v2, v1), e2 = difference(v0, v2);

    // Each edge's own two vertices project alike; the third one decides.
    if (edgeAxisSeparates(0, e0, v0, v2, h) || edgeAxisSeparates(1, e0, v0, v2, h) ||
        edgeAxisSeparates(2, e0, v1, v2, h))
        return 0;
    if (edgeAxisSeparates(0, e1, v0, v2, h) || edgeAxisSeparates(1, e1, v0, v2, h) ||
        edgeAxisSeparates(2, e1, v0, v1, h))
        return 0;
    // e2 joins v2 and v0, so each pair must hold v1; pairing v0 with v2 would shrink the interval
    // to a point and could show a false gap.
    if (edgeAxisSeparates(0, e2, v0, v1, h) || edgeAxisSeparates(1, e2, v0, v1, h) ||
        edgeAxisSeparates(2, e2, v1, v2, h))
        return 0;

    if (boxAxisSeparates(v0.x, v1.x, v2.x, h.x) || boxAxisSeparates(v0.y, v1.y, v2.y, h.y) ||
        boxAxisSeparates(v0.z, v1.z, v2.z, h.z))
        return 0;

    // The normal is formed afresh from the edges, so this test does not depend on computeNormal.
    return triangleAxisTest(cross(e0, e1), v0, h);
}

// On entry length is the farthest distance accepted, on a hit the distance found; a miss leaves
// length and hit alone. At equal distance a later triangle replaces the earlier hit.
int32_t segmentHitsTriangle(const CollisionSegment& segment, const CollisionTriangle& t, Vec3& hit, int64_t& length) {
    const Vec3& s = segment.start;
    const Vec3& e = segment.end;
    if ((s.x < t.minX && e.x < t.minX) || (s.x > t.maxX && e.x > t.maxX) || (s.y < t.minY && e.y < t.minY) ||
        (s.y > t.maxY && e.y > t.maxY) || (s.z < t.minZ && e.z < t.minZ) || (s.z > t.maxZ && e.z > t.maxZ))
        return 0;

    // One-sided Moller-Trumbore; the products and dots stored as s32.
    const Vec3& d = segment.direction;
    const Vec3 e1 = difference(*t.b, *t.a), e2 = difference(*t.c, *t.a);
    const Vec3 p = cross(d, e2);
    const int32_t det = static_cast<int32_t>(dot(e1, p));
    // det is positive when the direction runs against the a, b, c normal, so back faces and
    // parallel segments end here, and the division below never meets zero.
    if (det < 2) return 0;
    const Vec3 tv = difference(s, *t.a);
    const int32_t u = static_cast<int32_t>(dot(tv, p));
    if (u < 0 || u > det) return 0;
    const Vec3 q = cross(tv, e1);
    const int32_t v = static_cast<int32_t>(dot(d, q));
    if (v < 0 || static_cast<int64_t>(u) + v > det) return 0;
    // u and v stay scaled by det, leaving this one division. From (1, 1, 2) straight down onto (0,
    // 0, 0), (4, 0, 0), (0, 4, 0): det 16, u 4, v 4, distance 32 / 16 = 2.
    const int64_t distance = (static_cast<int64_t>(static_cast<int32_t>(dot(e2, q))) * kCollisionOne) / det;

    // Only hits ahead of the start and within the segment count.
    if (distance < 0 || distance > length) return 0;
    length = distance;
    hit = Vec3{static_cast<int32_t>(s.x + ((distance * d.x) >> 16)), static_cast<int32_t>(s.y + ((distance * d.y) >> 16)),
               static_cast<int32_t>(s.z + ((distance * d.z) >> 16))};
    return 1;
}

int32_t pointInTriangle2D(int32_t x, int32_t y, const CollisionTriangle& t) {
    // The inner side of each edge is its right-hand side, so the edges run
    // a, c, b round a triangle of orientation +1 and a, b, c round -1.
    const Vec3& a = *t.a;
    const Vec3& o = t.orientation > 0 ? *t.c : *t.b;
    const Vec3& q = t.orientation > 0 ? *t.b : *t.c;
    auto inner = [x, y](const Vec3& from, const Vec3& to) {
        // Equality counts as inside, so a point on an edge shared by two triangles is not lost
        // between them.
        return mulFixed(wrapSub(y, from.y), wrapSub(from.x, to.x)) >= mulFixed(wrapSub(x, from.x), wrapSub(from.y, to.y));
    };
    return inner(a, o) && inner(o, q) && inner(q, a) ? 1 : 0;
}

int32_t triangleHeightAt(int32_t x, int32_t y, const CollisionTriangle& t) {
    if (!pointInTriangle2D(x, y, t)) return INT32_MIN;
    const Vec3& a = *t.a;
    const Vec3& n = t.normal;
    if (n.z == 0) return a.z;
    // The plane solved for z: with a at the origin, normal (-0.6, 0, 0.8) and x = 4, the rise is
    // 2.4 and the height 2.4 / 0.8 = 3.
    const int32_t rise = static_cast<int32_t>(mulFixed(wrapSub(a.x, x), n.x) + mulFixed(wrapSub(a.y, y), n.y));
    const int64_t h = a.z + (static_cast<int64_t>(rise) * kCollisionOne) / n.z;
    // A near-vertical plane can pass the s32 range: it is then out of reach.
    if (h > INT32_MAX) return INT32_MAX;
    // INT32_MIN is kept for a point outside the triangle, so a real height stops one above it.
    if (h <= INT32_MIN) return INT32_MIN + 1;
    return static_cast<int32_t>(h);
}
