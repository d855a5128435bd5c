#include "core/VectorLanes.h"
#include "tests/graphics/GraphicsFixture.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

struct SpanCall {
    int32_t firstRow, rowCount;
    EdgeRecord left;
    int32_t rightX;
    bool perspective;
};

std::vector<SpanCall> gSpanCalls;

template <bool kPerspective>
void spySpan(Renderer&, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
             int32_t rightStep) {
    gSpanCalls.push_back(SpanCall{row, count, left, rightX, kPerspective});
    left.x += step.x * count;
    left.z += step.z * count;
    left.r += step.r * count;
    rightX += rightStep * count;
}

class TriangleSetupSpanCallsTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        gSpanCalls.clear();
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

TEST_F(TriangleSetupSpanCallsTest, MiddleOnTheLongEdgeDrawsNothing) {
    // f = R[32] x 16 >> 6 = 32768 exactly: the long edge meets x = 20.
    place(10, 0, 20, 16, 30, 32);
    gouraud();
    EXPECT_TRUE(gSpanCalls.empty());
}

TEST_F(TriangleSetupSpanCallsTest, ShortEdgeOnTheLongEdgesSlopeDrawsNothing) {
    // Long step 5 R[5] >> 6 = 65535, short 3 R[3] >> 6 = 65535, width 1.
    place(100, 100, 103, 103, 105, 105);
    gouraud();
    EXPECT_TRUE(gSpanCalls.empty());
}

TEST_F(TriangleSetupSpanCallsTest, FlatTopAndFlatBottomAreOneTrapezoid) {
    place(10, 10, 50, 10, 30, 50);
    gouraud();
    ASSERT_EQ(gSpanCalls.size(), 1u);
    EXPECT_EQ(gSpanCalls[0].firstRow, 10);
    EXPECT_EQ(gSpanCalls[0].rowCount, 40);
    EXPECT_EQ(gSpanCalls[0].left.x, 10 << 16);  // the long edge is on the left
    EXPECT_EQ(gSpanCalls[0].rightX, 50 << 16);

    gSpanCalls.clear();
    place(30, 10, 10, 50, 50, 50);
    gouraud();
    ASSERT_EQ(gSpanCalls.size(), 1u);
    EXPECT_EQ(gSpanCalls[0].firstRow, 10);
    EXPECT_EQ(gSpanCalls[0].rowCount, 40);
    EXPECT_EQ(gSpanCalls[0].left.x, 30 << 16);
}

TEST_F(TriangleSetupSpanCallsTest, TwoTrapezoidsContinueOnTheLongEdge) {
    // Middle corner left of the long edge: the short edges lead.
    place(100, 10, 50, 20, 120, 40);
    gouraud();
    ASSERT_EQ(gSpanCalls.size(), 2u);
    EXPECT_EQ(gSpanCalls[0].firstRow, 10);
    EXPECT_EQ(gSpanCalls[0].rowCount, 10);
    EXPECT_EQ(gSpanCalls[1].firstRow, 20);
    EXPECT_EQ(gSpanCalls[1].rowCount, 20);
    EXPECT_EQ(gSpanCalls[1].left.x, 50 << 16);
    // The long edge on the right, stepped 10 rows: 20 R[30] >> 6 = 43690 a row.
    EXPECT_EQ(gSpanCalls[1].rightX, (100 << 16) + 10 * 43690);
}

TEST_F(TriangleSetupSpanCallsTest, RowsAboveTheScreenAreSkippedRowsBelowNeverVisited) {
    place(100, -20, 50, 40, 150, 300);
    gouraud();
    ASSERT_EQ(gSpanCalls.size(), 2u);
    EXPECT_EQ(gSpanCalls[0].firstRow, 0);
    EXPECT_EQ(gSpanCalls[0].rowCount, 40);
    // Long edge (right): 50 R[320] >> 6 = 50 x 13107 >> 6 = 10239 a row, walked 20 rows.
    EXPECT_EQ(gSpanCalls[0].rightX, (100 << 16) + 20 * 10239);
    EXPECT_EQ(gSpanCalls[1].firstRow, 40);
    EXPECT_EQ(gSpanCalls[1].rowCount, 200);
}

