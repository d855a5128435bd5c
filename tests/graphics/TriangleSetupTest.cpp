#include "tests/graphics/GraphicsFixture.h"

#include <vector>

namespace {

struct SpanCall {
    int32_t firstRow, rowCount;
    EdgeRecord left;
    int32_t rightX;
    bool perspective;
};

std::vector<SpanCall> gCalls;

template <bool kPerspective>
void spySpan(Renderer&, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
             int32_t rightStep) {
    gCalls.push_back(SpanCall{row, count, left, rightX, kPerspective});
    left.x += step.x * count;
    left.z += step.z * count;
    left.r += step.r * count;
    rightX += rightStep * count;
}

class SetupTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        gCalls.clear();
        renderer->currentAffineSpan = spySpan<false>;
        renderer->currentPerspectiveSpan = spySpan<true>;
        for (int k = 0; k < 3; k++) {
            corner[k].vertex = &v[k];
            corner[k].r = corner[k].g = corner[k].b = 255;
            v[k].depthIndex = 1000;
        }
    }
    void place(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        v[0].screenX = x0, v[0].screenY = y0;
        v[1].screenX = x1, v[1].screenY = y1;
        v[2].screenX = x2, v[2].screenY = y2;
    }
    void gouraud() { Renderer::setupGouraud(*renderer, corner[0], corner[1], corner[2]); }
    Vertex v[3]{};
    TriangleCorner corner[3]{};
};

TEST_F(SetupTest, MiddleOnTheLongEdgeDrawsNothing) {
    // f = R[32] x 16 >> 6 = 32768 exactly: the long edge meets x = 20.
    place(10, 0, 20, 16, 30, 32);
    gouraud();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(SetupTest, ShortEdgeOnTheLongEdgesSlopeDrawsNothing) {
    // Long step 5 R[5] >> 6 = 65535, short 3 R[3] >> 6 = 65535, width 1.
    place(100, 100, 103, 103, 105, 105);
    gouraud();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(SetupTest, FlatTopAndFlatBottomAreOneTrapezoid) {
    place(10, 10, 50, 10, 30, 50);
    gouraud();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].firstRow, 10);
    EXPECT_EQ(gCalls[0].rowCount, 40);
    EXPECT_EQ(gCalls[0].left.x, 10 << 16);  // the long edge is on the left
    EXPECT_EQ(gCalls[0].rightX, 50 << 16);

    gCalls.clear();
    place(30, 10, 10, 50, 50, 50);
    gouraud();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].firstRow, 10);
    EXPECT_EQ(gCalls[0].rowCount, 40);
    EXPECT_EQ(gCalls[0].left.x, 30 << 16);
}

TEST_F(SetupTest, TwoTrapezoidsContinueOnTheLongEdge) {
    // Middle corner left of the long edge: the short edges lead.
    place(100, 10, 50, 20, 120, 40);
    gouraud();
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].firstRow, 10);
    EXPECT_EQ(gCalls[0].rowCount, 10);
    EXPECT_EQ(gCalls[1].firstRow, 20);
    EXPECT_EQ(gCalls[1].rowCount, 20);
    EXPECT_EQ(gCalls[1].left.x, 50 << 16);
    // The long edge on the right, stepped 10 rows: 20 R[30] >> 6 = 43690 a row.
    EXPECT_EQ(gCalls[1].rightX, (100 << 16) + 10 * 43690);
}

TEST_F(SetupTest, RowsAboveTheScreenAreSkippedRowsBelowNeverVisited) {
    place(100, -20, 50, 40, 150, 300);
    gouraud();
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].firstRow, 0);
    EXPECT_EQ(gCalls[0].rowCount, 40);
    // Long edge (right): 50 R[320] >> 6 = 50 x 13107 >> 6 = 10239 a row, walked 20 rows.
    EXPECT_EQ(gCalls[0].rightX, (100 << 16) + 20 * 10239);
    EXPECT_EQ(gCalls[1].firstRow, 40);
    EXPECT_EQ(gCalls[1].rowCount, 200);
}

