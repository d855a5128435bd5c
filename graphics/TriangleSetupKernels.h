// Triangle setup: per-pixel steps from the widest row, the long edge and
// the two short edges, and the two trapezoids handed to the span filler.
// Written once for both lane sets: the generic build (TriangleSetup.cpp)
// takes every quantity one at a time, the eight-lane one
// (TriangleSetupWide.cpp, AVX2) depth, u and v side by side. Everything
// here has internal linkage, so the two builds never meet; the eight-lane
// file includes the headers below before it switches target.
#pragma once

#include "graphics/Inlining.h"
#include "graphics/Renderer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(MORVANE_SETUP_AVX2)
#include <immintrin.h>
#endif

namespace {

enum class Mapping { None, Affine, Perspective };

inline int32_t wrapAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// A fence for the optimiser alone, which changes no value: past it the setup
// reads the corners and the records it has written from memory again, where
// the optimiser would hold them in registers through the rest of the setup
// and spill them, and no store before it is joined with one after it.
MORVANE_INLINE void optimiserFence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// A corner's reciprocal depth, R[depth index] >> 2.
MORVANE_INLINE int32_t cornerDepth(const Renderer& r, const TriangleCorner& c) {
    return static_cast<int32_t>(r.reciprocal(c.vertex->depthIndex) >> 2);
}

// The corners' reciprocal depths, looked up once per triangle for the
// flatness test and the corner values alike.
struct CornerDepths {
    int32_t top, middle, bottom;
};

MORVANE_INLINE CornerDepths cornerDepths(const Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
    return CornerDepths{cornerDepth(r, t), cornerDepth(r, m), cornerDepth(r, b)};
}

// How one quantity runs: the reciprocal depth, affine u or v, perspective
// u/z or v/z (their differences moved down 8 bits before the products),
// or a colour.
enum class Field { Depth, Affine, Perspective, Colour };

// The right shift of the quantity's steps, per row and per pixel alike.
constexpr int stepShift(Field k) {
    return k == Field::Depth ? 10 : (k == Field::Affine ? 16 : (k == Field::Perspective ? 14 : 8));
}

// Step of a difference d over n rows or pixels: (d x recip) >> shift.
MORVANE_INLINE int32_t stepOf(int64_t d, int64_t recip, int shift) { return static_cast<int32_t>((d * recip) >> shift); }

template <Field kF>
MORVANE_INLINE int32_t stepOf(int64_t d, int64_t recip) {
    return stepOf(kF == Field::Perspective ? d >> 8 : d, recip, stepShift(kF));
}

// A quantity's value at an edge's start.
template <Field kF>
MORVANE_INLINE int32_t startOf(int64_t p) {
    if constexpr (kF == Field::Depth) return static_cast<int32_t>(static_cast<uint32_t>(p) << 12);
    else if constexpr (kF == Field::Affine) return static_cast<int32_t>(p << 6);
    else if constexpr (kF == Field::Perspective) return static_cast<int32_t>(p);
    else return static_cast<int32_t>(p << 14);
}

// What the quantities' steps are taken over: the middle row's fraction f
// of the long edge, the reciprocal of its width (signed), and the rows'
// reciprocals of the long edge and of the short edges that are stepped.
struct Rates {
    int64_t f, rw, rowsDown, lowerRows, upperRows;
};

// A quantity's per-pixel step: its difference across the middle row, from
// the long edge at f to the middle corner, over the row's width.
template <Field kF>
MORVANE_INLINE int32_t pixelStep(int64_t t, int64_t m, int64_t b, const Rates& q) {
    const int64_t bt = b - t, mt = m - t;
    int64_t across;
    if constexpr (kF == Field::Perspective) across = (mt - ((q.f * (bt >> 8)) >> 8)) >> 8;
    else if constexpr (kF == Field::Colour) across = mt - ((bt * q.f + 0x7FFF) >> 16);
    else across = mt - ((bt * q.f) >> 16);
    return stepOf(across, q.rw, stepShift(kF));
}

// One quantity's per-pixel step, its long edge start and step, and where
// the short edges lead, the lower edge's start and step and the upper
// edge's step.
template <Field kF, int32_t EdgeRecord::*kEdge, int32_t SpanSteps::*kPixel, bool kLong, bool kLower, bool kUpper>
MORVANE_INLINE void quantity(Renderer& r, int64_t t, int64_t m, int64_t b, const Rates& q) {
    const int64_t bt = b - t, mt = m - t;
    if constexpr (kLong) {
        r.spanSteps.*kPixel = pixelStep<kF>(t, m, b, q);
        r.longEdge.*kEdge = startOf<kF>(t);
        r.longStep.*kEdge = stepOf<kF>(bt, q.rowsDown);
    }
    if constexpr (kLower) {
        r.lowerEdge.*kEdge = startOf<kF>(m);
        r.lowerStep.*kEdge = stepOf<kF>(b - m, q.lowerRows);
    }
    if constexpr (kUpper) r.upperStep.*kEdge = stepOf<kF>(mt, q.upperRows);
}

// A corner's u or v as stepped: affine as it is, in perspective u x Z or
// v x Z wrapped to 32 bits.
template <Mapping kMap>
MORVANE_INLINE int64_t coordinate(uint16_t c, int32_t z) {
    if constexpr (kMap == Mapping::Perspective) return static_cast<int32_t>(static_cast<uint32_t>(c) * static_cast<uint32_t>(z));
    else return c;
}

// Every quantity of the triangle's kind but x, one at a time.
template <bool kColour, Mapping kMap, bool kLong, bool kLower, bool kUpper>
MORVANE_INLINE void quantitiesEach(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b,
                                   const CornerDepths& z, const Rates& q) {
    quantity<Field::Depth, &EdgeRecord::z, &SpanSteps::z, kLong, kLower, kUpper>(r, z.top, z.middle, z.bottom, q);
    if constexpr (kMap == Mapping::Affine) {
        quantity<Field::Affine, &EdgeRecord::u, &SpanSteps::u, kLong, kLower, kUpper>(r, t.u, m.u, b.u, q);
        quantity<Field::Affine, &EdgeRecord::v, &SpanSteps::v, kLong, kLower, kUpper>(r, t.v, m.v, b.v, q);
    } else if constexpr (kMap == Mapping::Perspective) {
        quantity<Field::Perspective, &EdgeRecord::u, &SpanSteps::u, kLong, kLower, kUpper>(
            r, coordinate<kMap>(t.u, z.top), coordinate<kMap>(m.u, z.middle), coordinate<kMap>(b.u, z.bottom), q);
        quantity<Field::Perspective, &EdgeRecord::v, &SpanSteps::v, kLong, kLower, kUpper>(
            r, coordinate<kMap>(t.v, z.top), coordinate<kMap>(m.v, z.middle), coordinate<kMap>(b.v, z.bottom), q);
    }
    if constexpr (kColour) {
        quantity<Field::Colour, &EdgeRecord::r, &SpanSteps::r, kLong, kLower, kUpper>(r, t.r * 4, m.r * 4, b.r * 4, q);
        quantity<Field::Colour, &EdgeRecord::g, &SpanSteps::g, kLong, kLower, kUpper>(r, t.g * 4, m.g * 4, b.g * 4, q);
        quantity<Field::Colour, &EdgeRecord::b, &SpanSteps::b, kLong, kLower, kUpper>(r, t.b * 4, m.b * 4, b.b * 4, q);
    }
}

#if defined(MORVANE_SETUP_AVX2)
// z, u and v of a corner in 32-bit lanes 1 to 3 (lane 0, x's, is left 0):
// the reciprocal depth and the affine coordinates, or u x Z and v x Z.
template <Mapping kMap>
MORVANE_INLINE __m128i cornerLanes(const TriangleCorner& c, int32_t z) {
    static_assert(offsetof(TriangleCorner, v) == offsetof(TriangleCorner, u) + 2);
    uint32_t uv;
    std::memcpy(&uv, &c.u, sizeof uv);
    const __m128i coords = _mm_slli_si128(_mm_cvtepu16_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(uv))), 8);
    if constexpr (kMap == Mapping::Perspective)
        return _mm_mullo_epi32(_mm_or_si128(coords, _mm_setr_epi32(0, 1, 0, 0)), _mm_set1_epi32(z));
    else
        return _mm_insert_epi32(coords, z, 1);
}

