// Triangle submission: clipping in camera space against the near plane and
// the side planes, projection, back-face rejection and corner ordering.
#include "core/Game.h"
#include "graphics/Inlining.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// A corner as the clipper carries it: camera position and corner values,
// each in a word of its own.
struct ClipPoint {
    int32_t x, y, z;
    int32_t u, v, r, g, b, anchor;
};

MORVANE_INLINE void store(TriangleCorner& c, const ClipPoint& p) {
    c.vertex->cameraX = p.x;
    c.vertex->cameraY = p.y;
    c.vertex->cameraZ = p.z;
    c.u = static_cast<uint16_t>(p.u);
    c.v = static_cast<uint16_t>(p.v);
    c.r = static_cast<uint8_t>(p.r);
    c.g = static_cast<uint8_t>(p.g);
    c.b = static_cast<uint8_t>(p.b);
    c.anchor = static_cast<uint8_t>(p.anchor);
}

// A corner copied as it is: its vertex's camera position, then its values,
// which lie together in the corner's last eight bytes.
static_assert(offsetof(TriangleCorner, anchor) + 1 - offsetof(TriangleCorner, u) == 8 &&
                  sizeof(TriangleCorner) == offsetof(TriangleCorner, u) + 8,
              "corner values are copied as eight bytes");
static_assert(offsetof(Vertex, cameraZ) - offsetof(Vertex, cameraX) == 8, "camera position is copied as 12 bytes");
MORVANE_INLINE void copyCorner(TriangleCorner& to, const TriangleCorner& from) {
    std::memcpy(&to.vertex->cameraX, &from.vertex->cameraX, 3 * sizeof(int32_t));
    std::memcpy(reinterpret_cast<unsigned char*>(&to) + offsetof(TriangleCorner, u),
                reinterpret_cast<const unsigned char*>(&from) + offsetof(TriangleCorner, u), 8);
}

inline int32_t lerp14(int32_t a, int32_t b, int64_t t) {
    return static_cast<int32_t>(a + (((static_cast<int64_t>(b) - a) * t) >> 14));
}

// Perspective projection beyond 512 world units, where nearly every
// vertex lies: inlined where triangles are submitted.
MORVANE_INLINE void projectFar(const Renderer& r, int32_t x, int32_t y, int32_t z, Vertex& out) {
    const int32_t index = static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(z) >> 4, kReciprocalCount - 1));
    const int64_t c = (static_cast<int64_t>(r.reciprocalTable[index]) * r.projectionDistance) >> 6;
    out.depthIndex = index;
    out.screenX = r.centreX + static_cast<int32_t>((static_cast<int64_t>(x >> 4) * c) >> 16);
    out.screenY = r.centreY - static_cast<int32_t>((static_cast<int64_t>(y >> 4) * c) >> 16);
}

MORVANE_INLINE void projectCorner(Renderer& r, Vertex& v) {
    if (r.projectionMode == 0 && (v.cameraZ >> 4) < -512) return projectFar(r, v.cameraX, v.cameraY, v.cameraZ, v);
    r.projectVertex(v.cameraX, v.cameraY, v.cameraZ, v);
}

}  // namespace

void Renderer::projectVertex(int32_t x, int32_t y, int32_t z, Vertex& out) {
    if (projectionMode == 1) {
        const int32_t sx = static_cast<int32_t>(static_cast<uint32_t>(x) << 8) >> 12;
        const int32_t sy = static_cast<int32_t>(static_cast<uint32_t>(y) << 8) >> 12;
        out.screenX = sx + ((-screenWidth) >> 1) + centreX;
        out.screenY = ((-screenHeight) >> 1) - sy + centreY;
        out.depthIndex = static_cast<int32_t>(-static_cast<int64_t>(z) >> 8) + 64;
        return;
    }
    const int32_t zs = z >> 4;
    if (zs < -512) return projectFar(*this, x, y, z, out);
    int32_t shift;
    if (zs < -256) shift = 1;
    else if (zs < -128) shift = 2;
    else if (zs < -64) shift = 3;
    else if (zs < -32) shift = 4;
    else if (zs < -16) shift = 5;
    else shift = 6;
    // At or behind the eye the point is taken as 8 world units in front.
    if (zs >= -8) z = -128;
    projectVertexNear(x, y, z, out, shift);
}

