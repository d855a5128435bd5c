/*
 * Checks how a set of quads, each given by an anchor point and a size, is allocated, filled, drawn
 * and queued, and how the level's screen quads and transparent queue behave on top of it. The
 * fixture holds one set; makeRow sizes and fills it, lookAlongY places the view, and a draw then
 * either reaches the triangle setups at once or leaves the set in level->transparentQueue until
 * flushTransparent. Setups are observed through the global gSetupCalls, which the tests clear by
 * hand between cases. Refilling a row puts its alphas back to 31, so a test changes alphas after
 * makeRow and before drawing.
 */
#include "graphics/effects/BillboardSet.h"
#include "graphics/meshes/Mesh.h"
#include "tests/graphics/EffectsFixture.h"

#include <algorithm>

namespace {

class BillboardSetTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        set = createZeroed<BillboardSet>();
        ASSERT_NE(set, nullptr);
    }
    // Undoes SetUp in reverse, so the set is released while the base fixture is still up.
    void TearDown() override {
        destroyZeroed(set);
        EffectsFixture::TearDown();
    }
    // n quads of kind k in a row, 500 units ahead of the camera.
    void makeRow(int32_t n, int32_t kind, uint16_t textureId = kEffectTexture) {
        // A failed ASSERT here leaves this helper and not the calling test, which then goes on
        // with whatever the set holds.
        ASSERT_EQ(set->allocate(n), 0);
        // Quad i stands at x = -200 + 100 i, so five quads span -200 to 200 and a larger index
        // lies further right. Anchor 0x11 centres the 40 x 40 quad on its point.
        for (int32_t i = 0; i < n; i++)
            set->setQuad(i, -200 + i * 100, 500, 0, 40, 40, 0x11, level->textureLibrary.find(textureId), 0, 0, 1023,
                         1023, kind);
    }
    // Screen x of the quads that reached a setup, left to right.
    std::vector<int32_t> drawnX() const {
        std::vector<int32_t> xs;
        // Vertex 0 of a setup is the quad's top-left corner, so these values lie half a quad to
        // the left of the anchors.
        for (const SetupCall& c : gSetupCalls) xs.push_back(c.vertices[0].screenX);
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    BillboardSet* set = nullptr;
};

// The mesh has one vertex more than it has quads: 5 quads need 6 vertices, 2 need 3. Allocating
// again with another size must give the old mesh back, which is why the live counts end 3 and 2
// above the start and not 9 and 7.
TEST_F(BillboardSetTest, AllocateBuildsMeshAndArrays) {
    const int32_t vertices = gGame->liveVertexCount, triangles = gGame->liveTriangleCount;
    ASSERT_EQ(set->allocate(5), 0);
    EXPECT_EQ(set->quadCount, 5);
    EXPECT_EQ(set->mesh->vertexCount, 6);
    EXPECT_EQ(set->mesh->triangleCounts[0], 5);
    EXPECT_EQ(set->materialCount, 1);
    EXPECT_EQ(set->textureSlots[0], nullptr);
    EXPECT_EQ(set->materialIds[0], 0);
    EXPECT_EQ(gGame->liveVertexCount - vertices, 6);
    EXPECT_EQ(gGame->liveTriangleCount - triangles, 5);
    ASSERT_EQ(set->allocate(2), 0);
    EXPECT_EQ(gGame->liveVertexCount - vertices, 3);
    EXPECT_EQ(gGame->liveTriangleCount - triangles, 2);
}

// Fails each stage of allocate in turn and checks that the set stays usable. The argument is the
// number of allocations that still succeed: 0 to 5 hit the mesh object and its blocks (-1), 6 and
// 7 the material arrays (-6), 8 to 10 the quad arrays (-2).
TEST_F(BillboardSetTest, AllocateFailures) {
    struct Case {
        int failAfter;
        int32_t result;
    };
    // The mesh object, its five blocks, the two material arrays, the three quad arrays.
    const Case cases[] = {{0, -1}, {1, -1}, {3, -1}, {5, -1}, {6, -6}, {7, -6}, {8, -2}, {9, -2}, {10, -2}};
    for (const Case& c : cases) {
        setAllocationFailureAfter(c.failAfter);
        EXPECT_EQ(set->allocate(3), c.result) << c.failAfter;
        setAllocationFailureAfter(-1);
        // After a failure the set may have no arrays to write to, so filling and drawing it have
        // to be harmless, with drawDefault still answering 1. The hook is switched off first so
        // that it cannot affect these calls.
        set->setQuad(0, 0, 0, 0, 8, 8, 0, nullptr, 0, 0, 0, 0, 3);
        lookAlongY();
        EXPECT_EQ(set->drawDefault(*renderer, 0), 1);
    }
    EXPECT_EQ(set->allocate(3), 0);
}