// Perspective u/z and v/z differences are moved down 8 bits before their
// products.
template <Mapping kMap>
MORVANE_INLINE __m256i mappedLanes(__m256i d) {
    if constexpr (kMap == Mapping::Perspective) return _mm256_srlv_epi64(d, _mm256_setr_epi64x(0, 0, 8, 8));
    else return d;
}

// An edge's steps of depth, u and v over the rows of recip into its record
// (x is the caller's).
MORVANE_INLINE void laneSteps(int32_t* at, __m256i d, int64_t recip, __m256i shifts) {
    const __m256i s = _mm256_srlv_epi64(_mm256_mul_epi32(d, _mm256_set1_epi64x(recip)), shifts);
    _mm_maskstore_epi32(at, _mm_setr_epi32(0, -1, -1, -1),
                        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))));
}

// Depth, u and v side by side in 64-bit lanes 1 to 3, the rule of
// quantity() on each. Every product's factors fit 32 bits (across the
// middle row once f is at most one); a logical right shift keeps the low
// 32 bits of the arithmetic one for shifts up to 32, and no bits from a
// value's top on are read.
template <bool kLower, bool kUpper, Mapping kMap>
MORVANE_INLINE void depthAndCoordinates(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                        const TriangleCorner& b, const CornerDepths& z, const Rates& q) {
    constexpr bool kPerspective = kMap == Mapping::Perspective;
    constexpr Field kCoordinates = kPerspective ? Field::Perspective : Field::Affine;
    constexpr int64_t kShift = stepShift(kCoordinates);
    const __m128i t32 = cornerLanes<kMap>(t, z.top), m32 = cornerLanes<kMap>(m, z.middle);
    const __m256i T = _mm256_cvtepi32_epi64(t32), M = _mm256_cvtepi32_epi64(m32),
                  B = _mm256_cvtepi32_epi64(cornerLanes<kMap>(b, z.bottom));
    const __m256i shifts = _mm256_setr_epi64x(0, stepShift(Field::Depth), kShift, kShift);
    const __m128i edgeLanes = _mm_setr_epi32(0, -1, -1, -1);
    const __m128i startShifts = _mm_setr_epi32(0, 12, kPerspective ? 0 : 6, kPerspective ? 0 : 6);
    const __m256i bt = _mm256_sub_epi64(B, T), mt = _mm256_sub_epi64(M, T), btm = mappedLanes<kMap>(bt);

    SpanSteps& ps = r.spanSteps;
    if (static_cast<uint64_t>(q.f) <= uint64_t{1} << 16) [[likely]] {
        constexpr int64_t kAlong = kPerspective ? 8 : 16;
        const __m256i along =
            _mm256_srlv_epi64(_mm256_mul_epi32(btm, _mm256_set1_epi64x(q.f)), _mm256_setr_epi64x(0, 16, kAlong, kAlong));
        const __m256i across = mappedLanes<kMap>(_mm256_sub_epi64(mt, along));
        const __m256i s = _mm256_srlv_epi64(_mm256_mul_epi32(across, _mm256_set1_epi64x(q.rw)), shifts);
        _mm_maskstore_epi32(&ps.z, _mm_setr_epi32(-1, -1, -1, 0),
                            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(2, 4, 6, 0, 0, 0, 0, 0))));
    } else {
        // Corners out of order, or a triangle taller than the table.
        const int64_t tu = coordinate<kMap>(t.u, z.top), mu = coordinate<kMap>(m.u, z.middle),
                      bu = coordinate<kMap>(b.u, z.bottom);
        const int64_t tv = coordinate<kMap>(t.v, z.top), mv = coordinate<kMap>(m.v, z.middle),
                      bv = coordinate<kMap>(b.v, z.bottom);
        ps.z = pixelStep<Field::Depth>(z.top, z.middle, z.bottom, q);
        ps.u = pixelStep<kCoordinates>(tu, mu, bu, q);
        ps.v = pixelStep<kCoordinates>(tv, mv, bv, q);
    }
    _mm_maskstore_epi32(&r.longEdge.x, edgeLanes, _mm_sllv_epi32(t32, startShifts));
    laneSteps(&r.longStep.x, btm, q.rowsDown, shifts);
    if constexpr (kLower) {
        _mm_maskstore_epi32(&r.lowerEdge.x, edgeLanes, _mm_sllv_epi32(m32, startShifts));
        laneSteps(&r.lowerStep.x, mappedLanes<kMap>(_mm256_sub_epi64(B, M)), q.lowerRows, shifts);
    }
    if constexpr (kUpper) laneSteps(&r.upperStep.x, mappedLanes<kMap>(mt), q.upperRows, shifts);
}
#endif