void Renderer::projectVertexNear(int32_t x, int32_t y, int32_t z, Vertex& out, int32_t shift) {
    out.depthIndex = static_cast<int32_t>(-static_cast<int64_t>(z) >> 4);
    const int64_t n = static_cast<int64_t>(-static_cast<int64_t>(z)) << shift;
    const uint32_t c = n <= 0 ? reciprocalTable[0] : (n >= kReciprocalCount ? reciprocalTable[kReciprocalCount - 1] : reciprocalTable[n]);
    const int64_t d = (static_cast<int64_t>(c) * projectionDistance) >> 6;
    out.screenX = centreX + static_cast<int32_t>((x * d) >> (16 - shift));
    out.screenY = centreY - static_cast<int32_t>((y * d) >> (16 - shift));
}

void Renderer::selectPaletteRow(uint8_t row) {
    Texture* t = currentTexture;
    if (!t || row >= t->paletteCount) return;
    t->currentRow = row;
    t->currentPalette = t->paletteBase + static_cast<size_t>(row) * (t->paletteStride / 2);
}

// Primitives 2 and 3 name nothing to draw.
void Renderer::drawNoPrimitive(Renderer&, Triangle&) {}

namespace {

// The split of a triangle's edge where the plane cuts it, from the corner
// inside (distance at most 0) toward the one outside; the corner values are
// cut to their own widths when stored.
MORVANE_INLINE ClipPoint cutPoint(const Renderer& r, const TriangleCorner& a, const TriangleCorner& b, int64_t dA,
                                  int64_t dB) {
    // Keep the reciprocal index inside its table.
    while (dB - dA >= kReciprocalCount) {
        dA >>= 2;
        dB >>= 2;
    }
    const int64_t t = (-(static_cast<int64_t>(r.reciprocal(dB - dA)) * dA)) >> 8;
    const Vertex& va = *a.vertex;
    const Vertex& vb = *b.vertex;
    return ClipPoint{lerp14(va.cameraX, vb.cameraX, t), lerp14(va.cameraY, vb.cameraY, t),
                     lerp14(va.cameraZ, vb.cameraZ, t), lerp14(a.u, b.u, t), lerp14(a.v, b.v, t),
                     lerp14(a.r, b.r, t), lerp14(a.g, b.g, t), lerp14(a.b, b.b, t), a.anchor};
}

// Top, middle and bottom corner by the comparisons y0 <= y1 (bit 3),
// y1 <= y2 (bit 2), y0 <= y2 (bit 1) and y2 <= y1 (bit 0): the order, ties
// included, of a sort that tests y0 <= y1 first, then y1 <= y2 and y0 <= y2
// when it holds, y2 <= y1 and y2 >= y0 when it does not. Entries are byte
// offsets of the corners in the triangle's array.
struct CornerRanks {
    uint8_t top, middle, bottom, unused;
};
constexpr uint8_t kC0 = 0, kC1 = sizeof(TriangleCorner), kC2 = 2 * sizeof(TriangleCorner);
constexpr CornerRanks kCornerRanks[16] = {
    {kC1, kC2, kC0, 0}, {kC2, kC1, kC0, 0}, {kC1, kC0, kC2, 0}, {kC2, kC1, kC0, 0},
    {kC1, kC2, kC0, 0}, {kC2, kC1, kC0, 0}, {kC1, kC0, kC2, 0}, {kC2, kC1, kC0, 0},
    {kC2, kC0, kC1, 0}, {kC2, kC0, kC1, 0}, {kC0, kC2, kC1, 0}, {kC0, kC2, kC1, 0},
    {kC0, kC1, kC2, 0}, {kC0, kC1, kC2, 0}, {kC0, kC1, kC2, 0}, {kC0, kC1, kC2, 0},
};

// Least and greatest of three, kept in registers.
MORVANE_INLINE int32_t least(int32_t a, int32_t b, int32_t c) {
    const int32_t m = a < b ? a : b;
    return m < c ? m : c;
}
MORVANE_INLINE int32_t greatest(int32_t a, int32_t b, int32_t c) {
    const int32_t m = a > b ? a : b;
    return m > c ? m : c;
}
// Whether all three lie in 0 .. size - 1 (none when the size is 0 or less):
// a negative value taken unsigned is past any size, so the greatest of the
// three taken unsigned tells.
MORVANE_INLINE bool allBelow(int32_t a, int32_t b, int32_t c, int32_t size) {
    const uint32_t ab = static_cast<uint32_t>(a) > static_cast<uint32_t>(b) ? static_cast<uint32_t>(a)
                                                                            : static_cast<uint32_t>(b);
    const uint32_t m = ab > static_cast<uint32_t>(c) ? ab : static_cast<uint32_t>(c);
    return int64_t{m} < int64_t{size};
}
// std::clamp(x, 0, w), whose form it keeps for any w.
MORVANE_INLINE int32_t clampColumn(int32_t x, int32_t w) {
    const int32_t l = x < 0 ? 0 : x;
    return w < l ? w : l;
}

// Corner order of a triangle with the given screen positions, or false when
// it lies beside, above or below the view or has no height. Once it is known
// to cross the view's columns its corners' screen x are clamped to them
// (corners inside the view, the common case, keep theirs as they are).
MORVANE_INLINE bool orderCorners(TriangleCorner* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2, int32_t w, int32_t h, TriangleCorner*& top, TriangleCorner*& middle,
                                 TriangleCorner*& bottom) {
    if (!allBelow(x0, x1, x2, w)) {
        if (greatest(x0, x1, x2) < 0 || least(x0, x1, x2) >= w) return false;
        c[0].vertex->screenX = clampColumn(x0, w);
        c[1].vertex->screenX = clampColumn(x1, w);
        c[2].vertex->screenX = clampColumn(x2, w);
    }
    if (!allBelow(y0, y1, y2, h) && (least(y0, y1, y2) >= h || greatest(y0, y1, y2) < 0)) return false;
    if (y0 == y1 && y1 == y2) return false;
    const uint32_t key = static_cast<uint32_t>(y0 <= y1) * 8 + static_cast<uint32_t>(y1 <= y2) * 4 +
                         static_cast<uint32_t>(y0 <= y2) * 2 + static_cast<uint32_t>(y2 <= y1);
    const CornerRanks ranks = kCornerRanks[key];
    uint8_t* const base = reinterpret_cast<uint8_t*>(c);
    top = reinterpret_cast<TriangleCorner*>(base + ranks.top);
    middle = reinterpret_cast<TriangleCorner*>(base + ranks.middle);
    bottom = reinterpret_cast<TriangleCorner*>(base + ranks.bottom);
    return true;
}

// Camera z of a corner beyond 512 world units whose depth index needs no
// clamping to the reciprocal table.
MORVANE_INLINE bool farInTable(int32_t z) {
    constexpr int32_t kNearest = -512 * 16 - 1, kFarthest = -16 * kReciprocalCount + 1;
    return static_cast<uint32_t>(z) - static_cast<uint32_t>(kFarthest) <= static_cast<uint32_t>(kNearest - kFarthest);
}

// Each corner through the full projection, in order; apart from the common
// path, which then keeps fewer values about.
MORVANE_NOINLINE void projectEach(Renderer& r, Vertex* v0, Vertex* v1, Vertex* v2) {
    projectCorner(r, *v0);
    projectCorner(r, *v1);
    projectCorner(r, *v2);
}

// Corners all far, the common case, are projected inline: every value is
// read before any is written (projection writes no camera value, so corners
// sharing a vertex come out the same). Otherwise each corner goes through
// the full projection, in order.
MORVANE_INLINE void projectCorners(Renderer& r, Vertex* v0, Vertex* v1, Vertex* v2, int32_t& x0, int32_t& y0,
                                   int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const int32_t z0 = v0->cameraZ, z1 = v1->cameraZ, z2 = v2->cameraZ;
    if (r.projectionMode == 0 && farInTable(z0) && farInTable(z1) && farInTable(z2)) {
        const int32_t cx0 = v0->cameraX, cy0 = v0->cameraY;
        const int32_t cx1 = v1->cameraX, cy1 = v1->cameraY;
        const int32_t cx2 = v2->cameraX, cy2 = v2->cameraY;
        const int64_t distance = r.projectionDistance;
        const int32_t centreX = r.centreX, centreY = r.centreY;
        const uint32_t* const reciprocals = r.reciprocalTable;
        // Depth index (-z) >> 4, inside the table for such a corner.
        const uint32_t i0 = (0u - static_cast<uint32_t>(z0)) >> 4;
        const uint32_t i1 = (0u - static_cast<uint32_t>(z1)) >> 4;
        const uint32_t i2 = (0u - static_cast<uint32_t>(z2)) >> 4;
        const int64_t c0 = (static_cast<int64_t>(reciprocals[i0]) * distance) >> 6;
        const int64_t c1 = (static_cast<int64_t>(reciprocals[i1]) * distance) >> 6;
        const int64_t c2 = (static_cast<int64_t>(reciprocals[i2]) * distance) >> 6;
        x0 = centreX + static_cast<int32_t>((static_cast<int64_t>(cx0 >> 4) * c0) >> 16);
        y0 = centreY - static_cast<int32_t>((static_cast<int64_t>(cy0 >> 4) * c0) >> 16);
        x1 = centreX + static_cast<int32_t>((static_cast<int64_t>(cx1 >> 4) * c1) >> 16);
        y1 = centreY - static_cast<int32_t>((static_cast<int64_t>(cy1 >> 4) * c1) >> 16);
        x2 = centreX + static_cast<int32_t>((static_cast<int64_t>(cx2 >> 4) * c2) >> 16);
        y2 = centreY - static_cast<int32_t>((static_cast<int64_t>(cy2 >> 4) * c2) >> 16);
        v0->depthIndex = static_cast<int32_t>(i0), v0->screenX = x0, v0->screenY = y0;
        v1->depthIndex = static_cast<int32_t>(i1), v1->screenX = x1, v1->screenY = y1;
        v2->depthIndex = static_cast<int32_t>(i2), v2->screenX = x2, v2->screenY = y2;
        return;
    }
    projectEach(r, v0, v1, v2);
    x0 = v0->screenX, y0 = v0->screenY;
    x1 = v1->screenX, y1 = v1->screenY;
    x2 = v2->screenX, y2 = v2->screenY;
}

// Projection, back-face rejection, corner order and the hand-over to the
// setup or the translucent queue, for a triangle that needs no clipping.
// Neither reads the count of triangles drawn, so it is raised first and
// the hand-over is the last thing done.
MORVANE_INLINE void submitCorners(Renderer& r, Triangle& t, uint32_t cullFlags) {
    Vertex* const v0 = t.corners[0].vertex;
    Vertex* const v1 = t.corners[1].vertex;
    Vertex* const v2 = t.corners[2].vertex;
    int32_t x0, y0, x1, y1, x2, y2;
    projectCorners(r, v0, v1, v2, x0, y0, x1, y1, x2, y2);
    if ((cullFlags & kTriangleCullBackFaces) &&
        (static_cast<int64_t>(x0) - x1) * (static_cast<int64_t>(y0) - y2) <
            (static_cast<int64_t>(x0) - x2) * (static_cast<int64_t>(y0) - y1))
        return;
    TriangleCorner *top, *middle, *bottom;
    if (!orderCorners(t.corners, x0, y0, x1, y1, x2, y2, r.viewWidth, r.viewHeight, top, middle, bottom)) return;
    const uint32_t mode = t.mode;
    const uint32_t kind = modeSetupKind(mode);
    r.trianglesDrawn++;
    if (r.queueTranslucent) {
        const CornerOrder order{top, middle, bottom};
        return r.queueTriangle(order, r.currentTexture, kind, modeAffineSpan(mode), modePerspectiveSpan(mode),
                               t.paletteRow);
    }
    r.currentAffineSpan = r.spanTable[modeAffineSpan(mode)];
    r.currentPerspectiveSpan = r.spanTable[modePerspectiveSpan(mode)];
    r.selectPaletteRow(t.paletteRow);
    // Kinds past the table name no setup.
    if (kind < kSetupKindCount && r.pixels && r.depthBuffer) r.setupTable[kind](r, *top, *middle, *bottom);
}

// Corners at a distance above 0 are outside. A piece wholly on one side is
// kept or dropped; otherwise one corner lies alone on its side and the two
// edges from it are cut, each from its inside end: the piece keeps a
// triangle of what is inside and, when two corners are inside, the rest of
// the quad becomes a new piece. Pieces of the pool have a vertex for each
// corner, so only the corners that change are written, and each cut is
// stored as soon as it is made, once nothing still to be read lies where it
// goes.
MORVANE_INLINE void split(Renderer& r, Triangle& piece, int32_t d0, int32_t d1, int32_t d2) {
    const bool out0 = d0 > 0, out1 = d1 > 0, out2 = d2 > 0;
    if (out0 == out1 && out1 == out2) {
        if (out0) piece.flags |= kTriangleDropped;
        return;
    }
    TriangleCorner* const k = piece.corners;
    // The new piece when two corners are inside and the pool has room.
    Triangle* more = r.clipPieceCount < kClipTriangleCount ? r.clipTriangles[r.clipPieceCount] : nullptr;
    if (out1 == out2) {
        if (out0) {
            // Corner 0 alone outside: the quad p0 c1 c2 p2.
            if (more) store(more->corners[2], cutPoint(r, k[2], k[0], d2, d0)), copyCorner(more->corners[1], k[2]);
            const ClipPoint p0 = cutPoint(r, k[1], k[0], d1, d0);
            store(k[0], p0);
            if (more) store(more->corners[0], p0);
        } else {
            store(k[1], cutPoint(r, k[0], k[1], d0, d1));
            store(k[2], cutPoint(r, k[0], k[2], d0, d2));
            more = nullptr;
        }
    } else if (out0 == out2) {
        if (out0) {
            // Corner 1 alone inside.
            store(k[0], cutPoint(r, k[1], k[0], d1, d0));
            store(k[2], cutPoint(r, k[1], k[2], d1, d2));
            more = nullptr;
        } else {
            // Corner 1 alone outside: the quad c0 p0 p1 c2.
            const ClipPoint p1 = cutPoint(r, k[2], k[1], d2, d1);
            if (more) {
                copyCorner(more->corners[0], k[0]);
                store(more->corners[1], p1);
                copyCorner(more->corners[2], k[2]);
            }
            store(k[2], p1);
            store(k[1], cutPoint(r, k[0], k[1], d0, d1));
        }
    } else {
        if (out0) {
            // Corner 2 alone inside.
            const ClipPoint p2 = cutPoint(r, k[2], k[0], d2, d0);
            store(k[0], cutPoint(r, k[2], k[1], d2, d1));
            copyCorner(k[1], k[2]);
            store(k[2], p2);
            more = nullptr;
        } else {
            // Corner 2 alone outside: the quad c0 c1 p1 p2.
            if (more) copyCorner(more->corners[0], k[0]), store(more->corners[2], cutPoint(r, k[0], k[2], d0, d2));
            const ClipPoint p1 = cutPoint(r, k[1], k[2], d1, d2);
            store(k[2], p1);
            if (more) store(more->corners[1], p1);
        }
    }
    if (more) {
        r.clipPieceCount++;
        more->flags = piece.flags;
        more->mode = piece.mode;
    }
}

// A piece's distances from a side plane, of normal a (x or y) and b (z):
// the upper and lower planes test camera y, the others camera x.
template <bool kVertical>
MORVANE_INLINE void sidePlaneDistances(const Triangle& piece, int32_t a, int32_t b, int32_t (&d)[3]) {
    const int64_t as = a >> 4, bs = b >> 4;
    for (int k = 0; k < 3; k++) {
        const Vertex& v = *piece.corners[k].vertex;
        const int64_t p = kVertical ? v.cameraY : v.cameraX;
        d[k] = static_cast<int32_t>((p * as + static_cast<int64_t>(v.cameraZ) * bs) >> 14);
    }
}

// A piece not yet dropped cut by one side plane, the split made in place.
template <bool kVertical>
MORVANE_INLINE void cutBySidePlane(Renderer& r, Triangle& piece, int32_t a, int32_t b) {
    if (piece.flags & kTriangleDropped) return;
    int32_t d[3];
    sidePlaneDistances<kVertical>(piece, a, b, d);
    split(r, piece, d[0], d[1], d[2]);
}

// Every piece of the pool, from the last to the first, cut by one side plane.
template <bool kVertical>
void clipPieces(Renderer& r, int32_t a, int32_t b) {
    for (int32_t i = r.clipPieceCount - 1; i >= 0; i--) cutBySidePlane<kVertical>(r, *r.clipTriangles[i], a, b);
}

// A triangle with corners outside a plane, cut into the clip pool's pieces
// and each piece submitted; apart from the common path so that this one
// pays for no set-up.
MORVANE_NOINLINE void clipAndSubmit(Renderer& r, Triangle& t, uint32_t f) {
    Triangle& first = *r.clipTriangles[0];
    for (int k = 0; k < 3; k++) copyCorner(first.corners[k], t.corners[k]);
    first.flags = t.flags & ~kTriangleDropped;
    first.mode = t.mode;
    r.clipPieceCount = 1;

    if (f & kClipNear) {
        int32_t d[3];
        for (int k = 0; k < 3; k++) d[k] = (first.corners[k].vertex->cameraZ >> 4) + 64;
        r.splitPolygon(first, d);
    }
    // The left and lower planes are the right and upper ones mirrored.
    if (f & kClipRight) clipPieces<false>(r, r.horizontalNormal[0], r.horizontalNormal[1]);
    if (f & kClipLeft) clipPieces<false>(r, -r.horizontalNormal[0], r.horizontalNormal[1]);
    if (f & kClipUpper) clipPieces<true>(r, r.verticalNormal[0], r.verticalNormal[1]);
    if (f & kClipLower) clipPieces<true>(r, -r.verticalNormal[0], r.verticalNormal[1]);
    for (int32_t i = 0; i < r.clipPieceCount; i++) {
        Triangle& piece = *r.clipTriangles[i];
        piece.paletteRow = t.paletteRow;
        if (!(piece.flags & kTriangleDropped)) submitCorners(r, piece, t.flags);
    }
}

}  // namespace

