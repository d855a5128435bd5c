// The questions characters, objects, the level and its camera ask the
// collision world. Box walks stop at the first node whose min x passes the
// query's largest x: the list is sorted by min x.
#include "level/collision/CollisionWorld.h"

#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// An inverted range, such as the z range of a lowered box, holds nothing.
bool holds(int32_t lo, int32_t v, int32_t hi) { return lo <= v && v <= hi; }

bool overlaps(const CollisionBox& n, const AxisBox& q) {
    // Touching counts: a box ending at 5 meets a query starting at 5. The extra 1 in pushOut rests
    // on this.
    return n.minX <= q.maxX && q.minX <= n.maxX && n.minY <= q.maxY && q.minY <= n.maxY && n.minZ <= q.maxZ &&
           q.minZ <= n.maxZ;
}

bool boundsOverlap(const CollisionTriangle& t, const AxisBox& q) {
    return t.minX <= q.maxX && q.minX <= t.maxX && t.minY <= q.maxY && q.minY <= t.maxY && t.minZ <= q.maxZ &&
           q.minZ <= t.maxZ;
}

void clearHit(CollisionHit& out) {
    // The coordinates are left alone, so a cast or height query that misses keeps the x, y and z
    // already in out; kind tells the result.
    out.kind = kHitNone;
    out.triangle = nullptr;
    out.box = nullptr;
}

void boxHit(CollisionHit& out, CollisionBox* box) {
    out.kind = kHitBox;
    out.triangle = nullptr;
    out.box = box;
}

// The walk of the four axis casts: while `more` holds, a node that `meets`
// the query gives its face as the answer and as the new limit, so the
// nearest wall wins (the first found of equal ones).
template <class More, class Meets>
CollisionHit& castToFace(CollisionHit& out, int32_t& answer, int32_t CollisionBox::*face, int32_t limit,
                         CollisionBox* head, More more, Meets meets) {
    clearHit(out);
    for (CollisionBox* n = head; n && more(*n, limit); n = n->next) {
        if (meets(*n, limit)) {
            answer = (*n).*face;
            boxHit(out, n);
            // The narrowed limit goes to both tests, so a later node counts only if its face is
            // nearer to the start.
            limit = answer;
        }
    }
    return out;
}

// Summed in 64 bits, as two large coordinates of one sign can pass 32. The half rounds toward
// zero: -3 and 0 give -1.
int32_t midpoint(int32_t lo, int32_t hi) { return static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2); }

}  // namespace

CollisionBox* CollisionWorld::findBoxAt(const Vec3& p) const {
    for (CollisionBox* n = head; n && n->minX <= p.x; n = n->next)
        if (p.x <= n->maxX && holds(n->minY, p.y, n->maxY) && holds(n->minZ, p.z, n->maxZ)) return n;
    return nullptr;
}

bool CollisionWorld::holdsPoint(int64_t x, int64_t y, int64_t z, int64_t headroom) const {
    if (minX > maxX) return true;
    return x >= minX && x <= maxX && y >= minY && y <= maxY && z >= minZ && z <= int64_t{maxZ} + headroom;
}

bool CollisionWorld::holdsWorldPoint(const Vec3& p, int64_t headroom) const {
    auto fixed = [](int32_t v) { return int64_t{v} * 65536 / 100; };
    return holdsPoint(fixed(p.x), fixed(p.y), fixed(p.z), headroom);
}

CollisionBox* CollisionWorld::findBoxByBounds(const AxisBox& b) const {
    for (CollisionBox* n = head; n; n = n->next)
        if (n->minX == b.minX && n->maxX == b.maxX && n->minY == b.minY && n->maxY == b.maxY && n->minZ == b.minZ &&
            n->maxZ == b.maxZ)
            return n;
    return nullptr;
}