TEST_F(TriangleSetupSpanCallsTest, WhiteCornersGiveFullColourEverywhere) {
    place(10, 10, 50, 10, 30, 50);
    gouraud();
    ASSERT_EQ(gSpanCalls.size(), 1u);
    EXPECT_EQ(gSpanCalls[0].left.r, 255 << 16);
    EXPECT_EQ(renderer->spanSteps.r, 0);
    EXPECT_EQ(renderer->spanSteps.g, 0);
    // Equal depths: no depth step, Z = (R[1000] >> 2) << 12.
    EXPECT_EQ(gSpanCalls[0].left.z, static_cast<int32_t>((renderer->reciprocalTable[1000] >> 2) << 12));
    EXPECT_EQ(renderer->spanSteps.z, 0);
}

TEST_F(TriangleSetupSpanCallsTest, FlatDepthFallsBackToAffine) {
    struct DepthCase {
        int32_t index[3];  // reciprocal depths 1000, 1020 and 1031 or 1032
        bool perspective;
    };
    const DepthCase cases[] = {{{1048, 1028, 1017}, false}, {{1048, 1028, 1016}, true}};
    for (const DepthCase& c : cases) {
        gSpanCalls.clear();
        place(10, 10, 50, 10, 30, 50);
        for (int k = 0; k < 3; k++) v[k].depthIndex = c.index[k];
        ASSERT_EQ(renderer->reciprocalTable[c.index[0]] >> 2, 1000u);
        Renderer::setupTexturedGouraudPerspective(*renderer, corner[0], corner[1], corner[2]);
        ASSERT_EQ(gSpanCalls.size(), 1u);
        EXPECT_EQ(gSpanCalls[0].perspective, c.perspective);
        gSpanCalls.clear();
        Renderer::setupTexturedPerspective(*renderer, corner[0], corner[1], corner[2]);
        ASSERT_EQ(gSpanCalls.size(), 1u);
        EXPECT_EQ(gSpanCalls[0].perspective, c.perspective);
    }
}

TEST_F(TriangleSetupSpanCallsTest, StepsComeFromTheWidestRow) {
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

TEST_F(TriangleSetupSpanCallsTest, FlatBottomEndsExactlyAtTheBottomCorner) {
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
        gSpanCalls.clear();
        place(c.xy[0][0], c.xy[0][1], c.xy[1][0], c.xy[1][1], c.xy[2][0], c.xy[2][1]);
        corner[0].r = corner[2].r = 0;
        corner[1].r = 255;
        gouraud();
        EXPECT_EQ(gSpanCalls.size(), c.spans) << c.xy[0][0];
        // Width -1: the whole difference 1020 in one pixel, to the left.
        EXPECT_EQ(renderer->spanSteps.r, -1020 << 14) << c.xy[0][0];
    }
}

TEST_F(TriangleSetupSpanCallsTest, PerspectiveStepsOfUAndVOverZ) {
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
    ASSERT_EQ(gSpanCalls.size(), 2u);
    EXPECT_TRUE(gSpanCalls[0].perspective);
    // Middle row fraction 32767, long edge at x 14 there: width 46. The u/z
    // difference 536576 - ((32767 x (357888 >> 8)) >> 8) = 357666 gives
    // ((357666 >> 8) x R[46]) >> 14 per pixel; v/z likewise from -178944.
    EXPECT_EQ(renderer->spanSteps.u, 7774);
    EXPECT_EQ(renderer->spanSteps.v, -15561);
    EXPECT_EQ(renderer->spanSteps.z, -31076);
    // Per row on the long edge: ((357888 >> 8) x R[40]) >> 14.
    EXPECT_EQ(renderer->longStep.u, 8947);
    EXPECT_EQ(renderer->longStep.v, 35788);
    EXPECT_EQ(gSpanCalls[0].left.u, 0);
}

TEST_F(TriangleSetupSpanCallsTest, NegativeWidthNegatesTheReciprocal) {
    // Middle corner 40 pixels left of a vertical long edge: the step is
    // 1020 x -R[40] >> 8, rounded down, not the positive step negated.
    place(50, 10, 10, 30, 50, 50);
    corner[0].r = corner[2].r = 0;
    corner[1].r = 255;
    gouraud();
    ASSERT_EQ(gSpanCalls.size(), 2u);
    EXPECT_EQ(renderer->spanSteps.r, -417790);
    EXPECT_EQ(gSpanCalls[0].left.x, 50 << 16);  // the short edges lead from the top corner
}

