// The span fillers' row kernels, written once over a set of lanes: the
// generic fillers (SpanFillers.cpp, SSE2) and the eight-lane ones
// (SpanFillersWide.cpp, AVX2) each build them for their own processor.
// Everything here has internal linkage, so the two builds never meet; the
// eight-lane file includes the headers below before it switches target.
//
// A lane set L gives eight 32-bit lanes (L::V) and what differs between
// the processors: the depth test and write of a block, the texel and
// palette fetches, and narrowing lanes to 16 bits. The pixel arithmetic
// runs on eight 16-bit lanes alike on both.
#pragma once

#include "graphics/Inlining.h"
#include "graphics/PixelBlend.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <cstddef>
#include <cstdint>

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

// A field of an edge moved by a number of rows at once, wrapping as stepping
// it row by row would: the low half of the 64-bit sum. It stays scalar, one
// multiply a field, where SSE2 has no 32-bit lane multiply.
inline void moveField(int32_t& field, int32_t step, int64_t rows) { field = static_cast<int32_t>(field + step * rows); }

// An edge moved by a number of rows at once, as stepping it row by row would.
inline void moveEdge(EdgeRecord& e, const EdgeRecord& step, int32_t rows) {
#if defined(MORVANE_SPAN_AVX2)
    // The seven fields in one register.
    static_assert(sizeof(EdgeRecord) == 7 * sizeof(int32_t));
    const __m256i fields = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0);
    int* const to = reinterpret_cast<int*>(&e);
    const __m256i by = _mm256_mullo_epi32(_mm256_maskload_epi32(reinterpret_cast<const int*>(&step), fields), _mm256_set1_epi32(rows));
    _mm256_maskstore_epi32(to, fields, _mm256_add_epi32(_mm256_maskload_epi32(to, fields), by));
#else
    moveField(e.x, step.x, rows);
    moveField(e.z, step.z, rows);
    moveField(e.u, step.u, rows);
    moveField(e.v, step.v, rows);
    moveField(e.r, step.r, rows);
    moveField(e.g, step.g, rows);
    moveField(e.b, step.b, rows);
#endif
}

inline void skipRows(EdgeRecord& left, const EdgeRecord& step, int32_t count, int32_t& rightX, int32_t rightStep) {
    if (count <= 0) return;
    moveEdge(left, step, count);
    rightX = addTimes(rightX, rightStep, static_cast<uint32_t>(count));
}

// Whether start + j x rowStep + i x pixelStep stays in [low, high) over
// the rows j < rows and the pixels i < pixels: it is linear in both, so
// the corners bound it.
inline bool linearWithin(int64_t start, int32_t rowStep, int32_t pixelStep, int64_t rows, int64_t pixels, int64_t low,
                         int64_t high) {
    const int64_t down = static_cast<int64_t>(rowStep) * (rows > 1 ? rows - 1 : 0);
    const int64_t along = static_cast<int64_t>(pixelStep) * (pixels > 1 ? pixels - 1 : 0);
    const int64_t least = start + (down < 0 ? down : 0) + (along < 0 ? along : 0);
    const int64_t most = start + (down > 0 ? down : 0) + (along > 0 ? along : 0);
    return least >= low && most < high;
}

// Running colours that no pixel clamps: at or above 0 everywhere, and below
// a limit that keeps their narrowed forms exact.
constexpr int64_t kLitColourLimit = int64_t{1} << 29;
constexpr int64_t kGouraudColourLimit = int64_t{1} << 31;

// The pixels a block of lanes covers, on both lane sets.
constexpr int32_t kBlock = 8;

// The row loop's walk down the trapezoid: the edge x, the right x and one
// offset into both buffers, the rows' and the pixels'.
struct RowWalk {
    uint16_t* pixels;
    uint32_t* depths;
    ptrdiff_t offset;
    ptrdiff_t stride;
    uint32_t x, right;
    int32_t stepX, rightStep, width;
};

