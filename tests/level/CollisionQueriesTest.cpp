#include "CollisionFixture.h"

#include <climits>

namespace {

// A box from (0, 0, 0) to (2, 2, 2) m.
CollisionBlock cubeBlock(int8_t kind = 0) {
    CollisionBlock block;
    block.boxes = {boxOf(0, metres(2), 0, metres(2), 0, metres(2), kind)};
    return block;
}

struct PointCase {
    const char* name;
    Vec3 p;
    bool inside;
};

TEST(CollisionQueriesFindBoxAt, FacesAreInside) {
    auto world = worldOf(cubeBlock());
    const PointCase cases[] = {
        {"centre", {metres(1), metres(1), metres(1)}, true},
        {"min corner", {0, 0, 0}, true},
        {"max corner", {metres(2), metres(2), metres(2)}, true},
        {"top face", {metres(1), metres(1), metres(2)}, true},
        {"past max x", {metres(2) + 1, metres(1), metres(1)}, false},
        {"before min x", {-1, metres(1), metres(1)}, false},
        {"past max y", {metres(1), metres(2) + 1, metres(1)}, false},
        {"below", {metres(1), metres(1), -1}, false},
    };
    for (const PointCase& c : cases) EXPECT_EQ(world->findBoxAt(c.p) != nullptr, c.inside) << c.name;
}

TEST(CollisionQueriesFindBoxByBounds, AllSixBoundsMustMatch) {
    CollisionBlock block = cubeBlock();
    block.boxes.push_back(boxOf(metres(1), metres(3), 0, metres(2), 0, metres(2)));
    auto world = worldOf(block);
    EXPECT_EQ(world->findBoxByBounds({metres(1), metres(3), 0, metres(2), 0, metres(2)}), &world->boxes[1]);
    EXPECT_EQ(world->findBoxByBounds({metres(1), metres(3), 0, metres(2), 0, metres(2) + 1}), nullptr);
}

// A triangle standing on the diagonal x + y = 2 m, from z 0 to 2 m.
CollisionBlock diagonalWall() {
    CollisionBlock block;
    block.addTriangle({metres(2), 0, 0}, {0, metres(2), 0}, {metres(1), metres(1), metres(2)});
    return block;
}

struct OverlapCase {
    const char* name;
    AxisBox q;
    int32_t result;
    int32_t kind;
};

TEST(CollisionQueriesCollideBox, BoxesThenTriangles) {
    CollisionBlock block = diagonalWall();
    block.boxes = {boxOf(metres(10), metres(12), 0, metres(2), 0, metres(2))};
    auto world = worldOf(block);
    const OverlapCase cases[] = {
        {"touches the box's face", {metres(12), metres(13), 0, metres(1), 0, metres(1)}, 1, kHitBox},
        {"one unit past the face", {metres(12) + 1, metres(13), 0, metres(1), 0, metres(1)}, 0, kHitNone},
        {"straddles the wall", {metres(1) - 100, metres(1) + 100, metres(1) - 100, metres(1) + 100, 0, metres(1)}, 1,
         kHitTriangle},
        // Inside the triangle's bounding box but on the near side of the wall.
        {"corner of the bounds", {0, metres(1) / 2, 0, metres(1) / 2, 0, metres(1)}, 0, kHitNone},
        {"above the apex", {metres(1) - 100, metres(1) + 100, metres(1) - 100, metres(1) + 100, metres(3), metres(4)},
         0, kHitNone},
    };
    for (const OverlapCase& c : cases) {
        EXPECT_EQ(world->collideBox(c.q), c.result) << c.name;
        EXPECT_EQ(world->lastHitKind, c.kind) << c.name;
        EXPECT_EQ(world->lastHitBox, c.kind == kHitBox ? &world->boxes[0] : nullptr) << c.name;
        EXPECT_EQ(world->lastHitTriangle, c.kind == kHitTriangle ? &world->mesh.triangles[0] : nullptr) << c.name;
    }
}

TEST(CollisionQueriesPushOut, SmallerPushPerAxisLargestOverBoxes) {
    CollisionBlock block;
    block.boxes = {boxOf(0, metres(10), 0, metres(10), 0, metres(10)),
                   boxOf(metres(8), metres(11), 0, metres(10), 0, metres(10))};
    auto world = worldOf(block);
    Vec3 push{7, 7, 7};
    // x: box 1 pushes toward + by 10 m + 1 - 9 m, box 2 by 11 m + 1 - 9 m;
    // y and z: toward - by 3 m + 1 - 0.
    ASSERT_EQ(world->pushOut({metres(9), metres(12), metres(2), metres(3), metres(2), metres(3)}, push), 1);
    EXPECT_EQ(push.x, metres(2) + 1);
    EXPECT_EQ(push.y, -(metres(3) + 1));
    EXPECT_EQ(push.z, -(metres(3) + 1));
    EXPECT_EQ(world->pushOut({metres(20), metres(21), 0, 1, 0, 1}, push), 0);
    EXPECT_EQ(push.x, 0);
    EXPECT_EQ(push.y, 0);
    EXPECT_EQ(push.z, 0);
}

TEST(CollisionQueriesFindBeam, FirstOverlappingBeam) {
    CollisionBlock block;
    block.boxes = {boxOf(0, metres(4), 0, metres(1), 0, metres(1), kBoxKindLedge),
                   boxOf(metres(1), metres(2), 0, metres(1), 0, metres(1), kBoxKindBeam),
                   boxOf(metres(1), metres(2), 0, metres(1), 0, metres(1), kBoxKindBeam)};
    auto world = worldOf(block);
    EXPECT_EQ(world->findBeam({metres(1), metres(3), 0, metres(1), 0, metres(1)}), &world->boxes[1]);
    EXPECT_EQ(world->findBeam({metres(3), metres(4), 0, metres(1), 0, metres(1)}), nullptr);
}

TEST(CollisionQueriesProbeEdges, FacesInsideTheProbeAgainstTheDirection) {
    // A ledge from x 1 to 3 m, y 0 to 2 m, z 0 to 2 m; its +x side is closed.
    CollisionBlock block;
    CollisionBlock::Box ledge = boxOf(metres(1), metres(3), 0, metres(2), 0, metres(2), kBoxKindLedge);
    ledge.sides = {0, 0, kSideKindClosed, 0, 0};
    block.boxes = {ledge, boxOf(metres(1), metres(3), 0, metres(2), 0, metres(2), 1)};
    auto world = worldOf(block);

    EdgeProbe probe{};
    // Moving +x, a probe that holds the ledge's -x face and its top.
    const AxisBox q{0, metres(2), metres(1), metres(3), metres(1), metres(3)};
    ASSERT_EQ(world->probeEdges({1, 0, 0}, q, probe), 1);
    EXPECT_EQ(probe.box, &world->boxes[0]);
    EXPECT_EQ(probe.limitX, metres(1));
    EXPECT_EQ(probe.sumX, -65536);
    // y: d.y is 0, so both sides are looked at; only the +y face lies inside.
    EXPECT_EQ(probe.limitY, metres(2));
    EXPECT_EQ(probe.sumY, 65536);
    // z: the top lies inside: limit from the middle up to the top.
    EXPECT_EQ(probe.limitZ, metres(2));
    EXPECT_EQ(probe.sumZ, 65536);

    // Moving -x toward the closed +x face from beyond it: only the top counts.
    const AxisBox beyond{metres(2), metres(4), 0, metres(2), metres(1), metres(3)};
    ASSERT_EQ(world->probeEdges({-1, 0, 0}, beyond, probe), 1);
    EXPECT_EQ(probe.limitX, metres(2));
    EXPECT_EQ(probe.sumX, 0);
    EXPECT_EQ(probe.sumZ, 65536);

    // A probe box wholly inside the ledge meets no face; the plain box is ignored.
    const AxisBox within{metres(2), metres(2) + 10, metres(1), metres(1) + 10, metres(1), metres(1) + 10};
    EXPECT_EQ(world->probeEdges({0, 0, 0}, within, probe), 0);
    EXPECT_EQ(probe.box, nullptr);
    EXPECT_EQ(probe.limitX, metres(2) + 5);
}

TEST(CollisionQueriesCasts, NearestWallAlongEachAxis) {
    // Walls at x 4..5 m and 7..8 m, and at y 10..11 m, all 0..3 m high.
    CollisionBlock block;
    block.boxes = {boxOf(metres(4), metres(5), 0, metres(2), 0, metres(3)),
                   boxOf(metres(6), metres(9), metres(10), metres(11), 0, metres(3)),
                   boxOf(metres(7), metres(8), 0, metres(2), 0, metres(3))};
    auto world = worldOf(block);
    CollisionBox* b = world->boxes;
    CollisionHit hit{};

    world->castMinusX(hit, metres(10), metres(1), metres(1), INT32_MIN);
    EXPECT_EQ(hit.kind, kHitBox);
    EXPECT_EQ(hit.box, &b[2]);
    EXPECT_EQ(hit.x, metres(8));
    world->castMinusX(hit, metres(10), metres(1), metres(1), metres(8));  // limit excludes a face at the limit
    EXPECT_EQ(hit.box, nullptr);
    EXPECT_EQ(hit.kind, kHitNone);
    world->castMinusX(hit, metres(10), metres(1), metres(5), INT32_MIN);  // above the walls
    EXPECT_EQ(hit.kind, kHitNone);

    world->castPlusX(hit, 0, metres(1), metres(1), metres(100));
    EXPECT_EQ(hit.box, &b[0]);
    EXPECT_EQ(hit.x, metres(4));
    world->castPlusX(hit, metres(4), metres(1), metres(1), metres(4));  // limit equal to x
    EXPECT_EQ(hit.kind, kHitNone);

    world->castPlusY(hit, metres(7), metres(3), metres(1), metres(100));
    EXPECT_EQ(hit.box, &b[1]);
    EXPECT_EQ(hit.y, metres(10));
    world->castMinusY(hit, metres(7), metres(20), metres(1), INT32_MIN);
    EXPECT_EQ(hit.box, &b[1]);
    EXPECT_EQ(hit.y, metres(11));
    world->castMinusY(hit, metres(20), metres(20), metres(1), INT32_MIN);  // past every max x
    EXPECT_EQ(hit.kind, kHitNone);
}

TEST(CollisionQueriesCasts, LoweredBoxIsNotMet) {
    auto world = worldOf(cubeBlock());
    ASSERT_NE(world->toggleBox({metres(1), metres(1), metres(1)}, false), nullptr);
    CollisionHit hit{};
    EXPECT_EQ(world->castPlusX(hit, metres(-1), metres(1), metres(1), metres(10)).kind, kHitNone);
    EXPECT_EQ(world->castMinusX(hit, metres(3), metres(1), metres(1), INT32_MIN).kind, kHitNone);
    EXPECT_EQ(world->castPlusY(hit, metres(1), metres(-1), metres(1), metres(10)).kind, kHitNone);
    EXPECT_EQ(world->castMinusY(hit, metres(1), metres(3), metres(1), INT32_MIN).kind, kHitNone);
    // Its top now lies below -20 m and is still ground.
    world->groundHeight(hit, metres(1), metres(1), metres(1), nullptr);
    EXPECT_EQ(hit.kind, kHitBox);
    EXPECT_EQ(hit.z, -0x280000 - metres(2));
}

// Floors at 0 m and 3 m over the unit square as triangles, in stored order:
// upper floor first; and a box from 1 m to 2 m under part of it.
struct Floors {
    std::unique_ptr<CollisionWorld> world;
    CollisionTriangle* upper;
    CollisionTriangle* lower;
};

Floors twoFloors() {
    CollisionBlock block;
    block.addTriangle({0, 0, metres(3)}, {metres(4), 0, metres(3)}, {0, metres(4), metres(3)});
    block.addTriangle({0, 0, 0}, {metres(4), 0, 0}, {0, metres(4), 0});
    block.boxes = {boxOf(0, metres(1), 0, metres(1), metres(1), metres(2))};
    Floors f{worldOf(block), nullptr, nullptr};
    f.upper = &f.world->mesh.triangles[0];
    f.lower = &f.world->mesh.triangles[1];
    return f;
}

struct GroundCase {
    const char* name;
    Vec3 p;
    int32_t kind;
    int32_t z;
};

TEST(CollisionQueriesGroundHeight, OverhangsBoxesAndEqualHeights) {
    Floors f = twoFloors();
    const int32_t half = metres(1) / 2;
    const GroundCase cases[] = {
        {"above both floors", {half, half, metres(5)}, kHitTriangle, metres(3)},
        {"floor height equal to z", {half, half, metres(3)}, kHitTriangle, metres(3)},
        {"between: box top below, overhang above", {half, half, metres(2) + 5}, kHitBox, metres(2)},
        {"under the box, over the ground", {half, half, metres(1) - 5}, kHitTriangle, 0},
        {"beside the box", {metres(2), metres(1), metres(2)}, kHitTriangle, 0},
        {"outside everything", {metres(5), metres(5), metres(5)}, kHitNone, 0},
        {"below the ground", {half, half, -1}, kHitNone, 0},
    };
    for (const GroundCase& c : cases) {
        CollisionHit hit{};
        f.world->groundHeight(hit, c.p.x, c.p.y, c.p.z, nullptr);
        EXPECT_EQ(hit.kind, c.kind) << c.name;
        if (c.kind != kHitNone) {
            EXPECT_EQ(hit.z, c.z) << c.name;
        }
    }
}

TEST(CollisionQueriesGroundHeight, TheHintIsTriedFirst) {
    // Both floors over the point at a height above them: the first accepted
    // wins, so the hint decides between them.
    Floors f = twoFloors();
    const int32_t x = metres(3), y = metres(1) / 2, z = metres(10);
    CollisionHit hit{};
    f.world->groundHeight(hit, x, y, z, nullptr);
    EXPECT_EQ(hit.triangle, f.upper);

    CollisionHit previous{};
    previous.triangle = f.lower;
    f.world->groundHeight(hit, x, y, z, &previous);
    EXPECT_EQ(hit.triangle, f.lower);
    EXPECT_EQ(hit.z, 0);

    // The record may be its own hint.
    f.world->groundHeight(hit, x, y, z, &hit);
    EXPECT_EQ(hit.triangle, f.lower);

    // A hint that is not one of this world's triangles is not followed.
    Floors other = twoFloors();
    previous.triangle = other.lower;
    f.world->groundHeight(hit, x, y, z, &previous);
    EXPECT_EQ(hit.triangle, f.upper);
}

TEST(CollisionQueriesGroundHeight, NeighboursOfTheHintComeNext) {
    CollisionBlock block = terrainBlock(4, 4, metres(1), 0);
    auto world = worldOf(block);
    CollisionHit hint{};
    // Triangle 0 lies under (0.2, 0.2); its neighbour, triangle 1, under (0.8, 0.8).
    hint.triangle = &world->mesh.triangles[0];
    CollisionHit hit{};
    world->groundHeight(hit, metres(1) * 8 / 10, metres(1) * 8 / 10, metres(10), &hint);
    EXPECT_EQ(hit.kind, kHitTriangle);
    EXPECT_EQ(hit.triangle, &world->mesh.triangles[1]);
}

TEST(CollisionQueriesTriangleTests, PointInTriangleAndHeight) {
    // A slope rising 1 m per metre along x, in both windings.
    CollisionBlock block;
    block.addTriangle({0, 0, 0}, {metres(2), 0, metres(2)}, {0, metres(2), 0});
    block.addTriangle({0, 0, 0}, {0, metres(2), 0}, {metres(2), 0, metres(2)});
    auto world = worldOf(block);
    for (int i = 0; i < 2; i++) {
        const CollisionTriangle& t = world->mesh.triangles[i];
        EXPECT_EQ(t.orientation, i == 0 ? 1 : -1);
        EXPECT_EQ(pointInTriangle2D(metres(1) / 2, metres(1) / 2, t), 1) << i;
        EXPECT_EQ(pointInTriangle2D(metres(1), metres(1), t), 1) << i;   // on the long edge
        EXPECT_EQ(pointInTriangle2D(0, 0, t), 1) << i;                   // a corner
        EXPECT_EQ(pointInTriangle2D(metres(1) + 1, metres(1) + 1, t), 0) << i;
        EXPECT_EQ(pointInTriangle2D(-1, metres(1), t), 0) << i;
        EXPECT_EQ(triangleHeightAt(metres(1) / 2, metres(1) / 4, t), metres(1) / 2) << i;
        EXPECT_EQ(triangleHeightAt(metres(3), 0, t), INT32_MIN) << i;
    }
}

struct SegmentCase {
    const char* name;
    Vec3 start, end;
    int32_t result;
    int32_t kind;
    Vec3 point;
};

TEST(CollisionQueriesIntersectSegment, RayTriangleCases) {
    // The ground over (0..4, 0..4) m at height 0, facing up.
    CollisionBlock block;
    block.addTriangle({0, 0, 0}, {metres(4), 0, 0}, {0, metres(4), 0});
    auto world = worldOf(block);
    const int32_t x = metres(1), y = metres(1);
    const SegmentCase cases[] = {
        {"down through it", {x, y, metres(2)}, {x, y, metres(-2)}, 1, kHitTriangle, {x, y, 0}},
        {"ends on it", {x, y, metres(2)}, {x, y, 0}, 1, kHitTriangle, {x, y, 0}},
        {"ends short of it", {x, y, metres(2)}, {x, y, 1000}, 0, kHitNone, {x, y, 1000}},
        // The plane lies behind the start: the line meets it, the segment does not.
        {"behind the start", {x, y, -1000}, {x, y, metres(-2)}, 0, kHitNone, {x, y, metres(-2)}},
        {"from below (back face)", {x, y, metres(-2)}, {x, y, metres(2)}, 0, kHitNone, {x, y, metres(2)}},
        {"beside it", {metres(3), metres(3), metres(2)}, {metres(3), metres(3), metres(-2)}, 0, kHitNone,
         {metres(3), metres(3), metres(-2)}},
        {"along it (parallel)", {x, y, 100}, {x + metres(1), y, 100}, 0, kHitNone, {x + metres(1), y, 100}},
        {"zero length", {x, y, metres(1)}, {x, y, metres(1)}, 0, kHitNone, {x, y, metres(1)}},
    };
    for (const SegmentCase& c : cases) {
        CollisionHit hit{};
        EXPECT_EQ(world->intersectSegment(c.start, c.end, hit), c.result) << c.name;
        EXPECT_EQ(hit.kind, c.kind) << c.name;
        EXPECT_EQ(hit.x, c.point.x) << c.name;
        EXPECT_EQ(hit.y, c.point.y) << c.name;
        EXPECT_EQ(hit.z, c.point.z) << c.name;
    }
}

TEST(CollisionQueriesIntersectSegment, NearestOfBoxAndTriangle) {
    // A 2 m cube standing on the ground triangle.
    CollisionBlock block;
    block.addTriangle({metres(-10), metres(-10), 0}, {metres(30), metres(-10), 0}, {metres(-10), metres(30), 0});
    block.boxes = {boxOf(0, metres(2), 0, metres(2), 0, metres(2))};
    auto world = worldOf(block);
    CollisionHit hit{};

    // Down onto the cube's top: the box clips the end, the ground lies past it.
    ASSERT_EQ(world->intersectSegment({metres(1), metres(1), metres(5)}, {metres(1), metres(1), metres(-1)}, hit), 1);
    EXPECT_EQ(hit.kind, kHitBox);
    EXPECT_EQ(hit.box, &world->boxes[0]);
    EXPECT_EQ(hit.z, metres(2));

    // Beside the cube the ground is hit; the start lies inside nothing.
    ASSERT_EQ(world->intersectSegment({metres(5), metres(1), metres(5)}, {metres(5), metres(1), metres(-1)}, hit), 1);
    EXPECT_EQ(hit.kind, kHitTriangle);
    EXPECT_EQ(hit.z, 0);

    // Horizontally into the cube's -x face.
    ASSERT_EQ(world->intersectSegment({metres(-3), metres(1), metres(1)}, {metres(3), metres(1), metres(1)}, hit), 1);
    EXPECT_EQ(hit.kind, kHitBox);
    EXPECT_EQ(hit.x, 0);
    EXPECT_EQ(hit.y, metres(1));

    // Along the top edge: the box is touched, but no face holds the
    // crossing strictly inside, so the end stays where it was.
    ASSERT_EQ(world->intersectSegment({metres(-1), metres(2), metres(2)}, {metres(3), metres(2), metres(2)}, hit), 1);
    EXPECT_EQ(hit.kind, kHitBox);
    EXPECT_EQ(hit.x, metres(3));

    // A start strictly inside the cube is its own hit point.
    ASSERT_EQ(world->intersectSegment({metres(1), metres(1), metres(1)}, {metres(9), metres(9), metres(9)}, hit), 1);
    EXPECT_EQ(hit.kind, kHitBox);
    EXPECT_EQ(hit.x, metres(1));
    EXPECT_EQ(hit.z, metres(1));
}

struct TouchCase {
    const char* name;
    Vec3 s, e;
    int32_t touches;
};

TEST(CollisionQueriesSegmentBox, TouchesAndClips) {
    CollisionBox box{};
    box.minX = box.minY = box.minZ = 0;
    box.maxX = box.maxY = box.maxZ = metres(2);
    const TouchCase cases[] = {
        {"both left", {metres(-2), metres(1), metres(1)}, {-1, metres(1), metres(1)}, 0},
        {"start inside", {metres(1), metres(1), metres(1)}, {metres(9), metres(9), metres(9)}, 1},
        {"end on a face", {metres(-2), metres(1), metres(1)}, {0, metres(1), metres(1)}, 1},
        {"crossing", {metres(-2), metres(1), metres(1)}, {metres(4), metres(1), metres(1)}, 1},
        {"past the corner", {metres(-1), metres(2) + 10, metres(1)}, {metres(2) + 10, metres(-1), metres(1)}, 1},
        {"above it", {metres(-1), metres(3), metres(1)}, {metres(3), metres(3), metres(1)}, 0},
        // No bit shared by the ends; the first midpoint shares one with each.
        {"misses the corner", {metres(-1), metres(11) / 2, metres(1)}, {metres(11) / 2, metres(-1), metres(1)}, 0},
    };
    for (const TouchCase& c : cases) EXPECT_EQ(segmentTouchesBox(c.s, c.e, box), c.touches) << c.name;

    Vec3 out{};
    // A start on a face is not strictly inside: the entry point is the face point.
    ASSERT_EQ(clipSegmentToBox({0, metres(1), metres(1)}, {metres(4), metres(1), metres(1)}, box, out), 1);
    EXPECT_EQ(out.x, metres(4));
    // The entry point is taken at t = 2/6 on the segment, truncated: it
    // falls a hair short of the face.
    ASSERT_EQ(clipSegmentToBox({metres(-2), metres(1), metres(1)}, {metres(4), metres(1), metres(1)}, box, out), 1);
    EXPECT_EQ(out.x, -2);
    EXPECT_EQ(out.y, metres(1));
    EXPECT_EQ(clipSegmentToBox({metres(-2), 0, 0}, {-1, 0, 0}, box, out), 0);
}

}  // namespace
