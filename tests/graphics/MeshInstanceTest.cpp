// Meshes and their drawn instances: creation and the live counts, the
// two draw passes with their culling, spans, tint, translucency and
// bands, and the texture bindings.
#include "core/files/Archive.h"
#include "graphics/Texture.h"
#include "graphics/TextureLibrary.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/KeyframePlayer.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/TempDir.h"
#include "tools/formats/TextureWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

// Each test builds a mesh with one small triangle per material, binds it to an instance, draws it
// and reads back what the draw left behind. That evidence is the mode word of each triangle, the
// level's transparent queue, the renderer's polygon alpha and the pixels of the frame. A mode of
// zero means that a pass did not touch the triangle, so tests clear it between draws. The mesh
// must be created and bound, and its materials given textures, before a draw can reach a triangle.
// Other tests use the same level for models with players, for failing allocations and for a
// texture library in a folder.
class MeshInstanceDrawTest : public ModelDrawTest {
protected:
    void SetUp() override {
        ModelDrawTest::SetUp();
        opaque = loadTexture(0, false);
        keyed = loadTexture(0, true);
        alpha = loadTexture(1, false);
        // 200 units in front of the camera, looking down -z.
        renderer->currentMatrix() = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -3200}};
    }
    // The textures go before the base class takes down the level and the renderer. The mesh and
    // the instance are members, so their destructors run later still, after this method has
    // returned.
    void TearDown() override {
        for (Texture* t : {opaque, keyed, alpha}) destroyZeroed(t);
        ModelDrawTest::TearDown();
    }
    // Takes the long way through the writer and Texture::load, so the texture has the state a file
    // would give it. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    Texture* loadTexture(uint8_t format, bool colourKey) {
        TextureImage image = solidTexture(8, 8, format, {0x1234, 0x7FFF}, 1);
        image.colourKey = colourKey;
        const Bytes bytes = writeTexture(image);
        Texture* t = createZeroed<Texture>();
        EXPECT_EQ(t->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        return t;
    }
    // A triangle of its own vertices per material, all in one place.
    void makeMesh(std::vector<uint16_t> materials, uint8_t flags = kMeshOwnsVertices) {
        // One triangle for each material, so a test can read a material's result from triangle(s).
        // A failed ASSERT in this helper leaves only the helper, and the calling test goes on.
        std::vector<uint16_t> counts(materials.size(), 1);
        ASSERT_EQ(mesh.create(3, static_cast<int32_t>(materials.size()), counts.data(), materials.data(), flags), 1);
        // A mesh without vertices of its own has no array until the level has a pool, so the
        // corners are placed only when there is one.
        if (Vertex* v = mesh.vertexArray()) {
            v[0].modelX = -20;
            v[0].modelY = -20;
            v[1].modelX = 20;
            v[1].modelY = -20;
            v[2].modelX = 0;
            v[2].modelY = 20;
        }
        // Every submesh uses vertices 0, 1 and 2, so the triangles of all materials cover the same
        // pixels.
        for (int32_t s = 0; s < mesh.subMeshCount; s++) {
            Triangle& t = mesh.subMeshes[s][0];
            for (int k = 0; k < 3; k++) t.vertexIndices[k] = static_cast<uint16_t>(k);
        }
        // The id -1 gives the texture to all materials at once; tests then override single
        // materials by their id.
        ASSERT_EQ(instance.bindMesh(&mesh), 0);
        instance.setMaterialTexture(opaqueSlot, -1);
        // A box around the triangle for the sphere test.
        const int16_t box[6] = {-20, -20, 0, 20, 20, 0};
        std::copy(box, box + 6, instance.currentBox);
    }
    // Counts every pixel that is not zero, so it relies on a frame that starts out as zero and on
    // a texture whose colour is not zero.
    int32_t pixelsDrawn() const {
        int32_t n = 0;
        for (uint16_t p : frame) n += p != 0;
        return n;
    }
    const Triangle& triangle(int32_t s) const { return mesh.subMeshes[s][0]; }
    TransparentQueue& queue() { return level().transparentQueue; }

    Texture* opaque = nullptr;
    Texture* keyed = nullptr;
    Texture* alpha = nullptr;
    // Materials are bound by the address of a texture pointer, not by the texture itself. The
    // pointer must therefore stay in place as long as the instance may draw with it.
    Texture** opaqueSlot = &opaque;
    // Declared before the instance, so that it is destroyed after the instance that is bound to
    // it.
    Mesh mesh;
    MeshInstance instance{0};
};

}  // namespace

