/*
 * Builds small collision blocks, turns them into bytes and loads those into a CollisionWorld, then
 * compares the world's fields and query answers with values worked out by hand. The loading tests
 * cover good, empty, cut-off and badly numbered blocks as well as failing allocations. The list
 * and toggle tests change a loaded world in place: they write a box's bounds or flip its z range
 * and check the list, whose order goes by min x. Most tests start from one of two shared layouts,
 * a square with two boxes or a row of five boxes, so expected numbers trace back to those.
 */
#include "CollisionFixture.h"

#include <climits>

namespace {

using CollisionWorldTest = AllocationGuard;

// Two triangles over the unit square, linked to each other, and two boxes.
CollisionBlock squareBlock() {
    CollisionBlock b;
    b.vertices = {{0, 0, 0}, {metres(1), 0, 0}, {0, metres(1), 0}, {metres(1), metres(1), metres(2)}};
    // The first three numbers name corners and the next three name neighbours, both counted from
    // 1, and the last is the flags. The first triangle thus uses vertices[0] to vertices[2] and
    // has triangle 2 as a neighbour; its 0 and 9 give none, since there are only two triangles.
    b.triangles = {{1, 2, 3, 2, 0, 9, -1}, {4, 3, 2, 1, 0, 0, 5}};
    CollisionBlock::Box box = boxOf(metres(2), metres(3), metres(-1), metres(1), 0, metres(4), 6);
    box.sides = {1, -2, 7, 3, 4};
    // The boxes are given in ascending min x, 2 m and then 5 m, so the list must run from boxes[0]
    // to boxes[1].
    b.boxes = {box, boxOf(metres(5), metres(6), 0, metres(1), 0, metres(1))};
    return b;
}

TEST_F(CollisionWorldTest, ReadsTheBlockInItsFieldOrder) {
    auto world = worldOf(squareBlock());
    ASSERT_EQ(world->mesh.vertexCount, 4);
    ASSERT_EQ(world->mesh.triangleCount, 2);
    ASSERT_EQ(world->boxCount, 2);
    const CollisionTriangle* t = world->mesh.triangles;
    EXPECT_EQ(t[0].a, &world->mesh.vertices[0]);
    EXPECT_EQ(t[0].c, &world->mesh.vertices[2]);
    EXPECT_EQ(t[0].neighbours[0], &t[1]);
    EXPECT_EQ(t[0].neighbours[1], nullptr);  // 0: none
    EXPECT_EQ(t[0].neighbours[2], nullptr);  // past the triangle count: none
    EXPECT_EQ(t[1].neighbours[0], &t[0]);
    EXPECT_EQ(t[0].flags, -1);  // sign-extended
    EXPECT_EQ(t[1].flags, 5);

    const CollisionBox& box = world->boxes[0];
    EXPECT_EQ(box.minX, metres(2));
    EXPECT_EQ(box.maxX, metres(3));
    EXPECT_EQ(box.minY, metres(-1));
    EXPECT_EQ(box.maxY, metres(1));
    EXPECT_EQ(box.minZ, 0);
    EXPECT_EQ(box.maxZ, metres(4));
    EXPECT_EQ(box.kind, 6);
    // The block holds a single kind for each box, and loading writes it to both fields.
    EXPECT_EQ(box.kindCopy, 6);
    EXPECT_EQ(box.sideKinds[1], -2);
    EXPECT_EQ(box.sideKinds[2], 7);
    EXPECT_EQ(box.sideKinds[4], 4);

    EXPECT_EQ(world->head, &world->boxes[0]);
    EXPECT_EQ(world->tail, &world->boxes[1]);
    expectListLinked(*world);
    // After a load the queries look at the whole mesh: the query range starts at the first
    // triangle and counts both.
    EXPECT_EQ(world->queryTriangles, world->mesh.triangles);
    EXPECT_EQ(world->queryTriangleCount, 2);
}

TEST_F(CollisionWorldTest, BoundsExtentsOrientationAndNormals) {
    auto world = worldOf(squareBlock());
    EXPECT_EQ(world->minX, 0);
    // The world's bounds join triangles and boxes: min x 0 comes from the vertices, max x 6 m from
    // the second box, and the y and z limits from the first box.
    EXPECT_EQ(world->maxX, metres(6));
    EXPECT_EQ(world->minY, metres(-1));
    EXPECT_EQ(world->maxY, metres(1));
    EXPECT_EQ(world->minZ, 0);
    EXPECT_EQ(world->maxZ, metres(4));
    // The extents are not the world's span, which is 6 m in x. They match the largest single box,
    // the first one: 3 - 2 = 1 m, 1 - (-1) = 2 m and 4 - 0 = 4 m.
    EXPECT_EQ(world->extentX, metres(1));
    EXPECT_EQ(world->extentY, metres(2));
    EXPECT_EQ(world->extentZ, metres(4));

    const CollisionTriangle* t = world->mesh.triangles;
    EXPECT_EQ(t[0].minX, 0);
    EXPECT_EQ(t[0].maxX, metres(1));
    EXPECT_EQ(t[1].maxZ, metres(2));
    // (0,0) (1,0) (0,1) runs counter-clockwise seen from above: +1, normal up.
    EXPECT_EQ(t[0].orientation, 1);
    EXPECT_EQ(t[0].normal.x, 0);
    EXPECT_EQ(t[0].normal.y, 0);
    EXPECT_EQ(t[0].normal.z, 65536);
    // (1,1,2) (0,1,0) (1,0,0): also counter-clockwise; the normal leans
    // back toward -x and -y: (-2, -2, 1) / 3.
    EXPECT_EQ(t[1].orientation, 1);
    // Normals are fixed point with 65536 as one. -2/3 of that is -43690.67, so the expected -43691
    // also rules out truncation toward zero, which would give -43690.
    EXPECT_EQ(t[1].normal.x, -43691);
    EXPECT_EQ(t[1].normal.y, -43691);
    EXPECT_EQ(t[1].normal.z, 21845);

    CollisionBlock clockwise;
    // The same three corners as the first triangle of the square with the last two swapped: the
    // winding turns over, and both the orientation and the normal change sign.
    clockwise.addTriangle({0, 0, 0}, {0, metres(1), 0}, {metres(1), 0, 0});
    auto cw = worldOf(clockwise);
    EXPECT_EQ(cw->mesh.triangles[0].orientation, -1);
    EXPECT_EQ(cw->mesh.triangles[0].normal.z, -65536);
}

TEST_F(CollisionWorldTest, EmptyAndNegativeCountsGiveAnEmptyWorld) {
    CollisionBlock none;
    CollisionBlock negative;
    // A negative count is taken as an empty table and not as damage, so the load still returns 0.
    // INT16_MIN is the most negative value a 16-bit count can hold.
    negative.vertexCount = -3;
    negative.triangleCount = -1;
    negative.boxCount = INT16_MIN;
    for (const CollisionBlock* block : {&none, &negative}) {
        CollisionWorld world;
        ASSERT_EQ(loadWorld(world, collisionBlockBytes(*block)), 0);
        EXPECT_EQ(world.head, nullptr);
        EXPECT_EQ(world.queryTriangleCount, 0);
        // Each query has to cope with an empty list and no triangles, and reports no hit instead
        // of failing.
        EXPECT_EQ(world.findBoxAt({0, 0, 0}), nullptr);
        CollisionHit hit{};
        EXPECT_EQ(world.groundHeight(hit, 0, 0, metres(10), nullptr).kind, kHitNone);
        EXPECT_EQ(world.intersectSegment({0, 0, metres(5)}, {0, 0, metres(-5)}, hit), 0);
    }
}

TEST_F(CollisionWorldTest, VertexNumbersOutsideTheVerticesFailTheLoad) {
    // With four vertices the valid numbers are 1 to 4. 0 and 5 lie just outside on either side,
    // while -1 and INT16_MAX cover a negative number and one far past the end.
    for (int16_t bad : {int16_t{0}, int16_t{5}, int16_t{-1}, int16_t{INT16_MAX}}) {
        for (int corner = 0; corner < 3; corner++) {
            CollisionBlock block = squareBlock();
            // The second triangle gets the bad number, so the first is valid by itself. The load
            // must still drop both, which the triangle count of 0 shows.
            int16_t* numbers[3] = {&block.triangles[1].a, &block.triangles[1].b, &block.triangles[1].c};
            *numbers[corner] = bad;
            CollisionWorld world;
            EXPECT_EQ(loadWorld(world, collisionBlockBytes(block)), kCollisionDamaged) << bad << " " << corner;
            // The failed world answers nothing.
            EXPECT_EQ(world.mesh.triangleCount, 0);
            EXPECT_EQ(world.queryTriangleCount, 0);
            CollisionHit hit{};
            // The point a quarter metre in on both axes lies over the undamaged first triangle, so
            // a world that kept it could find ground here.
            EXPECT_EQ(world.groundHeight(hit, metres(1) / 4, metres(1) / 4, metres(1), nullptr).kind, kHitNone);
        }
    }
}

TEST_F(CollisionWorldTest, ABlockThatEndsEarlyIsDamaged) {
    const Bytes full = collisionBlockBytes(squareBlock());
    // Tries each proper prefix of the bytes, from none at all to one byte short of the full block,
    // so the end falls inside every field once. Whatever was read before the cut must not show up
    // in the list or the query range.
    for (size_t cut = 0; cut < full.size(); cut++) {
        const Bytes shorter(full.begin(), full.begin() + static_cast<long>(cut));
        CollisionWorld world;
        EXPECT_EQ(loadWorld(world, shorter), kCollisionDamaged) << cut;
        EXPECT_EQ(world.head, nullptr) << cut;
        EXPECT_EQ(world.queryTriangleCount, 0) << cut;
    }
}

TEST_F(CollisionWorldTest, AllocationFailures) {
    struct Case {
        int failAfter;
        int32_t result;
    };
    // The number is how many allocations succeed before one fails. With 0 the vertex allocation
    // fails and has a result code of its own; a failure of the second or third gives the general
    // one.
    for (const Case& c : {Case{0, kCollisionNoVertexMemory}, Case{1, kCollisionNoMemory}, Case{2, kCollisionNoMemory}}) {
        setAllocationFailureAfter(c.failAfter);
        CollisionWorld world;
        EXPECT_EQ(loadWorld(world, collisionBlockBytes(squareBlock())), c.result) << c.failAfter;
        // Switches the failure off again before the next round. The check above is an EXPECT,
        // which does not leave the test, so this line is reached even when the result is wrong.
        setAllocationFailureAfter(-1);
    }
}

TEST_F(CollisionWorldTest, StatisticsCountOnlyWhileSwitchedOn) {
    auto world = worldOf(squareBlock());
    CollisionHit hit{};
    world->castPlusX(hit, 0, 0, 0, metres(10));
    EXPECT_EQ(world->queryCounters[kCountCastPlusX], 0);
    // A marker in the slot after the seven counters; it has to survive both resets.
    world->queryCounters[7] = 9;
    // Resetting also switches the counting on. The cast made before it left its counter at 0, and
    // the calls after it are counted.
    world->resetStatistics();
    EXPECT_EQ(world->statisticsOn, 1);
    world->castMinusX(hit, 0, 0, 0, INT32_MIN);
    world->castPlusX(hit, 0, 0, 0, metres(10));
    world->castMinusY(hit, 0, 0, 0, INT32_MIN);
    world->castPlusY(hit, 0, 0, 0, metres(10));
    world->groundHeight(hit, 0, 0, 0, nullptr);
    // Ground queries are counted the same with and without the last argument, hence the 2 expected
    // below.
    world->groundHeight(hit, 0, 0, 0, &hit);
    world->collideBox({0, 1, 0, 1, 0, 1});
    // collideBox and findBeam share one counter, so one call of each makes kCountBoxOverlap 2.
    world->findBeam({0, 1, 0, 1, 0, 1});
    EXPECT_EQ(world->queryCounters[kCountCastMinusX], 1);
    EXPECT_EQ(world->queryCounters[kCountCastPlusX], 1);
    EXPECT_EQ(world->queryCounters[kCountCastMinusY], 1);
    EXPECT_EQ(world->queryCounters[kCountCastPlusY], 1);
    EXPECT_EQ(world->queryCounters[kCountGroundHeight], 2);
    EXPECT_EQ(world->queryCounters[kCountBoxOverlap], 2);
    world->resetStatistics();
    EXPECT_EQ(world->queryCounters[kCountGroundHeight], 0);
    EXPECT_EQ(world->queryCounters[7], 9);  // the eighth is not one of the seven
}

// Boxes at min x 0, 10, 20, 30, 40 m.
std::unique_ptr<CollisionWorld> rowOfBoxes() {
    CollisionBlock block;
    // Each box is 5 m wide with a 5 m gap to the next, and all share the same y and z, so only min
    // x tells them apart.
    for (int i = 0; i < 5; i++) block.boxes.push_back(boxOf(metres(10 * i), metres(10 * i + 5), 0, metres(1), 0, metres(1)));
    return worldOf(block);
}

// The bounds saved positions are held to: the geometry's, widened by what
// an object may pass them by; without geometry open, but never within a
// kilometre of the edge of 32 bits, where the game's own steps overflow.
TEST(CollisionWorldLevelBoundsTest, TheGeometryWidenedAndNeverNearThe32BitEdge) {
    const auto square = worldOf(squareBlock());
    CollisionWorld empty;
    ASSERT_EQ(loadWorld(empty, collisionBlockBytes(CollisionBlock{})), 0);
    const LevelBounds geometry = levelBounds(square.get());
    // Worked through: x reaches 6 + 3 = 9 m and y goes down to -1 - 3 = -4 m. The floor is the
    // lower of 0 and -10 m, less 2 m, so -12 m, and the top is 4 + 5 = 9 m. The limits themselves
    // still count as inside.
    const LevelBounds wide = geometry.widened(metres(3), -metres(10), metres(2), metres(5));
    // Kept in 64 bits, as are the case coordinates, so that stepping one past a limit cannot
    // overflow. kSafeExtent itself is still held and this value is not, even after widening.
    const int64_t edge = kSafeExtent + 1;
    const struct {
        const char* what;
        LevelBounds bounds;
        int64_t x, y, z;
        bool held;
    } cases[] = {
        {"inside the geometry", geometry, metres(1), 0, metres(2), true},
        {"past its edge", geometry, metres(6) + 1, 0, 0, false},
        {"widened across", wide, metres(9), -metres(4), 0, true},
        {"past the widening", wide, metres(9) + 1, 0, 0, false},
        {"below the lower of its floor and the one given", wide, 0, 0, -metres(12), true},
        {"deeper", wide, 0, 0, -metres(12) - 1, false},
        {"above", wide, 0, 0, metres(9), true},
        {"higher", wide, 0, 0, metres(9) + 1, false},
        {"no world: anywhere in reach", levelBounds(nullptr), metres(30000), -metres(30000), metres(30000), true},
        {"no geometry: near the 32-bit edge", levelBounds(&empty), 0, 0, -2147470781, false},
        {"no geometry: just inside", levelBounds(&empty), -kSafeExtent, kSafeExtent, 0, true},
        {"no geometry: just outside", levelBounds(&empty), edge, 0, 0, false},
        {"no geometry, widened: still not near it", levelBounds(&empty).widened(metres(3), 0, 0, 0), 0, -edge, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bounds.holds(c.x, c.y, c.z), c.held);
    }
}

TEST(CollisionWorldBoxList, UnlinkHeadTailMiddleAndOnly) {
    auto world = rowOfBoxes();
    CollisionBox* b = world->boxes;
    world->unlinkBox(&b[2]);
    EXPECT_EQ(listOrder(*world), (std::vector<int32_t>{0, metres(10), metres(30), metres(40)}));
    // Unlinking clears the node's own links, which is how a later call can tell that the node is
    // in no list.
    EXPECT_EQ(b[2].prev, nullptr);
    EXPECT_EQ(b[2].next, nullptr);
    world->unlinkBox(&b[0]);
    world->unlinkBox(&b[4]);
    EXPECT_EQ(listOrder(*world), (std::vector<int32_t>{metres(10), metres(30)}));
    expectListLinked(*world);
    // A node in no list changes nothing.
    world->unlinkBox(&b[2]);
    EXPECT_EQ(listOrder(*world), (std::vector<int32_t>{metres(10), metres(30)}));
    // Leaves b[3] as head and tail at once, so taking it out has to clear both ends of the list.
    world->unlinkBox(&b[1]);
    world->unlinkBox(&b[3]);
    EXPECT_EQ(world->head, nullptr);
    EXPECT_EQ(world->tail, nullptr);
}

TEST(CollisionWorldBoxList, ResortMovesANodeToItsPlace) {
    struct Case {
        const char* name;
        int node;
        int32_t newMinX;
        int32_t result;
        std::vector<int> order;  // box indices, head to tail
    };
    // The result gives the direction moved: 1 toward the tail, -1 toward the head, 0 for no move.
    // In the first case box 1 goes from 10 to 35 m, passes the boxes at 20 and 30 m and stops
    // before the one at 40 m. A box equal to its neighbour does not pass it.
    const Case cases[] = {
        {"grew past two", 1, metres(35), 1, {0, 2, 3, 1, 4}},
        {"ran off the tail", 1, metres(99), 1, {0, 2, 3, 4, 1}},
        {"shrank past one", 3, metres(15), -1, {0, 1, 3, 2, 4}},
        {"ran off the head", 3, metres(-1), -1, {3, 0, 1, 2, 4}},
        {"head moved back", 0, metres(-5), 0, {0, 1, 2, 3, 4}},
        {"still between", 2, metres(11), 0, {0, 1, 2, 3, 4}},
        {"equal keeps order", 2, metres(10), 0, {0, 1, 2, 3, 4}},
        {"equal to a later one", 1, metres(20), 0, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        auto world = rowOfBoxes();
        CollisionBox* b = world->boxes;
        // The caller writes the new min x first and then has the one box sorted in again; the rest
        // of the list is still in order at that point.
        b[c.node].minX = c.newMinX;
        EXPECT_EQ(world->resortBox(&b[c.node]), c.result) << c.name;
        std::vector<int> order;
        for (const CollisionBox* n = world->head; n; n = n->next) order.push_back(static_cast<int>(n - b));
        EXPECT_EQ(order, c.order) << c.name;
        expectListLinked(*world);
    }
}

TEST(CollisionWorldBoxToggle, LowerThenRaiseRestoresTheExactBounds) {
    CollisionBlock block;
    // The odd 123 and 7 units would show any rounding when the bounds are brought back.
    block.boxes = {boxOf(0, metres(2), 0, metres(2), metres(1) + 123, metres(3) - 7)};
    auto world = worldOf(block);
    CollisionBox* box = &world->boxes[0];
    const Vec3 inside{metres(1), metres(1), metres(2)};

    EXPECT_EQ(world->toggleBox(inside, false), box);
    EXPECT_LT(box->maxZ, kLoweredBelowZ);
    // Mirroring the z range leaves its two ends in place, so the former top ends up below the
    // former bottom. No height lies between them, and ordinary lookups pass the box by.
    EXPECT_GT(box->minZ, box->maxZ);
    // Lowering replaces z with -0x280000 - z. Doing it twice gives -0x280000 - (-0x280000 - z) =
    // z, so the old bounds need not be stored anywhere.
    EXPECT_EQ(box->minZ, -0x280000 - (metres(1) + 123));
    // Lowered: nothing contains the point any more, so lowering again finds nothing.
    EXPECT_EQ(world->findBoxAt(inside), nullptr);
    EXPECT_EQ(world->toggleBox(inside, false), nullptr);
    EXPECT_EQ(world->findLoweredBoxAt(inside), box);
    // A lowered box is looked up by the place it has when raised: the point at 2 m finds it, while
    // 4 m is above its top of just under 3 m.
    EXPECT_EQ(world->findLoweredBoxAt({metres(1), metres(1), metres(4)}), nullptr);

    EXPECT_EQ(world->toggleBox(inside, true), box);
    EXPECT_EQ(box->minZ, metres(1) + 123);
    EXPECT_EQ(box->maxZ, metres(3) - 7);
    EXPECT_EQ(box->minX, 0);
    EXPECT_EQ(world->head, box);
    // Raised: there is no lowered box to raise.
    EXPECT_EQ(world->toggleBox(inside, true), nullptr);
    EXPECT_EQ(world->findBoxAt(inside), box);
}

TEST(CollisionWorldBoxToggle, MirrorOfExtremeBoundsComesBack) {
    CollisionBox box{};
    box.minZ = INT32_MIN;
    // Subtracted from -0x280000, INT32_MAX gives -2150105087, which does not fit in 32 bits. The
    // result has to wrap and not clamp, or the second mirroring could not restore the bound.
    box.maxZ = INT32_MAX;
    mirrorBoxZ(box);
    mirrorBoxZ(box);
    EXPECT_EQ(box.minZ, INT32_MIN);
    EXPECT_EQ(box.maxZ, INT32_MAX);
}

}  // namespace
