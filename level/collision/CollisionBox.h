// The collision world's boxes: nodes of the list sorted by min x, the query
// box, and the segment tests against a box.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

// Box kinds: a beam or pole, and a ledge; both are climbable edges.
constexpr int32_t kBoxKindBeam = 4;
constexpr int32_t kBoxKindLedge = 6;
// A side the edge probe skips.
constexpr int32_t kSideKindClosed = 7;

// A box is raised (solid) while its max z is at least -20.0 m; lowering and
// raising mirror both z bounds about that height: z' = -40.0 m - z.
constexpr int32_t kLoweredBelowZ = -0x140000;
constexpr int32_t kLowerMirrorZ = -0x280000;

// One box of the sorted list; objects link nodes of their own of the same
// layout. Bounds in 16.16 metres.
struct CollisionBox {
    int32_t kindCopy;
    int32_t minX, maxX, minY, maxY, minZ, maxZ;
    CollisionBox* prev;
    CollisionBox* next;
    int32_t kind;
    // Side 0, then the vertical faces -x, +x, -y, +y.
    int32_t sideKinds[5];
};

// A query box of six 16.16 bounds.
struct AxisBox {
    int32_t minX, maxX, minY, maxY, minZ, maxZ;
};

// Mirrors both z bounds about -20.0 m; twice restores them exactly.
void mirrorBoxZ(CollisionBox& box);

// 1 when the segment s-e may touch the box (outcodes, then halving), else 0.
int32_t segmentTouchesBox(const Vec3& s, const Vec3& e, const CollisionBox& box);
// 1 when the segment s-e meets the box, with out the entry point on the
// first face found (s itself when it lies strictly inside, e when no face
// holds the crossing); 0 when it misses. out may be e.
int32_t clipSegmentToBox(const Vec3& s, const Vec3& e, const CollisionBox& box, Vec3& out);