TEST_F(BillboardSetTest, SameSizeIsRefreshedWithoutAllocating) {
    ASSERT_EQ(set->setupSingle(1, 40, 20, level->textureLibrary.find(kEffectTexture), 0, 1023, 1023, 0), 0);
    // These two values are spoiled on purpose: the second setup must put them back to 31 and 0
    // even though it keeps the arrays.
    set->alphas[0] = 9;
    set->mesh->vertexArray()[0].modelX = 77;
    const int32_t triangles = gGame->liveTriangleCount;
    // With 0 the very next allocation would fail. The failure still being pending afterwards
    // proves that the second setupSingle asked for no memory.
    setAllocationFailureAfter(0);
    EXPECT_EQ(set->setupSingle(0, 10, 10, nullptr, 1, 2, 3, 4), 0);
    EXPECT_TRUE(allocationFailurePending());  // nothing was allocated
    setAllocationFailureAfter(-1);
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
    EXPECT_EQ(set->alphas[0], 31);
    EXPECT_EQ(set->mesh->vertexArray()[0].modelX, 0);
    EXPECT_EQ(set->primitiveKind, 3);
    EXPECT_EQ(set->textureSlots[0], nullptr);
}

TEST_F(BillboardSetTest, SetQuadFields) {
    ASSERT_EQ(set->allocate(3), 0);
    Texture** slot = level->textureLibrary.find(kEffectTexture);
    set->setQuad(1, 10, 20, 30, 48, 16, 0x11, slot, 1, 2, 3, 4, 4);
    // Quad 1 of 3 names its own vertex 1 twice and the extra vertex 3, the one after the quads'
    // anchors, once. Corners 0 and 1 carry the texture range, while corner 2 carries the size in
    // sixteenths (48 becomes 768, 16 becomes 256) and the anchor.
    const Triangle& t = set->mesh->subMeshes[0][1];
    EXPECT_EQ(t.flags, 8u);
    EXPECT_EQ(t.mode, 4u << 18 | 0x10000u);
    EXPECT_EQ(t.vertexIndices[0], 1);
    EXPECT_EQ(t.vertexIndices[1], 3);
    EXPECT_EQ(t.vertexIndices[2], 1);
    EXPECT_EQ(t.corners[0].u, 1);
    EXPECT_EQ(t.corners[1].v, 4);
    EXPECT_EQ(t.corners[2].u, 48 * 16);
    EXPECT_EQ(t.corners[2].v, 16 * 16);
    EXPECT_EQ(t.corners[2].anchor, 0x11);
    EXPECT_EQ(set->mesh->vertexArray()[1].modelZ, 30);
    EXPECT_EQ(set->alphas[1], 31);
    EXPECT_EQ(set->widths[1], 48);
    EXPECT_EQ(set->textureSlots[0], slot);
    // Outside the set: nothing changes.
    for (int32_t i : {-1, 3, 1000}) set->setQuad(i, 1, 1, 1, 1, 1, 0, nullptr, 0, 0, 0, 0, 3);
    EXPECT_EQ(set->textureSlots[0], slot);
    EXPECT_EQ(set->primitiveKind, 4);
}

// One quad below full alpha is enough to queue the whole set, even when its kind is the opaque 3.
// Kind 4 is queued even at alpha 31.
TEST_F(BillboardSetTest, OpaqueDrawsAtOnceAndTranslucentIsQueued) {
    struct Case {
        const char* name;
        int32_t kind;
        uint8_t alpha0;
        bool queued;
    };
    const Case cases[] = {
        {"kind 3, alpha 31", 3, 31, false},
        {"kind 3, alpha 30", 3, 30, true},
        {"kind 4", 4, 31, true},
    };
    for (const Case& c : cases) {
        gSetupCalls.clear();
        // The queued cases are not flushed, so the count is reset by hand to keep one case's entry
        // out of the next.
        level->transparentQueue.count = 0;
        makeRow(2, c.kind);
        set->alphas[0] = c.alpha0;
        lookAlongY();
        EXPECT_EQ(set->drawOrQueue(*renderer, 0x2000000, 0), 1) << c.name;
        EXPECT_EQ(level->transparentQueue.count, c.queued ? 1 : 0) << c.name;
        EXPECT_EQ(gSetupCalls.size(), c.queued ? 0u : 2u) << c.name;
        if (c.queued) {
            EXPECT_EQ(set->lastQueuedWord, 0x2000000u) << c.name;
            EXPECT_EQ(level->transparentQueue.objects[0], set) << c.name;
        } else {
            EXPECT_EQ(gSetupCalls[0].kind, 3) << c.name;
            EXPECT_EQ(renderer->verticesSubmitted, 2) << c.name;
        }
    }
}

