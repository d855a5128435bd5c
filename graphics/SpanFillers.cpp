// The span fillers: one trapezoid row by row into the frame and depth
// buffers. Each family member is one instantiation of a row kernel, so the
// inner loops carry only what the member needs.
#include "graphics/Inlining.h"
#include "graphics/PixelBlend.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum class Map { Affine, Perspective };
// How an alpha filler splits a texel byte: format 6, format 1, or opaque.
enum class AlphaSplit { Six, One, Opaque };

// Running values wrap at 32 bits.
inline uint32_t add(uint32_t a, int32_t b) { return a + static_cast<uint32_t>(b); }
inline int32_t addSigned(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t addTimes(int32_t a, int32_t b, uint32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) * n);
}

// The palette colour lit by the running colours (each clamped at 0 and
// continuing from there): full light, 255, gives 30 of 31.
inline uint32_t light(uint32_t s, int32_t& r, int32_t& g, int32_t& b) {
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    const uint32_t red = ((static_cast<uint32_t>(r >> 14) * (s & 31)) >> 10) & 31;
    const uint32_t green = ((static_cast<uint32_t>(g >> 14) * ((s >> 5) & 31)) >> 10) & 31;
    const uint32_t blue = ((static_cast<uint32_t>(b >> 14) * ((s >> 10) & 31)) >> 10) & 31;
    return red | green << 5 | blue << 10;
}

// An edge moved by a number of rows at once, as stepping it row by row would.
inline void moveEdge(EdgeRecord& e, const EdgeRecord& step, int32_t rows) {
    const uint32_t n = static_cast<uint32_t>(rows);
    e.x = addTimes(e.x, step.x, n);
    e.z = addTimes(e.z, step.z, n);
    e.u = addTimes(e.u, step.u, n);
    e.v = addTimes(e.v, step.v, n);
    e.r = addTimes(e.r, step.r, n);
    e.g = addTimes(e.g, step.g, n);
    e.b = addTimes(e.b, step.b, n);
}

// Row loop shared by every filler: the row's pixels left .. right - 1 go to
// the kernel, which starts them at the left edge's values of the row and
// keeps those values itself, stepping what it reads once a row; both edges
// leave advanced by the row count. The edge x, the right x and the row
// offset stay in locals for the whole trapezoid.
//
// Both edges are linear over the rows, so their ends bound every row: when
// the ends lie inside the viewport no row needs its ends kept there, and a
// kernel whose bounds hold over rows of at most the widest row's pixels
// (provenOver) draws every row on its proven path.
template <class Kernel>
MORVANE_INLINE void forEachRow(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                       int32_t& rightX, int32_t rightStep, Kernel& kernel) {
    if (count <= 0) return;
    const int32_t width = r.viewWidth;
    const ptrdiff_t stride = r.screenWidth;
    uint32_t x = static_cast<uint32_t>(left.x), right = static_cast<uint32_t>(rightX);
    // Depth writes could alias the step record: its x is read once.
    const int32_t stepX = step.x;
    // One offset into both buffers, the rows' and the pixels'.
    uint16_t* const pixels = r.pixels;
    uint32_t* const depths = r.depthBuffer;
    ptrdiff_t offset = static_cast<ptrdiff_t>(row) * stride;
    const int64_t lastRow = count - 1;
    const int64_t l0 = left.x, l1 = l0 + lastRow * stepX, r0 = rightX, r1 = r0 + lastRow * rightStep;
    const uint64_t limit = static_cast<uint64_t>(width + 1) << 16;
    const bool inside = static_cast<uint64_t>(l0) < limit && static_cast<uint64_t>(l1) < limit &&
                        static_cast<uint64_t>(r0) < limit && static_cast<uint64_t>(r1) < limit;
    const int64_t widest = ((r0 - l0 > r1 - l1 ? r0 - l0 : r1 - l1) >> 16) + 1;
    if (inside && kernel.provenOver(count, widest)) {
        for (int32_t n = count; n > 0; n--, offset += stride) {
            const int32_t l = static_cast<int32_t>(x) >> 16, rr = static_cast<int32_t>(right) >> 16;
            if (l < rr) kernel.template row<true>(pixels + (offset + l), depths + (offset + l), rr - l, 0);
            kernel.next();
            x = add(x, stepX);
            right = add(right, rightStep);
        }
    } else {
        for (int32_t n = count; n > 0; n--, offset += stride) {
            // The corners are clamped to the viewport; the row's ends are
            // kept inside it only against rounding. Pixels cut off at the
            // left are skipped over by the kernel.
            const int32_t l = static_cast<int32_t>(x) >> 16, rr = static_cast<int32_t>(right) >> 16;
            const int32_t from = l > 0 ? l : 0, to = rr < width ? rr : width;
            if (from < to) kernel.template row<false>(pixels + (offset + from), depths + (offset + from), to - from, from - l);
            kernel.next();
            x = add(x, stepX);
            right = add(right, rightStep);
        }
    }
    moveEdge(left, step, count);
    rightX = static_cast<int32_t>(right);
}