// Boxes come before triangles and the first contact ends the search, whether or not it is the
// nearest. The lastHit fields are rewritten on every path, so they describe the latest call, a
// miss included.
int32_t CollisionWorld::collideBox(const AxisBox& q) {
    count(kCountBoxOverlap);
    for (CollisionBox* n = head; n && n->minX <= q.maxX; n = n->next) {
        if (overlaps(*n, q)) {
            lastHitKind = kHitBox;
            lastHitTriangle = nullptr;
            lastHitBox = n;
            return 1;
        }
    }
    for (int32_t i = 0; i < queryTriangleCount && queryTriangles[i].minX <= q.maxX; i++) {
        CollisionTriangle& t = queryTriangles[i];
        if (boundsOverlap(t, q) && triangleOverlapsBox(t, q)) {
            lastHitKind = kHitTriangle;
            lastHitTriangle = &t;
            lastHitBox = nullptr;
            return 1;
        }
    }
    lastHitKind = kHitNone;
    lastHitTriangle = nullptr;
    lastHitBox = nullptr;
    return 0;
}

int32_t CollisionWorld::pushOut(const AxisBox& q, Vec3& push) const {
    // Per axis the largest push toward + and toward - over all boxes.
    int64_t plus[3] = {0, 0, 0}, minus[3] = {0, 0, 0};
    bool any = false;
    for (CollisionBox* n = head; n && n->minX <= q.maxX; n = n->next) {
        if (!overlaps(*n, q)) continue;
        any = true;
        const int32_t nodeLo[3] = {n->minX, n->minY, n->minZ}, nodeHi[3] = {n->maxX, n->maxY, n->maxZ};
        const int32_t queryLo[3] = {q.minX, q.minY, q.minZ}, queryHi[3] = {q.maxX, q.maxY, q.maxZ};
        for (int a = 0; a < 3; a++) {
            // The 1 clears the inclusive bounds. For a node 0..10 and a query 8..15, plus is 10 +
            // 1 - 8 = 3 and minus is 15 + 1 - 0 = 16; the smaller wins, and the query would land
            // on 11..18.
            const int64_t towardPlus = static_cast<int64_t>(nodeHi[a]) + 1 - queryLo[a];
            const int64_t towardMinus = static_cast<int64_t>(queryHi[a]) + 1 - nodeLo[a];
            if (towardPlus <= towardMinus) {
                if (towardPlus > plus[a]) plus[a] = towardPlus;
            } else if (towardMinus > minus[a]) {
                minus[a] = towardMinus;
            }
        }
    }
    // Pushes from opposite sides offset each other: 3 toward plus and 5 toward minus give -2. Each
    // axis is answered on its own, so against a single box moving by one component is enough.
    push = Vec3{static_cast<int32_t>(plus[0] - minus[0]), static_cast<int32_t>(plus[1] - minus[1]),
                static_cast<int32_t>(plus[2] - minus[2])};
    return any ? 1 : 0;
}

CollisionBox* CollisionWorld::findBeam(const AxisBox& q) {
    count(kCountBoxOverlap);
    for (CollisionBox* n = head; n && n->minX <= q.maxX; n = n->next)
        if (overlaps(*n, q) && n->kind == kBoxKindBeam) return n;
    return nullptr;
}