TEST_F(TriangleSetupSpanCallsTest, ColourOnTheLongEdgeIsRounded) {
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

// The plain setup rule, a quantity at a time in 64 bits: the setups of
// both lane sets must leave every record as it does.
namespace plain {

enum class Mapping { None, Affine, Perspective };

inline int32_t wrapAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// Corner quantities in the setup's fixed-point forms.
struct CornerValues {
    int32_t x, y;
    int32_t z;     // reciprocal depth, R[depth index] >> 2
    int32_t u, v;  // affine u, v or perspective u x Z, v x Z
    int32_t c[3];  // colour x 4
};

// The corners' reciprocal depths, R[depth index] >> 2, looked up once per
// triangle for the flatness test and the corner values alike.
struct CornerDepths {
    int32_t top, middle, bottom;
};

inline CornerDepths cornerDepths(const Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
    return CornerDepths{static_cast<int32_t>(r.reciprocal(t.vertex->depthIndex) >> 2),
                        static_cast<int32_t>(r.reciprocal(m.vertex->depthIndex) >> 2),
                        static_cast<int32_t>(r.reciprocal(b.vertex->depthIndex) >> 2)};
}

template <bool kColour, Mapping kMap>
inline CornerValues cornerValues(const TriangleCorner& corner, int32_t z) {
    CornerValues out;
    const Vertex& v = *corner.vertex;
    out.x = v.screenX;
    out.y = v.screenY;
    out.z = z;
    if constexpr (kMap == Mapping::Perspective) {
        out.u = static_cast<int32_t>(static_cast<uint32_t>(corner.u) * static_cast<uint32_t>(z));
        out.v = static_cast<int32_t>(static_cast<uint32_t>(corner.v) * static_cast<uint32_t>(z));
    } else {
        out.u = corner.u;
        out.v = corner.v;
    }
    if constexpr (kColour) {
        out.c[0] = corner.r * 4;
        out.c[1] = corner.g * 4;
        out.c[2] = corner.b * 4;
    } else {
        out.c[0] = out.c[1] = out.c[2] = 0;
    }
    return out;
}

// Step of a difference d over n rows or pixels: (d x recip) >> shift.
inline int32_t stepOf(int64_t d, int64_t recip, int shift) { return static_cast<int32_t>((d * recip) >> shift); }

template <bool kColour, Mapping kMap>
inline void edgeStart(EdgeRecord& e, const CornerValues& p) {
    e.x = static_cast<int32_t>(static_cast<uint32_t>(p.x) << 16);
    e.z = static_cast<int32_t>(static_cast<uint32_t>(p.z) << 12);
    if constexpr (kMap == Mapping::Affine) {
        e.u = p.u << 6;
        e.v = p.v << 6;
    } else if constexpr (kMap == Mapping::Perspective) {
        e.u = p.u;
        e.v = p.v;
    }
    if constexpr (kColour) {
        e.r = p.c[0] << 14;
        e.g = p.c[1] << 14;
        e.b = p.c[2] << 14;
    }
}

// Per-row steps from a to b over n rows.
template <bool kColour, Mapping kMap>
inline void edgeSteps(EdgeRecord& s, const CornerValues& a, const CornerValues& b, int64_t recip) {
    s.x = stepOf(static_cast<int64_t>(b.x) - a.x, recip, 6);
    s.z = stepOf(static_cast<int64_t>(b.z) - a.z, recip, 10);
    if constexpr (kMap == Mapping::Affine) {
        s.u = stepOf(static_cast<int64_t>(b.u) - a.u, recip, 16);
        s.v = stepOf(static_cast<int64_t>(b.v) - a.v, recip, 16);
    } else if constexpr (kMap == Mapping::Perspective) {
        s.u = stepOf((static_cast<int64_t>(b.u) - a.u) >> 8, recip, 14);
        s.v = stepOf((static_cast<int64_t>(b.v) - a.v) >> 8, recip, 14);
    }
    if constexpr (kColour) {
        s.r = stepOf(static_cast<int64_t>(b.c[0]) - a.c[0], recip, 8);
        s.g = stepOf(static_cast<int64_t>(b.c[1]) - a.c[1], recip, 8);
        s.b = stepOf(static_cast<int64_t>(b.c[2]) - a.c[2], recip, 8);
    }
}

// Moves an edge down by rows (the rows above the screen).
template <bool kColour, Mapping kMap>
void advance(EdgeRecord& e, int64_t rows, const EdgeRecord& s) {
    e.x = wrapAdd(e.x, rows * s.x);
    e.z = wrapAdd(e.z, rows * s.z);
    if constexpr (kMap != Mapping::None) {
        e.u = wrapAdd(e.u, rows * s.u);
        e.v = wrapAdd(e.v, rows * s.v);
    }
    if constexpr (kColour) {
        e.r = wrapAdd(e.r, rows * s.r);
        e.g = wrapAdd(e.g, rows * s.g);
        e.b = wrapAdd(e.b, rows * s.b);
    }
}

template <bool kColour, Mapping kMap>
inline void setupTriangle(Renderer& r, const TriangleCorner& top, const TriangleCorner& middle,
                                  const TriangleCorner& bottom, SpanFunction span, const CornerDepths& z) {
    if (!span) return;
    const CornerValues T = cornerValues<kColour, kMap>(top, z.top), M = cornerValues<kColour, kMap>(middle, z.middle),
                       B = cornerValues<kColour, kMap>(bottom, z.bottom);
    const int32_t h = r.viewHeight;
    const int32_t dy = B.y - T.y;
    if (dy < 1) return;
    const int64_t rowsDown = r.reciprocal(dy);

    // Fraction of the long edge at the middle row (16 fraction bits). With a
    // flat bottom the middle row is the long edge's end: the reciprocal's
    // rounding would put it a pixel short there, and a sliver beside a
    // neighbour would lose its one-pixel width.
    const int64_t f = M.y == B.y ? int64_t{1} << 16 : (rowsDown * (static_cast<int64_t>(M.y) - T.y)) >> 6;
    const int64_t xl = T.x + (((static_cast<int64_t>(B.x) - T.x) * f) >> 16);
    int64_t w = M.x - xl;
    if (w == 0) {
        // A middle corner on the long edge leaves no area. One less than a
        // pixel from it still covers pixels that its neighbours leave to
        // it; no row of such a sliver is two pixels wide, so a width of one
        // serves for the steps.
        const int64_t side = (static_cast<int64_t>(M.x) - T.x) * dy - (static_cast<int64_t>(B.x) - T.x) * (M.y - T.y);
        if (side == 0) return;
        w = side > 0 ? 1 : -1;
    }
    const int64_t rw = w > 0 ? static_cast<int64_t>(r.reciprocal(w)) : -static_cast<int64_t>(r.reciprocal(-w));

    SpanSteps& ps = r.spanSteps;
    ps.z = stepOf((static_cast<int64_t>(M.z) - T.z) - (((static_cast<int64_t>(B.z) - T.z) * f) >> 16), rw, 10);
    if constexpr (kMap == Mapping::Affine) {
        ps.u = stepOf((static_cast<int64_t>(M.u) - T.u) - (((static_cast<int64_t>(B.u) - T.u) * f) >> 16), rw, 16);
        ps.v = stepOf((static_cast<int64_t>(M.v) - T.v) - (((static_cast<int64_t>(B.v) - T.v) * f) >> 16), rw, 16);
    } else if constexpr (kMap == Mapping::Perspective) {
        const int64_t du = (static_cast<int64_t>(M.u) - T.u) - ((f * ((static_cast<int64_t>(B.u) - T.u) >> 8)) >> 8);
        const int64_t dv = (static_cast<int64_t>(M.v) - T.v) - ((f * ((static_cast<int64_t>(B.v) - T.v) >> 8)) >> 8);
        ps.u = stepOf(du >> 8, rw, 14);
        ps.v = stepOf(dv >> 8, rw, 14);
    }
    if constexpr (kColour) {
        int32_t* out[3] = {&ps.r, &ps.g, &ps.b};
        for (int k = 0; k < 3; k++) {
            const int64_t along = T.c[k] + (((static_cast<int64_t>(B.c[k]) - T.c[k]) * f + 0x7FFF) >> 16);
            *out[k] = stepOf(M.c[k] - along, rw, 8);
        }
    }

    EdgeRecord& longEdge = r.longEdge;
    EdgeRecord& longStep = r.longStep;
    edgeStart<kColour, kMap>(longEdge, T);
    edgeSteps<kColour, kMap>(longStep, T, B, rowsDown);

    EdgeRecord& lower = r.lowerEdge;
    EdgeRecord& lowerStep = r.lowerStep;
    EdgeRecord& upper = r.upperEdge;
    EdgeRecord& upperStep = r.upperStep;
    const bool lowerRuns = M.y < h && M.y != B.y;
    const bool upperRuns = M.y >= 0 && M.y != T.y;
    const int64_t lowerRows = lowerRuns ? r.reciprocal(B.y - M.y) : 0;
    const int64_t upperRows = upperRuns ? r.reciprocal(M.y - T.y) : 0;
    bool shortLeft = false;
    if (lowerRuns) {
        lowerStep.x = stepOf(static_cast<int64_t>(B.x) - M.x, lowerRows, 6);
        if (lowerStep.x == longStep.x) return;
        shortLeft = lowerStep.x > longStep.x;
    }
    if (upperRuns) {
        upperStep.x = stepOf(static_cast<int64_t>(M.x) - T.x, upperRows, 6);
        if (upperStep.x == longStep.x) return;
        shortLeft = longStep.x >= upperStep.x;
    }
    if (lowerRuns) {
        if (shortLeft) {
            edgeStart<kColour, kMap>(lower, M);
            edgeSteps<kColour, kMap>(lowerStep, M, B, lowerRows);
            if (M.y < 0) advance<kColour, kMap>(lower, -static_cast<int64_t>(M.y), lowerStep);
        } else {
            lower.x = static_cast<int32_t>(static_cast<uint32_t>(M.x) << 16);
            if (M.y < 0) lower.x = wrapAdd(lower.x, -static_cast<int64_t>(M.y) * lowerStep.x);
        }
    }
    if (upperRuns) {
        if (shortLeft) {
            upper = longEdge;
            edgeSteps<kColour, kMap>(upperStep, T, M, upperRows);
            if (T.y < 0) advance<kColour, kMap>(upper, -static_cast<int64_t>(T.y), upperStep);
        } else {
            upper.x = longEdge.x;
            if (T.y < 0) upper.x = wrapAdd(upper.x, -static_cast<int64_t>(T.y) * upperStep.x);
        }
    }

    int32_t first = T.y;
    if (T.y < 0) {
        advance<kColour, kMap>(longEdge, -static_cast<int64_t>(T.y), longStep);
        first = 0;
    }
    const int32_t j = M.y < h ? M.y : h;
    const int32_t k = B.y < h ? B.y : h;
    // Long edge on the left: the upper short edge's x and then the lower's
    // on the right. Short edges on the left: the upper and then the lower
    // one beside the long edge's x. The second span continues on the long
    // edge where the first one left it.
    EdgeRecord* const upperLeft = shortLeft ? &upper : &longEdge;
    const EdgeRecord* const upperLeftStep = shortLeft ? &upperStep : &longStep;
    int32_t* const upperRight = shortLeft ? &longEdge.x : &upper.x;
    const int32_t upperRightStep = shortLeft ? longStep.x : upperStep.x;
    EdgeRecord* const lowerLeft = shortLeft ? &lower : &longEdge;
    const EdgeRecord* const lowerLeftStep = shortLeft ? &lowerStep : &longStep;
    int32_t* const lowerRight = shortLeft ? &longEdge.x : &lower.x;
    const int32_t lowerRightStep = shortLeft ? longStep.x : lowerStep.x;
    if (first < j) {
        LowerTrapezoid& offer = r.lowerTrapezoid;
        offer = LowerTrapezoid{lowerLeft, lowerLeftStep, lowerRight, lowerRightStep, k > j ? k - j : 0};
        span(r, *upperLeft, *upperLeftStep, first, j - first, *upperRight, upperRightStep);
        const bool drawn = offer.rows == 0;
        offer.rows = 0;
        if (drawn) return;
        first = j;
    }
    if (first < k) span(r, *lowerLeft, *lowerLeftStep, first, k - first, *lowerRight, lowerRightStep);
}

// Perspective is skipped when the three reciprocal depths lie within 32.
inline bool flatInDepth(const CornerDepths& z) {
    return std::abs(z.bottom - z.top) < 32 && std::abs(z.middle - z.top) < 32 && std::abs(z.bottom - z.middle) < 32;
}

void setup(Renderer& r, int kind, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
    const CornerDepths z = cornerDepths(r, t, m, b);
    switch (kind) {
    case 0: return setupTriangle<true, Mapping::None>(r, t, m, b, r.currentAffineSpan, z);
    case 1:
        if (flatInDepth(z)) return setupTriangle<true, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, z);
        return setupTriangle<true, Mapping::Perspective>(r, t, m, b, r.currentPerspectiveSpan, z);
    case 2: return setupTriangle<true, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, z);
    case 5:
        if (flatInDepth(z)) return setupTriangle<false, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, z);
        return setupTriangle<false, Mapping::Perspective>(r, t, m, b, r.currentPerspectiveSpan, z);
    default: return setupTriangle<false, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, z);
    }
}

}  // namespace plain