// Every quantity of the triangle's kind but x: with kLong its per-pixel
// step and long edge records, with kLower and kUpper the records of the
// short edges that lead (on the eight lanes depth, u and v side by side).
template <bool kColour, Mapping kMap, bool kLong, bool kLower, bool kUpper>
MORVANE_INLINE void quantities(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b,
                               const CornerDepths& z, const Rates& q) {
    if constexpr (kLong || kLower || kUpper) {
#if defined(MORVANE_SETUP_AVX2)
        if constexpr (kMap != Mapping::None) {
            static_assert(kLong, "depth, u and v are taken whole on the eight lanes");
            depthAndCoordinates<kLower, kUpper, kMap>(r, t, m, b, z, q);
            if constexpr (kColour) {
                quantity<Field::Colour, &EdgeRecord::r, &SpanSteps::r, kLong, kLower, kUpper>(r, t.r * 4, m.r * 4, b.r * 4, q);
                quantity<Field::Colour, &EdgeRecord::g, &SpanSteps::g, kLong, kLower, kUpper>(r, t.g * 4, m.g * 4, b.g * 4, q);
                quantity<Field::Colour, &EdgeRecord::b, &SpanSteps::b, kLong, kLower, kUpper>(r, t.b * 4, m.b * 4, b.b * 4, q);
            }
            return;
        }
#endif
        quantitiesEach<kColour, kMap, kLong, kLower, kUpper>(r, t, m, b, z, q);
    }
}

