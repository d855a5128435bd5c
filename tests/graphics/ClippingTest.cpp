#include "tests/graphics/GraphicsFixture.h"

#include <ostream>

namespace {

// Signed area of a piece in camera x/y: positive keeps the winding.
int64_t cameraArea(const Triangle& t) {
    const Vertex& a = *t.corners[0].vertex;
    const Vertex& b = *t.corners[1].vertex;
    const Vertex& c = *t.corners[2].vertex;
    return static_cast<int64_t>(b.cameraX - a.cameraX) * (c.cameraY - a.cameraY) -
           static_cast<int64_t>(b.cameraY - a.cameraY) * (c.cameraX - a.cameraX);
}

class ClipTest : public RendererFixture {
protected:
    // Piece 0 of the pool with corners (0, 0), (1600, 0), (1600, 1600).
    Triangle& pieceZero() {
        Triangle& p = *renderer->clipTriangles[0];
        const int32_t xy[3][2] = {{0, 0}, {1600, 0}, {1600, 1600}};
        for (int k = 0; k < 3; k++) {
            p.corners[k].vertex->cameraX = xy[k][0];
            p.corners[k].vertex->cameraY = xy[k][1];
            p.corners[k].vertex->cameraZ = -5000;
            p.corners[k].u = static_cast<uint16_t>(k * 1000);
            p.corners[k].r = static_cast<uint8_t>(k * 100);
        }
        p.flags = 1;
        p.mode = 0x1234;
        renderer->clipPieceCount = 1;
        return p;
    }
};

TEST_F(ClipTest, TwoCornersInsideMakeTwoPiecesWithTheSameWinding) {
    Triangle& p = pieceZero();
    const int32_t d[3] = {-10, -10, 10};
    renderer->splitPolygon(p, d);
    ASSERT_EQ(renderer->clipPieceCount, 2);
    Triangle& q = *renderer->clipTriangles[1];
    // t = -(R[20] x -10) >> 8 = 8191 of 16384.
    EXPECT_EQ(p.corners[0].vertex->cameraX, 0);
    EXPECT_EQ(p.corners[1].vertex->cameraX, 1600);
    EXPECT_EQ(p.corners[2].vertex->cameraX, 1600);
    EXPECT_EQ(p.corners[2].vertex->cameraY, 799);
    EXPECT_EQ(q.corners[0].vertex->cameraX, 0);
    EXPECT_EQ(q.corners[1].vertex->cameraY, 799);
    EXPECT_EQ(q.corners[2].vertex->cameraX, 799);
    EXPECT_EQ(q.corners[2].vertex->cameraY, 799);
    // Corner values are interpolated: u 1000 to 2000, red 100 to 200.
    EXPECT_EQ(p.corners[2].u, 1499);
    EXPECT_EQ(p.corners[2].r, 149);
    EXPECT_GT(cameraArea(p), 0);
    EXPECT_GT(cameraArea(q), 0);
    EXPECT_EQ(q.flags, 1u);
    EXPECT_EQ(q.mode, 0x1234u);
}

TEST_F(ClipTest, OneCornerInsideMakesOneSmallerPiece) {
    struct SplitCase {
        int32_t d[3];
        int32_t kept;  // the corner that survives
        int32_t at;    // and where it lands
    };
    const SplitCase cases[] = {{{-10, 10, 10}, 0, 0}, {{10, -10, 10}, 1, 1}, {{10, 10, -10}, 2, 1}};
    for (const SplitCase& c : cases) {
        Triangle& p = pieceZero();
        const int32_t keptX = p.corners[c.kept].vertex->cameraX, keptY = p.corners[c.kept].vertex->cameraY;
        renderer->splitPolygon(p, c.d);
        EXPECT_EQ(renderer->clipPieceCount, 1);
        EXPECT_EQ(p.corners[c.at].vertex->cameraX, keptX);
        EXPECT_EQ(p.corners[c.at].vertex->cameraY, keptY);
        EXPECT_GT(cameraArea(p), 0) << c.kept;
    }
}

TEST_F(ClipTest, WhollyOutsideIsDroppedWhollyInsideKept) {
    Triangle& p = pieceZero();
    const int32_t outside[3] = {1, 5, 9};
    renderer->splitPolygon(p, outside);
    EXPECT_TRUE(p.flags & kTriangleDropped);
    Triangle& q = pieceZero();
    const int32_t inside[3] = {0, -5, 0};
    renderer->splitPolygon(q, inside);
    EXPECT_FALSE(q.flags & kTriangleDropped);
    EXPECT_EQ(q.corners[2].vertex->cameraY, 1600);
    EXPECT_EQ(renderer->clipPieceCount, 1);
}

struct Corner {
    int32_t x, y, u;
};
bool operator==(const Corner& a, const Corner& b) { return a.x == b.x && a.y == b.y && a.u == b.u; }
std::ostream& operator<<(std::ostream& o, const Corner& c) { return o << "(" << c.x << "," << c.y << " u " << c.u << ")"; }

Corner cornerOf(const TriangleCorner& c) { return Corner{c.vertex->cameraX, c.vertex->cameraY, c.u}; }

TEST_F(ClipTest, SplitTable) {
    // Corners c0 (0, 0), c1 (1600, 0), c2 (1600, 1600) with u 0, 1000, 2000.
    // Distances of 10 either side cut at t = 8191 of 16384 from the inside
    // corner, so a cut point rounds toward the outside one's side: P0 is
    // (800, 0) when c0 is outside, (799, 0) when c1 is.
    struct SplitRow {
        const char* row;
        int32_t d[3];
        Corner piece[3];
        bool added;
        Corner extra[3];
    };
    const SplitRow rows[] = {
        {"edges 0 and 2, c0 out: quad P0 c1 c2 P2", {10, -10, -10},
         {{800, 0, 500}, {1600, 0, 1000}, {1600, 1600, 2000}}, true,
         {{800, 0, 500}, {1600, 1600, 2000}, {800, 800, 1000}}},
        {"edges 0 and 1, c0 out: triangle P0 c1 P1", {10, -10, 10},
         {{800, 0, 500}, {1600, 0, 1000}, {1600, 799, 1499}}, false, {}},
        {"edges 0 and 2, c0 in: triangle c0 P0 P2", {-10, 10, 10},
         {{0, 0, 0}, {799, 0, 499}, {799, 799, 999}}, false, {}},
        {"edges 0 and 1, c0 in: quad c0 P0 P1 c2", {-10, 10, -10},
         {{0, 0, 0}, {799, 0, 499}, {1600, 800, 1500}}, true,
         {{0, 0, 0}, {1600, 800, 1500}, {1600, 1600, 2000}}},
        {"edges 1 and 2, c0 in: quad c0 c1 P1 P2", {-10, -10, 10},
         {{0, 0, 0}, {1600, 0, 1000}, {1600, 799, 1499}}, true,
         {{0, 0, 0}, {1600, 799, 1499}, {799, 799, 999}}},
        {"edges 1 and 2, c0 out: triangle P1 c2 P2", {10, 10, -10},
         {{1600, 800, 1500}, {1600, 1600, 2000}, {800, 800, 1000}}, false, {}},
    };
    for (const SplitRow& r : rows) {
        Triangle& p = pieceZero();
        renderer->clipTriangles[1]->flags = 0;
        renderer->clipTriangles[1]->mode = 0;
        renderer->splitPolygon(p, r.d);
        for (int k = 0; k < 3; k++) EXPECT_EQ(cornerOf(p.corners[k]), r.piece[k]) << r.row << ", corner " << k;
        EXPECT_FALSE(p.flags & kTriangleDropped) << r.row;
        ASSERT_EQ(renderer->clipPieceCount, r.added ? 2 : 1) << r.row;
        if (!r.added) continue;
        const Triangle& q = *renderer->clipTriangles[1];
        for (int k = 0; k < 3; k++) EXPECT_EQ(cornerOf(q.corners[k]), r.extra[k]) << r.row << ", new corner " << k;
        EXPECT_EQ(q.flags, 1u) << r.row;
        EXPECT_EQ(q.mode, 0x1234u) << r.row;
    }
}

TEST_F(ClipTest, LargeDistancesKeepTheReciprocalIndexInItsTable) {
    Triangle& p = pieceZero();
    const int32_t d[3] = {-2000000000, -2000000000, 2000000000};
    renderer->splitPolygon(p, d);
    EXPECT_EQ(renderer->clipPieceCount, 2);
}

// A triangle in front of the camera, facing it, in camera sixteenths.
struct CameraTriangle {
    Vertex v[3]{};
    Triangle t;
    CameraTriangle(Renderer& r, const int32_t (&model)[3][3], uint32_t flags) {
        r.currentMatrix() = Matrix::identity();
        for (int k = 0; k < 3; k++) {
            v[k].modelX = model[k][0];
            v[k].modelY = model[k][1];
            v[k].modelZ = model[k][2];
            r.transformVertex(v[k]);
            t.corners[k].vertex = &v[k];
        }
        t.flags = flags;
        t.mode = triangleMode(0, 0, 4, 5);
    }
};

TEST_F(ClipTest, CutPointOfEachPlane) {
    // One corner outside one plane (world units, camera = 16 x world). The
    // left and lower planes shift the negated normal component, (-a) >> 4:
    // -839 and -944 rather than -838 and -943, which moves their cut points.
    struct PlaneCase {
        const char* plane;
        int32_t model[3][3];
        uint32_t flag;
        int32_t p0[3], p2[3];  // cut points on edges c0-c1 and c2-c0
    };
    const PlaneCase cases[] = {
        {"right", {{1500, 37, -1000}, {0, 213, -1003}, {0, -187, -997}}, kClipRight,
         {11245, 2088, -16026}, {11216, -1318, -15975}},
        {"left", {{-1500, 37, -1000}, {0, -187, -997}, {0, 213, -1003}}, kClipLeft,
         {-11207, -1319, -15975}, {-11239, 2089, -16026}},
        {"upper", {{23, 890, -1000}, {-300, 0, -1003}, {300, 0, -997}}, kClipUpper,
         {-2349, 6754, -16026}, {2703, 6735, -15975}},
        {"lower", {{23, -890, -1000}, {300, 0, -997}, {-300, 0, -1003}}, kClipLower,
         {2705, -6729, -15975}, {-2352, -6746, -16026}},
        {"near", {{2, 2, -60}, {-300, -100, -1500}, {300, -100, -1500}}, kClipNear,
         {17, 27, -1031}, {46, 27, -1031}},
    };
    for (const PlaneCase& c : cases) {
        CameraTriangle t(*renderer, c.model, 0);
        ASSERT_EQ(t.v[0].clipFlags | t.v[1].clipFlags | t.v[2].clipFlags, c.flag) << c.plane;
        Renderer::drawPolygon(*renderer, t.t);
        ASSERT_EQ(renderer->clipPieceCount, 2) << c.plane;
        const Vertex& p0 = *renderer->clipTriangles[0]->corners[0].vertex;
        const Vertex& p2 = *renderer->clipTriangles[1]->corners[2].vertex;
        EXPECT_EQ(p0.cameraX, c.p0[0]) << c.plane;
        EXPECT_EQ(p0.cameraY, c.p0[1]) << c.plane;
        EXPECT_EQ(p0.cameraZ, c.p0[2]) << c.plane;
        EXPECT_EQ(p2.cameraX, c.p2[0]) << c.plane;
        EXPECT_EQ(p2.cameraY, c.p2[1]) << c.plane;
        EXPECT_EQ(p2.cameraZ, c.p2[2]) << c.plane;
    }
}

TEST_F(ClipTest, UnclippedTrianglesUseTheirOwnVertices) {
    renderer->clipVertices[0].screenX = -777;
    // Clockwise on the screen (y down): top, right, bottom-left.
    CameraTriangle c(*renderer, {{0, 100, -1000}, {100, -100, -1000}, {-100, -100, -1000}}, 1);
    Renderer::drawPolygon(*renderer, c.t);
    EXPECT_EQ(renderer->trianglesDrawn, 1);
    EXPECT_EQ(renderer->clipVertices[0].screenX, -777);
    EXPECT_EQ(c.v[0].screenX, 200);
    EXPECT_NE(pixel(200, 120), 0);
}

TEST_F(ClipTest, BackFacesAreCulledOnlyWhenAsked) {
    const int32_t counterClockwise[3][3] = {{0, 100, -1000}, {-100, -100, -1000}, {100, -100, -1000}};
    CameraTriangle culled(*renderer, counterClockwise, 1);
    Renderer::drawPolygon(*renderer, culled.t);
    EXPECT_EQ(renderer->trianglesDrawn, 0);
    CameraTriangle kept(*renderer, counterClockwise, 0);
    Renderer::drawPolygon(*renderer, kept.t);
    EXPECT_EQ(renderer->trianglesDrawn, 1);
}

TEST_F(ClipTest, NearPlaneSplitsKeepTheirWindingThroughThePipeline) {
    struct NearCase {
        int32_t model[3][3];
        int32_t pieces;
    };
    // Corners just in front of the eye carry only the near flag; with culling
    // on, a piece whose winding flipped would be lost.
    const NearCase cases[] = {
        {{{0, 100, -1000}, {100, -100, -1000}, {0, 0, -10}}, 2},
        {{{0, 100, -1000}, {5, 0, -10}, {-5, 0, -10}}, 1},
    };
    for (const NearCase& c : cases) {
        for (uint32_t cull : {0u, 1u}) {
            renderer->trianglesDrawn = 0;
            CameraTriangle t(*renderer, c.model, cull);
            ASSERT_EQ(t.v[0].clipFlags | t.v[1].clipFlags | t.v[2].clipFlags, kClipNear);
            Renderer::drawPolygon(*renderer, t.t);
            EXPECT_EQ(renderer->trianglesDrawn, c.pieces) << cull;
        }
    }
}

TEST_F(ClipTest, SidePlanesClipWideTriangles) {
    // Far wider than the view: clipped by the left and right planes.
    CameraTriangle wide(*renderer, {{0, 300, -1000}, {5000, -300, -1000}, {-5000, -300, -1000}}, 1);
    ASSERT_TRUE(wide.v[1].clipFlags & kClipRight);
    ASSERT_TRUE(wide.v[2].clipFlags & kClipLeft);
    Renderer::drawPolygon(*renderer, wide.t);
    EXPECT_GE(renderer->trianglesDrawn, 2);
    EXPECT_NE(pixel(0, 200), 0);
    EXPECT_NE(pixel(399, 200), 0);
}

struct OrderCase {
    int32_t y[3];
    int top, middle, bottom;  // -1: dropped
};

TEST_F(RendererFixture, OrderEdgesTies) {
    const OrderCase cases[] = {
        {{10, 10, 10}, -1, -1, -1}, {{10, 10, 20}, 0, 1, 2},   {{10, 20, 20}, 0, 1, 2},  {{10, 20, 15}, 0, 2, 1},
        {{10, 20, 10}, 0, 2, 1},    {{20, 30, 10}, 2, 0, 1},   {{20, 10, 10}, 2, 1, 0},  {{20, 10, 20}, 1, 0, 2},
        {{30, 10, 20}, 1, 2, 0},    {{240, 250, 260}, -1, -1, -1}, {{-30, -20, -10}, -1, -1, -1},
        {{239, 250, 260}, 0, 1, 2}, {{-30, -20, 0}, 0, 1, 2},
    };
    for (const OrderCase& c : cases) {
        Vertex v[3]{};
        Triangle t;
        for (int k = 0; k < 3; k++) {
            v[k].screenX = 10 * k;
            v[k].screenY = c.y[k];
            t.corners[k].vertex = &v[k];
        }
        CornerOrder order{};
        const int32_t ok = renderer->orderEdges(t, order);
        if (c.top < 0) {
            EXPECT_EQ(ok, 0) << c.y[0] << "," << c.y[1] << "," << c.y[2];
            continue;
        }
        ASSERT_EQ(ok, 1) << c.y[0] << "," << c.y[1] << "," << c.y[2];
        EXPECT_EQ(order.top, &t.corners[c.top]);
        EXPECT_EQ(order.middle, &t.corners[c.middle]);
        EXPECT_EQ(order.bottom, &t.corners[c.bottom]);
    }
}

TEST_F(RendererFixture, OrderEdgesClampsAndDropsByX) {
    struct XCase {
        int32_t x[3];
        bool drawn;
        int32_t clamped[3];
    };
    const XCase cases[] = {
        {{-3, 10, 20}, true, {0, 10, 20}},
        {{390, 410, 500}, true, {390, 400, 400}},
        {{-9, -1, -5}, false, {}},
        {{400, 401, 900}, false, {}},
    };
    for (const XCase& c : cases) {
        Vertex v[3]{};
        Triangle t;
        for (int k = 0; k < 3; k++) {
            v[k].screenX = c.x[k];
            v[k].screenY = 10 * k;
            t.corners[k].vertex = &v[k];
        }
        CornerOrder order{};
        EXPECT_EQ(renderer->orderEdges(t, order), c.drawn ? 1 : 0);
        if (c.drawn) {
            for (int k = 0; k < 3; k++) EXPECT_EQ(v[k].screenX, c.clamped[k]);
        }
    }
}

class BillboardTest : public RendererFixture {
protected:
    int32_t calls = 0;
    static inline BillboardTest* current = nullptr;
    static void spy(Renderer&, const TriangleCorner& a, const TriangleCorner& b, const TriangleCorner&) {
        current->calls++;
        current->topLeft[0] = a.vertex->screenX;
        current->topLeft[1] = a.vertex->screenY;
        current->bottomRight[0] = b.vertex->screenX;
        current->bottomRight[1] = b.vertex->screenY;
    }
    int32_t topLeft[2] = {}, bottomRight[2] = {};
    Vertex anchor{}, second{}, third{};
    Triangle t;
    void SetUp() override {
        RendererFixture::SetUp();
        current = this;
        renderer->setupTable[3] = spy;
        t.corners[0].vertex = &anchor;
        t.corners[1].vertex = &second;
        t.corners[2].vertex = &third;
        t.corners[2].u = 1600;
        t.corners[2].v = 800;
        t.flags = 8;
        t.mode = triangleMode(1, 3, 0, 0);
    }
};

// The mode word's primitive bits choose what drawPrimitive draws: 1 the
// billboard, 2 and 3 nothing.
TEST_F(BillboardTest, DrawPrimitiveDispatchesOnThePrimitiveBits) {
    anchor.cameraZ = -16000;
    const struct {
        uint32_t primitive;
        int32_t drawn;
    } cases[] = {{1, 1}, {2, 0}, {3, 0}};
    for (const auto& c : cases) {
        calls = 0;
        t.mode = triangleMode(c.primitive, 3, 0, 0);
        renderer->drawPrimitive(t);
        EXPECT_EQ(calls, c.drawn) << "primitive " << c.primitive;
    }
}

TEST_F(BillboardTest, AlignedOnItsAnchor) {
    anchor.cameraZ = -16000;
    t.corners[2].anchor = 0x21;  // centred across, bottom on the point
    Renderer::drawBillboard(*renderer, t);
    ASSERT_EQ(calls, 1);
    // Index 1000: c = 18938; 800 x 16 ... x -800 >> 4 = -50 -> -15 px.
    EXPECT_EQ(topLeft[0], 200 + ((-50 * 18938) >> 16));
    EXPECT_EQ(topLeft[1], 120 - ((50 * 18938) >> 16));
    EXPECT_EQ(bottomRight[0], 200 + ((50 * 18938) >> 16));
    EXPECT_EQ(bottomRight[1], 120);
    EXPECT_EQ(renderer->trianglesDrawn, 1);
}

TEST_F(BillboardTest, NotDrawnTooFarOrAtTheEye) {
    struct Case {
        int32_t cameraZ;
        bool drawn;
    };
    // Anchors placed by the view translation alone, flags as transformed.
    const Case cases[] = {
        {-128001, false}, {-128000, false},  // outside the depth range: no camera x and y
        {-127984, true},  {-480, true},      {-129, true},
        {-128, false},    {0, false},        {500, false},  // at or behind the eye
    };
    for (const Case& c : cases) {
        calls = 0;
        renderer->trianglesDrawn = 0;
        Matrix& m = renderer->currentMatrix();
        m = Matrix::identity();
        m.m[11] = c.cameraZ;
        anchor = Vertex{};
        renderer->transformVertex(anchor);
        Renderer::drawBillboard(*renderer, t);
        EXPECT_EQ(calls, c.drawn ? 1 : 0) << c.cameraZ;
        EXPECT_EQ(renderer->trianglesDrawn, c.drawn ? 1 : 0) << c.cameraZ;
    }
    // Past 8000 units even without the range flag.
    calls = 0;
    anchor = Vertex{};
    anchor.cameraZ = -128001;
    Renderer::drawBillboard(*renderer, t);
    EXPECT_EQ(calls, 0);
}

TEST_F(BillboardTest, NearAnchorIsDrawn) {
    anchor.cameraZ = -480;
    anchor.clipFlags = kClipNear;
    t.corners[2].u = 160;
    t.corners[2].v = 80;
    Renderer::drawBillboard(*renderer, t);
    ASSERT_EQ(calls, 1);
    // Shift 5: n = 15360, R = 273, d = (273 x 289) >> 6 = 1232.
    EXPECT_EQ(topLeft[0], 200);
    EXPECT_EQ(topLeft[1], 120);
    EXPECT_EQ(bottomRight[0], 200 + ((160 * 1232) >> 11));   // 296
    EXPECT_EQ(bottomRight[1], 120 - ((-80 * 1232) >> 11));  // 169
}

TEST_F(BillboardTest, ScreenSpaceQuadIsDrawn) {
    // The screen-space drawers turn (x, 0, -y) into camera (16x, -16y, 0).
    Matrix& m = renderer->currentMatrix();
    m = Matrix{};
    m.m[0] = 4096;
    m.m[5] = -4096;
    m.m[7] = 4096;
    renderer->projectionMode = 1;
    anchor.modelX = 100;
    anchor.modelZ = -50;
    renderer->transformVertex(anchor);
    EXPECT_EQ(anchor.clipFlags, kClipNear | kClipRight | kClipLower);
    t.corners[2].u = 100 * 16;
    t.corners[2].v = 50 * 16;
    t.corners[2].anchor = 0;
    Renderer::drawBillboard(*renderer, t);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(topLeft[0], 100);
    EXPECT_EQ(topLeft[1], 50);
    EXPECT_EQ(bottomRight[0], 200);
    EXPECT_EQ(bottomRight[1], 100);
    EXPECT_EQ(renderer->trianglesDrawn, 1);

    // Outside the depth range it is still refused.
    calls = 0;
    anchor.clipFlags = kClipDropped;
    Renderer::drawBillboard(*renderer, t);
    EXPECT_EQ(calls, 0);
}

TEST_F(RendererFixture, DrawTriangleGouraud) {
    Vertex v[3]{};
    const int32_t model[3][3] = {{0, 100, -1000}, {100, -100, -1000}, {-100, -100, -1000}};
    renderer->currentMatrix() = Matrix::identity();
    for (int k = 0; k < 3; k++) {
        v[k].modelX = model[k][0];
        v[k].modelY = model[k][1];
        v[k].modelZ = model[k][2];
        renderer->transformVertex(v[k]);
    }
    renderer->drawTriangle(v[0], v[1], v[2], 255, 0, 8, false);
    EXPECT_EQ(pixel(200, 120), 31 | 1 << 10);
    EXPECT_NE(depth(200, 120), 0u);
    EXPECT_EQ(gGame->liveTriangleCount, 64);
    // Over the drawn pixel the translucent form blends three quarters old.
    renderer->beginFrame();
    renderer->currentMatrix() = Matrix::identity();
    renderer->drawTriangle(v[0], v[1], v[2], 0, 0, 0, true);
    EXPECT_EQ(pixel(200, 120), 23 | 0 << 5 | 0 << 10);
    // Sharing an outside bit: nothing.
    for (Vertex& x : v) x.clipFlags = kClipLeft;
    pixel(200, 120) = 0;
    renderer->drawTriangle(v[0], v[1], v[2], 255, 255, 255, false);
    EXPECT_EQ(pixel(200, 120), 0);
}

}  // namespace