// Every record a setup leaves, and every span call it makes with the edge
// records and the lower trapezoid as the filler saw them.
struct Scratch {
    EdgeRecord edges[6];
    SpanSteps steps;
    LowerTrapezoid lower;
};

struct RecordedCall {
    bool perspective;
    int32_t row, count, rightStep;
    std::ptrdiff_t left, leftStep, rightX;  // offsets into the renderer
    EdgeRecord leftValues, leftSteps;
    int32_t rightValue;
    LowerTrapezoid offer;
    SpanSteps steps;
};

std::vector<RecordedCall> gRecorded;
bool gTakeLower = false;

std::ptrdiff_t offsetIn(const Renderer& r, const void* p) {
    return p ? static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(&r) : -1;
}

Scratch scratchOf(const Renderer& r) {
    Scratch s{{r.longEdge, r.longStep, r.upperEdge, r.upperStep, r.lowerEdge, r.lowerStep}, r.spanSteps, r.lowerTrapezoid};
    return s;
}

// Steps the edges as a filler does; one that takes the lower trapezoid
// steps on through it too.
void moveOn(EdgeRecord& e, const EdgeRecord& s, int32_t rows) {
    const uint32_t n = static_cast<uint32_t>(rows);
    int32_t* const to[7] = {&e.x, &e.z, &e.u, &e.v, &e.r, &e.g, &e.b};
    const int32_t by[7] = {s.x, s.z, s.u, s.v, s.r, s.g, s.b};
    for (int k = 0; k < 7; k++) *to[k] = static_cast<int32_t>(static_cast<uint32_t>(*to[k]) + static_cast<uint32_t>(by[k]) * n);
}