// The fixture under this file's name, which a filter by it finds.
class MeshInstanceTest : public ModelTest {};

TEST_F(MeshInstanceTest, MeshCreateCountsItsRecords) {
    // The counts belong to the whole game, so the test compares differences with these starting
    // values and not absolute numbers.
    const int32_t vertices = gGame->liveVertexCount, triangles = gGame->liveTriangleCount;
    {
        // The inner scope destroys both meshes at its end, which the counts after it depend on.
        Mesh own;
        const uint16_t counts[] = {2, 5}, ids[] = {7, 8};
        ASSERT_EQ(own.create(4, 2, counts, ids, kMeshOwnsVertices | kMeshAlphaTracks), 1);
        EXPECT_EQ(own.flags, kMeshOwnsVertices | kMeshAlphaTracks | kMeshReady);
        EXPECT_EQ(gGame->liveVertexCount, vertices + 4);
        // The triangles of both materials are added up: 2 + 5 = 7.
        EXPECT_EQ(gGame->liveTriangleCount, triangles + 7);
        // The last corner of the last triangle shows that create fills the records to the end with
        // white, not just the first of them.
        EXPECT_EQ(own.subMeshes[1][4].corners[2].g, 255);
        EXPECT_EQ(own.alphaTrackIndex[1], 0);
        EXPECT_EQ(own.usableVertexCount(), 4);

        // Without the ownership flag the mesh looks up the level's pool at each call, so a pool
        // made after the mesh is found as well. Its ten vertices are capped by the pool: the
        // smaller of 10 and 6 is 6.
        Mesh shared;
        ASSERT_EQ(shared.create(10, 2, counts, ids, 0), 1);
        EXPECT_EQ(shared.vertexArray(), nullptr);  // the level has no pool yet
        EXPECT_EQ(shared.usableVertexCount(), 0);
        makePool(6);
        EXPECT_EQ(shared.vertexArray(), level().vertexPool);
        EXPECT_EQ(shared.usableVertexCount(), 6);  // a pool smaller than the mesh
        EXPECT_EQ(shared.alphaTrackIndex, nullptr);
    }
    // The four vertices of the first mesh are gone again, while the six of the pool live on with
    // the level. The ten that the shared mesh asked for were never counted.
    EXPECT_EQ(gGame->liveVertexCount, vertices + 6);
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
    Mesh empty;
    const uint16_t ids[] = {1};
    // Without triangle counts create refuses with 0 and does not mark the mesh as ready.
    EXPECT_EQ(empty.create(3, 1, nullptr, ids, 0), 0);
    EXPECT_EQ(empty.flags, 0);
    // A failed allocation leaves what was made to the destructor.
    for (int after = 0; after < 5; after++) {
        Mesh m;
        const uint16_t counts[] = {1, 1}, two[] = {1, 2};
        // The argument is the number of allocations that still succeed, so the loop fails the
        // first to the fifth in turn. Each failure must give 0 and leave a mesh that can be
        // destroyed.
        setAllocationFailureAfter(after);
        EXPECT_EQ(m.create(3, 2, counts, two, kMeshOwnsVertices | kMeshAlphaTracks), 0) << after;
        // -1 switches the failures off again before the mesh is destroyed and the next round
        // starts.
        setAllocationFailureAfter(-1);
    }
    // Triangles counted by a half-built mesh have to be taken off again by its destructor, or the
    // count would drift with each failed create.
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
}