// Whether the running depth stays at or above 0 and below limit over the
// rows and their first widest pixels: it is linear in both, so the corners
// bound it.
inline bool depthWithin(uint32_t z, int32_t rowStep, int32_t pixelStep, int32_t count, int64_t widest, int64_t limit) {
    const int64_t down = static_cast<int64_t>(rowStep) * (count - 1);
    const int64_t along = static_cast<int64_t>(pixelStep) * (widest - 1);
    const int64_t low = static_cast<int64_t>(z) + (down < 0 ? down : 0) + (along < 0 ? along : 0);
    const int64_t high = static_cast<int64_t>(z) + (down > 0 ? down : 0) + (along > 0 ? along : 0);
    return low >= 0 && high < limit;
}

inline void skipRows(EdgeRecord& left, const EdgeRecord& step, int32_t count, int32_t& rightX, int32_t rightStep) {
    if (count <= 0) return;
    moveEdge(left, step, count);
    rightX = addTimes(rightX, rightStep, static_cast<uint32_t>(count));
}

template <bool kTranslucent>
struct GouraudKernel {
    const SpanSteps ps;
    const EdgeRecord step;
    uint32_t z;
    int32_t r, g, b;

    GouraudKernel(const Renderer& renderer, const EdgeRecord& left, const EdgeRecord& s)
        : ps(renderer.spanSteps), step(s), z(static_cast<uint32_t>(left.z)), r(left.r), g(left.g), b(left.b) {}

    void next() {
        z = add(z, step.z);
        r = addSigned(r, step.r);
        g = addSigned(g, step.g);
        b = addSigned(b, step.b);
    }

    bool provenOver(int32_t, int64_t) const { return true; }

    template <bool kProven>
    void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        const uint32_t k = static_cast<uint32_t>(skip);
        uint32_t zi = z + static_cast<uint32_t>(ps.z) * k;
        int32_t cr = addTimes(r, ps.r, k), cg = addTimes(g, ps.g, k), cb = addTimes(b, ps.b, k);
        for (int32_t i = 0; i < n; i++) {
            if (zi > zb[i]) {
                if (cr < 0) cr = 0;
                if (cg < 0) cg = 0;
                if (cb < 0) cb = 0;
                if constexpr (kTranslucent) {
                    const uint32_t o = px[i];
                    const uint32_t red = ((24 * (o & 31) + static_cast<uint32_t>(cr >> 16)) >> 5) & 31;
                    const uint32_t green = ((24 * ((o >> 5) & 31) + static_cast<uint32_t>(cg >> 16)) >> 5) & 31;
                    const uint32_t blue = ((24 * ((o >> 10) & 31) + static_cast<uint32_t>(cb >> 16)) >> 5) & 31;
                    px[i] = static_cast<uint16_t>(red | green << 5 | blue << 10);
                } else {
                    px[i] = static_cast<uint16_t>((((cb >> 19) & 31) << 10) | (((cg >> 19) & 31) << 5) | ((cr >> 19) & 31));
                    zb[i] = zi;
                }
            }
            zi = add(zi, ps.z);
            cr = addSigned(cr, ps.r);
            cg = addSigned(cg, ps.g);
            cb = addSigned(cb, ps.b);
        }
    }
};