template <bool kPerspective>
void recordSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                int32_t rightStep) {
    gRecorded.push_back(RecordedCall{kPerspective, row, count, rightStep, offsetIn(r, &left), offsetIn(r, &step),
                                     offsetIn(r, &rightX), left, step, rightX, r.lowerTrapezoid, r.spanSteps});
    moveOn(left, step, count);
    rightX = static_cast<int32_t>(static_cast<uint32_t>(rightX) + static_cast<uint32_t>(rightStep) * static_cast<uint32_t>(count));
    LowerTrapezoid& lower = r.lowerTrapezoid;
    if (gTakeLower && lower.rows > 0) {
        moveOn(*lower.left, *lower.leftStep, lower.rows);
        *lower.rightX = static_cast<int32_t>(static_cast<uint32_t>(*lower.rightX) +
                                             static_cast<uint32_t>(lower.rightStep) * static_cast<uint32_t>(lower.rows));
        lower.rows = 0;
    }
}

bool sameEdge(const EdgeRecord& a, const EdgeRecord& b) {
    return a.x == b.x && a.z == b.z && a.u == b.u && a.v == b.v && a.r == b.r && a.g == b.g && a.b == b.b;
}

bool sameSteps(const SpanSteps& a, const SpanSteps& b) {
    return a.z == b.z && a.u == b.u && a.v == b.v && a.r == b.r && a.g == b.g && a.b == b.b;
}