TEST_F(MeshInstanceTest, MeshArraysDestroyEveryMesh) {
    const int32_t triangles = gGame->liveTriangleCount;
    Mesh* meshes = Mesh::createArray(3);
    ASSERT_NE(meshes, nullptr);
    // The array knows its own length, which is how destroyArray can reach all elements from the
    // pointer alone.
    EXPECT_EQ(Mesh::arrayCount(meshes), 3);
    EXPECT_EQ(meshes[2].flags, kMeshOwnsVertices);
    const uint16_t counts[] = {4}, ids[] = {1};
    for (int i = 0; i < 3; i++) ASSERT_EQ(meshes[i].create(3, 1, counts, ids, kMeshOwnsVertices), 1);
    // Three meshes of four triangles each give 12, and all of them must be gone after the one
    // destroyArray call.
    EXPECT_EQ(gGame->liveTriangleCount, triangles + 12);
    Mesh::destroyArray(meshes);
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
}

// The choice of span depends on the corner colours, the unlit argument and the colour key. A
// single channel below 230 makes the triangle lit, while 230 or more in all of them makes it
// unlit. A colour key moves each span up by 4, for example from 6 to 10 lit and from 7 to 11
// unlit.
TEST_F(MeshInstanceDrawTest, OpaqueSpansByColoursAndTexture) {
    struct Case {
        const char* what;
        Texture** slot;
        uint8_t cornerColour;
        int32_t forceUnlit;
        uint32_t setupKind, affine, perspective;
    };
    Texture** keyedSlot = &keyed;
    const Case cases[] = {
        {"lit", opaqueSlot, 229, 0, 1, 6, 8},
        {"unlit at 230", opaqueSlot, 230, 0, 5, 7, 9},
        {"forced unlit", opaqueSlot, 100, 1, 5, 7, 9},
        {"lit, colour key", keyedSlot, 0, 0, 1, 10, 12},
        {"unlit, colour key", keyedSlot, 255, 0, 5, 11, 13},
    };
    makeMesh({10});
    for (const Case& c : cases) {
        instance.setMaterialTexture(c.slot, -1);
        Triangle& t = mesh.subMeshes[0][0];
        for (TriangleCorner& k : t.corners) k.r = k.g = k.b = 255;
        // Only one of the nine channels differs from white, so the case at 229 shows that one
        // channel is enough to make the triangle lit.
        t.corners[1].b = c.cornerColour;
        // The low half of the mode is not the draw's to change. The marker here must survive while
        // the fields above it are rewritten.
        t.mode = 0x1234;
        EXPECT_EQ(instance.draw(*renderer, 0, 1, c.forceUnlit), 1) << c.what;
        EXPECT_EQ(t.mode & 0xFFFF, 0x1234u) << c.what;
        EXPECT_EQ(modePrimitive(t.mode), 0u) << c.what;
        EXPECT_EQ(modeSetupKind(t.mode), c.setupKind) << c.what;
        EXPECT_EQ(modeAffineSpan(t.mode), c.affine) << c.what;
        EXPECT_EQ(modePerspectiveSpan(t.mode), c.perspective) << c.what;
        // Drawing also turns the vertex indices of the corners into pointers into the mesh's
        // current vertex array.
        EXPECT_EQ(t.corners[0].vertex, mesh.vertexArray() + 0);
    }
    EXPECT_GT(pixelsDrawn(), 0);
    // An opaque or colour-keyed texture at full opacity needs no second pass, so none of the five
    // draws was queued.
    EXPECT_EQ(queue().count, 0);
}

TEST_F(MeshInstanceDrawTest, TintAndBackFaceBits) {
    struct Case {
        int32_t r, g, b;
        bool applied;
    };
    makeMesh({10});
    // The tint counts only while its channels stay below 230. At 229 in each it replaces the
    // corner colours, but 230 in red or in blue alone is enough to switch it off.
    for (const Case c : {Case{229, 229, 229, true}, Case{230, 0, 0, false}, Case{0, 0, 230, false}}) {
        instance.tintRed = c.r;
        instance.tintGreen = c.g;
        instance.tintBlue = c.b;
        Triangle& t = mesh.subMeshes[0][0];
        // The tint is written into the corners of the mesh itself, so they are set back before
        // each case. 250 lies above the limit and would be unlit without a tint.
        for (TriangleCorner& k : t.corners) k.r = k.g = k.b = 250;
        instance.draw(*renderer, kDrawTint | kDrawCullBackFaces, 0, 0);
        EXPECT_EQ(t.corners[2].r, c.applied ? c.r : 250) << c.r;
        // The tint is applied before the span is chosen: corners at 229 take the lit span 6, and
        // corners left at 250 take the unlit span 7.
        EXPECT_EQ(modeAffineSpan(t.mode), c.applied ? 6u : 7u) << c.r;
        EXPECT_EQ(t.flags & kTriangleCullBackFaces, kTriangleCullBackFaces);
    }
    // With both the argument and the instance's own flags at zero, the draw has to take the cull
    // bit off the triangle again. A draw that only set the bit would keep it from the loop above.
    instance.drawFlags = 0;
    instance.draw(*renderer, 0, 0, 0);
    EXPECT_EQ(triangle(0).flags & kTriangleCullBackFaces, 0u);
}

