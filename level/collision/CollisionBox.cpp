#include "level/collision/CollisionBox.h"

#include "level/collision/CollisionMath.h"

void mirrorBoxZ(CollisionBox& box) {
    // Wrapping arithmetic: any stored bound comes back after two mirrors.
    box.minZ = wrapSub(kLowerMirrorZ, box.minZ);
    box.maxZ = wrapSub(kLowerMirrorZ, box.maxZ);
}

namespace {

// Bits: x below min, x above max, y below, y above, z below, z above.
uint32_t outcode(const Vec3& p, const CollisionBox& box) {
    uint32_t code = 0;
    if (p.x < box.minX) code |= 1;
    if (p.x > box.maxX) code |= 2;
    if (p.y < box.minY) code |= 4;
    if (p.y > box.maxY) code |= 8;
    if (p.z < box.minZ) code |= 16;
    if (p.z > box.maxZ) code |= 32;
    return code;
}

// Half of b - a, truncated toward zero.
int32_t halfDifference(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(b) - a) / 2); }

// Where the segment from s toward e crosses the plane `face` of one axis:
// t = (face - s) / (e - s) in 16.16, the other coordinates at t.
Vec3 pointAtFace(const Vec3& s, const Vec3& e, int32_t sAxis, int32_t eAxis, int32_t face) {
    const int64_t t = ((static_cast<int64_t>(face) - sAxis) * kCollisionOne) / (static_cast<int64_t>(eAxis) - sAxis);
    auto along = [t](int32_t from, int32_t to) {
        return static_cast<int32_t>(from + ((t * (static_cast<int64_t>(to) - from)) >> 16));
    };
    return Vec3{along(s.x, e.x), along(s.y, e.y), along(s.z, e.z)};
}

bool strictlyInside(int32_t v, int32_t lo, int32_t hi) { return lo < v && v < hi; }

int32_t coordinate(const Vec3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }
int32_t boxMin(const CollisionBox& b, int axis) { return axis == 0 ? b.minX : (axis == 1 ? b.minY : b.minZ); }
int32_t boxMax(const CollisionBox& b, int axis) { return axis == 0 ? b.maxX : (axis == 1 ? b.maxY : b.maxZ); }

}  // namespace

int32_t segmentTouchesBox(const Vec3& start, const Vec3& end, const CollisionBox& box) {
    Vec3 s = start, e = end;
    uint32_t cs = outcode(s, box), ce = outcode(e, box);
    if (cs & ce) return 0;
    if (cs == 0 || ce == 0) return 1;
    bool halved = false;
    uint32_t cm = 0;
    for (;;) {
        const Vec3 h{halfDifference(s.x, e.x), halfDifference(s.y, e.y), halfDifference(s.z, e.z)};
        if (h.x == 0 && h.y == 0 && h.z == 0) break;
        const Vec3 m{s.x + h.x, s.y + h.y, s.z + h.z};
        cm = outcode(m, box);
        halved = true;
        if (cm == 0) return 1;
        if ((cm & cs) && (cm & ce)) return 0;
        if (cm & cs) {
            s = m;
            cs = cm;
        } else {
            e = m;
            ce = cm;
        }
    }
    if (!halved) return 1;
    return (cm & cs) ? 0 : 1;
}

int32_t clipSegmentToBox(const Vec3& s, const Vec3& e, const CollisionBox& box, Vec3& out) {
    if (!segmentTouchesBox(s, e, box)) return 0;
    bool inside = true;
    for (int a = 0; a < 3; a++) inside = inside && strictlyInside(coordinate(s, a), boxMin(box, a), boxMax(box, a));
    if (inside) {
        out = s;
        return 1;
    }
    // Per axis the entry face, when the crossing lies strictly inside the
    // other two ranges; each axis clips toward the end found so far.
    Vec3 end = e;
    for (int a = 0; a < 3; a++) {
        const int32_t sa = coordinate(s, a), ea = coordinate(end, a);
        const int32_t lo = boxMin(box, a), hi = boxMax(box, a);
        int32_t face;
        if (sa < lo && lo < ea) face = lo;
        else if (ea < hi && hi < sa) face = hi;
        else continue;
        const Vec3 p = pointAtFace(s, end, sa, ea, face);
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        if (strictlyInside(coordinate(p, b), boxMin(box, b), boxMax(box, b)) &&
            strictlyInside(coordinate(p, c), boxMin(box, c), boxMax(box, c)))
            end = p;
    }
    out = end;
    return 1;
}