bool sameOffer(const Renderer& r, const LowerTrapezoid& a, const LowerTrapezoid& b) {
    return offsetIn(r, a.left) == offsetIn(r, b.left) && offsetIn(r, a.leftStep) == offsetIn(r, b.leftStep) &&
           offsetIn(r, a.rightX) == offsetIn(r, b.rightX) && a.rightStep == b.rightStep && a.rows == b.rows;
}

bool sameCall(const Renderer& r, const RecordedCall& a, const RecordedCall& b) {
    return a.perspective == b.perspective && a.row == b.row && a.count == b.count && a.rightStep == b.rightStep &&
           a.left == b.left && a.leftStep == b.leftStep && a.rightX == b.rightX && sameEdge(a.leftValues, b.leftValues) &&
           sameEdge(a.leftSteps, b.leftSteps) && a.rightValue == b.rightValue && sameOffer(r, a.offer, b.offer) &&
           sameSteps(a.steps, b.steps);
}

struct Outcome {
    Scratch scratch;
    std::vector<RecordedCall> calls;
};

// Depth indices, texture coordinates and colours of the three corners.
struct Looks {
    int32_t depth[3];
    uint16_t u[3], v[3];
    uint8_t colour[3][3];
};

class TriangleSetupRuleTest : public RendererFixture {
protected:
    // Every scratch record starts from the same leftovers, as if a triangle
    // of another kind had been set up before.
    void leftovers() {
        int32_t n = 0x13579BD;
        for (EdgeRecord* e : {&renderer->longEdge, &renderer->longStep, &renderer->upperEdge, &renderer->upperStep,
                              &renderer->lowerEdge, &renderer->lowerStep})
            *e = EdgeRecord{n++, n++, n++, n++, n++, n++, n++};
        renderer->spanSteps = SpanSteps{n++, n++, n++, n++, n++, n++};
        renderer->lowerTrapezoid = LowerTrapezoid{&renderer->upperEdge, &renderer->upperStep, &renderer->lowerEdge.x, 77, 0};
    }