TEST_F(MeshInstanceDrawTest, SphereTestRejectsWholeInstances) {
    makeMesh({10});
    struct Case {
        const char* what;
        // Translations are in sixteenths of a unit, so -3200 is 200 units ahead. The view looks
        // down -z, which puts a positive tz behind the eye.
        int32_t tx, tz;
        int32_t cull;
        // A culled instance returns 0. The last case is just as far away as the second but asks
        // for no cull test, so it returns 1.
        int32_t result;
    };
    const Case cases[] = {
        {"in front", 0, -3200, 1, 1},
        {"too far", 0, -16 * 8100, 1, 0},
        {"behind the eye", 0, 16 * 100, 1, 0},
        {"off to the right", 16 * 2000, -3200, 1, 0},
        {"no cull test", 0, -16 * 8100, 0, 1},
    };
    for (const Case& c : cases) {
        renderer->currentMatrix().m[9] = c.tx;
        renderer->currentMatrix().m[11] = c.tz;
        EXPECT_EQ(instance.draw(*renderer, 0, c.cull, 0), c.result) << c.what;
    }
    // A larger sphere reaches back into the view.
    renderer->currentMatrix().m[9] = 0;
    renderer->currentMatrix().m[11] = -16 * 8100;
    // Binding sets the scale to 256, so this makes the sphere twenty times as large. The same
    // distance that was too far above now passes.
    instance.sphereScale = 256 * 20;
    EXPECT_EQ(instance.draw(*renderer, 0, 1, 0), 1);
}

TEST_F(MeshInstanceDrawTest, TranslucentMaterialsGoToTheQueue) {
    // Material 20 carries an alpha-format texture, material 30 an alpha byte.
    makeMesh({10, 20, 30}, kMeshOwnsVertices | kMeshAlphaTracks);
    Texture** alphaSlot = &alpha;
    instance.setMaterialTexture(alphaSlot, 20);
    // Binding starts the alpha bytes at 128, which stands for full opacity; 64 is half of it.
    instance.alphaBytes[2] = 64;
    EXPECT_EQ(instance.draw(*renderer, 0, 1, 0), 1);
    // The instance is queued once, however many of its materials are translucent. The second pass
    // goes through the materials again by itself.
    ASSERT_EQ(queue().count, 1);
    EXPECT_EQ(queue().objects[0], &instance);
    // The queue keeps the matrix of the draw, because the renderer's current one may have changed
    // by the time of the second pass.
    EXPECT_EQ(queue().matrices[0].m[11], -3200);
    // The opaque pass drew materials 10 and 30 (white corners: unlit) but
    // not the alpha texture.
    EXPECT_EQ(modeAffineSpan(triangle(0).mode), 7u);
    EXPECT_EQ(triangle(1).mode, 0u);
    EXPECT_EQ(modeAffineSpan(triangle(2).mode), 7u);

    // Second pass: 31 x 64 >> 7 = 15 for material 30; material 10 at 31 was
    // drawn already; the alpha texture at 31.
    mesh.subMeshes[0][0].mode = 0;
    EXPECT_EQ(instance.drawTranslucent(*renderer), 1);
    EXPECT_EQ(mesh.subMeshes[0][0].mode, 0u);
    EXPECT_EQ(modeAffineSpan(triangle(1).mode), 18u);
    EXPECT_EQ(modeAffineSpan(triangle(2).mode), 18u);
    // The renderer holds the alpha of the last material drawn. That is material 30, as the
    // materials are taken in their order.
    EXPECT_EQ(renderer->polygonAlpha, 15);

    // The material filter restricts the second pass to one material.
    instance.materialFilter = 20;
    EXPECT_EQ(instance.drawTranslucent(*renderer), 1);
    EXPECT_EQ(renderer->polygonAlpha, 31);
    // No material has this id, so the second pass draws nothing and says so with 0.
    instance.materialFilter = 99;
    EXPECT_EQ(instance.drawTranslucent(*renderer), 0);
}