template <bool kTranslucent>
void gouraudSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                 int32_t rightStep) {
    if (!r.pixels || !r.depthBuffer) return skipRows(left, step, count, rightX, rightStep);
    GouraudKernel<kTranslucent> kernel(r, left, step);
    forEachRow(r, left, step, row, count, rightX, rightStep, kernel);
}

// Texel addressing of one texture. The row is taken from v's top lh + lw
// bits and masked to its lh bits, which puts it in place at row << lw.
struct Sampler {
    const uint8_t* texels;
    const uint16_t* palette;
    uint32_t shiftU;   // 32 - lw
    uint32_t shiftV;   // 32 - lh - lw
    uint32_t rowMask;  // (2^lh - 1) << lw
    explicit Sampler(const Texture& t)
        : texels(t.texels),
          palette(t.currentPalette),
          shiftU(32u - t.log2Width),
          shiftV(32u - t.log2Height - t.log2Width),
          rowMask(((1u << t.log2Height) - 1) << t.log2Width) {}
    uint32_t at(uint32_t u, uint32_t v) const { return (u >> shiftU) | ((v >> shiftV) & rowMask); }
};

// Largest running depth whose reciprocal index lies in the table.
constexpr uint32_t kLastIndexedDepth = (static_cast<uint32_t>(kReciprocalCount) << 12) - 1;

// The larger end of the running depth over n pixels when z stays linear
// there (both row ends then bound every pixel's index), else above any
// indexed depth.
inline int64_t depthBound(uint32_t z, uint32_t dz, int32_t n) {
    const int64_t last = static_cast<int64_t>(z) + static_cast<int64_t>(static_cast<int32_t>(dz)) * (n - 1);
    return last < 0 ? INT64_MAX : (last > z ? last : z);
}

inline bool indexedAlong(uint32_t z, uint32_t dz, int32_t n) { return depthBound(z, dz, n) <= kLastIndexedDepth; }

// What the textured pixel rule reads besides the running values.
struct TexelRule {
    Sampler s;
    const uint32_t* recip;
    uint32_t polygon;
    uint32_t dz, du, dv;  // per pixel, in the running forms
    int32_t dr, dg, db;
};

// The textured pixel rule over pixels i .. n - 1 of a row; kClamp keeps
// the reciprocal index inside the table pixel by pixel.
template <Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit, bool kClamp>
inline void texelPixels(const TexelRule& t, uint16_t* px, uint32_t* zb, int32_t i, int32_t n, uint32_t z, uint32_t u,
                        uint32_t v, int32_t cr, int32_t cg, int32_t cb) {
    uint32_t lastAlpha = ~0u, a = 0;
    if constexpr (kSplit == AlphaSplit::Opaque) a = (31 * t.polygon) >> 5;
    for (; i < n; i++, z += t.dz, u += t.du, v += t.dv) {
        do {
            if (z <= zb[i]) break;
            uint32_t at;
            if constexpr (kMap == Map::Affine) {
                at = t.s.at(u, v);
            } else {
                uint32_t index = z >> 12;
                if constexpr (kClamp) index = index < kReciprocalCount ? index : kReciprocalCount - 1;
                const uint32_t q = t.recip[index];
                at = t.s.at(u * q, v * q);
            }
            uint32_t texel = t.s.texels[at];
            if constexpr (kKeyed) {
                if (texel == 0) break;
            }
            if constexpr (kAlpha) {
                uint32_t alpha;
                if constexpr (kSplit == AlphaSplit::Six) {
                    alpha = (texel & 0xF8) >> 3;
                    texel &= 7;
                } else if constexpr (kSplit == AlphaSplit::One) {
                    alpha = (texel & 0xE0) >> 3;
                    texel &= 31;
                } else {
                    alpha = 31;
                }
                if constexpr (kSplit != AlphaSplit::Opaque) {
                    if (alpha != lastAlpha) {
                        lastAlpha = alpha;
                        a = (alpha * t.polygon) >> 5;
                    }
                }
                if (a <= 2) break;
            }
            uint32_t colour = t.s.palette[texel];
            if constexpr (kLit) colour = light(colour, cr, cg, cb);
            if constexpr (kAlpha) {
                px[i] = blendPixel(px[i], colour, a);
            } else {
                px[i] = static_cast<uint16_t>(colour);
                zb[i] = z;
            }
        } while (false);
        // The colours step whether the pixel was drawn or not.
        if constexpr (kLit) {
            cr = addSigned(cr, t.dr);
            cg = addSigned(cg, t.dg);
            cb = addSigned(cb, t.db);
        }
    }
}