// A last argument of 1 draws every second quad, counted back from the last one. The first quad
// drawn therefore depends on the parity: 5 quads give 0, 2, 4 but 4 quads give 1, 3, and a single
// quad still shows.
TEST_F(BillboardSetTest, EveryOtherKeepsTheLastQuad) {
    struct Case {
        int32_t quads;
        std::vector<int32_t> drawn;  // quad indices
    };
    const Case cases[] = {{5, {0, 2, 4}}, {4, {1, 3}}, {1, {0}}};
    for (const Case& c : cases) {
        gSetupCalls.clear();
        makeRow(c.quads, 3);
        lookAlongY();
        set->drawOrQueue(*renderer, 0, 1);
        ASSERT_EQ(gSetupCalls.size(), c.drawn.size()) << c.quads;
        // Quad i's anchor lies at x = -200 + 100 i: sort the screen x and compare the order.
        std::vector<int32_t> expected;
        for (int32_t i : c.drawn) {
            Vertex v{};
            v.modelX = -200 + i * 100;
            v.modelY = 500;
            renderer->transformVertex(v);
            // Half the width is 40 * 16 >> 1 = 320 sixteenths. Moving left and up by that much
            // gives the top-left corner of a centred quad, the same point that drawnX reads.
            renderer->projectVertex(v.cameraX - (40 * 16 >> 1), v.cameraY + (40 * 16 >> 1), v.cameraZ, v);
            expected.push_back(v.screenX);
        }
        EXPECT_EQ(drawnX(), expected) << c.quads;
    }
}

// A quad of alpha 0 is skipped without shifting its neighbours' triangles or alphas: of 31, 0, 40
// and 12 the setups see 31, 31 and 12.
TEST_F(BillboardSetTest, SecondPassSkipsQuadsWithoutAlpha) {
    makeRow(4, 4);
    set->alphas[1] = 0;
    set->alphas[2] = 40;  // above 31 draws as 31
    set->alphas[3] = 12;
    lookAlongY();
    set->drawOrQueue(*renderer, 0, 0);
    ASSERT_EQ(level->transparentQueue.count, 1);
    level->flushTransparent();
    EXPECT_EQ(level->transparentQueue.count, 0);
    ASSERT_EQ(gSetupCalls.size(), 3u);
    std::vector<int32_t> alphas;
    for (const SetupCall& c : gSetupCalls) {
        EXPECT_EQ(c.kind, 4);
        alphas.push_back(c.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int32_t>{31, 31, 12}));
    // Each quad drew its own triangle: quads 0, 2 and 3 in order along x.
    EXPECT_LT(gSetupCalls[0].vertices[0].screenX, gSetupCalls[1].vertices[0].screenX);
    EXPECT_LT(gSetupCalls[1].vertices[0].screenX, gSetupCalls[2].vertices[0].screenX);
    // The flush has to leave the renderer in perspective projection for whatever is drawn next.
    EXPECT_EQ(renderer->projectionMode, 0);
}

TEST_F(BillboardSetTest, QuadsWithoutTextureAreNotDrawn) {
    for (uint16_t id : {kAbsentTexture, static_cast<uint16_t>(9999)}) {
        gSetupCalls.clear();
        makeRow(2, 3, id);
        lookAlongY();
        set->drawOrQueue(*renderer, 0, 0);
        EXPECT_TRUE(gSetupCalls.empty()) << id;
    }
}