int32_t CollisionWorld::probeEdges(const Vec3& d, const AxisBox& q, EdgeProbe& probe) const {
    probe.found = 0;
    probe.box = nullptr;
    probe.sumX = probe.sumY = probe.sumZ = 0;
    // Limits start at the probe box's leading side, its middle for no direction.
    probe.limitX = d.x > 0 ? q.maxX : (d.x < 0 ? q.minX : midpoint(q.minX, q.maxX));
    probe.limitY = d.y > 0 ? q.maxY : (d.y < 0 ? q.minY : midpoint(q.minY, q.maxY));
    probe.limitZ = d.z > 0 ? q.maxZ : (d.z < 0 ? q.minZ : midpoint(q.minZ, q.maxZ));
    for (CollisionBox* n = head; n && n->minX <= q.maxX; n = n->next) {
        if (!overlaps(*n, q) || (n->kind != kBoxKindLedge && n->kind != kBoxKindBeam)) continue;
        bool met = false;
        // A min face counts when its side is not closed, the direction does not point toward minus
        // and the probe box begins before it. A probe 0..10 going +x against a box 6..20 gets
        // limitX 6 and sumX -1.0.
        if (n->sideKinds[1] != kSideKindClosed && d.x >= 0 && q.minX < n->minX) {
            probe.limitX = std::min(probe.limitX, n->minX);
            probe.sumX -= kCollisionOne;
            met = true;
        }
        // Not an else: with d.x 0 both faces can count. For a probe 0..10 around a box 4..6 the
        // limit starts at 5, goes to 4, then to 6, and the sums cancel.
        if (n->sideKinds[2] != kSideKindClosed && d.x <= 0 && n->maxX < q.maxX) {
            probe.limitX = std::max(probe.limitX, n->maxX);
            probe.sumX += kCollisionOne;
            met = true;
        }
        if (n->sideKinds[3] != kSideKindClosed && d.y >= 0 && q.minY < n->minY) {
            probe.limitY = std::min(probe.limitY, n->minY);
            probe.sumY -= kCollisionOne;
            met = true;
        }
        if (n->sideKinds[4] != kSideKindClosed && d.y <= 0 && n->maxY < q.maxY) {
            probe.limitY = std::max(probe.limitY, n->maxY);
            probe.sumY += kCollisionOne;
            met = true;
        }
        // The z faces do not consult sideKinds; direction and overhang alone decide.
        if (d.z >= 0 && q.minZ < n->minZ) {
            probe.limitZ = std::min(probe.limitZ, n->minZ);
            probe.sumZ -= kCollisionOne;
            met = true;
        }
        if (d.z <= 0 && n->maxZ < q.maxZ) {
            probe.limitZ = std::max(probe.limitZ, n->maxZ);
            probe.sumZ += kCollisionOne;
            met = true;
        }
        if (met) {
            probe.found = 1;
            // With several boxes met this keeps the last in list order, while the limits and sums
            // gather from all of them.
            probe.box = n;
        }
    }
    return probe.found;
}

int32_t CollisionWorld::intersectSegment(const Vec3& start, const Vec3& end, CollisionHit& hit) const {
    Vec3 point = end;
    clearHit(hit);
    // Every box: the end is clipped to each entry face found.
    for (CollisionBox* n = head; n; n = n->next) {
        // point is both the end tested and the clipped result, so each box sees the segment the
        // earlier ones left, and the last hit is the nearest.
        if (clipSegmentToBox(start, point, *n, point)) {
            hit.kind = kHitBox;
            hit.box = n;
        }
    }
    CollisionSegment segment;
    segment.start = start;
    segment.end = point;
    // Measured to the clipped end, so a triangle behind the box found is out of reach.
    segment.length = normalizeVector(segment.direction, Vec3{wrapSub(point.x, start.x), wrapSub(point.y, start.y),
                                                             wrapSub(point.z, start.z)});
    // Without length there is no direction to test along, and a box hit already found stands.
    if (segment.length > 0) {
        for (int32_t i = 0; i < queryTriangleCount; i++) {
            // segment.length shrinks with each hit, so a later triangle must be at least as near
            // to replace it.
            if (segmentHitsTriangle(segment, queryTriangles[i], point, segment.length)) {
                // hit.box may still name the box behind this triangle; kind says which pointer
                // counts.
                hit.kind = kHitTriangle;
                hit.triangle = &queryTriangles[i];
            }
        }
    }
    hit.x = point.x;
    hit.y = point.y;
    hit.z = point.z;
    return hit.kind != kHitNone ? 1 : 0;
}

CollisionHit& CollisionWorld::castMinusX(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit) {
    count(kCountCastMinusX);
    return castToFace(
        out, out.x, &CollisionBox::maxX, limit, head, [x](const CollisionBox& n, int32_t) { return n.minX <= x; },
        [=](const CollisionBox& n, int32_t lim) {
            // The limit is a coordinate, not a distance, and here it rises toward x. From x 10
            // with limit 0, a wall at 3 raises it to 3 and one at 7 then replaces it. The list is
            // not sorted by max x, so the walk cannot stop at the first wall.
            return n.maxX <= x && n.maxX > lim && holds(n.minY, y, n.maxY) && holds(n.minZ, z, n.maxZ);
        });
}

