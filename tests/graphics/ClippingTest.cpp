/*
 * Holds the renderer's triangle clipping, corner ordering, submission and billboard drawing to
 * exact integer results. The first tests use hand-worked cases. The plain namespace then restates
 * the triangle path step by step, from drawPolygon through split and sidePlane to submit and
 * order, and ClippingSubmitPathTest runs the same triangles through it and the renderer and
 * compares what each leaves behind. Both forms work in the renderer's own clip pool, queue and
 * counters, so these are reset before each run. The spies reach their fixtures through static
 * pointers, because a setup is a plain function without state of its own.
 */
#include "graphics/TranslucentQueue.h"
#include "tests/graphics/GraphicsFixture.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

// Signed area of a piece in camera x/y: positive keeps the winding.
int64_t cameraArea(const Triangle& t) {
    const Vertex& a = *t.corners[0].vertex;
    const Vertex& b = *t.corners[1].vertex;
    const Vertex& c = *t.corners[2].vertex;
    // This is the cross product of two edges, twice the area, widened before multiplying because
    // camera coordinates are sixteenths. For pieceZero's corners it is 1600 * 1600 - 0 * 1600 =
    // 2560000.
    return static_cast<int64_t>(b.cameraX - a.cameraX) * (c.cameraY - a.cameraY) -
           static_cast<int64_t>(b.cameraY - a.cameraY) * (c.cameraX - a.cameraX);
}