// Screen quads switch the renderer to projectionMode 1 for their own setups and must restore 0,
// whether they are drawn at once or through the queue.
TEST_F(BillboardSetTest, ScreenQuadsLandOnTheirPixels) {
    lookAlongY();
    Texture** slot = level->textureLibrary.find(kSplashTexture);
    // Opaque: drawn at once, top-left corner at (x, y), w x h pixels.
    level->drawScreenQuad(slot, 30, 40, 16, 8, 0, 31, 0xFFFFFF, 0, 1023, 1023, 0, 0);
    ASSERT_EQ(gSetupCalls.size(), 1u);
    const SetupCall& opaque = gSetupCalls[0];
    EXPECT_EQ(opaque.kind, 3);
    EXPECT_EQ(opaque.projectionMode, 1);
    EXPECT_EQ(opaque.vertices[0].screenX, 30);
    EXPECT_EQ(opaque.vertices[0].screenY, 40);
    EXPECT_EQ(opaque.vertices[1].screenX, 46);
    EXPECT_EQ(opaque.vertices[1].screenY, 48);
    EXPECT_EQ(opaque.corners[0].v, 1023);  // v runs 1023 to 0 unless mirrored
    EXPECT_EQ(renderer->projectionMode, 0);
    EXPECT_EQ(level->screenQuadIndex, 1);

    // Translucent and mirrored both ways: queued, then drawn in screen space.
    gSetupCalls.clear();
    level->drawScreenQuad(slot, 100, 50, 10, 10, 3, 12, 0xFFFFFF, 0, 1023, 1023, 0, 0);
    EXPECT_TRUE(gSetupCalls.empty());
    level->flushTransparent();
    ASSERT_EQ(gSetupCalls.size(), 1u);
    const SetupCall& blended = gSetupCalls[0];
    EXPECT_EQ(blended.kind, 4);
    EXPECT_EQ(blended.alpha, 12);
    EXPECT_EQ(blended.projectionMode, 1);
    EXPECT_EQ(blended.vertices[0].screenX, 100);
    EXPECT_EQ(blended.corners[0].u, 1023);
    EXPECT_EQ(blended.corners[1].u, 0);
    EXPECT_EQ(blended.corners[0].v, 0);
    EXPECT_EQ(renderer->projectionMode, 0);

    // The ring of 100 sets wraps and reuses its sets.
    BillboardSet* first = level->screenQuads[0];
    // Two quads were drawn above, so these 98 calls bring the total to 100 and the index back to
    // 0. The next call must then find the set already in slot 0 and not replace it.
    for (int i = 2; i < 100; i++) level->drawScreenQuad(slot, 0, 0, 4, 4, 0, 31, 0, 0, 0, 1023, 0, 0);
    EXPECT_EQ(level->screenQuadIndex, 0);
    level->drawScreenQuad(slot, 0, 0, 4, 4, 0, 31, 0, 0, 0, 1023, 0, 0);
    EXPECT_EQ(level->screenQuads[0], first);
}

// Queueing answers the new count, so the 128th call gives 128. The next one gives -1 and leaves
// the count as it was.
TEST_F(BillboardSetTest, TransparentQueueHoldsAtMost128) {
    makeRow(1, 4);
    for (int i = 0; i < 128; i++) EXPECT_EQ(level->queueTransparent(set, nullptr), i + 1);
    EXPECT_EQ(level->queueTransparent(set, nullptr), -1);
    EXPECT_EQ(level->transparentQueue.count, 128);
}

TEST_F(BillboardSetTest, TransparentQueueDrawsFarthestFirst) {
    // Three single-quad sets queued at camera depths -900, -300 and -600.
    BillboardSet* sets[3] = {createZeroed<BillboardSet>(), createZeroed<BillboardSet>(), createZeroed<BillboardSet>()};
    const int32_t depths[3] = {-900, -300, -600};
    lookAlongY();
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(sets[k]->allocate(1), 0);
        sets[k]->setQuad(0, 0, 0, 0, 10, 10, 0x11, level->textureLibrary.find(kEffectTexture), 0, 0, 1023, 1023, 4);
        Matrix m = Matrix::identity();
        // Entries 9 to 11 are the translation in sixteenths of a unit: depth -900 becomes -14400,
        // and k * 160 shifts set k sideways by 10 k units.
        m.m[11] = depths[k] * 16;
        m.m[9] = k * 160;  // tells them apart on the screen
        level->queueTransparent(sets[k], &m);
    }
    level->flushTransparent();
    ASSERT_EQ(gSetupCalls.size(), 3u);
    // Farthest (deepest) first: sets 0, 2, 1.
    EXPECT_GT(gSetupCalls[0].vertices[0].depthIndex, gSetupCalls[1].vertices[0].depthIndex);
    EXPECT_GT(gSetupCalls[1].vertices[0].depthIndex, gSetupCalls[2].vertices[0].depthIndex);
    for (BillboardSet* s : sets) destroyZeroed(s);
}

}  // namespace
