// Triangle submission: clipping in camera space against the near plane and
// the side planes, projection, back-face rejection and corner ordering.
#include "core/Game.h"
#include "graphics/Inlining.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <algorithm>

namespace {

// A corner as the clipper carries it: camera position and corner values.
struct ClipPoint {
    int32_t x, y, z;
    uint16_t u, v;
    uint8_t r, g, b, anchor;
};

ClipPoint pointOf(const TriangleCorner& c) {
    return ClipPoint{c.vertex->cameraX, c.vertex->cameraY, c.vertex->cameraZ, c.u, c.v, c.r, c.g, c.b, c.anchor};
}

void store(TriangleCorner& c, const ClipPoint& p) {
    c.vertex->cameraX = p.x;
    c.vertex->cameraY = p.y;
    c.vertex->cameraZ = p.z;
    c.u = p.u;
    c.v = p.v;
    c.r = p.r;
    c.g = p.g;
    c.b = p.b;
    c.anchor = p.anchor;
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

// A triangle with corners outside a plane, cut into the clip pool's pieces
// and each piece submitted; apart from the common path so that this one
// pays for no set-up.
MORVANE_NOINLINE void clipAndSubmit(Renderer& r, Triangle& t, uint32_t f) {
    Triangle& first = *r.clipTriangles[0];
    for (int k = 0; k < 3; k++) store(first.corners[k], pointOf(t.corners[k]));
    first.flags = t.flags & ~kTriangleDropped;
    first.mode = t.mode;
    r.clipPieceCount = 1;

    if (f & kClipNear) {
        int32_t d[3];
        for (int k = 0; k < 3; k++) d[k] = (first.corners[k].vertex->cameraZ >> 4) + 64;
        r.splitPolygon(first, d);
    }
    struct Plane {
        uint32_t flag;
        int32_t a, b;
        bool vertical;
    };
    const Plane planes[4] = {{kClipRight, r.horizontalNormal[0], r.horizontalNormal[1], false},
                             {kClipLeft, -r.horizontalNormal[0], r.horizontalNormal[1], false},
                             {kClipUpper, r.verticalNormal[0], r.verticalNormal[1], true},
                             {kClipLower, -r.verticalNormal[0], r.verticalNormal[1], true}};
    for (const Plane& p : planes) {
        if (!(f & p.flag)) continue;
        for (int32_t i = r.clipPieceCount - 1; i >= 0; i--) r.clipAgainstSidePlane(*r.clipTriangles[i], p.a, p.b, p.vertical);
    }
    for (int32_t i = 0; i < r.clipPieceCount; i++) {
        Triangle& piece = *r.clipTriangles[i];
        piece.paletteRow = t.paletteRow;
        if (!(piece.flags & kTriangleDropped)) r.submitTriangle(piece, t.flags);
    }
}

}  // namespace

void Renderer::drawPolygon(Renderer& r, Triangle& t) {
    const uint32_t f = t.corners[0].vertex->clipFlags | t.corners[1].vertex->clipFlags | t.corners[2].vertex->clipFlags;
    if (f == 0) return r.submitTriangle(t, t.flags);
    clipAndSubmit(r, t, f);
}

void Renderer::clipAgainstSidePlane(Triangle& piece, int32_t a, int32_t b, bool vertical) {
    if (piece.flags & kTriangleDropped) return;
    const int64_t as = a >> 4, bs = b >> 4;
    int32_t d[3];
    for (int k = 0; k < 3; k++) {
        const Vertex& v = *piece.corners[k].vertex;
        const int64_t p = vertical ? v.cameraY : v.cameraX;
        d[k] = static_cast<int32_t>((p * as + static_cast<int64_t>(v.cameraZ) * bs) >> 14);
    }
    splitPolygon(piece, d);
}

void Renderer::splitPolygon(Triangle& piece, const int32_t distance[3]) {
    const ClipPoint c[3] = {pointOf(piece.corners[0]), pointOf(piece.corners[1]), pointOf(piece.corners[2])};
    ClipPoint p[3]{};
    bool cut[3];
    for (int e = 0; e < 3; e++) {
        const int n = (e + 1) % 3;
        int64_t d0 = distance[e], d1 = distance[n];
        cut[e] = (d0 <= 0 && d1 >= 1) || (d1 <= 0 && d0 >= 1);
        if (!cut[e]) continue;
        const bool firstInside = d0 < d1;
        const ClipPoint& A = firstInside ? c[e] : c[n];
        const ClipPoint& B = firstInside ? c[n] : c[e];
        int64_t dA = firstInside ? d0 : d1, dB = firstInside ? d1 : d0;
        // Keep the reciprocal index inside its table.
        while (dB - dA >= kReciprocalCount) {
            dA >>= 2;
            dB >>= 2;
        }
        const int64_t t = (-(static_cast<int64_t>(reciprocal(dB - dA)) * dA)) >> 8;
        p[e] = ClipPoint{lerp14(A.x, B.x, t),
                         lerp14(A.y, B.y, t),
                         lerp14(A.z, B.z, t),
                         static_cast<uint16_t>(lerp14(A.u, B.u, t)),
                         static_cast<uint16_t>(lerp14(A.v, B.v, t)),
                         static_cast<uint8_t>(lerp14(A.r, B.r, t)),
                         static_cast<uint8_t>(lerp14(A.g, B.g, t)),
                         static_cast<uint8_t>(lerp14(A.b, B.b, t)),
                         A.anchor};
    }
    if (!cut[0] && !cut[1] && !cut[2]) {
        if (distance[0] > 0) piece.flags |= kTriangleDropped;
        return;
    }
    const bool outside0 = distance[0] > 0;
    const ClipPoint* keep[3];
    const ClipPoint* extra[3] = {nullptr, nullptr, nullptr};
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
    if (extra[0] && clipPieceCount < kClipTriangleCount) {
        Triangle& added = *clipTriangles[clipPieceCount++];
        for (int k = 0; k < 3; k++) store(added.corners[k], *extra[k]);
        added.flags = piece.flags;
        added.mode = piece.mode;
    }
}

void Renderer::submitTriangle(Triangle& t, uint32_t cullFlags) {
    for (TriangleCorner& c : t.corners) projectCorner(*this, *c.vertex);
    if (cullFlags & kTriangleCullBackFaces) {
        const int64_t x0 = t.corners[0].vertex->screenX, y0 = t.corners[0].vertex->screenY;
        const int64_t x1 = t.corners[1].vertex->screenX, y1 = t.corners[1].vertex->screenY;
        const int64_t x2 = t.corners[2].vertex->screenX, y2 = t.corners[2].vertex->screenY;
        if ((x0 - x1) * (y0 - y2) < (x0 - x2) * (y0 - y1)) return;
    }
    CornerOrder order;
    if (!orderEdges(t, order)) return;
    const uint32_t kind = modeSetupKind(t.mode);
    if (queueTranslucent) {
        queueTriangle(order, currentTexture, kind, modeAffineSpan(t.mode), modePerspectiveSpan(t.mode), t.paletteRow);
    } else {
        currentAffineSpan = spanTable[modeAffineSpan(t.mode)];
        currentPerspectiveSpan = spanTable[modePerspectiveSpan(t.mode)];
        selectPaletteRow(t.paletteRow);
        // Kinds past the table name no setup.
        if (kind < kSetupKindCount && pixels && depthBuffer) setupTable[kind](*this, *order.top, *order.middle, *order.bottom);
    }
    trianglesDrawn++;
}

int32_t Renderer::orderEdges(Triangle& t, CornerOrder& out) const {
    TriangleCorner* c[3] = {&t.corners[0], &t.corners[1], &t.corners[2]};
    Vertex* v[3] = {c[0]->vertex, c[1]->vertex, c[2]->vertex};
    const int32_t w = viewWidth, h = viewHeight;
    const int32_t maxX = std::max({v[0]->screenX, v[1]->screenX, v[2]->screenX});
    const int32_t minX = std::min({v[0]->screenX, v[1]->screenX, v[2]->screenX});
    if (maxX < 0 || minX >= w) return 0;
    for (Vertex* p : v) p->screenX = std::clamp(p->screenX, 0, w);
    const int32_t y0 = v[0]->screenY, y1 = v[1]->screenY, y2 = v[2]->screenY;
    int top, middle, bottom;
    bool dropped;
    if (y0 <= y1) {
        if (y1 <= y2) {
            top = 0, middle = 1, bottom = 2;
            dropped = y0 >= h || y2 < 0 || y2 <= y0;
        } else if (y0 <= y2) {
            top = 0, middle = 2, bottom = 1;
            dropped = y0 >= h || y1 < 0;
        } else {
            top = 2, middle = 0, bottom = 1;
            dropped = y2 >= h || y1 < 0;
        }
    } else {
        if (y2 <= y1) {
            top = 2, middle = 1, bottom = 0;
            dropped = y2 >= h || y0 < 0;
        } else if (y2 >= y0) {
            top = 1, middle = 0, bottom = 2;
            dropped = y1 >= h || y2 < 0;
        } else {
            top = 1, middle = 2, bottom = 0;
            dropped = y1 >= h || y0 < 0;
        }
    }
    if (dropped) return 0;
    out.top = c[top];
    out.middle = c[middle];
    out.bottom = c[bottom];
    return 1;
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