void Renderer::drawPolygon(Renderer& r, Triangle& t) {
    const uint32_t f = t.corners[0].vertex->clipFlags | t.corners[1].vertex->clipFlags | t.corners[2].vertex->clipFlags;
    if (f == 0) return submitCorners(r, t, t.flags);
    clipAndSubmit(r, t, f);
}

void Renderer::clipAgainstSidePlane(Triangle& piece, int32_t a, int32_t b, bool vertical) {
    if (vertical) cutBySidePlane<true>(*this, piece, a, b);
    else cutBySidePlane<false>(*this, piece, a, b);
}

void Renderer::splitPolygon(Triangle& piece, const int32_t distance[3]) {
    split(*this, piece, distance[0], distance[1], distance[2]);
}

void Renderer::submitTriangle(Triangle& t, uint32_t cullFlags) { submitCorners(*this, t, cullFlags); }

int32_t Renderer::orderEdges(Triangle& t, CornerOrder& out) const {
    Vertex* const v0 = t.corners[0].vertex;
    Vertex* const v1 = t.corners[1].vertex;
    Vertex* const v2 = t.corners[2].vertex;
    return orderCorners(t.corners, v0->screenX, v0->screenY, v1->screenX, v1->screenY, v2->screenX, v2->screenY,
                        viewWidth, viewHeight, out.top, out.middle, out.bottom)
               ? 1
               : 0;
}