TEST_F(SetupTest, WhiteCornersGiveFullColourEverywhere) {
    place(10, 10, 50, 10, 30, 50);
    gouraud();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].left.r, 255 << 16);
    EXPECT_EQ(renderer->spanSteps.r, 0);
    EXPECT_EQ(renderer->spanSteps.g, 0);
    // Equal depths: no depth step, Z = (R[1000] >> 2) << 12.
    EXPECT_EQ(gCalls[0].left.z, static_cast<int32_t>((renderer->reciprocalTable[1000] >> 2) << 12));
    EXPECT_EQ(renderer->spanSteps.z, 0);
}

TEST_F(SetupTest, FlatDepthFallsBackToAffine) {
    struct DepthCase {
        int32_t index[3];  // reciprocal depths 1000, 1020 and 1031 or 1032
        bool perspective;
    };
    const DepthCase cases[] = {{{1048, 1028, 1017}, false}, {{1048, 1028, 1016}, true}};
    for (const DepthCase& c : cases) {
        gCalls.clear();
        place(10, 10, 50, 10, 30, 50);
        for (int k = 0; k < 3; k++) v[k].depthIndex = c.index[k];
        ASSERT_EQ(renderer->reciprocalTable[c.index[0]] >> 2, 1000u);
        Renderer::setupTexturedGouraudPerspective(*renderer, corner[0], corner[1], corner[2]);
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].perspective, c.perspective);
        gCalls.clear();
        Renderer::setupTexturedPerspective(*renderer, corner[0], corner[1], corner[2]);
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].perspective, c.perspective);
    }
}

TEST_F(SetupTest, StepsComeFromTheWidestRow) {
    // Red 0 at the top and bottom, 255 at the middle corner 40 pixels right
    // of the long edge: (1020 - 0) x R[40] >> 8 = 417 a pixel.
    place(10, 10, 50, 30, 10, 50);
    corner[0].r = corner[2].r = 0;
    corner[1].r = 255;
    gouraud();
    EXPECT_EQ(renderer->spanSteps.r, (1020 * 104857) >> 8);
    // Affine u: difference 1024 over 40 pixels: 1024 x 104857 >> 16 = 1638.
    corner[1].u = 1024;
    Renderer::setupTexturedAffine(*renderer, corner[0], corner[1], corner[2]);
    EXPECT_EQ(renderer->spanSteps.u, 1638);
    EXPECT_EQ(renderer->spanSteps.v, 0);
}

TEST_F(SetupTest, FlatBottomEndsExactlyAtTheBottomCorner) {
    struct SliverCase {
        int32_t xy[3][2];
        size_t spans;
    };
    // Less than a pixel wide at the middle row, yet covering pixels beside
    // their neighbours: the long edge's end at the flat bottom is the
    // bottom corner itself (160, not 159 from the reciprocal of 200), and a
    // sliver off the long edge by under a pixel takes a width of one.
    const SliverCase cases[] = {
        {{{100, 0}, {159, 200}, {160, 200}}, 1},
        {{{103, 51}, {0, 166}, {0, 167}}, 2},
    };
    for (const SliverCase& c : cases) {
        gCalls.clear();
        place(c.xy[0][0], c.xy[0][1], c.xy[1][0], c.xy[1][1], c.xy[2][0], c.xy[2][1]);
        corner[0].r = corner[2].r = 0;
        corner[1].r = 255;
        gouraud();
        EXPECT_EQ(gCalls.size(), c.spans) << c.xy[0][0];
        // Width -1: the whole difference 1020 in one pixel, to the left.
        EXPECT_EQ(renderer->spanSteps.r, -1020 << 14) << c.xy[0][0];
    }
}