    Outcome run(bool rule, int kind) {
        leftovers();
        gRecorded.clear();
        if (rule) plain::setup(*renderer, kind, corner[0], corner[1], corner[2]);
        else renderer->setupTable[kind](*renderer, corner[0], corner[1], corner[2]);
        return Outcome{scratchOf(*renderer), gRecorded};
    }

    // The setup of each kind against the rule on both lane sets, the
    // filler taking the lower trapezoid or leaving it.
    void expectTheRule(const char* what) {
        for (int wide = 0; wide < 2; wide++) {
            if (wide && !wideLanesAvailable()) continue;
            useWideLanes(wide != 0);
            renderer->installSpanFunctions();
            renderer->currentAffineSpan = recordSpan<false>;
            renderer->currentPerspectiveSpan = recordSpan<true>;
            for (int take = 0; take < 2; take++) {
                gTakeLower = take != 0;
                for (int kind : {0, 1, 2, 5, 6}) {
                    const Outcome want = run(true, kind), got = run(false, kind);
                    const Scratch &a = want.scratch, &b = got.scratch;
                    bool same = sameSteps(a.steps, b.steps) && sameOffer(*renderer, a.lower, b.lower) &&
                                want.calls.size() == got.calls.size();
                    for (int e = 0; e < 6; e++) same = same && sameEdge(a.edges[e], b.edges[e]);
                    for (size_t c = 0; same && c < want.calls.size(); c++) same = sameCall(*renderer, want.calls[c], got.calls[c]);
                    if (!same) failures++;
                    if (!same && failures <= 5)
                        ADD_FAILURE() << what << ": kind " << kind << (wide ? " wide" : " generic") << (take ? ", lower taken" : "")
                                      << " corners (" << v[0].screenX << ", " << v[0].screenY << ") (" << v[1].screenX << ", "
                                      << v[1].screenY << ") (" << v[2].screenX << ", " << v[2].screenY << ") depths "
                                      << v[0].depthIndex << " " << v[1].depthIndex << " " << v[2].depthIndex;
                    checked++;
                }
            }
        }
        chooseLanesFromEnvironment();
    }

    void SetUp() override {
        RendererFixture::SetUp();
        for (int k = 0; k < 3; k++) corner[k].vertex = &v[k];
    }
    void TearDown() override {
        chooseLanesFromEnvironment();
        RendererFixture::TearDown();
    }
    void place(const int32_t (&xy)[3][2]) {
        for (int k = 0; k < 3; k++) {
            v[k].screenX = xy[k][0];
            v[k].screenY = xy[k][1];
        }
    }
    void dress(const Looks& l) {
        for (int k = 0; k < 3; k++) {
            v[k].depthIndex = l.depth[k];
            corner[k].u = l.u[k];
            corner[k].v = l.v[k];
            corner[k].r = l.colour[k][0];
            corner[k].g = l.colour[k][1];
            corner[k].b = l.colour[k][2];
        }
    }

    Vertex v[3]{};
    TriangleCorner corner[3]{};
    int failures = 0, checked = 0;
};

