/*
 * Takes a trail effect through its life: setup() builds a ring of segments in a mesh, addSegment()
 * or addFlatSegment() feeds it positions, age() moves segments along the fade and drops them, and
 * drawTrail() hands the live ones to the renderer. The cases read the trail's fields, its mesh and
 * gSetupCalls, which lists the triangles that reached the setup stage. Neighbouring segments share
 * a cross-section, and the ring checks rest on that.
 */
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/Mesh.h"
#include "tests/graphics/EffectsFixture.h"

#include <algorithm>
#include <vector>

namespace {

class TrailEffectTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        trail = createZeroed<TrailEffect>(int16_t{0});
        ASSERT_NE(trail, nullptr);
    }
    void TearDown() override {
        // The trail goes before the fixture does, because destroying it lowers the live counts
        // kept in gGame.
        destroyZeroed(trail);
        EffectsFixture::TearDown();
    }
    // The level's set-up, then started as the level hands a trail out.
    void startLevelTrail(int32_t style = 0) {
        ASSERT_EQ(trail->setup(6, kLevelTrailTexture, 2, 111, 559), 1);
        // reset() leaves active at 0, so active has to be set after it.
        trail->reset();
        trail->active = 1;
        trail->colourStyle = style;
    }
    // An ordinary trail has four vertices to a cross-section: segment s starts at vertex 4s and
    // ends at 4s + 4, where segment s + 1 starts. A flat trail has two.
    const Vertex& vertex(int i) const { return trail->mesh->vertexArray()[i]; }
    const Triangle& triangle(int i) const { return trail->mesh->subMeshes[0][i]; }

    TrailEffect* trail = nullptr;
};

TEST_F(TrailEffectTest, SetupBuildsTheRingAndMarksItsTexture) {
    const int32_t vertices = gGame->liveVertexCount, triangles = gGame->liveTriangleCount;
    ASSERT_EQ(trail->setup(10, kHeroTrailTexture, 1, 31, 511), 1);
    // The counts fit 4 x capacity + 16 vertices and 4 x capacity + 4 triangles: 56 and 44 for 10,
    // 40 and 28 for 6.
    EXPECT_EQ(trail->mesh->vertexCount, 56);
    EXPECT_EQ(trail->mesh->triangleCounts[0], 44);
    EXPECT_EQ(trail->mesh->materialIds[0], 0);
    EXPECT_EQ(trail->mesh->flags & 3, 3);
    EXPECT_EQ(gGame->liveVertexCount - vertices, 56);
    EXPECT_EQ(gGame->liveTriangleCount - triangles, 44);
    EXPECT_EQ(trail->halfWidth, 5);
    EXPECT_EQ(trail->delay, 2);
    EXPECT_EQ(trail->capacity, 10);
    EXPECT_EQ(trail->textureSlot, level->textureLibrary.find(kHeroTrailTexture));
    EXPECT_EQ(level->textureLibrary.needFlags(kHeroTrailTexture) & kTextureNeeded, kTextureNeeded);
    // Set up again: the old ring goes, the counts stay balanced.
    ASSERT_EQ(trail->setup(6, kLevelTrailTexture, 2, 111, 559), 1);
    EXPECT_EQ(gGame->liveVertexCount - vertices, 40);
    EXPECT_EQ(gGame->liveTriangleCount - triangles, 28);
    destroyZeroed(trail);
    // Keeps TearDown from destroying the trail a second time.
    trail = nullptr;
    EXPECT_EQ(gGame->liveVertexCount, vertices);
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
}