TEST_F(MeshInstanceDrawTest, TranslucentSpansByTexture) {
    makeMesh({10}, kMeshOwnsVertices | kMeshAlphaTracks);
    // An alpha byte below 128 makes the material translucent: 31 x 100 >> 7 = 24. Without it the
    // opaque texture would have no business in the second pass.
    instance.alphaBytes[0] = 100;
    // drawTranslucent is called here without a draw before it, so the word that a draw would have
    // left is set by hand to no transparency.
    instance.lastQueuedWord = 0;
    struct Span {
        Texture** slot;
        uint8_t colour;
        uint32_t affine;
    };
    Texture** keyedSlot = &keyed;
    Texture** alphaSlot = &alpha;
    // The alpha texture also gets the colour key flag, yet the table expects the spans of a plain
    // texture for it. The alpha format comes before the key.
    alpha->flags |= kTextureColourKey;
    // Lit spans start at 14 and unlit ones at 18, and a colour key adds 2. The perspective span
    // follows directly after the affine one.
    for (const Span s : {Span{opaqueSlot, 0, 14}, Span{keyedSlot, 0, 16}, Span{alphaSlot, 0, 14}, Span{opaqueSlot, 240, 18},
                         Span{keyedSlot, 240, 20}, Span{alphaSlot, 240, 18}}) {
        instance.setMaterialTexture(s.slot, -1);
        for (TriangleCorner& k : mesh.subMeshes[0][0].corners) k.r = k.g = k.b = s.colour;
        ASSERT_EQ(instance.drawTranslucent(*renderer), 1);
        EXPECT_EQ(modeAffineSpan(triangle(0).mode), s.affine);
        EXPECT_EQ(modePerspectiveSpan(triangle(0).mode), s.affine + 1);
    }
}

TEST_F(MeshInstanceDrawTest, FullTransparencyIsQueuedAndDrawsNothing) {
    makeMesh({10});
    // Bits 12 and up hold the transparency from 0 to 31, and 31 leaves an opacity of 31 - 31 = 0.
    // The draw still returns 1, as the instance was queued.
    EXPECT_EQ(instance.draw(*renderer, 0 << 12 | 31 << 12, 1, 0), 1);
    EXPECT_EQ(queue().count, 1);
    EXPECT_EQ(pixelsDrawn(), 0);
    // The second pass finds no opacity left, so it returns 0 and the frame stays empty.
    EXPECT_EQ(instance.drawTranslucent(*renderer), 0);
    EXPECT_EQ(pixelsDrawn(), 0);
    EXPECT_EQ(instance.lastQueuedWord, 31u << 12);
}

TEST_F(MeshInstanceDrawTest, AFullQueueDropsTheSecondPass) {
    makeMesh({10, 20});
    // Only the count is raised. The entries below it hold no instances, so nothing in this test
    // may walk the queue.
    queue().count = kTransparentQueueSize;
    // The whole instance is translucent and so leaves all its drawing to the second pass. With no
    // room in the queue it is lost for this frame, yet the draw returns 1 and the count does not
    // pass the limit.
    EXPECT_EQ(instance.draw(*renderer, 5u << 12, 1, 0), 1);
    EXPECT_EQ(queue().count, kTransparentQueueSize);
    EXPECT_EQ(pixelsDrawn(), 0);
    // Only some materials translucent: the opaque ones are still drawn.
    Texture** alphaSlot = &alpha;
    instance.setMaterialTexture(alphaSlot, 20);
    EXPECT_EQ(instance.draw(*renderer, 0, 1, 0), 1);
    EXPECT_EQ(queue().count, kTransparentQueueSize);
    EXPECT_GT(pixelsDrawn(), 0);
}