inline TexelRule texelRule(const Renderer& r, const Texture& texture, Map map) {
    const SpanSteps& ps = r.spanSteps;
    // Affine coordinates run so that one repeat spans 32 bits.
    const uint32_t scale = map == Map::Affine ? 16 : 0;
    return TexelRule{Sampler(texture), r.reciprocalTable, static_cast<uint32_t>(r.polygonAlpha), static_cast<uint32_t>(ps.z),
                     static_cast<uint32_t>(ps.u) << scale, static_cast<uint32_t>(ps.v) << scale, ps.r, ps.g, ps.b};
}

// Every textured filler, a pixel at a time.
template <Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit>
struct TexelKernel {
    static constexpr uint32_t kScale = kMap == Map::Affine ? 16 : 0;
    const TexelRule t;
    const EdgeRecord step;
    uint32_t z, u, v;  // the row's start in the running forms
    int32_t r, g, b;

    TexelKernel(const Renderer& renderer, const Texture& texture, const EdgeRecord& left, const EdgeRecord& s)
        : t(texelRule(renderer, texture, kMap)), step(s), z(static_cast<uint32_t>(left.z)),
          u(static_cast<uint32_t>(left.u) << kScale), v(static_cast<uint32_t>(left.v) << kScale), r(left.r), g(left.g),
          b(left.b) {}

    void next() {
        z = add(z, step.z);
        u += static_cast<uint32_t>(step.u) << kScale;
        v += static_cast<uint32_t>(step.v) << kScale;
        if constexpr (kLit) {
            r = addSigned(r, step.r);
            g = addSigned(g, step.g);
            b = addSigned(b, step.b);
        }
    }

    bool provenOver(int32_t count, int64_t widest) const {
        return kMap == Map::Affine ||
               depthWithin(z, step.z, static_cast<int32_t>(t.dz), count, widest, int64_t{kLastIndexedDepth} + 1);
    }

    template <bool kProven>
    void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        const uint32_t k = static_cast<uint32_t>(skip);
        const uint32_t zi = z + t.dz * k, ui = u + t.du * k, vi = v + t.dv * k;
        int32_t cr = 0, cg = 0, cb = 0;
        if constexpr (kLit) {
            cr = addTimes(r, t.dr, k);
            cg = addTimes(g, t.dg, k);
            cb = addTimes(b, t.db, k);
        }
        if (kMap == Map::Affine || kProven || indexedAlong(zi, t.dz, n))
            texelPixels<kMap, kLit, kKeyed, kAlpha, kSplit, false>(t, px, zb, 0, n, zi, ui, vi, cr, cg, cb);
        else
            texelPixels<kMap, kLit, kKeyed, kAlpha, kSplit, true>(t, px, zb, 0, n, zi, ui, vi, cr, cg, cb);
    }
};

#if defined(__SSE2__)
inline __m128i lanes(uint32_t value) { return _mm_set1_epi32(static_cast<int32_t>(value)); }