const Looks kLooks[] = {
    // Flat in depth (the perspective kinds fall back to affine).
    {{1000, 1010, 1020}, {0, 1024, 512}, {0, 0, 2048}, {{255, 255, 255}, {0, 0, 0}, {128, 64, 32}}},
    // Steep in depth, u and v at their ends, so u x Z wraps.
    {{20, 3000, 65000}, {65535, 0, 40000}, {0, 65535, 123}, {{0, 255, 7}, {255, 0, 200}, {1, 2, 3}}},
    // Near and far past the table's ends, and behind.
    {{-5, 0, 70000}, {300, 65535, 1}, {65535, 2, 30000}, {{9, 9, 9}, {250, 5, 100}, {0, 0, 255}}},
    // Near corners, large reciprocal depths in every difference.
    {{1, 2, 400}, {8000, 100, 60000}, {500, 65000, 7}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
};

TEST_F(TriangleSetupRuleTest, TrianglesThatMatter) {
    // Corners as the clipper hands them over (x kept to the viewport) and
    // as a direct caller may give them.
    const int32_t cases[][3][2] = {
        {{10, 10}, {50, 10}, {30, 50}},        // flat top
        {{30, 10}, {10, 50}, {50, 50}},        // flat bottom
        {{100, 10}, {50, 20}, {120, 40}},      // short edges on the left
        {{100, 10}, {150, 20}, {120, 40}},     // short edges on the right
        {{100, -20}, {50, 40}, {150, 300}},    // top above, bottom below the screen
        {{100, -80}, {20, -10}, {150, 90}},    // top and middle above the screen
        {{100, -80}, {300, -10}, {150, 90}},
        {{5, 200}, {390, 260}, {200, 400}},    // middle and bottom below the screen
        {{10, 0}, {20, 16}, {30, 32}},         // middle on the long edge
        {{100, 100}, {103, 103}, {105, 105}},  // short edge on the long edge's slope
        {{100, -30}, {100, -29}, {99, 250}},   // the lower one, the upper above the screen
        {{100, -30}, {110, 0}, {111, 3}},      // the lower one, the upper running
        {{100, -30}, {134, 4}, {135, 5}},      // the upper one, the lower running
        {{100, 200}, {108, 240}, {109, 245}},  // the upper one, the lower below the screen
        {{100, 0}, {159, 200}, {160, 200}},    // slivers
        {{103, 51}, {0, 166}, {0, 167}},
        {{200, 5}, {201, 6}, {199, 230}},
        {{0, 0}, {400, 1}, {0, 2}},            // wide steps
        {{400, 0}, {0, 1}, {400, 239}},
        {{0, 7}, {400, 8}, {1, 9}},
        {{50, 0}, {50, 120}, {50, 239}},       // no width at all
        {{0, 0}, {400, 0}, {200, 0}},          // no height
        {{10, 30}, {40, 20}, {20, 50}},        // corners out of order
        {{10, 30}, {40, 60}, {20, 50}},
        {{0, -70000}, {300, 10}, {400, 70000}},  // taller than the table
        {{-100000, 3}, {100000, 9}, {5, 12}},    // far off to the sides
        {{100000, 3}, {-100000, 9}, {5, 12}},
        {{2000000000, -5}, {-2000000000, 5}, {0, 6}},
    };
    for (const auto& xy : cases)
        for (const Looks& l : kLooks) {
            place(xy);
            dress(l);
            expectTheRule("case");
        }
    EXPECT_EQ(failures, 0) << "of " << checked;
}

TEST_F(TriangleSetupRuleTest, AGridOfCorners) {
    // Every order of heights around the screen's edges, the middle corner
    // on either side of the long edge and on it.
    const int32_t tops[] = {-9, 0, 13}, upper[] = {0, 1, 8, 231}, lower[] = {0, 1, 17, 300};
    const int32_t xs[] = {0, 47, 48, 399, 400};
    for (int32_t ty : tops)
        for (int32_t du : upper)
            for (int32_t dl : lower)
                for (int32_t tx : xs)
                    for (int32_t mx : xs)
                        for (int32_t bx : {0, 96, 400}) {
                            const int32_t xy[3][2] = {{tx, ty}, {mx, ty + du}, {bx, ty + du + dl}};
                            place(xy);
                            dress(kLooks[(tx + mx + bx + du) % 4]);
                            expectTheRule("grid");
                        }
    EXPECT_EQ(failures, 0) << "of " << checked;
}

TEST_F(TriangleSetupRuleTest, NoFillerWritesNothing) {
    const int32_t xy[3][2] = {{100, 10}, {50, 20}, {120, 40}};
    place(xy);
    dress(kLooks[1]);
    for (int kind : {0, 1, 2, 5, 6}) {
        renderer->currentAffineSpan = renderer->currentPerspectiveSpan = nullptr;
        leftovers();
        const Scratch before = scratchOf(*renderer);
        renderer->setupTable[kind](*renderer, corner[0], corner[1], corner[2]);
        const Scratch after = scratchOf(*renderer);
        for (int e = 0; e < 6; e++) EXPECT_TRUE(sameEdge(before.edges[e], after.edges[e])) << "kind " << kind;
        EXPECT_TRUE(sameSteps(before.steps, after.steps)) << "kind " << kind;
    }
}

TEST(TriangleSetupEdgeRewindTest, NegativeRowsMoveDown) {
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

// The fixture under this file's name, which a filter by it finds.
class TriangleSetupTest : public RendererFixture {};

TEST_F(TriangleSetupTest, TriangleCoversItsPixels) {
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