void Renderer::drawBillboard(Renderer& r, Triangle& t) {
    Vertex& anchor = *t.corners[0].vertex;
    const TriangleCorner& sizes = t.corners[2];
    const int32_t w = sizes.u, h = sizes.v;
    const uint8_t align = sizes.anchor;
    // Camera x and y of a vertex outside the depth range were never written.
    if (anchor.clipFlags & kClipDropped) return;
    if (align & 2) anchor.cameraX -= w;
    else if (align & 1) anchor.cameraX -= w >> 1;
    if (align & 0x20) anchor.cameraY += h;
    else if (align & 0x10) anchor.cameraY += h >> 1;
    r.projectVertex(anchor.cameraX, anchor.cameraY, anchor.cameraZ, anchor);
    anchor.cameraX += w;
    anchor.cameraY -= h;
    r.projectVertex(anchor.cameraX, anchor.cameraY, anchor.cameraZ, *t.corners[1].vertex);
    if (anchor.cameraZ < -128000) return;
    // In perspective a point at or behind the eye projects as if it lay in
    // front of it: such a quad would be drawn mirrored or in the wrong place.
    // Screen-space quads sit at depth 0 and are always drawn.
    if (r.projectionMode == 0 && anchor.cameraZ >= -128) return;
    const uint32_t kind = modeSetupKind(t.mode);
    // Only the sprite rectangles draw billboards; any other kind comes from
    // a damaged mode word.
    if (kind != 3 && kind != 4) return;
    r.selectPaletteRow(t.paletteRow);
    if (r.pixels && r.depthBuffer) r.setupTable[kind](r, t.corners[0], t.corners[1], t.corners[1]);
    r.trianglesDrawn++;
}

void Renderer::drawTriangle(Vertex& a, Vertex& b, Vertex& c, int32_t red, int32_t green, int32_t blue,
                            bool translucent) {
    if ((a.clipFlags & b.clipFlags & c.clipFlags) != 0) return;
    if ((a.clipFlags | b.clipFlags | c.clipFlags) & kClipDropped) return;
    Triangle t;  // raises the live count for the call
    t.flags = kTriangleCullBackFaces;
    Vertex* v[3] = {&a, &b, &c};
    for (int k = 0; k < 3; k++) {
        TriangleCorner& corner = t.corners[k];
        corner.vertex = v[k];
        corner.u = corner.v = 0;
        corner.r = static_cast<uint8_t>(red);
        corner.g = static_cast<uint8_t>(green);
        corner.b = static_cast<uint8_t>(blue);
        corner.anchor = 255;
    }
    t.mode = translucent ? 0x18800000u : 0x29000000u;
    // Keep whatever palette row the current texture has.
    t.paletteRow = currentTexture ? static_cast<uint8_t>(currentTexture->currentRow) : 0;
    drawPolygon(*this, t);
    adjustLiveTriangles(-1);
}