// Lanes 0 to 3 of a row's last block: those inside the row, by its length.
alignas(16) constexpr int32_t kInsideLanes[4][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

// The opaque unlit fillers four pixels at a time: the depth test and the
// texel addresses (in perspective with their reciprocals) for four lanes at
// once, then each lane's texel fetched and stored. Lanes past the row's end
// read the depth buffer's next words (it has room behind its last row) and
// leave them as they were; they touch no pixel. The lanes hold the row's
// first four pixels from row to row. kNarrow: every texel address fits 16
// bits (at most 65,536 texels).
template <Map kMap, bool kKeyed, bool kNarrow>
struct LaneKernel {
    static constexpr uint32_t kScale = kMap == Map::Affine ? 16 : 0;
    // Reciprocal indices below 65,536 are taken from 16-bit lanes.
    static constexpr int64_t kShortIndexedDepth = int64_t{1} << 28;
    const TexelRule t;
    __m128i start;          // the row's z, u, v in the running forms
    const __m128i rowStep;  // and their steps one row down
    __m128i offsetZ, offsetU, offsetV;  // 0 to 3 pixels on
    __m128i fourZ, fourU, fourV;        // four pixels on
    const __m128i shiftU, shiftV, rowMask;

    static __m128i zuv(uint32_t z, uint32_t u, uint32_t v) {
        return _mm_setr_epi32(static_cast<int32_t>(z), static_cast<int32_t>(u), static_cast<int32_t>(v), 0);
    }
    // The z, u and v that follow one another in an edge or the pixel steps,
    // in the running forms (lane 3 is the next field, never read).
    static __m128i zuvFrom(const int32_t* z) {
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z));
        if constexpr (kScale == 0) return read;
        const __m128i scaled = _mm_slli_epi32(read, static_cast<int>(kScale));
        return _mm_castps_si128(_mm_move_ss(_mm_castsi128_ps(scaled), _mm_castsi128_ps(read)));
    }

    LaneKernel(const Renderer& renderer, const Texture& texture, const EdgeRecord& left, const EdgeRecord& s)
        : t(texelRule(renderer, texture, kMap)), start(zuvFrom(&left.z)), rowStep(zuvFrom(&s.z)),
          shiftU(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftU))),
          shiftV(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftV))), rowMask(lanes(t.s.rowMask)) {
        // One to three pixel steps of z, u and v side by side, turned into
        // the lanes of each.
        const __m128i one = zuvFrom(&renderer.spanSteps.z), two = _mm_add_epi32(one, one), three = _mm_add_epi32(two, one);
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_unpacklo_epi32(zero, one), high = _mm_unpacklo_epi32(two, three);
        offsetZ = _mm_unpacklo_epi64(low, high);
        offsetU = _mm_unpackhi_epi64(low, high);
        offsetV = _mm_unpacklo_epi64(_mm_unpackhi_epi32(zero, one), _mm_unpackhi_epi32(two, three));
        const __m128i four = _mm_add_epi32(two, two);
        fourZ = _mm_shuffle_epi32(four, 0x00);
        fourU = _mm_shuffle_epi32(four, 0x55);
        fourV = _mm_shuffle_epi32(four, 0xAA);
    }

    // In perspective every index of the trapezoid short: no row checks its own.
    bool provenOver(int32_t count, int64_t widest) const {
        return kMap == Map::Affine || depthWithin(static_cast<uint32_t>(_mm_cvtsi128_si32(start)),
                                                  _mm_cvtsi128_si32(rowStep), static_cast<int32_t>(t.dz), count, widest,
                                                  kShortIndexedDepth);
    }

    void next() { start = _mm_add_epi32(start, rowStep); }

    // Texel addresses of four lanes. Affine: lanes 0 to 3 of even. In
    // perspective each product keeps its low 32 bits in a 64-bit half:
    // lanes 0 and 2 sit in even's halves, lanes 1 and 3 in odd's.
    struct Addresses {
        __m128i even, odd;
    };

    template <int kLane>
    static uint32_t lane(const Addresses& at) {
        constexpr bool kHalves = kMap == Map::Perspective;
        const __m128i& from = kHalves && (kLane & 1) ? at.odd : at.even;
        constexpr int kDword = kHalves ? (kLane & 2) : kLane;
        if constexpr (kNarrow) return static_cast<uint32_t>(_mm_extract_epi16(from, 2 * kDword));
        else if constexpr (kDword == 0) return static_cast<uint32_t>(_mm_cvtsi128_si32(from));
        else return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(from, kDword)));
    }

    __m128i address(__m128i cu, __m128i cv) const {
        return _mm_or_si128(_mm_srl_epi32(cu, shiftU), _mm_and_si128(_mm_srl_epi32(cv, shiftV), rowMask));
    }

    // Lane k's pixel when it is drawn; keyed texels of 0 leave it.
    template <int kLane>
    bool fetch(int drawn, const Addresses& at, uint16_t* px) const {
        if (!(drawn & (1 << kLane))) return false;
        const uint32_t texel = t.s.texels[lane<kLane>(at)];
        if (kKeyed && texel == 0) return false;
        px[kLane] = t.s.palette[texel];
        return true;
    }

    template <bool kProven>
    MORVANE_INLINE void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        __m128i at = start;
        if (!kProven && skip != 0) {
            const uint32_t k = static_cast<uint32_t>(skip);
            at = _mm_add_epi32(at, zuv(t.dz * k, t.du * k, t.dv * k));
        }
        const __m128i lz = _mm_add_epi32(_mm_shuffle_epi32(at, 0x00), offsetZ);
        const __m128i lu = _mm_add_epi32(_mm_shuffle_epi32(at, 0x55), offsetU);
        const __m128i lv = _mm_add_epi32(_mm_shuffle_epi32(at, 0xAA), offsetV);
        if constexpr (kMap == Map::Perspective && !kProven) {
            const uint32_t z0 = static_cast<uint32_t>(_mm_cvtsi128_si32(at));
            const int64_t bound = depthBound(z0, t.dz, n);
            if (bound > kLastIndexedDepth)
                return texelPixels<kMap, false, kKeyed, false, AlphaSplit::Opaque, true>(
                    t, px, zb, 0, n, z0, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1))),
                    static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2))), 0, 0, 0);
            if (bound >= kShortIndexedDepth) return blocks<false>(px, zb, n, lz, lu, lv);
        }
        blocks<true>(px, zb, n, lz, lu, lv);
    }

    template <bool kShortIndex>
    MORVANE_INLINE void blocks(uint16_t* px, uint32_t* zb, int32_t n, __m128i lz, __m128i lu, __m128i lv) const {
        // Depths compare unsigned: both sides move by 2^31 for a signed
        // compare; the moved lanes step along with the plain ones.
        const __m128i bias = lanes(0x80000000u);
        __m128i movedZ = _mm_xor_si128(lz, bias);
        for (const uint32_t* end = zb + (n & ~3); zb != end; zb += 4, px += 4) {
            block<kShortIndex, false>(px, zb, lz, movedZ, lu, lv, bias);
            lz = _mm_add_epi32(lz, fourZ);
            movedZ = _mm_add_epi32(movedZ, fourZ);
            lu = _mm_add_epi32(lu, fourU);
            lv = _mm_add_epi32(lv, fourV);
        }
        if (n & 3) {
            const __m128i inside = _mm_load_si128(reinterpret_cast<const __m128i*>(kInsideLanes[n & 3]));
            block<kShortIndex, true>(px, zb, lz, movedZ, lu, lv, bias, inside);
        }
    }

    template <bool kShortIndex, bool kPartial>
    MORVANE_INLINE void block(uint16_t* px, uint32_t* zb, __m128i lz, __m128i movedZ, __m128i lu, __m128i lv, __m128i bias,
               __m128i inside = __m128i{}) const {
        const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zb));
        __m128i nearer = _mm_cmpgt_epi32(movedZ, _mm_xor_si128(stored, bias));
        if constexpr (kPartial) nearer = _mm_and_si128(nearer, inside);
        const int drawn = _mm_movemask_ps(_mm_castsi128_ps(nearer));
        if (drawn == 0) return;
        Addresses at;
        if constexpr (kMap == Map::Perspective) {
            // Lanes past the row's end have no bounded index: they read entry 0.
            __m128i depthIndex = _mm_srli_epi32(lz, 12);
            if constexpr (kPartial) depthIndex = _mm_and_si128(depthIndex, inside);
            uint32_t index[4];
            if constexpr (kShortIndex) {
                index[0] = static_cast<uint32_t>(_mm_extract_epi16(depthIndex, 0));
                index[1] = static_cast<uint32_t>(_mm_extract_epi16(depthIndex, 2));
                index[2] = static_cast<uint32_t>(_mm_extract_epi16(depthIndex, 4));
                index[3] = static_cast<uint32_t>(_mm_extract_epi16(depthIndex, 6));
            } else {
                alignas(16) uint32_t lanesOf[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanesOf), depthIndex);
                for (int k = 0; k < 4; k++) index[k] = lanesOf[k];
            }
            // The reciprocals of lanes 0 and 2, and of 1 and 3, each in
            // the low half of a 64-bit lane; the products' low 32 bits
            // are the addresses' u/z and v/z.
            const __m128i q = _mm_set_epi32(0, static_cast<int32_t>(t.recip[index[2]]), 0, static_cast<int32_t>(t.recip[index[0]]));
            const __m128i qOdd = _mm_set_epi32(0, static_cast<int32_t>(t.recip[index[3]]), 0, static_cast<int32_t>(t.recip[index[1]]));
            at.even = address(_mm_mul_epu32(lu, q), _mm_mul_epu32(lv, q));
            at.odd = address(_mm_mul_epu32(_mm_srli_epi64(lu, 32), qOdd), _mm_mul_epu32(_mm_srli_epi64(lv, 32), qOdd));
        } else {
            at.even = address(lu, lv);
        }
        if (!kKeyed && !kPartial && drawn == 15) {
            const uint8_t* texels = t.s.texels;
            const uint16_t* palette = t.s.palette;
            px[0] = palette[texels[lane<0>(at)]];
            px[1] = palette[texels[lane<1>(at)]];
            px[2] = palette[texels[lane<2>(at)]];
            px[3] = palette[texels[lane<3>(at)]];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), lz);
        } else if constexpr (!kKeyed) {
            fetch<0>(drawn, at, px);
            fetch<1>(drawn, at, px);
            fetch<2>(drawn, at, px);
            fetch<3>(drawn, at, px);
            // Undrawn lanes, those past the row's end too, keep their depth.
            const __m128i depth = _mm_or_si128(_mm_and_si128(nearer, lz), _mm_andnot_si128(nearer, stored));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), depth);
        } else {
            alignas(16) uint32_t depth[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(depth), lz);
            if (fetch<0>(drawn, at, px)) zb[0] = depth[0];
            if (fetch<1>(drawn, at, px)) zb[1] = depth[1];
            if (fetch<2>(drawn, at, px)) zb[2] = depth[2];
            if (fetch<3>(drawn, at, px)) zb[3] = depth[3];
        }
    }
};
#endif