TEST_F(SetupTest, PerspectiveStepsOfUAndVOverZ) {
    // Reciprocal depths 1048, 524 and 699 at the top, middle and bottom;
    // u/z and v/z are u x Z and v x Z.
    place(10, 10, 60, 30, 20, 50);
    const int32_t index[3] = {1000, 2000, 1500};
    const uint16_t us[3] = {0, 1024, 512}, vs[3] = {0, 0, 2048};
    for (int k = 0; k < 3; k++) {
        v[k].depthIndex = index[k];
        corner[k].u = us[k];
        corner[k].v = vs[k];
    }
    Renderer::setupTexturedPerspective(*renderer, corner[0], corner[1], corner[2]);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_TRUE(gCalls[0].perspective);
    // Middle row fraction 32767, long edge at x 14 there: width 46. The u/z
    // difference 536576 - ((32767 x (357888 >> 8)) >> 8) = 357666 gives
    // ((357666 >> 8) x R[46]) >> 14 per pixel; v/z likewise from -178944.
    EXPECT_EQ(renderer->spanSteps.u, 7774);
    EXPECT_EQ(renderer->spanSteps.v, -15561);
    EXPECT_EQ(renderer->spanSteps.z, -31076);
    // Per row on the long edge: ((357888 >> 8) x R[40]) >> 14.
    EXPECT_EQ(renderer->longStep.u, 8947);
    EXPECT_EQ(renderer->longStep.v, 35788);
    EXPECT_EQ(gCalls[0].left.u, 0);
}

TEST_F(SetupTest, NegativeWidthNegatesTheReciprocal) {
    // Middle corner 40 pixels left of a vertical long edge: the step is
    // 1020 x -R[40] >> 8, rounded down, not the positive step negated.
    place(50, 10, 10, 30, 50, 50);
    corner[0].r = corner[2].r = 0;
    corner[1].r = 255;
    gouraud();
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(renderer->spanSteps.r, -417790);
    EXPECT_EQ(gCalls[0].left.x, 50 << 16);  // the short edges lead from the top corner
}

TEST_F(SetupTest, ColourOnTheLongEdgeIsRounded) {
    // f = R[30] x 10 >> 6 = 21845: the long edge's red at the middle row is
    // (1020 x 21845 + 0x7FFF) >> 16 = 340, not 339; the middle corner's 400
    // leaves 60 over the width 31.
    place(10, 0, 50, 10, 40, 30);
    corner[0].r = 0;
    corner[1].r = 100;
    corner[2].r = 255;
    gouraud();
    EXPECT_EQ(renderer->spanSteps.r, (60 * 135300) >> 8);
}

TEST(EdgeRewind, NegativeRowsMoveDown) {
    EdgeRecord e{100, 200, 300, 400, 500, 600, 700};
    const EdgeRecord s{1, 2, 3, 4, 5, 6, 7};
    Renderer::rewindEdge7(e, -10, s);
    EXPECT_EQ(e.x, 110);
    EXPECT_EQ(e.v, 440);
    EXPECT_EQ(e.b, 770);
    EdgeRecord g{100, 200, 300, 400, 500, 600, 700};
    Renderer::rewindEdge5(g, 10, s);
    EXPECT_EQ(g.x, 90);
    EXPECT_EQ(g.z, 180);
    EXPECT_EQ(g.u, 300);  // not a Gouraud quantity
    EXPECT_EQ(g.r, 450);
}

}  // namespace

namespace {

TEST_F(RendererFixture, TriangleCoversItsPixels) {
    // Flat top from (10, 10) to (30, 10), apex (10, 30): the right edge steps
    // -20 R[20] >> 6 = -65536 a row, so row 10 + k fills x 10 .. 29 - k.
    Vertex v[3]{};
    TriangleCorner c[3]{};
    const int32_t xy[3][2] = {{10, 10}, {30, 10}, {10, 30}};
    for (int k = 0; k < 3; k++) {
        v[k].screenX = xy[k][0];
        v[k].screenY = xy[k][1];
        v[k].depthIndex = 500;
        c[k] = TriangleCorner{&v[k], 0, 0, 255, 255, 255, 0};
    }
    renderer->currentAffineSpan = Renderer::spanGouraud;
    Renderer::setupGouraud(*renderer, c[0], c[1], c[2]);
    int32_t filled = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 400; x++)
            if (pixel(x, y) != 0) {
                filled++;
                EXPECT_TRUE(y >= 10 && y < 30 && x >= 10 && x <= 29 - (y - 10)) << x << "," << y;
            }
    EXPECT_EQ(filled, 210);
    EXPECT_EQ(pixel(10, 10), 0x7FFF);
    EXPECT_EQ(depth(29, 10), (renderer->reciprocalTable[500] >> 2) << 12);
}

}  // namespace