// Rows through the kernel: the row's pixels left .. right - 1 go to the
// kernel, which starts them at the left edge's values of the row and keeps
// those values itself, stepping what it reads once a row. kProven: the
// trapezoid's ends lie inside the viewport and the kernel's bounds hold
// over all its rows. kRoom: a whole block may be read and written back
// past the row's end (every row but the frame's last has a next row).
// At least one row. A kernel may run the left edge's x itself, from the
// walk's first row on (leftX, and leftColumn for its x >> 16 where x is not
// negative).
// kShort: no row reaches the kernel's long rows (kLongRow pixels).
template <bool kProven, bool kRoom, bool kShort = false, class Kernel>
MORVANE_INLINE void walkRows(Kernel& kernel, const RowWalk& w, int32_t rows) {
    constexpr bool kKernelX = requires { kernel.leftX(); };
    ptrdiff_t offset = w.offset;
    uint32_t x = w.x, right = w.right;
    for (;;) {
        if constexpr (kProven) {
            // Both edges lie inside the viewport: no row's x is negative.
            uint32_t l;
            if constexpr (kKernelX) l = kernel.leftColumn();
            else l = x >> 16;
            const uint32_t rr = right >> 16;
            uint16_t* const px = w.pixels + (offset + l);
            uint32_t* const zb = w.depths + (offset + l);
            const int32_t n = static_cast<int32_t>(rr) - static_cast<int32_t>(l);
            if constexpr (kShort) {
                if (n > 0) kernel.template row<true, kRoom, true>(px, zb, n, 0);
            } else {
                if (n > 0) kernel.template row<true, kRoom>(px, zb, n, 0);
            }
        } else {
            if constexpr (kKernelX) x = kernel.leftX();
            const int32_t l = static_cast<int32_t>(x) >> 16, rr = static_cast<int32_t>(right) >> 16;
            // The corners are clamped to the viewport; the row's ends are
            // kept inside it only against rounding. Pixels cut off at the
            // left are skipped over by the kernel.
            const int32_t from = l > 0 ? l : 0, to = rr < w.width ? rr : w.width;
            if (from < to)
                kernel.template row<false, kRoom>(w.pixels + (offset + from), w.depths + (offset + from), to - from, from - l);
        }
        kernel.next();
        if constexpr (!kKernelX) x = add(x, w.stepX);
        right = add(right, w.rightStep);
        offset += w.stride;
        if (--rows == 0) return;
    }
}

// Row loop shared by every filler; both edges leave advanced by the row
// count. Both edges are linear over the rows, so their ends bound every
// row: when the ends lie inside the viewport no row needs its ends kept
// there, and a kernel whose bounds hold over rows of at most the widest
// row's pixels (provenOver) draws every row on its proven path. The frame
// buffer may end with the viewport's last row: a block there keeps to the
// row; elsewhere what it reads past the row's end, it writes back.
template <class Kernel>
MORVANE_INLINE void forEachRow(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                               int32_t& rightX, int32_t rightStep, Kernel& kernel) {
    if (count <= 0) return;
    const int32_t width = r.viewWidth;
    const ptrdiff_t stride = r.screenWidth;
    // Depth writes could alias the step record: its x is read once.
    const int32_t stepX = step.x, x0 = left.x, right0 = rightX;
    // Kernels that write whole blocks keep to the row in the viewport's last one.
    const int32_t tight = !Kernel::kWholeBlocks ? 0 : (stride < kBlock ? count : (row + count >= r.viewHeight ? 1 : 0));
    const int32_t roomy = count - tight;
    if (roomy > 0) {
        RowWalk w{r.pixels, r.depthBuffer, static_cast<ptrdiff_t>(row) * stride, stride, static_cast<uint32_t>(x0),
                  static_cast<uint32_t>(right0), stepX, rightStep, width};
        const int64_t lastRow = count - 1;
        const int64_t l1 = x0 + lastRow * stepX, r1 = right0 + lastRow * rightStep;
        const uint64_t limit = static_cast<uint64_t>(width + 1) << 16;
        const bool inside = static_cast<uint64_t>(static_cast<int64_t>(x0)) < limit && static_cast<uint64_t>(l1) < limit &&
                            static_cast<uint64_t>(static_cast<int64_t>(right0)) < limit && static_cast<uint64_t>(r1) < limit;
        const int64_t widest = ((right0 - static_cast<int64_t>(x0) > r1 - l1 ? right0 - static_cast<int64_t>(x0) : r1 - l1) >> 16) + 1;
        if (inside && kernel.provenOver(count, widest)) {
            // A kernel with a path of its own for long rows leaves it out
            // of trapezoids whose widest row is short.
            if constexpr (requires { Kernel::kLongRow; }) {
                if (widest < Kernel::kLongRow) walkRows<true, true, true>(kernel, w, roomy);
                else walkRows<true, true>(kernel, w, roomy);
            } else {
                walkRows<true, true>(kernel, w, roomy);
            }
        } else {
            walkRows<false, true>(kernel, w, roomy);
        }
    }
    if (tight != 0) {
        const uint32_t done = static_cast<uint32_t>(roomy);
        RowWalk last{r.pixels, r.depthBuffer, static_cast<ptrdiff_t>(row + roomy) * stride, stride,
                     static_cast<uint32_t>(addTimes(x0, stepX, done)), static_cast<uint32_t>(addTimes(right0, rightStep, done)),
                     stepX, rightStep, width};
        walkRows<false, false>(kernel, last, tight);
    }
    // A kernel that runs some of the edge's fields itself gives them.
    if constexpr (requires { kernel.moveEdge(left, step, count); }) kernel.moveEdge(left, step, count);
    else moveEdge(left, step, count);
    rightX = addTimes(right0, rightStep, static_cast<uint32_t>(count));
}