template <Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit>
MORVANE_INLINE void texturedRows(Renderer& r, const Texture& t, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                  int32_t& rightX, int32_t rightStep) {
#if defined(__SSE2__)
    if constexpr (!kLit && !kAlpha) {
        if (t.log2Width + t.log2Height <= 16) {
            LaneKernel<kMap, kKeyed, true> kernel(r, t, left, step);
            return forEachRow(r, left, step, row, count, rightX, rightStep, kernel);
        }
        LaneKernel<kMap, kKeyed, false> kernel(r, t, left, step);
        return forEachRow(r, left, step, row, count, rightX, rightStep, kernel);
    }
#endif
    TexelKernel<kMap, kLit, kKeyed, kAlpha, kSplit> kernel(r, t, left, step);
    forEachRow(r, left, step, row, count, rightX, rightStep, kernel);
}

template <Map kMap, bool kLit, bool kKeyed, bool kAlpha>
void texturedSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                  int32_t rightStep) {
    const Texture* t = r.currentTexture;
    // A draw with no usable texture is skipped; the edges still advance.
    if (!t || !t->texels || !t->currentPalette || !r.pixels || !r.depthBuffer)
        return skipRows(left, step, count, rightX, rightStep);
    if constexpr (kAlpha) {
        if (t->format == 6) return texturedRows<kMap, kLit, kKeyed, true, AlphaSplit::Six>(r, *t, left, step, row, count, rightX, rightStep);
        if (t->format == 1) return texturedRows<kMap, kLit, kKeyed, true, AlphaSplit::One>(r, *t, left, step, row, count, rightX, rightStep);
    }
    // Here the whole texel byte indexes the palette.
    texturedRows<kMap, kLit, kKeyed, kAlpha, AlphaSplit::Opaque>(r, *t, left, step, row, count, rightX, rightStep);
}