TEST_F(TrailEffectTest, SetupFailures) {
    const int32_t vertices = gGame->liveVertexCount, triangles = gGame->liveTriangleCount;
    // The age array, the mesh, then each of the mesh's blocks.
    for (int failAfter = 0; failAfter < 7; failAfter++) {
        // Lets failAfter allocations through and fails the next, so each pass stops setup() one
        // allocation later. A failed setup() must leave the counts as they were.
        setAllocationFailureAfter(failAfter);
        EXPECT_EQ(trail->setup(6, kLevelTrailTexture, 2, 111, 559), 0) << failAfter;
        setAllocationFailureAfter(-1);
        EXPECT_EQ(gGame->liveVertexCount, vertices) << failAfter;
        EXPECT_EQ(gGame->liveTriangleCount, triangles) << failAfter;
        trail->addSegment(1, 2, 3);  // harmless without a ring
        trail->addSegment(4, 5, 6);
        trail->age();
    }
    EXPECT_EQ(trail->setup(6, kLevelTrailTexture, 2, 111, 559), 1);
    EXPECT_EQ(trail->setup(0, kLevelTrailTexture, 2, 111, 559), 0);
    // 4 x 16380 + 16 = 65536 vertices, so this is the smallest capacity whose vertex count no
    // longer fits 16 bits.
    EXPECT_EQ(trail->setup(16380, kLevelTrailTexture, 2, 111, 559), 0);
}

TEST_F(TrailEffectTest, FadeCurve) {
    startLevelTrail();
    // Ages 0 to 2 give 0 and the two values passed to setup(). The rest follows in two equal
    // steps, 559 + (1023 - 559) / 2 = 791 and then 1023, where the curve stays.
    const int32_t expected[] = {0, 111, 559, 791, 1023, 1023, 1023};
    for (int a = 0; a < 7; a++) EXPECT_EQ(trail->fadeAt(a), expected[a]) << a;
}

TEST_F(TrailEffectTest, FirstPointThenSegments) {
    startLevelTrail();
    trail->setWidthFromAngle(0);
    EXPECT_EQ(trail->offsetX, 5);
    EXPECT_EQ(trail->offsetY, 0);
    // A segment needs two points, so the first one only writes a cross-section: vertices 0 and 1
    // lie 5 either side in x, 2 and 3 in z.
    trail->addSegment(100, 200, 300);
    EXPECT_EQ(trail->liveSegments, 0);
    EXPECT_EQ(vertex(0).modelX, 105);
    EXPECT_EQ(vertex(1).modelX, 95);
    EXPECT_EQ(vertex(2).modelZ, 305);
    EXPECT_EQ(vertex(3).modelZ, 295);
    trail->addSegment(110, 200, 300);
    EXPECT_EQ(trail->liveSegments, 1);
    EXPECT_EQ(vertex(4).modelX, 115);
    // Two crossed ribbons join the cross-sections: quad 0, 1, 5, 4 and quad 3, 2, 6, 7, two
    // triangles each.
    const uint16_t expected[4][3] = {{0, 5, 4}, {0, 1, 5}, {3, 2, 6}, {3, 6, 7}};
    for (int t = 0; t < 4; t++) {
        for (int k = 0; k < 3; k++) EXPECT_EQ(triangle(t).vertexIndices[k], expected[t][k]) << t;
        EXPECT_EQ(triangle(t).mode, 0x7B840000u);
        EXPECT_EQ(triangle(t).flags, 0x10u);
    }
}

TEST_F(TrailEffectTest, SegmentsAgeOutAndTheTrailGoesIdle) {
    startLevelTrail();
    trail->addSegment(0, 0, 0);
    trail->addSegment(10, 0, 0);
    // Dropped when its age reaches 5 (above delay + duration).
    for (int tick = 1; tick <= 4; tick++) {
        trail->age();
        EXPECT_EQ(trail->liveSegments, 1) << tick;
    }
    // Delay 2 plus duration 2 is 4, so the fifth call drops the segment. The ring's start moves
    // past it, and the empty trail switches itself off.
    trail->age();
    EXPECT_EQ(trail->liveSegments, 0);
    EXPECT_EQ(trail->firstSegment, 1);
    EXPECT_EQ(trail->active, 0);
}

TEST_F(TrailEffectTest, RingWrapsOntoTheLastCrossSection) {
    startLevelTrail();
    // One segment a tick keeps at most five alive in a ring of six.
    for (int tick = 0; tick <= 7; tick++) {
        trail->addSegment(tick * 10, 0, 0);
        EXPECT_LE(trail->liveSegments, 5) << tick;
        trail->age();
    }
    // Segment 0 was written again and starts where segment 5 ended.
    EXPECT_EQ(trail->firstSegment, 3);
    EXPECT_EQ(vertex(0).modelX, 60);
    EXPECT_EQ(vertex(4).modelX, 70);
}