// The trapezoid, and the triangle's lower one when its setup offers it
// (LowerTrapezoid): the kernel carries on down the long edge, or starts
// again from the lower short edge; what it built for the triangle stays.
// Each is one pass of the loop, through the one row loop.
template <class Kernel>
MORVANE_INLINE void forTrapezoids(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                                  int32_t& rightX, int32_t rightStep, Kernel& kernel) {
    EdgeRecord* edge = &left;
    const EdgeRecord* edgeStep = &step;
    int32_t* right = &rightX;
    for (;;) {
        forEachRow(r, *edge, *edgeStep, row, count, *right, rightStep, kernel);
        LowerTrapezoid& lower = r.lowerTrapezoid;
        const int32_t rows = lower.rows;
        if (rows <= 0) return;
        lower.rows = 0;
        if (lower.left != edge) kernel.restart(*lower.left, *lower.leftStep);
        row += count;
        count = rows;
        edge = lower.left;
        edgeStep = lower.leftStep;
        right = lower.rightX;
        rightStep = lower.rightStep;
    }
}

// The untextured rule over n pixels from the running values given.
template <bool kTranslucent>
inline void gouraudPixels(const SpanSteps& ps, uint16_t* px, uint32_t* zb, int32_t n, uint32_t zi, int32_t cr, int32_t cg,
                          int32_t cb) {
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

// The untextured fillers a pixel at a time.
template <bool kTranslucent>
struct GouraudKernel {
    static constexpr bool kWholeBlocks = false;
    const SpanSteps ps;
    EdgeRecord step;
    uint32_t z;
    int32_t r, g, b;

    GouraudKernel(const Renderer& renderer, const EdgeRecord& left, const EdgeRecord& s) : ps(renderer.spanSteps) {
        restart(left, s);
    }

    void restart(const EdgeRecord& left, const EdgeRecord& s) {
        step = s;
        z = static_cast<uint32_t>(left.z);
        r = left.r;
        g = left.g;
        b = left.b;
    }

    void next() {
        z = add(z, step.z);
        r = addSigned(r, step.r);
        g = addSigned(g, step.g);
        b = addSigned(b, step.b);
    }

    bool provenOver(int32_t, int64_t) const { return true; }

    template <bool, bool>
    void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        const uint32_t k = static_cast<uint32_t>(skip);
        gouraudPixels<kTranslucent>(ps, px, zb, n, z + static_cast<uint32_t>(ps.z) * k, addTimes(r, ps.r, k),
                                    addTimes(g, ps.g, k), addTimes(b, ps.b, k));
    }
};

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
    static constexpr bool kWholeBlocks = false;
    static constexpr uint32_t kScale = kMap == Map::Affine ? 16 : 0;
    const TexelRule t;
    EdgeRecord step;
    uint32_t z, u, v;  // the row's start in the running forms
    int32_t r, g, b;

    TexelKernel(const Renderer& renderer, const Texture& texture, const EdgeRecord& left, const EdgeRecord& s)
        : t(texelRule(renderer, texture, kMap)) {
        restart(left, s);
    }

    void restart(const EdgeRecord& left, const EdgeRecord& s) {
        step = s;
        z = static_cast<uint32_t>(left.z);
        u = static_cast<uint32_t>(left.u) << kScale;
        v = static_cast<uint32_t>(left.v) << kScale;
        r = left.r;
        g = left.g;
        b = left.b;
    }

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
               linearWithin(z, step.z, static_cast<int32_t>(t.dz), count, widest, 0, int64_t{kLastIndexedDepth} + 1);
    }

    template <bool kProven, bool>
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
inline __m128i words(int32_t value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }

// Lanes 0 to 7 of a block that lie inside the row, by the count of them.
alignas(16) constexpr int16_t kInsideLanes[kBlock + 1][kBlock] = {
    {0, 0, 0, 0, 0, 0, 0, 0},        {-1, 0, 0, 0, 0, 0, 0, 0},       {-1, -1, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, 0, 0, 0, 0, 0},     {-1, -1, -1, -1, 0, 0, 0, 0},    {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},  {-1, -1, -1, -1, -1, -1, -1, 0}, {-1, -1, -1, -1, -1, -1, -1, -1},
};

inline __m128i insideLanes(uint32_t lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kInsideLanes[lanes])); }

// A block's eight pixels: read and written whole where the row has room
// behind it (what lies past the row's end is written back as it was),
// else only the lanes inside the row.
template <bool kRoom>
MORVANE_INLINE __m128i loadPixels(const uint16_t* px, uint32_t lanes) {
    if constexpr (kRoom) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    } else {
        alignas(16) uint16_t held[kBlock] = {};
        for (uint32_t k = 0; k < lanes; k++) held[k] = px[k];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(held));
    }
}

template <bool kRoom>
MORVANE_INLINE void storePixels(uint16_t* px, __m128i p, uint32_t lanes) {
    if constexpr (kRoom) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), p);
    } else {
        alignas(16) uint16_t held[kBlock];
        _mm_store_si128(reinterpret_cast<__m128i*>(held), p);
        for (uint32_t k = 0; k < lanes; k++) px[k] = held[k];
    }
}

// A colour's three channels on 16-bit lanes, each in its place and alone.
struct Channels {
    __m128i r, g, b;
};

MORVANE_INLINE Channels channels(__m128i c) {
    return Channels{_mm_and_si128(c, words(0x001F)), _mm_and_si128(c, words(0x03E0)), _mm_and_si128(c, words(0x7C00))};
}