CollisionHit& CollisionWorld::castPlusX(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit) {
    count(kCountCastPlusX);
    // The walk itself stops at the limit, which falls with every wall found.
    return castToFace(
        out, out.x, &CollisionBox::minX, limit, head, [](const CollisionBox& n, int32_t lim) { return n.minX < lim; },
        [=](const CollisionBox& n, int32_t) {
            // Nodes that begin before x are passed over, so a box around the start is no wall. As
            // min x never falls along the list, the first node that meets the query ends the walk.
            return n.minX >= x && holds(n.minY, y, n.maxY) && holds(n.minZ, z, n.maxZ);
        });
}

CollisionHit& CollisionWorld::castMinusY(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit) {
    count(kCountCastMinusY);
    return castToFace(
        out, out.y, &CollisionBox::maxY, limit, head, [x](const CollisionBox& n, int32_t) { return n.minX <= x; },
        [=](const CollisionBox& n, int32_t lim) {
            return n.maxX >= x && n.maxY <= y && n.maxY > lim && holds(n.minZ, z, n.maxZ);
        });
}

CollisionHit& CollisionWorld::castPlusY(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit) {
    count(kCountCastPlusY);
    return castToFace(
        out, out.y, &CollisionBox::minY, limit, head, [x](const CollisionBox& n, int32_t) { return n.minX <= x; },
        [=](const CollisionBox& n, int32_t lim) {
            // Here the limit falls: from y 0 with limit 10, a wall at 8 is replaced by a later one
            // at 5, and a wall at exactly 10 is not hit.
            return n.maxX >= x && n.minY >= y && n.minY < lim && holds(n.minZ, z, n.maxZ);
        });
}

const CollisionTriangle* CollisionWorld::ownTriangle(const CollisionTriangle* t) const {
    // A hint kept from another world (one since cleared) is not followed.
    const auto p = reinterpret_cast<uintptr_t>(t);
    // The addresses are compared as integers because the hint may belong to another array, and it
    // is not dereferenced. The remainder test rejects an address inside a triangle rather than at
    // its start. With no triangles first equals end and no hint passes.
    const auto first = reinterpret_cast<uintptr_t>(mesh.triangles);
    const auto end = reinterpret_cast<uintptr_t>(mesh.triangles + mesh.triangleCount);
    if (!t || p < first || p >= end || (p - first) % sizeof(CollisionTriangle) != 0) return nullptr;
    return t;
}

CollisionHit& CollisionWorld::groundHeight(CollisionHit& out, int32_t x, int32_t y, int32_t z,
                                           const CollisionHit* previous) {
    count(kCountGroundHeight);
    // Taken first: previous may be out itself.
    const CollisionTriangle* hint = previous ? ownTriangle(previous->triangle) : nullptr;
    clearHit(out);
    int32_t best = INT32_MIN;
    for (CollisionBox* n = head; n && n->minX <= x; n = n->next) {
        if (x <= n->maxX && holds(n->minY, y, n->maxY) && n->maxZ <= z && n->maxZ > best) {
            best = n->maxZ;
            out.z = best;
            boxHit(out, n);
        }
    }
    // best goes along so that a triangle replaces the box only when it is higher.
    groundHeightOnTriangles(out, x, y, z, best, hint);
    return out;
}

void CollisionWorld::groundHeightOnTriangles(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t best,
                                             const CollisionTriangle* hint) const {
    auto accept = [&](const CollisionTriangle* t) {
        // The bounds rule a triangle out before its plane is solved; null neighbours end here too.
        if (!t || x < t->minX || x > t->maxX || y < t->minY || y > t->maxY || t->minZ > z || t->maxZ <= best)
            return false;
        const int32_t h = triangleHeightAt(x, y, *t);
        // triangleHeightAt gives INT32_MIN outside the triangle, which is never above best, so
        // this also rejects points that only the bounds let through.
        if (h <= best || h > z) return false;
        out.z = h;
        out.kind = kHitTriangle;
        out.triangle = const_cast<CollisionTriangle*>(t);
        return true;
    };
    if (hint) {
        // The hint and its neighbours are tried before the scan, and the first one accepted ends
        // the search even if another triangle lies higher.
        if (accept(hint)) return;
        for (const CollisionTriangle* n : hint->neighbours)
            if (accept(n)) return;
    }
    for (int32_t i = 0; i < queryTriangleCount && queryTriangles[i].minX <= x; i++)
        if (accept(&queryTriangles[i])) return;
}