TEST_F(TrailEffectTest, FullRingGivesUpItsOldestSegments) {
    startLevelTrail();
    trail->addSegment(0, 0, 0);
    // Added faster than they age: the ring never holds more than it can.
    for (int i = 1; i <= 20; i++) {
        trail->addSegment(i * 10, 0, 0);
        ASSERT_LE(trail->liveSegments, trail->capacity) << i;
        // No live segment starts at the cross-section just written.
        const int32_t newest = (trail->firstSegment + trail->liveSegments - 1) % trail->capacity;
        // Writing slot n also writes cross-section n + 1, where slot n + 1 starts, so that slot
        // must be dropped first or its start would jump. newest + 1 is not wrapped: slot 5 ends at
        // cross-section 6, where no slot starts.
        for (int32_t s = 0; s < trail->liveSegments; s++) {
            const int32_t slot = (trail->firstSegment + s) % trail->capacity;
            if (slot != newest) {
                EXPECT_NE(slot, newest + 1) << i;
            }
        }
    }
    // The segments still chain end to start, oldest to newest.
    for (int32_t s = 0; s + 1 < trail->liveSegments; s++) {
        const int32_t slot = (trail->firstSegment + s) % trail->capacity;
        // Below slot 5 both sides are the same vertex; at slot 5 vertex 24 is compared with its
        // repeat, vertex 0.
        EXPECT_EQ(vertex(4 * slot + 4).modelX, vertex(4 * ((slot + 1) % trail->capacity)).modelX) << s;
    }
    for (int tick = 0; tick < 6; tick++) trail->age();
    EXPECT_EQ(trail->liveSegments, 0);
}

TEST_F(TrailEffectTest, FlatTrailColours) {
    startLevelTrail(2);
    trail->flat = 1;
    // Each call gives both ends of one cross-section: the first writes vertices 0 and 1, the
    // second 2 and 3.
    trail->addFlatSegment(Vec3{0, 0, 0}, Vec3{0, 0, 50});
    trail->addFlatSegment(Vec3{20, 0, 0}, Vec3{20, 0, 50});
    const Triangle& first = triangle(0);
    const Triangle& second = triangle(1);
    const uint16_t firstIndices[3] = {0, 3, 2}, secondIndices[3] = {0, 1, 3};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(first.vertexIndices[k], firstIndices[k]);
        EXPECT_EQ(second.vertexIndices[k], secondIndices[k]);
    }
    auto rgb = [](const TriangleCorner& c) { return c.r << 16 | c.g << 8 | c.b; };
    const int a = 254 << 16 | 131 << 8 | 0, b = 254 << 16 | 239 << 8 | 154;
    // The new end shows table B for one tick.
    EXPECT_EQ(rgb(first.corners[0]), a);
    EXPECT_EQ(rgb(first.corners[1]), b);
    EXPECT_EQ(rgb(first.corners[2]), b);
    EXPECT_EQ(rgb(second.corners[0]), a);
    EXPECT_EQ(rgb(second.corners[1]), a);
    EXPECT_EQ(rgb(second.corners[2]), b);
    trail->age();
    for (const Triangle* t : {&first, &second})
        for (const TriangleCorner& c : t->corners) EXPECT_EQ(rgb(c), a);
    EXPECT_EQ(vertex(2).modelX, 20);
    EXPECT_EQ(vertex(3).modelZ, 50);
}

// The sword's trail, fed a blade's two ends each tick as the hero feeds it,
// draws each live segment as the one quad between two of those blade
// positions, also once the ring has wrapped; no corner lies anywhere else.
TEST_F(TrailEffectTest, AFlatTrailDrawsOnlyTheBladesOwnPositions) {
    ASSERT_EQ(trail->setup(10, kHeroTrailTexture, 1, 31, 511), 1);
    trail->reset();
    lookAlongY();
    std::vector<Vec3> fed;
    int32_t drawnTicks = 0;
    for (int32_t tick = 0; tick < 25; tick++) {
        SCOPED_TRACE(tick);
        trail->active = 1;
        const Vec3 base{-60 + 4 * tick, 400, -20}, tip{-50 + 4 * tick, 400, 40};
        trail->addFlatSegment(base, tip);
        fed.push_back(base);
        fed.push_back(tip);
        gSetupCalls.clear();
        trail->drawTrail(*renderer);
        // The blade's path has to stay in view: a culled triangle would be missing from this
        // count, and a clipped one would bring corners that were never fed.
        EXPECT_EQ(static_cast<int32_t>(gSetupCalls.size()), 2 * trail->liveSegments);
        drawnTicks += !gSetupCalls.empty();
        for (const SetupCall& call : gSetupCalls) {
            for (const Vertex& v : call.vertices) {
                const Vec3 corner{v.modelX, v.modelY, v.modelZ};
                EXPECT_TRUE(std::find(fed.begin(), fed.end(), corner) != fed.end())
                    << corner.x << ", " << corner.y << ", " << corner.z;
            }
        }
        trail->age();
    }
    EXPECT_EQ(drawnTicks, 24);
}