MORVANE_INLINE __m128i joined(const Channels& c) { return _mm_or_si128(_mm_or_si128(c.r, c.g), c.b); }

// Palette colours lit by the running colours, eight at a time. r, g and b
// hold the low 16 bits of colour >> 14: each 5-bit channel c becomes
// bits 10 to 14 of (colour >> 14) x c, which no higher bit reaches. Red
// and green are taken from the high half of the product with c moved up.
MORVANE_INLINE Channels light16(__m128i s, __m128i r, __m128i g, __m128i b) {
    const __m128i up = _mm_slli_epi16(s, 6);
    const __m128i red = _mm_and_si128(_mm_mulhi_epu16(r, _mm_and_si128(up, words(0x07C0))), words(0x001F));
    const __m128i green = _mm_and_si128(_mm_mulhi_epu16(g, _mm_and_si128(up, words(0xF800))), words(0x03E0));
    const __m128i blue =
        _mm_and_si128(_mm_mullo_epi16(b, _mm_and_si128(_mm_srli_epi16(s, 10), words(0x001F))), words(0x7C00));
    return Channels{red, green, blue};
}

// blendPixel eight at a time. With a of 32 or less every channel's result
// lies between the old and the new value, so no borrow crosses a channel
// in the spread form and each channel is o + floor(a x (n - o) / 32): the
// three channels' moves are taken in place and added to the old colour
// at once (its top bit dropped, as the spread form drops it).
MORVANE_INLINE __m128i blend16(__m128i o, const Channels& n, __m128i a) {
    const __m128i red = _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(n.r, _mm_and_si128(o, words(0x001F))), a), 5);
    const __m128i green =
        _mm_slli_epi16(_mm_mulhi_epi16(_mm_sub_epi16(n.g, _mm_and_si128(o, words(0x03E0))), _mm_slli_epi16(a, 6)), 5);
    const __m128i blue =
        _mm_slli_epi16(_mm_mulhi_epi16(_mm_sub_epi16(n.b, _mm_and_si128(o, words(0x7C00))), _mm_add_epi16(a, a)), 10);
    return _mm_add_epi16(_mm_add_epi16(_mm_and_si128(o, words(0x7FFF)), red), _mm_add_epi16(green, blue));
}

// The Gouraud colour from the colours' 8-bit values: their top five bits.
MORVANE_INLINE __m128i gouraud16(__m128i r, __m128i g, __m128i b) {
    const __m128i red = _mm_and_si128(_mm_srli_epi16(r, 3), words(0x001F));
    const __m128i green = _mm_and_si128(_mm_slli_epi16(g, 2), words(0x03E0));
    const __m128i blue = _mm_and_si128(_mm_slli_epi16(b, 7), words(0x7C00));
    return _mm_or_si128(_mm_or_si128(red, green), blue);
}

// Three quarters of the old colour and a quarter of the new: (24 x old +
// colour) >> 5 a channel, which stays below 2^16 for colours below 2^15.
MORVANE_INLINE __m128i quarter16(__m128i o, __m128i r, __m128i g, __m128i b) {
    const __m128i five = words(0x001F), times = words(24);
    const __m128i red = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(o, five), times), r), 5);
    const __m128i green =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(o, 5), five), times), g), 5);
    const __m128i blue =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(o, 10), five), times), b), 5);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(red, five), _mm_slli_epi16(_mm_and_si128(green, five), 5)),
                        _mm_slli_epi16(_mm_and_si128(blue, five), 10));
}

// Six running values, or what they move by, in the running forms: z, u
// and v (affine u and v moved up 16 bits), and the three colours.
struct Six {
    uint32_t z, u, v, r, g, b;
    static Six of(const EdgeRecord& e, uint32_t scale) {
        return Six{static_cast<uint32_t>(e.z), static_cast<uint32_t>(e.u) << scale, static_cast<uint32_t>(e.v) << scale,
                   static_cast<uint32_t>(e.r), static_cast<uint32_t>(e.g), static_cast<uint32_t>(e.b)};
    }
    static Six of(const SpanSteps& p, uint32_t scale) {
        return Six{static_cast<uint32_t>(p.z), static_cast<uint32_t>(p.u) << scale, static_cast<uint32_t>(p.v) << scale,
                   static_cast<uint32_t>(p.r), static_cast<uint32_t>(p.g), static_cast<uint32_t>(p.b)};
    }
    Six times(uint32_t k) const { return Six{z * k, u * k, v * k, r * k, g * k, b * k}; }
};

// The running values of a block's eight lanes: z always, u and v where
// texels are read, the colours where they light or are drawn.
template <class L, bool kTexels, bool kColours>
struct Running {
    using V = typename L::V;
    V z{}, u{}, v{}, r{}, g{}, b{};