TEST_F(MeshInstanceDrawTest, BandsOutsideTheVisibleRangeAreSkipped) {
    makeMesh({10, 10, 10});
    // The arrays need one entry for each submesh, and they are handed to the mesh rather than
    // freed here.
    mesh.bandLower = static_cast<int32_t*>(allocZeroed(3 * sizeof(int32_t)));
    mesh.bandUpper = static_cast<int32_t*>(allocZeroed(3 * sizeof(int32_t)));
    // Submesh s is drawn when its band from lower[s] to upper[s] meets the visible range. The
    // range 2500 to 3500 meets only 2000 to 4000, and -100 to 1999 stops just short of the second
    // band.
    const int32_t lower[] = {0, 2000, 4000}, upper[] = {2000, 4000, 6001};
    std::copy(lower, lower + 3, mesh.bandLower);
    std::copy(upper, upper + 3, mesh.bandUpper);
    struct Case {
        int32_t lo, hi;
        bool drawn[3];
    };
    const Case cases[] = {
        {0, 0, {true, true, true}},           // no restriction
        {2500, 3500, {false, true, false}},   // inside one band
        {1000, 5000, {true, true, true}},
        {4000, 4000, {true, true, true}},     // equal bounds: no restriction
        {-100, 1999, {true, false, false}},
        {100, 9000, {true, true, true}},
    };
    for (const Case& c : cases) {
        instance.visibleLower = c.lo;
        instance.visibleUpper = c.hi;
        for (int s = 0; s < 3; s++) mesh.subMeshes[s][0].mode = 0;
        // A mesh with bands takes no sphere test: a box far off the view
        // does not cull it.
        instance.currentBox[0] = instance.currentBox[3] = 30000;
        instance.draw(*renderer, 0, 1, 0);
        for (int s = 0; s < 3; s++) EXPECT_EQ(mesh.subMeshes[s][0].mode != 0, c.drawn[s]) << c.lo << " " << c.hi << " " << s;
    }
}

// A strip of three triangles from x 0 to 4,001, cut into two bands of
// 2,000: the middle one (1,000 to 3,000, the only one of its material in
// the lower band) is drawn for the hero's range of 2,500 to 6,500, as it
// reaches into it.
TEST_F(MeshInstanceDrawTest, ALongTriangleIsDrawnWhereverItReaches) {
    // The points give triangles from 0 to 1000, 1000 to 3000 and 3000 to 4001, with textures 0, 1
    // and 0. They have no area, so the test reads the mode words and not the pixels.
    auto loaded = load(writeKeyframeModel(stripModel({0, 1000, 3000, 4001})));
    ASSERT_NE(loaded->meshes, nullptr);
    Mesh& strip = loaded->meshes[0];
    ASSERT_TRUE(strip.hasBands());
    MeshInstance view(0);
    ASSERT_EQ(view.bindMesh(&strip), 0);
    view.setMaterialTexture(opaqueSlot, -1);
    // A sixty-fourth of the size, so that the whole strip is in view.
    renderer->currentMatrix() = Matrix{{64, 0, 0, 0, 64, 0, 0, 0, 64, -2000, 0, -3200}};
    struct Case {
        int32_t lower, upper;
        std::vector<int32_t> drawn;  // the strip's triangles, from x 0 up
    };
    // The range is compared with bands, not with single triangles. For -2000 to 900 the middle
    // triangle is expected although it begins at 1000, because its band begins at 0. From 3001 on
    // it is left out, as it reaches only to 3000.
    const Case cases[] = {
        {2500, 6500, {1, 2}},
        {-2000, 900, {0, 1}},
        {3001, 7500, {2}},
        {0, 0, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        view.visibleLower = c.lower;
        view.visibleUpper = c.upper;
        std::vector<int32_t> drawn;
        for (int32_t s = 0; s < strip.subMeshCount; s++)
            for (int32_t i = 0; i < strip.triangleCounts[s]; i++) strip.subMeshes[s][i].mode = 0;
        view.draw(*renderer, 0, 1, 0);
        // The submeshes are grouped by material and band, so their order is not that of the strip.
        // The index of vertex 1 tells which triangle was drawn, and sorting puts the found ones in
        // order along x.
        for (int32_t s = 0; s < strip.subMeshCount; s++)
            for (int32_t i = 0; i < strip.triangleCounts[s]; i++)
                if (strip.subMeshes[s][i].mode != 0) drawn.push_back(strip.subMeshes[s][i].vertexIndices[1]);
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.drawn) << c.lower << " " << c.upper;
    }
}