void nothing(Renderer&, EdgeRecord& left, const EdgeRecord& step, int32_t, int32_t count, int32_t& rightX,
             int32_t rightStep) {
    skipRows(left, step, count, rightX, rightStep);
}

}  // namespace

#define MORVANE_SPAN(name, ...)                                                                                   \
    void Renderer::name(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,      \
                        int32_t& rightX, int32_t rightStep) {                                                     \
        __VA_ARGS__(r, left, step, row, count, rightX, rightStep);                                                \
    }

MORVANE_SPAN(spanNothing, nothing)
MORVANE_SPAN(spanGouraudTranslucent, gouraudSpan<true>)
MORVANE_SPAN(spanGouraud, gouraudSpan<false>)
MORVANE_SPAN(spanTexturedAffineLit, texturedSpan<Map::Affine, true, false, false>)
MORVANE_SPAN(spanTexturedAffine, texturedSpan<Map::Affine, false, false, false>)
MORVANE_SPAN(spanTexturedPerspectiveLit, texturedSpan<Map::Perspective, true, false, false>)
MORVANE_SPAN(spanTexturedPerspective, texturedSpan<Map::Perspective, false, false, false>)
MORVANE_SPAN(spanTexturedAffineLitKeyed, texturedSpan<Map::Affine, true, true, false>)
MORVANE_SPAN(spanTexturedAffineKeyed, texturedSpan<Map::Affine, false, true, false>)
MORVANE_SPAN(spanTexturedPerspectiveLitKeyed, texturedSpan<Map::Perspective, true, true, false>)
MORVANE_SPAN(spanTexturedPerspectiveKeyed, texturedSpan<Map::Perspective, false, true, false>)
MORVANE_SPAN(spanAlphaAffineLit, texturedSpan<Map::Affine, true, false, true>)
MORVANE_SPAN(spanAlphaPerspectiveLit, texturedSpan<Map::Perspective, true, false, true>)
MORVANE_SPAN(spanAlphaAffineLitKeyed, texturedSpan<Map::Affine, true, true, true>)
MORVANE_SPAN(spanAlphaPerspectiveLitKeyed, texturedSpan<Map::Perspective, true, true, true>)
MORVANE_SPAN(spanAlphaAffine, texturedSpan<Map::Affine, false, false, true>)
MORVANE_SPAN(spanAlphaPerspective, texturedSpan<Map::Perspective, false, false, true>)
MORVANE_SPAN(spanAlphaAffineKeyed, texturedSpan<Map::Affine, false, true, true>)
MORVANE_SPAN(spanAlphaPerspectiveKeyed, texturedSpan<Map::Perspective, false, true, true>)