    // Lanes k = 0 to 7 at at + k x by.
    static Running lanes(const Six& at, const Six& by) {
        Running out;
        out.z = L::depthLanes(at.z, by.z);
        if constexpr (kTexels) {
            out.u = L::lanesFrom(at.u, by.u);
            out.v = L::lanesFrom(at.v, by.v);
        }
        if constexpr (kColours) {
            out.r = L::lanesFrom(at.r, by.r);
            out.g = L::lanesFrom(at.g, by.g);
            out.b = L::lanesFrom(at.b, by.b);
        }
        return out;
    }
    // Every lane the same.
    static Running all(const Six& by) {
        Running out;
        out.z = L::splat(by.z);
        if constexpr (kTexels) {
            out.u = L::splat(by.u);
            out.v = L::splat(by.v);
        }
        if constexpr (kColours) {
            out.r = L::splat(by.r);
            out.g = L::splat(by.g);
            out.b = L::splat(by.b);
        }
        return out;
    }
    void step(const Running& by) {
        z = L::add(z, by.z);
        if constexpr (kTexels) {
            u = L::add(u, by.u);
            v = L::add(v, by.v);
        }
        if constexpr (kColours) {
            r = L::add(r, by.r);
            g = L::add(g, by.g);
            b = L::add(b, by.b);
        }
    }
    // These lanes k pixels on, one pixel moving by pixel.
    Running movedOn(const Six& pixel, int32_t k) const {
        Running out = *this;
        out.step(all(pixel.times(static_cast<uint32_t>(k))));
        return out;
    }
    // Lane 0's values.
    Six first() const {
        return Six{L::firstDepth(z), L::first(u), L::first(v), L::first(r), L::first(g), L::first(b)};
    }
};

// A row's blocks from the lanes of its first one on, eight pixels a block.
// Each block is given the pixels left in the row from its first on.
template <bool kRoom, class Kernel, class Lanes>
MORVANE_INLINE void eachBlock(const Kernel& kernel, uint16_t* px, uint32_t* zb, int32_t n, Lanes b) {
    for (;; px += kBlock, zb += kBlock) {
        kernel.template block<kRoom>(px, zb, n, b);
        if ((n -= kBlock) <= 0) return;
        b.step(kernel.eight);
    }
}

// The untextured fillers eight pixels a block.
template <class L, bool kTranslucent>
struct GouraudBlocks {
    static constexpr bool kWholeBlocks = true;
    using Lanes = Running<L, false, true>;
    const SpanSteps ps;
    const Six pixel;     // one pixel on
    EdgeRecord step;
    Lanes at, down;      // pixels 0 to 7 of the row, and one row down
    const Lanes eight;   // eight pixels on

    GouraudBlocks(const Renderer& renderer, const EdgeRecord& left, const EdgeRecord& s)
        : ps(renderer.spanSteps), pixel(Six::of(ps, 0)), eight(Lanes::all(pixel.times(kBlock))) {
        restart(left, s);
    }

    void restart(const EdgeRecord& left, const EdgeRecord& s) {
        step = s;
        at = Lanes::lanes(Six::of(left, 0), pixel);
        down = Lanes::all(Six::of(s, 0));
    }

    void next() { at.step(down); }

    // Colours that are never clamped, over the rows or over one row.
    static bool unclamped(uint32_t c, int32_t rowStep, int32_t pixelStep, int64_t rows, int64_t pixels) {
        return linearWithin(static_cast<int32_t>(c), rowStep, pixelStep, rows, pixels, 0, kGouraudColourLimit);
    }
    bool unclampedOver(const Six& from, int32_t rowR, int32_t rowG, int32_t rowB, int64_t rows, int64_t pixels) const {
        return unclamped(from.r, rowR, ps.r, rows, pixels) && unclamped(from.g, rowG, ps.g, rows, pixels) &&
               unclamped(from.b, rowB, ps.b, rows, pixels);
    }
    bool provenOver(int32_t count, int64_t widest) const {
        return unclampedOver(at.first(), step.r, step.g, step.b, count, widest);
    }

    template <bool kProven, bool kRoom>
    MORVANE_INLINE void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        const Lanes b = kProven ? at : at.movedOn(pixel, skip);
        if constexpr (!kProven) {
            const Six from = b.first();
            if (!unclampedOver(from, 0, 0, 0, 1, n))
                return gouraudPixels<kTranslucent>(ps, px, zb, n, from.z, static_cast<int32_t>(from.r),
                                                   static_cast<int32_t>(from.g), static_cast<int32_t>(from.b));
        }
        eachBlock<kRoom>(*this, px, zb, n, b);
    }

    template <bool kRoom>
    MORVANE_INLINE void block(uint16_t* px, uint32_t* zb, int32_t left, const Lanes& b) const {
        const typename L::Depth d = L::nearer(zb, b.z, left);
        const uint32_t lanes = static_cast<uint32_t>(left < kBlock ? left : kBlock);
        if (d.bits == 0) return;
        const __m128i red = L::template narrow<16>(b.r), green = L::template narrow<16>(b.g), blue = L::template narrow<16>(b.b);
        const __m128i old = loadPixels<kRoom>(px, lanes);
        const __m128i colour = kTranslucent ? quarter16(old, red, green, blue) : gouraud16(red, green, blue);
        storePixels<kRoom>(px, L::select16(d.m16, colour, old), lanes);
        if constexpr (!kTranslucent) L::storeDepth(zb, b.z, d, d.m16);
    }
};

