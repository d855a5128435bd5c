// Triangle setup: per-pixel steps from the widest row, the long edge and
// the two short edges, and the two trapezoids handed to the span filler.
#include "graphics/Inlining.h"
#include "graphics/Renderer.h"

#include <cstdlib>

namespace {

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

MORVANE_INLINE CornerDepths cornerDepths(const Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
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
MORVANE_INLINE void edgeStart(EdgeRecord& e, const CornerValues& p) {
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
MORVANE_INLINE void edgeSteps(EdgeRecord& s, const CornerValues& a, const CornerValues& b, int64_t recip) {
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
MORVANE_INLINE void setupTriangle(Renderer& r, const TriangleCorner& top, const TriangleCorner& middle,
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
MORVANE_INLINE bool flatInDepth(const CornerDepths& z) {
    return std::abs(z.bottom - z.top) < 32 && std::abs(z.middle - z.top) < 32 && std::abs(z.bottom - z.middle) < 32;
}

}  // namespace

void Renderer::setupGouraud(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
    setupTriangle<true, Mapping::None>(r, t, m, b, r.currentAffineSpan, cornerDepths(r, t, m, b));
}

void Renderer::setupTexturedGouraudPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                               const TriangleCorner& b) {
    const CornerDepths z = cornerDepths(r, t, m, b);
    if (flatInDepth(z)) return setupTriangle<true, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, z);
    setupTriangle<true, Mapping::Perspective>(r, t, m, b, r.currentPerspectiveSpan, z);
}

void Renderer::setupTexturedGouraudAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                          const TriangleCorner& b) {
    setupTriangle<true, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, cornerDepths(r, t, m, b));
}

void Renderer::setupTexturedPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                        const TriangleCorner& b) {
    const CornerDepths z = cornerDepths(r, t, m, b);
    if (flatInDepth(z)) return setupTriangle<false, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, z);
    setupTriangle<false, Mapping::Perspective>(r, t, m, b, r.currentPerspectiveSpan, z);
}

void Renderer::setupTexturedAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                   const TriangleCorner& b) {
    setupTriangle<false, Mapping::Affine>(r, t, m, b, r.currentAffineSpan, cornerDepths(r, t, m, b));
}

void Renderer::rewindEdge5(EdgeRecord& values, int32_t rows, const EdgeRecord& steps) {
    advance<true, Mapping::None>(values, -static_cast<int64_t>(rows), steps);
}

void Renderer::rewindEdge7(EdgeRecord& values, int32_t rows, const EdgeRecord& steps) {
    advance<true, Mapping::Affine>(values, -static_cast<int64_t>(rows), steps);
}