TEST_F(MeshInstanceDrawTest, MissingTexturesAndReadinessSkipMaterials) {
    makeMesh({10, 20});
    // Two kinds of missing texture are tested: here a valid slot that holds null, and further down
    // no slot at all. Both skip the material without stopping the others.
    Texture* none = nullptr;
    instance.setMaterialTexture(&none, 20);
    instance.draw(*renderer, 0, 1, 0);
    EXPECT_NE(triangle(0).mode, 0u);
    EXPECT_EQ(triangle(1).mode, 0u);
    instance.setMaterialTexture(nullptr, -1);
    mesh.subMeshes[0][0].mode = 0;
    instance.draw(*renderer, 0, 1, 0);
    EXPECT_EQ(triangle(0).mode, 0u);
    instance.setMaterialTexture(opaqueSlot, -1);
    // Without the ready bit the mesh is not drawn, even though its textures and vertices are all
    // in place.
    mesh.flags &= static_cast<uint8_t>(~kMeshReady);
    instance.draw(*renderer, 0, 1, 0);
    EXPECT_EQ(triangle(0).mode, 0u);
}

// A mesh of the shared pool is rewritten by its player at every draw:
// without an animation, or with a pool smaller than the mesh, nothing is
// read outside the pool and nothing stale is drawn.
TEST_F(MeshInstanceDrawTest, SharedVerticesNeedAPoseAndRoom) {
    auto loaded = load(writeKeyframeModel(linearRootModel(1, 3)));
    ASSERT_NE(loaded->meshes, nullptr);
    Mesh& shared = loaded->meshes[0];
    MeshInstance part(0);
    ASSERT_EQ(part.bindMesh(&shared), 0);
    part.setMaterialTexture(opaqueSlot, -1);
    // The part only holds a pointer to the player. The test creates the player and destroys it at
    // the end.
    AnimationPlayer* player = createAnimationPlayer(loaded->model);
    part.player = player;
    makePool(3);
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 0) << "no animation yet";
    player->setAnimation(0, 17, 0);
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 1);
    // The draw itself wrote the pose into the pool: 100 is the x of the model's second vertex.
    EXPECT_EQ(level().vertexPool[1].modelX, 100);
    // An animation the model does not hold, as a save may restore it.
    player->animationId = 7;
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 0);
    // The valid animation is put back, so that the next draw can only be stopped by the size of
    // the pool.
    player->animationId = 0;
    // Two pool vertices for three: the triangle is not drawn.
    makePool(2);
    // The new pool replaced the old one, and the corners still point into the freed vertices. The
    // draw has to notice the lack of room before it uses them.
    shared.subMeshes[0][0].mode = 0;
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 1);
    EXPECT_EQ(shared.subMeshes[0][0].mode, 0u);
    destroyZeroed(player);
}

TEST_F(MeshInstanceDrawTest, RestrictedPartsDrawOnlyTheirMaterial) {
    // The player of a level model restricts part 0 to the filter material.
    SkeletalModelLayout layout = chainModel(1, 2);
    SkeletalPartLayout& p = layout.parts[0];
    // Two faces over the same three vertices, with materials 1 and 6, become two submeshes that
    // the filter can tell apart.
    p.faces = {ModelFaceLayout{0, 1, 2, 1, {}, {}}, ModelFaceLayout{0, 2, 1, 6, {}, {}}};
    ModelSelection selection;
    selection.levelModel = 1;
    auto loaded = load(writeSkeletalModel(layout), selection);
    ASSERT_NE(loaded->meshes, nullptr);
    makePool(3);
    MeshInstance part(0);
    ASSERT_EQ(part.bindMesh(&loaded->meshes[0]), 0);
    part.setMaterialTexture(opaqueSlot, -1);
    AnimationPlayer* player = createAnimationPlayer(loaded->model);
    player->setAnimation(0, 17, 0);
    part.player = player;
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 1);  // filter 255 counts as material 1
    EXPECT_NE(loaded->meshes[0].subMeshes[0][0].mode, 0u);
    EXPECT_EQ(loaded->meshes[0].subMeshes[1][0].mode, 0u);
    // Submesh 1 was left at mode 0 by the draw before, so a mode other than zero now proves that
    // the filter let it through.
    part.materialFilter = 6;
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 1);
    EXPECT_NE(loaded->meshes[0].subMeshes[1][0].mode, 0u);
    part.materialFilter = 9;
    // With a filter that matches neither material the part has nothing to draw and returns 0.
    EXPECT_EQ(part.draw(*renderer, 0, 0, 0), 0);
    destroyZeroed(player);
}