// The eight lanes take depth, u and v whole where the short edges are known,
// from one set of corner lanes; the generic ones every long edge record as
// soon as the corners leave an area, and only the short edges' at the end.
#if defined(MORVANE_SETUP_AVX2)
template <Mapping kMap>
constexpr bool kWholeAtTheEnd = kMap != Mapping::None;
#else
template <Mapping kMap>
constexpr bool kWholeAtTheEnd = false;
#endif

// The quantities' per-pixel steps and long edge records, written once the
// corners leave an area.
template <bool kColour, Mapping kMap>
MORVANE_INLINE void longQuantities(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b,
                                   const CornerDepths& z, const Rates& q) {
    if constexpr (!kWholeAtTheEnd<kMap>) quantities<kColour, kMap, true, false, false>(r, t, m, b, z, q);
}

// The short edges' records where they lead, once the sides are known.
template <bool kColour, Mapping kMap, bool kLower, bool kUpper>
MORVANE_INLINE void shortQuantities(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b,
                                    const CornerDepths& z, const Rates& q) {
    quantities<kColour, kMap, kWholeAtTheEnd<kMap>, kLower, kUpper>(r, t, m, b, z, q);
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

// The short edges' quantities and starts (stepped past the rows above the
// screen) and the span calls, the short edges on the left or the long one.
// kLower, kUpper: the lower and upper short edges run on the screen.
template <bool kColour, Mapping kMap, bool kLower, bool kUpper, bool kShortLeft>
MORVANE_INLINE void finishTriangle(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b,
                                  const CornerDepths& z, const Rates& q, SpanFunction Renderer::*fill) {
    optimiserFence();
    shortQuantities<kColour, kMap, kLower && kShortLeft, kUpper && kShortLeft>(r, t, m, b, z, q);
    optimiserFence();
    const SpanFunction span = r.*fill;
    EdgeRecord& longEdge = r.longEdge;
    EdgeRecord& longStep = r.longStep;
    EdgeRecord& lower = r.lowerEdge;
    EdgeRecord& lowerStep = r.lowerStep;
    EdgeRecord& upper = r.upperEdge;
    EdgeRecord& upperStep = r.upperStep;
    const int64_t ty = t.vertex->screenY, my = m.vertex->screenY, by = b.vertex->screenY;
    if constexpr (kLower) {
        lower.x = static_cast<int32_t>(static_cast<uint32_t>(m.vertex->screenX) << 16);
        if (my < 0) [[unlikely]] {
            if constexpr (kShortLeft) advance<kColour, kMap>(lower, -my, lowerStep);
            else lower.x = wrapAdd(lower.x, -my * lowerStep.x);
        }
    }
    if constexpr (kUpper) {
        if constexpr (kShortLeft) upper = longEdge;
        else upper.x = longEdge.x;
        if (ty < 0) [[unlikely]] {
            if constexpr (kShortLeft) advance<kColour, kMap>(upper, -ty, upperStep);
            else upper.x = wrapAdd(upper.x, -ty * upperStep.x);
        }
    }
    int32_t first = static_cast<int32_t>(ty);
    if (ty < 0) [[unlikely]] {
        advance<kColour, kMap>(longEdge, -ty, longStep);
        first = 0;
    }
    const int32_t h = r.viewHeight;
    const int32_t j = my < h ? static_cast<int32_t>(my) : h;
    const int32_t k = by < h ? static_cast<int32_t>(by) : h;
    // Long edge on the left: the upper short edge's x and then the lower's
    // on the right. Short edges on the left: the upper and then the lower
    // one beside the long edge's x. The second span continues on the long
    // edge where the first one left it.
    EdgeRecord& lowerLeft = kShortLeft ? lower : longEdge;
    const EdgeRecord& lowerLeftStep = kShortLeft ? lowerStep : longStep;
    int32_t& lowerRight = kShortLeft ? longEdge.x : lower.x;
    // Only a running upper edge leaves rows above the middle one.
    if (kUpper && first < j) {
        LowerTrapezoid& offer = r.lowerTrapezoid;
        // Without a running lower edge no row below the middle one is on
        // the screen.
        offer.rows = kLower && k > j ? k - j : 0;
        // Apart from the rest: stored with the right step, the optimiser
        // packs the two into one vector store that costs more than two.
        optimiserFence();
        offer.left = &lowerLeft;
        offer.leftStep = &lowerLeftStep;
        offer.rightX = &lowerRight;
        offer.rightStep = kShortLeft ? longStep.x : lowerStep.x;
        if constexpr (kShortLeft) span(r, upper, upperStep, first, j - first, longEdge.x, longStep.x);
        else span(r, longEdge, longStep, first, j - first, upper.x, upperStep.x);
        // Drawn with the upper one, or no rows below.
        const bool done = !kLower || offer.rows == 0;
        offer.rows = 0;
        if (done) return;
        first = j;
    }
    // Only a running lower edge leaves rows below the middle one.
    if (kLower && first < k)
        span(r, lowerLeft, lowerLeftStep, first, k - first, lowerRight, kShortLeft ? longStep.x : lowerStep.x);
}

// A triangle whose upper short edge runs: its x step decides the side.
template <bool kColour, Mapping kMap, bool kLower>
MORVANE_INLINE void withUpperEdge(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b,
                                  const CornerDepths& z, Rates& q, SpanFunction Renderer::*fill, int32_t longX) {
    const int64_t tx = t.vertex->screenX, ty = t.vertex->screenY;
    q.upperRows = r.reciprocal(m.vertex->screenY - ty);
    const int32_t upperX = r.upperStep.x = stepOf(m.vertex->screenX - tx, q.upperRows, 6);
    if (upperX == longX) return shortQuantities<kColour, kMap, false, false>(r, t, m, b, z, q);
    if (longX >= upperX) return finishTriangle<kColour, kMap, kLower, true, true>(r, t, m, b, z, q, fill);
    finishTriangle<kColour, kMap, kLower, true, false>(r, t, m, b, z, q, fill);
}

// The long edge's x records; then the short edges' x steps decide where the
// short edges lie, and whether a short edge on the long edge's slope leaves
// nothing to draw (every record the setup writes for it in place).
template <bool kColour, Mapping kMap>
MORVANE_INLINE void shortEdges(Renderer& r, const TriangleCorner& top, const TriangleCorner& middle,
                               const TriangleCorner& bottom, const CornerDepths& z, Rates& q,
                               SpanFunction Renderer::*fill, int32_t longX) {
    const Vertex &vt = *top.vertex, &vm = *middle.vertex, &vb = *bottom.vertex;
    const int64_t ty = vt.screenY, my = vm.screenY, by = vb.screenY;
    const int64_t mx = vm.screenX, bx = vb.screenX;
    r.longEdge.x = static_cast<int32_t>(static_cast<uint32_t>(vt.screenX) << 16);
    r.longStep.x = longX;
    const int32_t h = r.viewHeight;
    // The lower short edge runs on the screen where the middle row is above
    // the screen's bottom and not the bottom corner's, the upper one where
    // the middle row is on the screen and not the top corner's.
    if (my < h && my != by) {
        q.lowerRows = r.reciprocal(by - my);
        const int32_t lowerX = r.lowerStep.x = stepOf(bx - mx, q.lowerRows, 6);
        if (lowerX == longX) return shortQuantities<kColour, kMap, false, false>(r, top, middle, bottom, z, q);
        if (my >= 0 && my != ty) return withUpperEdge<kColour, kMap, true>(r, top, middle, bottom, z, q, fill, longX);
        if (lowerX > longX) return finishTriangle<kColour, kMap, true, false, true>(r, top, middle, bottom, z, q, fill);
        return finishTriangle<kColour, kMap, true, false, false>(r, top, middle, bottom, z, q, fill);
    }
    if (my >= 0 && my != ty) return withUpperEdge<kColour, kMap, false>(r, top, middle, bottom, z, q, fill, longX);
    finishTriangle<kColour, kMap, false, false, false>(r, top, middle, bottom, z, q, fill);
}

// fill: the renderer's span filler for the kind, read where it is called.
template <bool kColour, Mapping kMap>
MORVANE_INLINE void setupTriangle(Renderer& r, const TriangleCorner& top, const TriangleCorner& middle,
                                  const TriangleCorner& bottom, SpanFunction Renderer::*fill, const CornerDepths& z) {
    if (!(r.*fill)) return;
    const Vertex &vt = *top.vertex, &vm = *middle.vertex, &vb = *bottom.vertex;
    const int32_t dy = vb.screenY - vt.screenY;
    if (dy < 1) return;
    const int64_t ty = vt.screenY, my = vm.screenY, by = vb.screenY;
    const int64_t tx = vt.screenX, mx = vm.screenX, bx = vb.screenX;
    Rates q;
    q.rowsDown = r.reciprocal(dy);

    // Fraction of the long edge at the middle row (16 fraction bits). With a
    // flat bottom the middle row is the long edge's end: the reciprocal's
    // rounding would put it a pixel short there, and a sliver beside a
    // neighbour would lose its one-pixel width.
    q.f = my == by ? int64_t{1} << 16 : (q.rowsDown * (my - ty)) >> 6;
    const int64_t xl = tx + (((bx - tx) * q.f) >> 16);
    int64_t w = mx - xl;
    if (w == 0) [[unlikely]] {
        // A middle corner on the long edge leaves no area. One less than a
        // pixel from it still covers pixels that its neighbours leave to
        // it; no row of such a sliver is two pixels wide, so a width of one
        // serves for the steps.
        const int64_t side = (mx - tx) * dy - (bx - tx) * (my - ty);
        if (side == 0) return;
        w = side > 0 ? 1 : -1;
    }
    // R[|w|], negative for a negative width.
    q.rw = w > 0 ? int64_t{r.reciprocal(w)} : -int64_t{r.reciprocal(-w)};
    q.lowerRows = q.upperRows = 0;

    const int32_t longX = stepOf(bx - tx, q.rowsDown, 6);
    longQuantities<kColour, kMap>(r, top, middle, bottom, z, q);
    optimiserFence();
    shortEdges<kColour, kMap>(r, top, middle, bottom, z, q, fill, longX);
}

// Perspective is skipped when the three reciprocal depths lie within 32.
MORVANE_INLINE bool flatInDepth(const CornerDepths& z) {
    return std::abs(z.bottom - z.top) < 32 && std::abs(z.middle - z.top) < 32 && std::abs(z.bottom - z.middle) < 32;
}

// The setups of the setup table's kinds, on the lanes built here.
struct Setups {
    static void gouraud(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
        setupTriangle<true, Mapping::None>(r, t, m, b, &Renderer::currentAffineSpan, cornerDepths(r, t, m, b));
    }
    static void texturedGouraudPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                           const TriangleCorner& b) {
        const CornerDepths z = cornerDepths(r, t, m, b);
        if (flatInDepth(z)) return setupTriangle<true, Mapping::Affine>(r, t, m, b, &Renderer::currentAffineSpan, z);
        setupTriangle<true, Mapping::Perspective>(r, t, m, b, &Renderer::currentPerspectiveSpan, z);
    }
    static void texturedGouraudAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                      const TriangleCorner& b) {
        setupTriangle<true, Mapping::Affine>(r, t, m, b, &Renderer::currentAffineSpan, cornerDepths(r, t, m, b));
    }
    static void texturedPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
        const CornerDepths z = cornerDepths(r, t, m, b);
        if (flatInDepth(z)) return setupTriangle<false, Mapping::Affine>(r, t, m, b, &Renderer::currentAffineSpan, z);
        setupTriangle<false, Mapping::Perspective>(r, t, m, b, &Renderer::currentPerspectiveSpan, z);
    }
    static void texturedAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
        setupTriangle<false, Mapping::Affine>(r, t, m, b, &Renderer::currentAffineSpan, cornerDepths(r, t, m, b));
    }
};

}  // namespace