class ClippingPlanesTest : public RendererFixture {
protected:
    // Piece 0 of the pool with corners (0, 0), (1600, 0), (1600, 1600).
    Triangle& pieceZero() {
        // The corners are written through the vertices that pool triangle 0 already points to.
        // Setting the flags and the piece count anew also clears a dropped mark or an added piece
        // left by an earlier split, so a test can call this again.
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

TEST_F(ClippingPlanesTest, TwoCornersInsideMakeTwoPiecesWithTheSameWinding) {
    Triangle& p = pieceZero();
    // A distance of 0 or less is inside. Corners 0 and 1 stay and corner 2 is cut off, leaving the
    // quad c0 c1 P1 P2, which comes out as the triangles c0 c1 P1 and c0 P1 P2.
    const int32_t d[3] = {-10, -10, 10};
    renderer->splitPolygon(p, d);
    ASSERT_EQ(renderer->clipPieceCount, 2);
    Triangle& q = *renderer->clipTriangles[1];
    // t = -(R[20] x -10) >> 8 = 8191 of 16384.
    EXPECT_EQ(p.corners[0].vertex->cameraX, 0);
    EXPECT_EQ(p.corners[1].vertex->cameraX, 1600);
    EXPECT_EQ(p.corners[2].vertex->cameraX, 1600);
    // The cut starts at the inside corner: 0 + (1600 * 8191 >> 14) = 799, because 799.9 is rounded
    // down. Exactly half way would have been 800.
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

// Whichever corner survives, the piece must wind the same way. When corner 0 is cut off, the
// result is listed from a cut point, so the surviving corner lands at position 1: P0 c1 P1 or P1
// c2 P2.
TEST_F(ClippingPlanesTest, OneCornerInsideMakesOneSmallerPiece) {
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

// Without a cut edge, the piece is either marked with kTriangleDropped or left alone, and it stays
// in the count both ways. The inside row contains zeros to pin down that a corner exactly on the
// plane counts as inside.
TEST_F(ClippingPlanesTest, WhollyOutsideIsDroppedWhollyInsideKept) {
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

TEST_F(ClippingPlanesTest, SplitTable) {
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
        // Flags and mode of the second pool triangle are cleared so that the values checked at the
        // end must have come from this split and not from the previous row.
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

TEST_F(ClippingPlanesTest, LargeDistancesKeepTheReciprocalIndexInItsTable) {
    Triangle& p = pieceZero();
    // The two distances are 4000000000 apart, which overflows 32 bits and lies far beyond the
    // reciprocal table. The split must widen the difference and scale it down before looking it
    // up, and still yield two pieces for two inside corners.
    const int32_t d[3] = {-2000000000, -2000000000, 2000000000};
    renderer->splitPolygon(p, d);
    EXPECT_EQ(renderer->clipPieceCount, 2);
}

// A triangle in front of the camera, facing it, in camera sixteenths.
struct CameraTriangle {
    Vertex v[3]{};
    Triangle t;
    // Loads the identity matrix and transforms the three model points, which also sets their clip
    // flags. The triangle points into this object's own vertices, so a copy would still refer to
    // the original's; build it in place and keep it alive while drawing.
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

TEST_F(ClippingPlanesTest, CutPointOfEachPlane) {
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
        // Ensures that the case crosses its one plane and no other, so that the cut points below
        // come from a single split.
        ASSERT_EQ(t.v[0].clipFlags | t.v[1].clipFlags | t.v[2].clipFlags, c.flag) << c.plane;
        Renderer::drawPolygon(*renderer, t.t);
        ASSERT_EQ(renderer->clipPieceCount, 2) << c.plane;
        // With corner 0 cut off the pieces are P0 c1 c2 and P0 c2 P2, so the two cut points sit at
        // corner 0 of the first and corner 2 of the second.
        const Vertex& p0 = *renderer->clipTriangles[0]->corners[0].vertex;
        const Vertex& p2 = *renderer->clipTriangles[1]->corners[2].vertex;
        EXPECT_EQ(p0.cameraX, c.p0[0]) << c.plane;
        EXPECT_EQ(p0.cameraY, c.p0[1]) << c.plane;
        // Near case: c1 lies 1436 units inside and c0 4 units outside, which gives t = 16334 of
        // 16384. From z = -24000 toward -960 that is -24000 + 22969 = -1031, a little on the
        // inside of the plane at -64 * 16 = -1024.
        EXPECT_EQ(p0.cameraZ, c.p0[2]) << c.plane;
        EXPECT_EQ(p2.cameraX, c.p2[0]) << c.plane;
        EXPECT_EQ(p2.cameraY, c.p2[1]) << c.plane;
        EXPECT_EQ(p2.cameraZ, c.p2[2]) << c.plane;
    }
}

TEST_F(ClippingPlanesTest, UnclippedTrianglesUseTheirOwnVertices) {
    // A marker in the clip pool: a triangle without clip flags has to be projected in its own
    // vertices, so this value must survive the draw.
    renderer->clipVertices[0].screenX = -777;
    // Clockwise on the screen (y down): top, right, bottom-left.
    CameraTriangle c(*renderer, {{0, 100, -1000}, {100, -100, -1000}, {-100, -100, -1000}}, 1);
    Renderer::drawPolygon(*renderer, c.t);
    EXPECT_EQ(renderer->trianglesDrawn, 1);
    EXPECT_EQ(renderer->clipVertices[0].screenX, -777);
    EXPECT_EQ(c.v[0].screenX, 200);
    EXPECT_NE(pixel(200, 120), 0);
}

// The same counter-clockwise triangle is drawn twice, with flag 1 and without. Only the flag
// decides whether it is lost.
TEST_F(ClippingPlanesTest, BackFacesAreCulledOnlyWhenAsked) {
    const int32_t counterClockwise[3][3] = {{0, 100, -1000}, {-100, -100, -1000}, {100, -100, -1000}};
    CameraTriangle culled(*renderer, counterClockwise, 1);
    Renderer::drawPolygon(*renderer, culled.t);
    EXPECT_EQ(renderer->trianglesDrawn, 0);
    CameraTriangle kept(*renderer, counterClockwise, 0);
    Renderer::drawPolygon(*renderer, kept.t);
    EXPECT_EQ(renderer->trianglesDrawn, 1);
}

TEST_F(ClippingPlanesTest, NearPlaneSplitsKeepTheirWindingThroughThePipeline) {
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
            // One corner past the plane leaves a quad and so two triangles, two corners past it
            // leave one. The count must be the same with and without culling.
            Renderer::drawPolygon(*renderer, t.t);
            EXPECT_EQ(renderer->trianglesDrawn, c.pieces) << cull;
        }
    }
}

TEST_F(ClippingPlanesTest, SidePlanesClipWideTriangles) {
    // Far wider than the view: clipped by the left and right planes.
    CameraTriangle wide(*renderer, {{0, 300, -1000}, {5000, -300, -1000}, {-5000, -300, -1000}}, 1);
    ASSERT_TRUE(wide.v[1].clipFlags & kClipRight);
    ASSERT_TRUE(wide.v[2].clipFlags & kClipLeft);
    Renderer::drawPolygon(*renderer, wide.t);
    EXPECT_GE(renderer->trianglesDrawn, 2);
    // The leftmost and rightmost columns must both be covered, which shows that the cuts reach the
    // view's borders and leave no gap there.
    EXPECT_NE(pixel(0, 200), 0);
    EXPECT_NE(pixel(399, 200), 0);
}

struct OrderCase {
    int32_t y[3];
    int top, middle, bottom;  // -1: dropped
};

// The fixture under this file's name, which a filter by it finds.
class ClippingTest : public RendererFixture {};

// Each row gives screen y values and the corner expected as top, middle and bottom, so equal
// heights have a fixed outcome: 10, 20, 10 must give corners 0, 2, 1. In the 240-row view, a top
// at 240 or a bottom at -1 or less is dropped, while a top at 239 or a bottom at 0 is kept.
TEST_F(ClippingTest, OrderEdgesTies) {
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
            // The x values 0, 10 and 20 lie inside the view, so y alone decides these cases.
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

// A triangle is dropped when its largest x is below 0 or its smallest is 400 or more. Otherwise x
// is clamped in the vertices themselves to 0..400, the view's width included: 390, 410, 500
// becomes 390, 400, 400.
TEST_F(ClippingTest, OrderEdgesClampsAndDropsByX) {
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
        {{400, 400, 400}, false, {}},
        {{399, 400, 400}, true, {399, 400, 400}},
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

// The plain form of triangle submission, corner by corner, that the
// renderer's own path must match value for value: projection, back faces,
// corner order, clipping and the hand-over.
namespace plain {

// A corner held by value. Splitting reads the old corners while overwriting the piece, which would
// go wrong with references to its vertices.
struct Point {
    int32_t x, y, z;
    uint16_t u, v;
    uint8_t r, g, b, anchor;
};

Point pointOf(const TriangleCorner& c) {
    return Point{c.vertex->cameraX, c.vertex->cameraY, c.vertex->cameraZ, c.u, c.v, c.r, c.g, c.b, c.anchor};
}

// Writes through the vertex pointer and does not replace it, so a pool triangle keeps its own
// three vertices for the next use.
void store(TriangleCorner& c, const Point& p) {
    c.vertex->cameraX = p.x;
    c.vertex->cameraY = p.y;
    c.vertex->cameraZ = p.z;
    c.u = p.u, c.v = p.v, c.r = p.r, c.g = p.g, c.b = p.b, c.anchor = p.anchor;
}

// Moves from a toward b by t of 16384. The shift rounds down, so direction matters: at t = 8191, 0
// toward 1600 gives 799, but 1600 toward 0 gives 800. This is why split has to start consistently
// from the inside end.
int32_t lerp(int32_t a, int32_t b, int64_t t) {
    return static_cast<int32_t>(a + (((static_cast<int64_t>(b) - a) * t) >> 14));
}

// Cuts a piece at the plane where distance is 0 and keeps the part at 0 or below. It first
// computes a cut point p[e] for each edge e whose ends lie on different sides, then picks corners
// and cut points for the kept triangle and, if a quad is left, for a second one. Both lists follow
// the original order round the piece, so the winding stays.
void split(Renderer& r, Triangle& piece, const int32_t distance[3]) {
    const Point c[3] = {pointOf(piece.corners[0]), pointOf(piece.corners[1]), pointOf(piece.corners[2])};
    Point p[3]{};
    bool cut[3];
    for (int e = 0; e < 3; e++) {
        const int n = (e + 1) % 3;
        int64_t d0 = distance[e], d1 = distance[n];
        cut[e] = (d0 <= 0 && d1 >= 1) || (d1 <= 0 && d0 >= 1);
        if (!cut[e]) continue;
        // Makes A the inside end, the one with the smaller distance, whichever way the edge runs.
        // An edge shared by two triangles thus gets the same cut point from both.
        const bool firstInside = d0 < d1;
        const Point& A = firstInside ? c[e] : c[n];
        const Point& B = firstInside ? c[n] : c[e];
        int64_t dA = firstInside ? d0 : d1, dB = firstInside ? d1 : d0;
        while (dB - dA >= kReciprocalCount) dA >>= 2, dB >>= 2;
        // t is the share of the edge from A to the plane, -dA / (dB - dA), in units of 1/16384.
        // For -10 and 10 the difference is 20 and t comes out as 8191. If A lies on the plane, dA
        // is 0, t is 0 and the cut point is A itself.
        const int64_t t = (-(static_cast<int64_t>(r.reciprocal(dB - dA)) * dA)) >> 8;
        p[e] = Point{lerp(A.x, B.x, t), lerp(A.y, B.y, t), lerp(A.z, B.z, t),
                     static_cast<uint16_t>(lerp(A.u, B.u, t)), static_cast<uint16_t>(lerp(A.v, B.v, t)),
                     static_cast<uint8_t>(lerp(A.r, B.r, t)), static_cast<uint8_t>(lerp(A.g, B.g, t)),
                     static_cast<uint8_t>(lerp(A.b, B.b, t)), A.anchor};
    }
    // With no edge cut, the three corners share one side, so the first distance speaks for all of
    // them.
    if (!cut[0] && !cut[1] && !cut[2]) {
        if (distance[0] > 0) piece.flags |= kTriangleDropped;
        return;
    }
    const bool outside0 = distance[0] > 0;
    const Point* keep[3];
    const Point* extra[3] = {nullptr, nullptr, nullptr};
    // A plane that separates the corners cuts exactly two edges, so three pairs remain to tell
    // apart, each with corner 0 outside or inside. A quad is divided along the diagonal from its
    // first corner: P0 c1 c2 P2 becomes P0 c1 c2 and P0 c2 P2.
    if (cut[0] && cut[2]) {
        if (outside0) {
            keep[0] = &p[0], keep[1] = &c[1], keep[2] = &c[2];
            extra[0] = &p[0], extra[1] = &c[2], extra[2] = &p[2];
        } else {
            keep[0] = &c[0], keep[1] = &p[0], keep[2] = &p[2];
        }
    } else if (cut[0] && cut[1]) {
        if (outside0) {
            keep[0] = &p[0], keep[1] = &c[1], keep[2] = &p[1];
        } else {
            keep[0] = &c[0], keep[1] = &p[0], keep[2] = &p[1];
            extra[0] = &c[0], extra[1] = &p[1], extra[2] = &c[2];
        }
    } else {
        if (outside0) {
            keep[0] = &p[1], keep[1] = &c[2], keep[2] = &p[2];
        } else {
            keep[0] = &c[0], keep[1] = &c[1], keep[2] = &p[1];
            extra[0] = &c[0], extra[1] = &p[1], extra[2] = &p[2];
        }
    }
    for (int k = 0; k < 3; k++) store(piece.corners[k], *keep[k]);
    // When the pool is full the second triangle is given up and the piece keeps its first. The new
    // piece takes over flags and mode here; its palette row is set by drawPolygon before
    // submission.
    if (extra[0] && r.clipPieceCount < kClipTriangleCount) {
        Triangle& added = *r.clipTriangles[r.clipPieceCount++];
        for (int k = 0; k < 3; k++) store(added.corners[k], *extra[k]);
        added.flags = piece.flags;
        added.mode = piece.mode;
    }
}

// Measures the three corners against a plane through the eye, using camera x or y together with z,
// and splits there. A dropped piece is skipped because its corners still hold coordinates from
// outside.
void sidePlane(Renderer& r, Triangle& piece, int32_t a, int32_t b, bool vertical) {
    if (piece.flags & kTriangleDropped) return;
    // The caller has already negated a for the left and lower planes. Shifting a negative value
    // rounds away from zero, so negating after the shift would give another normal and other cut
    // points.
    const int64_t as = a >> 4, bs = b >> 4;
    int32_t d[3];
    for (int k = 0; k < 3; k++) {
        const Vertex& v = *piece.corners[k].vertex;
        const int64_t p = vertical ? v.cameraY : v.cameraX;
        d[k] = static_cast<int32_t>((p * as + static_cast<int64_t>(v.cameraZ) * bs) >> 14);
    }
    split(r, piece, d);
}

// Sorts the corners by screen y and answers 0 if nothing can be visible, in which case out is left
// untouched.
int32_t order(Renderer& r, Triangle& t, CornerOrder& out) {
    TriangleCorner* c[3] = {&t.corners[0], &t.corners[1], &t.corners[2]};
    Vertex* v[3] = {c[0]->vertex, c[1]->vertex, c[2]->vertex};
    const int32_t w = r.viewWidth, h = r.viewHeight;
    const int32_t maxX = std::max({v[0]->screenX, v[1]->screenX, v[2]->screenX});
    const int32_t minX = std::min({v[0]->screenX, v[1]->screenX, v[2]->screenX});
    if (maxX < 0 || minX >= w) return 0;
    // The clamped x is stored before y is examined. A triangle then dropped for its y has changed
    // vertices all the same, and run() records them, so this order is part of what must match.
    for (Vertex* p : v) p->screenX = std::min(std::max(p->screenX, 0), w);
    const int32_t y0 = v[0]->screenY, y1 = v[1]->screenY, y2 = v[2]->screenY;
    int top, middle, bottom;
    bool dropped;
    // The comparisons settle ties as the renderer does. For y = 20, 10, 20 the first test fails,
    // y2 is above y1 and not less than y0, so the result is 1, 0, 2. Three equal heights can only
    // reach the first branch, which is why the check for a flat triangle stands there alone.
    if (y0 <= y1) {
        if (y1 <= y2) top = 0, middle = 1, bottom = 2, dropped = y0 >= h || y2 < 0 || y2 <= y0;
        else if (y0 <= y2) top = 0, middle = 2, bottom = 1, dropped = y0 >= h || y1 < 0;
        else top = 2, middle = 0, bottom = 1, dropped = y2 >= h || y1 < 0;
    } else {
        if (y2 <= y1) top = 2, middle = 1, bottom = 0, dropped = y2 >= h || y0 < 0;
        else if (y2 >= y0) top = 1, middle = 0, bottom = 2, dropped = y1 >= h || y2 < 0;
        else top = 1, middle = 2, bottom = 0, dropped = y1 >= h || y0 < 0;
    }
    if (dropped) return 0;
    out = CornerOrder{c[top], c[middle], c[bottom]};
    return 1;
}

// Projects the three corners, culls, orders and then either queues the triangle or calls its
// setup. cullFlags is separate from t.flags so that clipped pieces can be culled by the flags of
// the triangle they came from.
void submit(Renderer& r, Triangle& t, uint32_t cullFlags) {
    for (TriangleCorner& c : t.corners) {
        Vertex& v = *c.vertex;
        r.projectVertex(v.cameraX, v.cameraY, v.cameraZ, v);
    }
    if (cullFlags & kTriangleCullBackFaces) {
        // Must come before order(), which clamps x and could change the winding. With corners
        // (200, 90), (230, 150), (170, 150) the test compares 1800 with -1800 and keeps the
        // triangle; with the last two exchanged it returns. Equal products, a triangle without
        // area, pass.
        const int64_t x0 = t.corners[0].vertex->screenX, y0 = t.corners[0].vertex->screenY;
        const int64_t x1 = t.corners[1].vertex->screenX, y1 = t.corners[1].vertex->screenY;
        const int64_t x2 = t.corners[2].vertex->screenX, y2 = t.corners[2].vertex->screenY;
        if ((x0 - x1) * (y0 - y2) < (x0 - x2) * (y0 - y1)) return;
    }
    CornerOrder o;
    if (!order(r, t, o)) return;
    const uint32_t kind = modeSetupKind(t.mode);
    // A queued triangle carries its span choices as indices and its palette row along with it. One
    // drawn at once needs both in the renderer before the setup is called.
    if (r.queueTranslucent) {
        r.queueTriangle(o, r.currentTexture, kind, modeAffineSpan(t.mode), modePerspectiveSpan(t.mode), t.paletteRow);
    } else {
        r.currentAffineSpan = r.spanTable[modeAffineSpan(t.mode)];
        r.currentPerspectiveSpan = r.spanTable[modePerspectiveSpan(t.mode)];
        r.selectPaletteRow(t.paletteRow);
        if (kind < kSetupKindCount && r.pixels && r.depthBuffer) r.setupTable[kind](r, *o.top, *o.middle, *o.bottom);
    }
    // Counts queued triangles as well, and those whose setup was not called for want of buffers or
    // a valid kind. The triangles that returned above are not counted.
    r.trianglesDrawn++;
}

// Sends an unflagged triangle straight to submit, in its own vertices. Otherwise it copies the
// triangle to pool piece 0, cuts it by each flagged plane, near plane first, and submits what is
// left. The original's vertices are not written in that case.
void drawPolygon(Renderer& r, Triangle& t) {
    const uint32_t f = t.corners[0].vertex->clipFlags | t.corners[1].vertex->clipFlags | t.corners[2].vertex->clipFlags;
    if (f == 0) return submit(r, t, t.flags);
    Triangle& first = *r.clipTriangles[0];
    for (int k = 0; k < 3; k++) store(first.corners[k], pointOf(t.corners[k]));
    // Clears the dropped mark so that sidePlane does not skip the fresh piece because of a bit
    // carried in the caller's flags.
    first.flags = t.flags & ~kTriangleDropped;
    first.mode = t.mode;
    r.clipPieceCount = 1;
    if (f & kClipNear) {
        int32_t d[3];
        // Distance to the plane z = -64 in whole units: a corner at -60 gives 4 and is outside,
        // one at -1500 gives -1436 and is inside.
        for (int k = 0; k < 3; k++) d[k] = (first.corners[k].vertex->cameraZ >> 4) + 64;
        split(r, first, d);
    }
    const struct {
        uint32_t flag;
        int32_t a, b;
        bool vertical;
    } planes[4] = {{kClipRight, r.horizontalNormal[0], r.horizontalNormal[1], false},
                   {kClipLeft, -r.horizontalNormal[0], r.horizontalNormal[1], false},
                   {kClipUpper, r.verticalNormal[0], r.verticalNormal[1], true},
                   {kClipLower, -r.verticalNormal[0], r.verticalNormal[1], true}};
    for (const auto& p : planes) {
        if (!(f & p.flag)) continue;
        // Counts down from the pieces that exist when the plane's turn begins. Pieces appended
        // during the loop were just cut by this plane and are not visited again until the next
        // one.
        for (int32_t i = r.clipPieceCount - 1; i >= 0; i--) sidePlane(r, *r.clipTriangles[i], p.a, p.b, p.vertical);
    }
    for (int32_t i = 0; i < r.clipPieceCount; i++) {
        Triangle& piece = *r.clipTriangles[i];
        // Splitting copies flags and mode but no palette row, so each piece gets it here, dropped
        // ones included, since run() records it for them too.
        piece.paletteRow = t.paletteRow;
        if (!(piece.flags & kTriangleDropped)) submit(r, piece, t.flags);
    }
}

}  // namespace plain

// Everything a submission leaves behind: the setups called (kind, corners
// and what they read), the queue, the counter, the triangle's vertices and
// the clip pool.
struct SubmitRecord {
    std::vector<int64_t> values;
    void add(const TriangleCorner& c) {
        values.insert(values.end(), {c.vertex->screenX, c.vertex->screenY, c.vertex->depthIndex, c.u, c.v, c.r, c.g,
                                     c.b, c.anchor});
    }
    void addVertex(const Vertex& v) {
        values.insert(values.end(), {v.screenX, v.screenY, v.depthIndex, v.cameraX, v.cameraY, v.cameraZ});
    }
};

class ClippingSubmitPathTest : public RendererFixture {
protected:
    static inline SubmitRecord* record = nullptr;
    static void spy(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
        // Besides the corner values this notes which corner objects were handed over: the top one
        // by address, the others by their distance from it. The comparison therefore needs run()'s
        // local triangle at the same address in both calls.
        record->values.push_back(-1000 - reinterpret_cast<intptr_t>(&t));
        record->values.push_back(reinterpret_cast<intptr_t>(&m) - reinterpret_cast<intptr_t>(&t));
        record->values.push_back(reinterpret_cast<intptr_t>(&b) - reinterpret_cast<intptr_t>(&t));
        record->values.push_back(reinterpret_cast<intptr_t>(r.currentAffineSpan) & 0xFFFF);
        for (const TriangleCorner* c : {&t, &m, &b}) record->add(*c);
    }

    void SetUp() override {
        RendererFixture::SetUp();
        // With the spy in place of each setup no pixels are written, and the setup kind is free to
        // vary without needing textures.
        for (SetupFunction& s : renderer->setupTable) s = spy;
    }

    // Submits the triangle of the given camera corners through one form
    // and records what it left: through drawPrimitive, or with one
    // submission as it stands (no clipping) when alone is set.
    SubmitRecord run(const Vertex (&corners)[3], const Triangle& shape, bool plainForm, bool alone) {
        SubmitRecord out;
        record = &out;
        renderer->trianglesDrawn = 0;
        renderer->queueCount = 0;
        renderer->clipPieceCount = 0;
        // Empties the pool's vertices, so that a field one form leaves unwritten cannot match by
        // holding the value of an earlier run.
        for (int i = 0; i < kClipVertexCount; i++) renderer->clipVertices[i] = Vertex{};
        // Projection and clamping write to the vertices, so each run works on copies and both
        // forms start from the same corners.
        Vertex v[3] = {corners[0], corners[1], corners[2]};
        Triangle t;
        t.flags = shape.flags;
        t.mode = shape.mode;
        t.paletteRow = shape.paletteRow;
        for (int k = 0; k < 3; k++) {
            t.corners[k] = shape.corners[k];
            // Corners that name the same vertex keep doing so.
            t.corners[k].vertex = &v[shape.corners[k].vertex - &corners[0]];
        }
        if (alone) plainForm ? plain::submit(*renderer, t, t.flags) : renderer->submitTriangle(t, t.flags);
        else if (plainForm) plain::drawPolygon(*renderer, t);
        else renderer->drawPrimitive(t);
        out.values.push_back(renderer->trianglesDrawn);
        out.values.push_back(renderer->queueCount);
        for (int32_t i = 0; i < renderer->queueCount; i++) {
            const QueuedTriangle& q = *renderer->queue[i];
            out.values.insert(out.values.end(),
                              {q.depthKey, q.setupKind, q.affineSpan, q.perspectiveSpan, q.paletteRow});
            for (const TriangleCorner& c : q.corners) out.add(c);
        }
        // The triangle's own vertices are recorded even when clipping took place, which would
        // reveal a form that projects the originals by mistake.
        for (const Vertex& x : v) out.addVertex(x);
        // An unclipped triangle leaves the count at the 0 set above, so a form that uses the pool
        // needlessly is noticed.
        out.values.push_back(renderer->clipPieceCount);
        for (int32_t i = 0; i < renderer->clipPieceCount; i++) {
            const Triangle& p = *renderer->clipTriangles[i];
            out.values.insert(out.values.end(), {p.flags, p.mode, p.paletteRow});
            for (const TriangleCorner& c : p.corners) {
                out.add(c);
                out.addVertex(*c.vertex);
            }
        }
        record = nullptr;
        return out;
    }

    void expectSameAsPlain(const Vertex (&corners)[3], const Triangle& shape, const char* what, bool alone = false) {
        const SubmitRecord expected = run(corners, shape, true, alone);
        const SubmitRecord actual = run(corners, shape, false, alone);
        EXPECT_EQ(actual.values, expected.values) << what;
    }
};

// Seeded draws over lo..hi, spans past 31 bits included.
struct Draws {
    uint32_t seed;
    // Unsigned arithmetic wraps in a defined way, so a seed gives the same sequence everywhere.
    // The span is computed in 64 bits because hi - lo may not fit in 32. hi must not be below lo:
    // hi = lo - 1 would make the span 0 and divide by it.
    int32_t next(int32_t lo, int32_t hi) {
        seed = seed * 1103515245u + 12345u;
        const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo + 1);
        return static_cast<int32_t>(lo + static_cast<int64_t>((seed >> 8) % span));
    }
};

// Corners given in camera sixteenths; the flags are those the transform
// gives a vertex there.
Vertex cameraCorner(const Renderer& r, int32_t x, int32_t y, int32_t z) {
    Vertex v{};
    v.cameraX = x, v.cameraY = y, v.cameraZ = z;
    const int32_t zs = z >> 4;
    // Depths outside -7999..4000 whole units get the dropped flag alone and skip the plane tests.
    if (zs < -7999 || zs > 4000) {
        v.clipFlags = kClipDropped;
        return v;
    }
    if (zs > -64) v.clipFlags |= kClipNear;
    // A corner is outside a side plane only when the sum is above 0, so one exactly on the plane
    // gets no flag. The right and left planes use the same two products with the sign of the x
    // part turned round.
    int64_t e = static_cast<int64_t>(zs) * r.horizontalNormal[1];
    int64_t f = static_cast<int64_t>(x >> 4) * r.horizontalNormal[0];
    if (e + f > 0) v.clipFlags |= kClipRight;
    if (e - f > 0) v.clipFlags |= kClipLeft;
    e = static_cast<int64_t>(zs) * r.verticalNormal[1], f = static_cast<int64_t>(y >> 4) * r.verticalNormal[0];
    if (e + f > 0) v.clipFlags |= kClipUpper;
    if (e - f > 0) v.clipFlags |= kClipLower;
    return v;
}

// Runs each triangle with culling, queueing and projection mode both off and on, eight runs in
// all, then again with unusual view sizes.
TEST_F(ClippingSubmitPathTest, TableOfTrianglesMatchesThePlainForm) {
    // Camera sixteenths: at z = -16000 (1000 units) the view's half width is
    // about 11070 and its half height about 6640.
    struct Case {
        const char* what;
        int32_t c[3][3];
    };
    const Case cases[] = {
        {"inside", {{0, 1600, -16000}, {1600, -1600, -16000}, {-1600, -1600, -16000}}},
        {"inside, other winding", {{0, 1600, -16000}, {-1600, -1600, -16000}, {1600, -1600, -16000}}},
        {"flat in y", {{-1600, 800, -16000}, {0, 800, -16000}, {1600, 800, -16000}}},
        {"one point", {{800, 800, -16000}, {800, 800, -16000}, {800, 800, -16000}}},
        {"two corners level on top", {{-1600, 1600, -16000}, {1600, 1600, -16000}, {0, -1600, -16000}}},
        {"two corners level below", {{0, 1600, -16000}, {1600, -1600, -16000}, {-1600, -1600, -16000}}},
        {"on the left edge", {{-11070, 1600, -16000}, {-9000, -1600, -16000}, {-11070, -1600, -16000}}},
        {"on the right edge", {{11070, 1600, -16000}, {11070, -1600, -16000}, {9000, -1600, -16000}}},
        // Screen x 400, the view's width, at every corner: beside the view.
        {"a line on the right edge", {{11088, 1600, -16000}, {11088, -1600, -16000}, {11088, 0, -16000}}},
        {"touching the right edge", {{11088, 1600, -16000}, {11088, -1600, -16000}, {11072, 0, -16000}}},
        {"on the top row", {{0, 6640, -16000}, {1600, 5000, -16000}, {-1600, 5000, -16000}}},
        {"on the bottom row", {{0, -5000, -16000}, {1600, -6640, -16000}, {-1600, -6640, -16000}}},
        {"across the right plane", {{10000, 1600, -16000}, {13000, -1600, -16000}, {9000, -1600, -16000}}},
        {"across the left plane", {{-10000, 1600, -16000}, {-9000, -1600, -16000}, {-13000, -1600, -16000}}},
        {"across the upper plane", {{0, 8000, -16000}, {1600, 5000, -16000}, {-1600, 5000, -16000}}},
        {"across the lower plane", {{0, -5000, -16000}, {1600, -8000, -16000}, {-1600, -8000, -16000}}},
        {"across a corner", {{11000, 6600, -16000}, {14000, 3000, -16000}, {8000, 3000, -16000}}},
        {"wider than the view", {{0, 1600, -16000}, {90000, -1600, -16000}, {-90000, -1600, -16000}}},
        {"across the near plane", {{0, 1600, -16000}, {1600, -1600, -16000}, {0, 0, -500}}},
        {"two corners past the near plane", {{0, 1600, -16000}, {160, -160, -500}, {-160, -160, -600}}},
        {"behind the eye", {{0, 1600, -16000}, {1600, -1600, 3000}, {-1600, -1600, 3000}}},
        {"near but in front", {{0, 320, -1200}, {320, -320, -1200}, {-320, -320, -1200}}},
        {"between 512 and 1024 units", {{0, 800, -8200}, {800, -800, -8193}, {-800, -800, -8192}}},
        {"far", {{0, 16000, -127000}, {16000, -16000, -127000}, {-16000, -16000, -120000}}},
        {"past the table", {{0, 1600, -1049100}, {1600, -1600, -1049087}, {-1600, -1600, -1049072}}},
    };
    for (const Case& c : cases) {
        Vertex corners[3];
        for (int k = 0; k < 3; k++) corners[k] = cameraCorner(*renderer, c.c[k][0], c.c[k][1], c.c[k][2]);
        Triangle shape;
        for (int k = 0; k < 3; k++) {
            shape.corners[k].vertex = &corners[k];
            // The corners differ in texture position, red and anchor (u is 17, 1017 and 2017), so
            // two corners exchanged by one form show up in the record even where their screen
            // positions agree.
            shape.corners[k].u = static_cast<uint16_t>(1000 * k + 17);
            shape.corners[k].v = static_cast<uint16_t>(3000 - 700 * k);
            shape.corners[k].r = static_cast<uint8_t>(90 * k);
            shape.corners[k].anchor = static_cast<uint8_t>(k + 1);
        }
        shape.mode = triangleMode(0, 5, 7, 9);
        for (uint32_t cull : {0u, 1u}) {
            for (uint8_t queued : {0, 1}) {
                for (int32_t mode : {0, 1}) {
                    renderer->queueTranslucent = queued;
                    renderer->projectionMode = mode;
                    shape.flags = cull;
                    expectSameAsPlain(corners, shape, c.what);
                }
            }
        }
        // Views of no size, or a size never set up, show nothing the same way.
        for (const int32_t size : {0, 1, -3}) {
            // Changes the size fields alone; the plane normals and corner flags still belong to
            // the 400 x 240 view. The other settings are those the loops above ended with, culling
            // and queueing on and projection mode 1.
            renderer->viewWidth = renderer->viewHeight = size;
            expectSameAsPlain(corners, shape, c.what);
        }
        renderer->viewWidth = 400;
        renderer->viewHeight = 240;
    }
}

TEST_F(ClippingSubmitPathTest, RandomTrianglesMatchThePlainForm) {
    Draws draws{977};
    auto next = [&](int32_t lo, int32_t hi) { return draws.next(lo, hi); };
    for (int n = 0; n < 6000; n++) {
        Vertex corners[3];
        // Mostly small triangles about the view, some huge, some shared corners.
        const int32_t depth = next(0, 9) == 0 ? next(-2000, 3000) : next(-130000, -1000);
        const int32_t spread = next(0, 7) == 0 ? 200000 : 3000;
        const int32_t cx = next(-depth > 0 ? depth : -depth, depth < 0 ? -depth : depth);
        const int32_t cy = next(-(depth < 0 ? -depth : depth), depth < 0 ? -depth : depth);
        for (int k = 0; k < 3; k++) {
            // Halving cx and taking a third of cy puts the centre of a triangle ahead of the eye
            // inside the view. At depth -16000 it reaches 8000 of about 11070 sideways and 5333 of
            // about 6640 upwards.
            corners[k] = cameraCorner(*renderer, cx / 2 + next(-spread, spread), cy / 3 + next(-spread, spread),
                                      depth + next(-spread / 4, spread / 4));
        }
        Triangle shape;
        for (int k = 0; k < 3; k++) {
            // One corner in twenty names vertex 0, giving triangles with a shared vertex and no
            // area.
            shape.corners[k].vertex = &corners[next(0, 19) == 0 ? 0 : k];
            shape.corners[k].u = static_cast<uint16_t>(next(0, 65535));
            shape.corners[k].v = static_cast<uint16_t>(next(0, 65535));
            shape.corners[k].r = static_cast<uint8_t>(next(0, 255));
            shape.corners[k].g = static_cast<uint8_t>(next(0, 255));
            shape.corners[k].b = static_cast<uint8_t>(next(0, 255));
            shape.corners[k].anchor = static_cast<uint8_t>(next(0, 255));
        }
        const uint32_t a = corners[0].clipFlags, b = corners[1].clipFlags, c = corners[2].clipFlags;
        // plain::drawPolygon has no early rejection for corners that share an outside plane or lie
        // beyond the depth range, so such triangles are left out of the comparison.
        if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
        shape.flags = static_cast<uint32_t>(next(0, 1));
        shape.mode = triangleMode(0, static_cast<uint32_t>(next(0, 15)), static_cast<uint32_t>(next(0, 31)),
                                  static_cast<uint32_t>(next(0, 31)));
        shape.paletteRow = static_cast<uint8_t>(next(0, 3));
        renderer->queueTranslucent = static_cast<uint8_t>(next(0, 3) == 0);
        renderer->projectionMode = next(0, 9) == 0 ? 1 : 0;
        expectSameAsPlain(corners, shape, "random");
        // Submission alone skips clipping, so corners outside the view or near the eye meet
        // projection, culling and ordering as they are.
        if (n % 5 == 0) expectSameAsPlain(corners, shape, "random, submitted alone", true);
        // Stops at the first mismatch, because thousands of further records would bury it.
        if (HasFailure()) break;
    }
}

TEST_F(ClippingSubmitPathTest, SplitsMatchThePlainFormOverRandomDistances) {
    // Every side pattern, distances at and about 0, and ones wide enough to
    // need the reciprocal index brought into its table; every fourth split
    // finds the pool full, so a quad keeps only its first triangle. Every
    // fifth takes its distances from a side plane of either kind instead,
    // some of those pieces already dropped.
    Draws draws{31};
    bool full = false;
    auto next = [&](int32_t lo, int32_t hi) { return draws.next(lo, hi); };
    // Each corner's nine values are x, y, z, u, v, r, g, b and anchor, in that order. The piece
    // count is set here from full, so full has to be chosen before reset() is called.
    auto fill = [&](Triangle& p, const int32_t (&values)[3][9]) {
        for (int k = 0; k < 3; k++) {
            Vertex& v = *p.corners[k].vertex;
            v.cameraX = values[k][0], v.cameraY = values[k][1], v.cameraZ = values[k][2];
            TriangleCorner& c = p.corners[k];
            c.u = static_cast<uint16_t>(values[k][3]), c.v = static_cast<uint16_t>(values[k][4]);
            c.r = static_cast<uint8_t>(values[k][5]), c.g = static_cast<uint8_t>(values[k][6]);
            c.b = static_cast<uint8_t>(values[k][7]), c.anchor = static_cast<uint8_t>(values[k][8]);
        }
        p.flags = 1;
        p.mode = 0x4321;
        renderer->clipPieceCount = full ? kClipTriangleCount : 1;
    };
    // Reads both pool triangles whatever the count says, so that a write to the second one without
    // adding it is noticed.
    auto state = [&]() {
        SubmitRecord out;
        out.values.push_back(renderer->clipPieceCount);
        for (int32_t i = 0; i < 2; i++) {
            const Triangle& p = *renderer->clipTriangles[i];
            out.values.insert(out.values.end(), {p.flags, p.mode});
            for (const TriangleCorner& c : p.corners) {
                out.add(c);
                out.addVertex(*c.vertex);
            }
        }
        return out.values;
    };
    for (int n = 0; n < 3000; n++) {
        int32_t values[3][9], d[3];
        for (auto& corner : values) {
            for (int f = 0; f < 3; f++) corner[f] = next(-2000000, 2000000);
            for (int f = 3; f < 9; f++) corner[f] = next(0, f < 5 ? 65535 : 255);
        }
        const int32_t range = n % 3 == 0 ? 2000000000 : (n % 3 == 1 ? 40 : 70000);
        full = n % 4 == 3;
        for (int32_t& x : d) x = next(-range, range);
        Triangle& piece = *renderer->clipTriangles[0];
        Triangle& added = *renderer->clipTriangles[1];
        // Puts both pieces back to the same start before each form runs. Without clearing the
        // second one, what the plain form wrote there could hide that the renderer wrote nothing.
        auto reset = [&]() {
            fill(piece, values);
            added.flags = added.mode = 0;
            for (TriangleCorner& c : added.corners) c.u = c.v = c.r = c.g = c.b = c.anchor = 0, *c.vertex = Vertex{};
        };
        // Both sides are taken from n, so among the plane cases even n tests y planes and odd n
        // tests x planes.
        const bool sidePlane = n % 5 == 4, vertical = n % 2 == 0;
        const int32_t a = next(-20000, 20000), b = next(-20000, 20000);
        const uint32_t dropped = next(0, 3) == 0 ? uint32_t{kTriangleDropped} : 0u;
        reset();
        // The dropped mark is added after reset(), which sets the flags to 1. Such a piece has to
        // come back unchanged from both forms.
        if (sidePlane) piece.flags |= dropped, plain::sidePlane(*renderer, piece, a, b, vertical);
        else plain::split(*renderer, piece, d);
        const std::vector<int64_t> expected = state();
        reset();
        if (sidePlane) piece.flags |= dropped, renderer->clipAgainstSidePlane(piece, a, b, vertical);
        else renderer->splitPolygon(piece, d);
        ASSERT_EQ(state(), expected) << d[0] << " " << d[1] << " " << d[2] << " plane " << sidePlane;
    }
}

class ClippingBillboardTest : public RendererFixture {
protected:
    int32_t calls = 0;
    static inline ClippingBillboardTest* current = nullptr;
    // Records the first corner as the top-left and the second as the bottom-right of the drawn
    // quad, and ignores the third.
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
        // Corner 2 holds the size in sixteenths, so the quad is 100 units wide and 50 high. Corner
        // 0's vertex is the anchor point, the one the tests place.
        t.corners[2].u = 1600;
        t.corners[2].v = 800;
        t.flags = 8;
        t.mode = triangleMode(1, 3, 0, 0);
    }
};

// The mode word's primitive bits choose what drawPrimitive draws: 1 the
// billboard, 2 and 3 nothing.
TEST_F(ClippingBillboardTest, DrawPrimitiveDispatchesOnThePrimitiveBits) {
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

// 50 * 18938 >> 16 is 14, but the same with -50 rounds down to -15. The quad therefore runs from
// 185 to 214, one pixel further to the left of its anchor than to the right, and from 106 down to
// 120.
TEST_F(ClippingBillboardTest, AlignedOnItsAnchor) {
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

// Pins both ends of the drawable depth. -127984 is -7999 * 16, the last depth inside the range,
// and -128000 is already outside. Near the eye -129 is still drawn and -128 is not.
TEST_F(ClippingBillboardTest, NotDrawnTooFarOrAtTheEye) {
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
        // Entry 11 is the z translation, so under an otherwise identity matrix a vertex at the
        // model origin lands exactly at the depth to test, with the flags the transform gives it.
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
    // The fresh vertex has no clip flags, so here the refusal must come from the depth itself.
    anchor.cameraZ = -128001;
    Renderer::drawBillboard(*renderer, t);
    EXPECT_EQ(calls, 0);
}

// The near flag neither cuts nor rejects a billboard. At 30 units from the eye it is drawn whole,
// with its top-left corner on the anchor.
TEST_F(ClippingBillboardTest, NearAnchorIsDrawn) {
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

TEST_F(ClippingBillboardTest, ScreenSpaceQuadIsDrawn) {
    // The screen-space drawers turn (x, 0, -y) into camera (16x, -16y, 0).
    Matrix& m = renderer->currentMatrix();
    // Model y goes to -z and model z to y, each scaled by 4096 >> 8 = 16. The point (100, 0, -50)
    // thus becomes camera (1600, -800, 0).
    m = Matrix{};
    m.m[0] = 4096;
    m.m[5] = -4096;
    m.m[7] = 4096;
    renderer->projectionMode = 1;
    anchor.modelX = 100;
    anchor.modelZ = -50;
    renderer->transformVertex(anchor);
    // At z = 0 the point counts as past the near, right and lower planes. In projection mode 1 the
    // quad must appear all the same, though a perspective billboard at that depth is refused.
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

// Draws with a colour and no texture. A pixel keeps five bits per component with red lowest, so
// 255, 0, 8 is stored as 31, 0 and 1.
TEST_F(ClippingTest, DrawTriangleGouraud) {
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
    // The black triangle leaves three quarters of what was there: red 31 becomes 23 and blue 1
    // becomes 0.
    EXPECT_EQ(pixel(200, 120), 23 | 0 << 5 | 0 << 10);
    // Sharing an outside bit: nothing.
    for (Vertex& x : v) x.clipFlags = kClipLeft;
    // The pixel is cleared by hand, so a white triangle that slipped through would be seen.
    pixel(200, 120) = 0;
    renderer->drawTriangle(v[0], v[1], v[2], 255, 255, 255, false);
    EXPECT_EQ(pixel(200, 120), 0);
}

}  // namespace