TEST_F(MeshInstanceDrawTest, BindingReportsEachAllocation) {
    Mesh m;
    const uint16_t counts[] = {1}, ids[] = {3};
    ASSERT_EQ(m.create(3, 1, counts, ids, kMeshOwnsVertices | kMeshAlphaTracks), 1);
    MeshInstance i(2);
    EXPECT_EQ(i.bindMesh(nullptr), -1);
    // Binding makes three allocations, and each has its own error code: -7 when the first fails,
    // -8 for the second and -9 for the third. The same instance is used throughout, so a failed
    // bind must leave it fit for another try.
    for (auto [after, code] : {std::pair{0, -7}, std::pair{1, -8}, std::pair{2, -9}}) {
        setAllocationFailureAfter(after);
        EXPECT_EQ(i.bindMesh(&m), code);
        setAllocationFailureAfter(-1);
    }
    ASSERT_EQ(i.bindMesh(&m), 0);
    EXPECT_EQ(i.materialCount, 1);
    EXPECT_EQ(i.materialIds[0], 3);
    // 128 is full opacity, as 31 x 128 >> 7 = 31.
    EXPECT_EQ(i.alphaBytes[0], 128);
    EXPECT_EQ(i.partIndex, 2);
    EXPECT_EQ(i.sphereScale, 256);
    EXPECT_EQ(i.materialFilter, 255);
    EXPECT_EQ(i.tintGreen, 255);
}

TEST_F(MeshInstanceDrawTest, MaterialTexturesFromTheLibrary) {
    TempDir folder;
    // The library looks for its file in the program folder, so this must be set before open is
    // called.
    std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
    const Bytes texture = writeTexture(solidTexture(8, 8, 0, {1, 2}, 1));
    writeFileBytes(folder.file("textureslib.bar"),
                   writeTextureLibrary({LibraryEntry{10, texture}, LibraryEntry{20, texture}, LibraryEntry{30, texture}}));
    TextureLibrary& library = level().textureLibrary;
    ASSERT_EQ(library.open(), 0);
    // Material 10 appears twice, to show that a change by id reaches both, and 40 has no entry in
    // the library.
    makeMesh({10, 20, 10, 40});
    // Loading takes three steps in this order: the instance marks the ids it uses, the library
    // loads what is marked, and the instance then fetches its slots. Texture 30 is in the file but
    // not in the mesh, so it stays unmarked.
    instance.markTextures();
    EXPECT_EQ(library.needFlags(10), kTextureNeeded);
    EXPECT_EQ(library.needFlags(30), 0);
    ASSERT_EQ(library.loadMarked(), 0);
    instance.resolveTextures();
    EXPECT_EQ(instance.textureSlots[0], library.find(10));
    EXPECT_EQ(instance.textureSlots[1], library.find(20));
    EXPECT_EQ(instance.textureSlots[3], nullptr);
    instance.setMaterialTextureById(10, 30);
    EXPECT_EQ(instance.textureSlots[0], library.find(30));
    EXPECT_EQ(instance.textureSlots[2], library.find(30));
    EXPECT_EQ(instance.textureSlots[1], library.find(20));
    // -1 addresses all materials, and the library has no texture 99, so every slot ends up null.
    instance.setMaterialTextureById(-1, 99);
    for (int m = 0; m < 4; m++) EXPECT_EQ(instance.textureSlots[m], nullptr);
    // The textures are released while the local folder with the library file still exists.
    library.unload(kTextureGroupAll);
    Archive::freeSharedBuffers();
}