// Every textured filler eight pixels a block: the depth test, the texel
// addresses (in perspective with their reciprocals), the texel and palette
// fetches by the lane set; the key, the alpha, the light and the blend on
// 16-bit lanes. Rows the bounds do not cover go a pixel at a time.
// kNarrow: every texel address fits 16 bits (at most 65,536 texels).
template <class L, Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit, bool kNarrow>
struct TexelBlocks {
    static constexpr bool kWholeBlocks = true;
    using Lanes = Running<L, true, kLit>;
    static constexpr uint32_t kScale = kMap == Map::Affine ? 16 : 0;
    static constexpr uint32_t kIndexMask = kSplit == AlphaSplit::Six ? 7u : (kSplit == AlphaSplit::One ? 31u : 0xFFu);
    // The texel bytes are wanted beside their colours.
    static constexpr bool kTexels = kKeyed || (kAlpha && kSplit != AlphaSplit::Opaque);
    // Reciprocal indices below 65,536, when the lanes read them from 16 bits.
    static constexpr int64_t kShortIndexedDepth = int64_t{1} << 28;
    const TexelRule t;
    const typename L::Sampler s;
    const Six pixel;  // one pixel on
    EdgeRecord step;
    Lanes at, down;     // pixels 0 to 7 of the row, and one row down
    const Lanes eight;  // eight pixels on
    const __m128i polygon;  // alpha: polygon alpha, or the opaque format's weight

    TexelBlocks(const Renderer& renderer, const Texture& texture, const EdgeRecord& left, const EdgeRecord& st)
        : t(texelRule(renderer, texture, kMap)), s(t), pixel(Six::of(renderer.spanSteps, kScale)),
          eight(Lanes::all(pixel.times(kBlock))),
          polygon(words(kSplit == AlphaSplit::Opaque ? static_cast<int32_t>((31 * t.polygon) >> 5)
                                                      : static_cast<int32_t>(t.polygon))) {
        restart(left, st);
    }

    void restart(const EdgeRecord& left, const EdgeRecord& st) {
        step = st;
        at = Lanes::lanes(Six::of(left, kScale), pixel);
        down = Lanes::all(Six::of(st, kScale));
    }

    void next() { at.step(down); }

    // Whether the lanes' rule holds from these values over the rows and
    // pixels: reciprocal indices the lanes can read, and light that no
    // pixel clamps.
    bool within(const Six& from, int32_t rowZ, int32_t rowR, int32_t rowG, int32_t rowB, int64_t rows, int64_t pixels) const {
        if constexpr (kMap == Map::Perspective && L::kShortIndices) {
            if (!linearWithin(from.z, rowZ, static_cast<int32_t>(t.dz), rows, pixels, 0, kShortIndexedDepth)) return false;
        }
        if constexpr (kLit) {
            return linearWithin(static_cast<int32_t>(from.r), rowR, t.dr, rows, pixels, 0, kLitColourLimit) &&
                   linearWithin(static_cast<int32_t>(from.g), rowG, t.dg, rows, pixels, 0, kLitColourLimit) &&
                   linearWithin(static_cast<int32_t>(from.b), rowB, t.db, rows, pixels, 0, kLitColourLimit);
        }
        return true;
    }

    bool provenOver(int32_t count, int64_t widest) const {
        if constexpr (!(kMap == Map::Perspective && L::kShortIndices) && !kLit) {
            return true;
        } else {
            return within(at.first(), step.z, step.r, step.g, step.b, count, widest);
        }
    }

