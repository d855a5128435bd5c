/*
 * Checks the renderer's queue of translucent triangles: queueTriangle() stores an entry, and
 * flushQueue() sorts the entries, draws them nearest first and empties the queue. The fixture puts
 * a spy in place of setup function 0, so a flush fills gDrawn in drawing order instead of painting
 * pixels. Each entry has to carry its own corners, texture and palette row, since the renderer's
 * state may have changed by the flush.
 */
#include "graphics/Texture.h"
#include "graphics/TranslucentQueue.h"
#include "tests/graphics/GraphicsFixture.h"

#include <algorithm>
#include <vector>

namespace {

struct Drawn {
    int32_t topDepth;
    int32_t topX;
    Texture* texture;
    int32_t row;          // the current texture's palette row, -1 with none
    int32_t firstColour;  // of its current palette
};
std::vector<Drawn> gDrawn;

// Reads the palette state during the call, because the next triangle of the flush may select
// another row of the same texture.
void spySetup(Renderer& r, const TriangleCorner& top, const TriangleCorner&, const TriangleCorner&) {
    const Texture* t = r.currentTexture;
    gDrawn.push_back(Drawn{top.vertex->depthIndex, top.vertex->screenX, r.currentTexture, t ? t->currentRow : -1,
                           t && t->currentPalette ? t->currentPalette[0] : -1});
}

class TranslucentQueueTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        gDrawn.clear();
        renderer->setupTable[0] = spySetup;
        for (int k = 0; k < 3; k++) corner[k].vertex = &v[k];
    }
    // Queues one triangle whose corners share one depth index.
    void queue(int32_t depthIndex, int32_t x = 0, uint8_t paletteRow = 0) {
        // The same three vertices serve every call, so earlier triangles keep their depth and x
        // only because the queue copies them.
        for (Vertex& x0 : v) x0.depthIndex = depthIndex;
        v[0].screenX = x;
        renderer->queueTriangle(CornerOrder{&corner[0], &corner[1], &corner[2]}, renderer->currentTexture, 0, 4, 5,
                                paletteRow);
    }
    Vertex v[3]{};
    TriangleCorner corner[3]{};
};

TEST_F(TranslucentQueueTest, EmptyFlushDrawsNothing) {
    renderer->flushQueue();
    EXPECT_TRUE(gDrawn.empty());
    EXPECT_EQ(renderer->queueCount, 0);
}

TEST_F(TranslucentQueueTest, NearestFirst) {
    queue(100);  // key 300
    queue(40);   // key 120
    // The key is three times the shared depth index. The farther triangle still sits at entry 0
    // after a nearer one was queued, so the order comes from the flush.
    EXPECT_EQ(renderer->queue[0]->depthKey, 300u);
    renderer->flushQueue();
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[0].topDepth, 40);
    EXPECT_EQ(gDrawn[1].topDepth, 100);
    EXPECT_EQ(renderer->queueCount, 0);
}

TEST_F(TranslucentQueueTest, SortsAnyOrder) {
    // Holds 0 and two pairs of equal depths; only depths are compared, so the order within a pair
    // is left open.
    const int32_t depths[] = {9, 3, 7, 3, 1, 12, 5, 5, 0, 11, 2, 8};
    for (int32_t d : depths) queue(d);
    renderer->flushQueue();
    std::vector<int32_t> drawn;
    for (const Drawn& d : gDrawn) drawn.push_back(d.topDepth);
    std::vector<int32_t> expected(std::begin(depths), std::end(depths));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
}

TEST_F(TranslucentQueueTest, EntriesAreCopies) {
    queue(10, 55);
    v[0].screenX = 99;
    corner[0].u = 7;
    // Queued with no texture, drawn with no current texture, whatever is
    // current at the flush.
    Texture other;
    renderer->currentTexture = &other;
    renderer->flushQueue();
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].topX, 55);
    EXPECT_EQ(gDrawn[0].texture, nullptr);
}

TEST_F(TranslucentQueueTest, FlushSelectsEachTrianglesPaletteRow) {
    Texture t;
    uint16_t palettes[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    t.paletteBase = t.currentPalette = palettes[0];
    t.paletteCount = 3;
    // The stride is in bytes: a row of two 16-bit colours takes 4, so row 2 starts 8 bytes in, at
    // colour 5, and row 1 at colour 3.
    t.paletteStride = 4;
    renderer->currentTexture = &t;
    queue(10, 0, 2);
    queue(20, 0, 1);
    renderer->currentTexture = nullptr;
    renderer->flushQueue();
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[0].texture, &t);
    EXPECT_EQ(gDrawn[0].row, 2);
    EXPECT_EQ(gDrawn[0].firstColour, 5);
    EXPECT_EQ(gDrawn[1].row, 1);
    EXPECT_EQ(gDrawn[1].firstColour, 3);
}

TEST_F(TranslucentQueueTest, TrianglesPastTheCapacityAreDropped) {
    // The last five calls find the queue full and must leave both the count and the stored entries
    // alone.
    for (int i = 0; i < kTranslucentQueueSize + 5; i++) queue(i % 50);
    EXPECT_EQ(renderer->queueCount, kTranslucentQueueSize);
    renderer->flushQueue();
    EXPECT_EQ(gDrawn.size(), static_cast<size_t>(kTranslucentQueueSize));
}

TEST_F(TranslucentQueueTest, SubmittedTrianglesAreQueuedAndCounted) {
    renderer->currentMatrix() = Matrix::identity();
    Vertex tv[3]{};
    const int32_t model[3][3] = {{0, 100, -1000}, {100, -100, -1000}, {-100, -100, -1000}};
    Triangle t;
    for (int k = 0; k < 3; k++) {
        tv[k].modelX = model[k][0];
        tv[k].modelY = model[k][1];
        tv[k].modelZ = model[k][2];
        renderer->transformVertex(tv[k]);
        t.corners[k].vertex = &tv[k];
    }
    t.mode = triangleMode(0, 0, 4, 5);
    // Sends drawPolygon() to the queue instead of the setup function, so the spy sees nothing
    // until the flush.
    renderer->queueTranslucent = 1;
    Renderer::drawPolygon(*renderer, t);
    EXPECT_EQ(renderer->queueCount, 1);
    EXPECT_EQ(renderer->trianglesDrawn, 1);
    EXPECT_TRUE(gDrawn.empty());
    renderer->flushQueue();
    EXPECT_EQ(gDrawn.size(), 1u);
    // The triangle was counted when it was queued; the flush must not count it again.
    EXPECT_EQ(renderer->trianglesDrawn, 1);
    EXPECT_EQ(renderer->currentAffineSpan, renderer->spanTable[4]);
}

}  // namespace