#undef MORVANE_SPAN

void Renderer::installSpanFunctions() {
    const SpanFunction named[22] = {spanNothing,
                                    spanNothing,  // no mode word names entry 1
                                    spanGouraudTranslucent,
                                    spanGouraudTranslucent,
                                    spanGouraud,
                                    spanGouraud,
                                    spanTexturedAffineLit,
                                    spanTexturedAffine,
                                    spanTexturedPerspectiveLit,
                                    spanTexturedPerspective,
                                    spanTexturedAffineLitKeyed,
                                    spanTexturedAffineKeyed,
                                    spanTexturedPerspectiveLitKeyed,
                                    spanTexturedPerspectiveKeyed,
                                    spanAlphaAffineLit,
                                    spanAlphaPerspectiveLit,
                                    spanAlphaAffineLitKeyed,
                                    spanAlphaPerspectiveLitKeyed,
                                    spanAlphaAffine,
                                    spanAlphaPerspective,
                                    spanAlphaAffineKeyed,
                                    spanAlphaPerspectiveKeyed};
    for (int i = 0; i < kSpanTableSize; i++) spanTable[i] = i < 22 ? named[i] : spanNothing;
    primitiveTable[0] = drawPolygon;
    primitiveTable[1] = drawBillboard;
    primitiveTable[2] = drawNoPrimitive;
    primitiveTable[3] = drawNoPrimitive;
    setupTable[0] = setupGouraud;
    setupTable[1] = setupTexturedGouraudPerspective;
    setupTable[2] = setupTexturedGouraudAffine;
    setupTable[3] = drawSpriteRect;
    setupTable[4] = drawSpriteRectAlpha;
    setupTable[5] = setupTexturedPerspective;
    setupTable[6] = setupTexturedAffine;
}