    template <bool kProven, bool kRoom>
    MORVANE_INLINE void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        const Lanes b = kProven ? at : at.movedOn(pixel, skip);
        if constexpr (!kProven) {
            const Six from = b.first();
            if (!within(from, 0, 0, 0, 0, 1, n))
                return texelPixels<kMap, kLit, kKeyed, kAlpha, kSplit, true>(
                    t, px, zb, 0, n, from.z, from.u, from.v, static_cast<int32_t>(from.r), static_cast<int32_t>(from.g),
                    static_cast<int32_t>(from.b));
        }
        if constexpr (kMap == Map::Perspective) {
            if (inRuns<kRoom>(px, zb, n, b)) return;
        }
        blocks<kRoom, kMap>(px, zb, n, b, eight);
    }

    // A row's blocks from the lanes of its first one on, moving by the given eight pixels on.
    template <bool kRoom, Map kAt>
    MORVANE_INLINE void blocks(uint16_t* px, uint32_t* zb, int32_t n, Lanes b, const Lanes& by) const {
        // Held here, where no pixel store can reach them.
        const typename L::Sampler sampler = s;
        const __m128i weight = polygon;
        // The blocks before the last are whole: they need no lanes kept inside the row.
        for (; n > kBlock; n -= kBlock, px += kBlock, zb += kBlock) {
            block<kRoom, kAt>(px, zb, kBlock, b, sampler, weight);
            b.step(by);
        }
        block<kRoom, kAt>(px, zb, n, b, sampler, weight);
    }

    // Depth steps small enough that a row's runs of one reciprocal index
    // are long: a run's blocks then need no reciprocal of their own.
    static constexpr int32_t kRunDepthStep = 128;

    uint32_t reciprocal(int64_t z) const { return tableReciprocal(t.recip, z >> 12); }

    // A perspective row as runs of pixels that read one reciprocal, each
    // run affine in u x q and v x q: where the depth runs without a wrap
    // over the row and its index stays or changes seldom. The blocks of a
    // run that reach into the next one leave its pixels as they were.
    template <bool kRoom>
    MORVANE_INLINE bool inRuns(uint16_t* px, uint32_t* zb, int32_t n, const Lanes& b) const {
        const int64_t z = b.first().z, dz = static_cast<int32_t>(t.dz);
        const int64_t last = z + dz * (n - 1);
        if (last < 0 || last > int64_t{UINT32_MAX}) return false;
        const bool one = (z >> 12) == (last >> 12);
        if (!one && (dz > kRunDepthStep || dz < -kRunDepthStep)) return false;
        int64_t at = z;
        for (int32_t i = 0; i < n;) {
            // The pixels before the depth leaves this index.
            const int64_t index = at >> 12;
            const int64_t run = one ? n : (dz > 0 ? (((index + 1) << 12) - at + dz - 1) / dz : (at - (index << 12)) / -dz + 1);
            const int32_t length = run < n - i ? static_cast<int32_t>(run) : n - i;
            affineBlocks<kRoom>(px + i, zb + i, length, i == 0 ? b : b.movedOn(pixel, i), reciprocal(at));
            i += length;
            at += dz * length;
        }
        return true;
    }

    // Such a row is affine in u x q and v x q, which run by du x q and
    // dv x q a pixel (wrapping as the products do).
    template <bool kRoom>
    MORVANE_NOINLINE void affineBlocks(uint16_t* px, uint32_t* zb, int32_t n, Lanes b, uint32_t q) const {
        const Six from = b.first();
        b.u = L::lanesFrom(from.u * q, t.du * q);
        b.v = L::lanesFrom(from.v * q, t.dv * q);
        Lanes by = eight;
        by.u = L::splat(t.du * q * kBlock);
        by.v = L::splat(t.dv * q * kBlock);
        blocks<kRoom, Map::Affine>(px, zb, n, b, by);
    }

    template <bool kRoom, Map kAt>
    MORVANE_INLINE void block(uint16_t* px, uint32_t* zb, int32_t left, const Lanes& b, const typename L::Sampler& sampler,
                              __m128i polygonWeight) const {
        const typename L::Depth d = L::nearer(zb, b.z, left);
        const uint32_t lanes = static_cast<uint32_t>(left < kBlock ? left : kBlock);
        if (d.bits == 0) return;
        typename L::Texels f = L::template fetch<kAt, kNarrow, kIndexMask, kTexels>(sampler, b.z, b.u, b.v);
        __m128i drawn = d.m16;
        // A split texel of 0 has no alpha: its weight leaves it without the key.
        if constexpr (kKeyed && !(kAlpha && kSplit != AlphaSplit::Opaque))
            drawn = _mm_andnot_si128(_mm_cmpeq_epi16(f.texels, _mm_setzero_si128()), drawn);
        __m128i weight = polygonWeight;
        if constexpr (kAlpha) {
            if constexpr (kSplit == AlphaSplit::Six) {
                weight = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(f.texels, 3), polygonWeight), 5);
            } else if constexpr (kSplit == AlphaSplit::One) {
                weight = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(_mm_and_si128(f.texels, words(0xE0)), 3), polygonWeight), 5);
            }
            // Weights of 2 or less leave the pixel; a block of them all is left whole.
            drawn = _mm_and_si128(drawn, _mm_cmpgt_epi16(weight, words(2)));
            if (_mm_movemask_epi8(drawn) == 0) return;
            // The palette colours of split texels, on lane sets that read them apart.
            if constexpr (kIndexMask != 0xFF && requires { L::kColoursApart; }) L::template colours<kIndexMask>(sampler, f);
        }
        Channels lit{};
        if constexpr (kLit)
            lit = light16(f.colours, L::template narrow<14>(b.r), L::template narrow<14>(b.g), L::template narrow<14>(b.b));
        if constexpr (!kAlpha) {
            const __m128i colour = kLit ? joined(lit) : f.colours;
            // On lane sets whose depth write is a select, a block drawn
            // whole (so inside the row) takes its colours and depths as
            // they are: the old pixels are not wanted.
            if constexpr (requires { L::storeDepths(zb, b.z); }) {
                if ((kKeyed ? static_cast<uint32_t>(_mm_movemask_epi8(drawn)) : d.bits) == 0xFFFF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), colour);
                    return L::storeDepths(zb, b.z);
                }
            }
            storePixels<kRoom>(px, L::select16(drawn, colour, loadPixels<kRoom>(px, lanes)), lanes);
            L::storeDepth(zb, b.z, d, drawn);
        } else {
            const __m128i old = loadPixels<kRoom>(px, lanes);
            storePixels<kRoom>(px, L::select16(drawn, blend16(old, kLit ? lit : channels(f.colours), weight), old), lanes);
        }
    }
};