TEST_F(TrailEffectTest, StyleOutsideTheTableDrawsAsStyleZero) {
    startLevelTrail(9);
    trail->addSegment(0, 0, 0);
    trail->addSegment(10, 0, 0);
    EXPECT_EQ(triangle(0).corners[0].g, 255);
}

TEST_F(TrailEffectTest, DrawsItsLiveSegmentsWithTheFade) {
    startLevelTrail();
    trail->setWidthFromAngle(0);
    trail->addSegment(-40, 400, 0);
    trail->addSegment(40, 400, 0);
    lookAlongY();
    EXPECT_EQ(trail->drawTrail(*renderer), 1);
    EXPECT_EQ(renderer->verticesSubmitted, 4);
    ASSERT_FALSE(gSetupCalls.empty());
    for (const SetupCall& call : gSetupCalls) {
        EXPECT_EQ(call.kind, 1);
        EXPECT_EQ(call.texture, texture(kLevelTrailTexture));
    }
    // Age 0: v_new = 1023 - fadeAt (0), v_old = 1023 - fadeAt (1).
    const Triangle& t0 = triangle(0);
    EXPECT_EQ(t0.corners[0].v, 1023 - 111);
    EXPECT_EQ(t0.corners[1].u, 1023);
    EXPECT_EQ(t0.corners[1].v, 1023);
    // Corner 1 is vertex 1 here, on the older end; in triangle 0 it is vertex 5, on the newer end.
    EXPECT_EQ(triangle(1).corners[1].v, 1023 - 111);
    EXPECT_EQ(renderer->matrixStack.current, 0);
}

TEST_F(TrailEffectTest, NothingToDraw) {
    startLevelTrail();
    lookAlongY();
    EXPECT_EQ(trail->drawTrail(*renderer), 0);  // no segments
    trail->addSegment(0, 400, 0);
    trail->addSegment(10, 400, 0);
    // With a live segment in the ring, each 0 below comes from the one condition changed.
    trail->active = 0;
    EXPECT_EQ(trail->drawTrail(*renderer), 0);
    trail->active = 1;
    // A trail whose texture is missing is not drawn.
    trail->textureSlot = level->textureLibrary.find(kAbsentTexture);
    EXPECT_EQ(trail->drawTrail(*renderer), 0);
    trail->textureSlot = nullptr;
    EXPECT_EQ(trail->drawTrail(*renderer), 0);
    EXPECT_TRUE(gSetupCalls.empty());
    EXPECT_EQ(renderer->verticesSubmitted, 0);
}

TEST_F(TrailEffectTest, ResetLeavesAnIdleEmptyRing) {
    startLevelTrail();
    trail->addSegment(0, 0, 0);
    trail->addSegment(10, 0, 0);
    trail->trailMatrix.m[9] = 99;
    trail->offsetX = 3;
    trail->flat = 1;
    trail->reset();
    EXPECT_EQ(trail->liveSegments, 0);
    EXPECT_EQ(trail->firstSegment, 0);
    EXPECT_EQ(trail->firstPointPending, 1);
    EXPECT_EQ(trail->active, 0);
    EXPECT_EQ(trail->flat, 0);
    EXPECT_EQ(trail->offsetX, 0);
    EXPECT_EQ(trail->trailMatrix.m[9], 0);
    EXPECT_EQ(trail->ages[0], 0);
}

}  // namespace