template <class L, Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit>
MORVANE_INLINE void texturedBlocks(Renderer& r, const Texture& t, EdgeRecord& left, const EdgeRecord& step, int32_t row,
                                   int32_t count, int32_t& rightX, int32_t rightStep) {
    // The opaque unlit fillers have a kernel of each lane set's own.
    if constexpr (!kLit && !kAlpha) {
        return L::template opaqueRows<kMap, kKeyed>(r, t, left, step, row, count, rightX, rightStep);
    } else if constexpr (L::kShortIndices) {
        if (t.log2Width + t.log2Height > 16) {
            TexelBlocks<L, kMap, kLit, kKeyed, kAlpha, kSplit, false> kernel(r, t, left, step);
            return forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
        }
    }
    if constexpr (kLit || kAlpha) {
        TexelBlocks<L, kMap, kLit, kKeyed, kAlpha, kSplit, true> kernel(r, t, left, step);
        forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
    }
}
#endif

template <class L, Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit>
MORVANE_INLINE void texturedRows(Renderer& r, const Texture& t, EdgeRecord& left, const EdgeRecord& step, int32_t row,
                                 int32_t count, int32_t& rightX, int32_t rightStep) {
#if defined(__SSE2__)
    // Weights past 31 would carry between the channels of the blocks' blend.
    if (!kAlpha || static_cast<uint32_t>(r.polygonAlpha) <= 32)
        return texturedBlocks<L, kMap, kLit, kKeyed, kAlpha, kSplit>(r, t, left, step, row, count, rightX, rightStep);
#endif
    TexelKernel<kMap, kLit, kKeyed, kAlpha, kSplit> kernel(r, t, left, step);
    forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
}

template <class L, Map kMap, bool kLit, bool kKeyed, bool kAlpha>
void texturedSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                  int32_t rightStep) {
    const Texture* t = r.currentTexture;
    // A draw with no usable texture is skipped; the edges still advance.
    if (!t || !t->texels || !t->currentPalette || !r.pixels || !r.depthBuffer)
        return skipRows(left, step, count, rightX, rightStep);
    if constexpr (kAlpha) {
        if (t->format == 6)
            return texturedRows<L, kMap, kLit, kKeyed, true, AlphaSplit::Six>(r, *t, left, step, row, count, rightX, rightStep);
        if (t->format == 1)
            return texturedRows<L, kMap, kLit, kKeyed, true, AlphaSplit::One>(r, *t, left, step, row, count, rightX, rightStep);
    }
    // Here the whole texel byte indexes the palette.
    texturedRows<L, kMap, kLit, kKeyed, kAlpha, AlphaSplit::Opaque>(r, *t, left, step, row, count, rightX, rightStep);
}

template <class L, bool kTranslucent>
void gouraudSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                 int32_t rightStep) {
    if (!r.pixels || !r.depthBuffer) return skipRows(left, step, count, rightX, rightStep);
#if defined(__SSE2__)
    GouraudBlocks<L, kTranslucent> kernel(r, left, step);
#else
    GouraudKernel<kTranslucent> kernel(r, left, step);
#endif
    forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
}

inline void nothing(Renderer&, EdgeRecord& left, const EdgeRecord& step, int32_t, int32_t count, int32_t& rightX,
                    int32_t rightStep) {
    skipRows(left, step, count, rightX, rightStep);
}

// The fillers of the span table's named entries, in its order.
template <class L>
constexpr SpanFunction kSpanFamily[22] = {
    nothing,
    nothing,  // no mode word names entry 1
    gouraudSpan<L, true>,
    gouraudSpan<L, true>,
    gouraudSpan<L, false>,
    gouraudSpan<L, false>,
    texturedSpan<L, Map::Affine, true, false, false>,
    texturedSpan<L, Map::Affine, false, false, false>,
    texturedSpan<L, Map::Perspective, true, false, false>,
    texturedSpan<L, Map::Perspective, false, false, false>,
    texturedSpan<L, Map::Affine, true, true, false>,
    texturedSpan<L, Map::Affine, false, true, false>,
    texturedSpan<L, Map::Perspective, true, true, false>,
    texturedSpan<L, Map::Perspective, false, true, false>,
    texturedSpan<L, Map::Affine, true, false, true>,
    texturedSpan<L, Map::Perspective, true, false, true>,
    texturedSpan<L, Map::Affine, true, true, true>,
    texturedSpan<L, Map::Perspective, true, true, true>,
    texturedSpan<L, Map::Affine, false, false, true>,
    texturedSpan<L, Map::Perspective, false, false, true>,
    texturedSpan<L, Map::Affine, false, true, true>,
    texturedSpan<L, Map::Perspective, false, true, true>,
};

}  // namespace
