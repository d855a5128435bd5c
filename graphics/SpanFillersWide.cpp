// The span fillers built for processors with AVX2: the same row kernels
// (SpanKernels.h) on eight 32-bit lanes in one register, the texels,
// palette colours and reciprocals fetched with gathers. Everything past
// the target switch below runs only where installWideSpanFunctions put it.
#include "graphics/SpanFillersWide.h"

#include "core/VectorLanes.h"
#include "graphics/Inlining.h"
#include "graphics/PixelBlend.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <cstddef>
#include <cstdint>

#if MORVANE_WIDE_CODE
#include <immintrin.h>

MORVANE_WIDE_BEGIN

// The kernels' own eight-lane helpers (moveEdge).
#define MORVANE_SPAN_AVX2 1
#include "graphics/SpanKernels.h"

namespace {

inline __m256i splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int32_t>(x)); }

// Lanes k = 0 to 7 at value + k x step.
inline __m256i lanesFrom(uint32_t value, uint32_t step) {
    return _mm256_add_epi32(splat(value), _mm256_mullo_epi32(splat(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

// The low 16 bits of each lane, as eight 16-bit lanes.
inline __m128i lowWords(__m256i a) {
    const __m256i picked = _mm256_shuffle_epi8(
        a, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1,
                            -1, -1, -1, -1));
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(picked, 0x08));
}

// In perspective u and v by the reciprocals of their depths, whose indices
// are kept inside the table, as the pixel-at-a-time rule keeps them.
inline void byReciprocals(const int* recip, __m256i z, __m256i& u, __m256i& v) {
    const __m256i index = _mm256_min_epu32(_mm256_srli_epi32(z, 12), splat(kReciprocalCount - 1));
    const __m256i q = _mm256_i32gather_epi32(recip, index, 4);
    u = _mm256_mullo_epi32(u, q);
    v = _mm256_mullo_epi32(v, q);
}

// Texel addressing on eight lanes.
struct WideSampler {
    const int* texels;
    const int* palette;
    const int* recip;
    __m128i shiftU, shiftV;
    __m256i rowMask;
    explicit WideSampler(const TexelRule& t)
        : texels(reinterpret_cast<const int*>(t.s.texels)), palette(reinterpret_cast<const int*>(t.s.palette)),
          recip(reinterpret_cast<const int*>(t.recip)), shiftU(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftU))),
          shiftV(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftV))), rowMask(splat(t.s.rowMask)) {}
    template <Map kMap>
    __m256i address(__m256i z, __m256i u, __m256i v) const {
        if constexpr (kMap == Map::Perspective) byReciprocals(recip, z, u, v);
        return _mm256_or_si256(_mm256_srl_epi32(u, shiftU), _mm256_and_si256(_mm256_srl_epi32(v, shiftV), rowMask));
    }
};

// The opaque unlit fillers eight pixels a block: the texel gathered for
// the lanes that pass the depth test, then its palette colour for those
// that are drawn, the old pixel kept in the others. Only what the rows
// read is built: the texel addressing, the lanes' running values and
// their steps.
template <Map kMap, bool kKeyed>
struct OpaqueEight {
    static constexpr bool kWholeBlocks = true;
    static constexpr uint32_t kScale = kMap == Map::Affine ? 16 : 0;
    const int* texels;
    const int* palette;
    const int* recip;
    uint32_t dz, du, dv;                  // one pixel on, in the running forms
    __m256i shiftU, shiftV, rowMask;      // the Sampler's, in every lane (shifted by lane)
    __m256i pixelZ, pixelU, pixelV;       // lanes 0 to 7 of a row from its first pixel
    __m256i eightZ, eightU, eightV;       // eight pixels on
    __m256i z, u, v;                      // pixels 0 to 7 of the row, in the running forms
    __m256i downZ, downU, downV;          // one row down

    OpaqueEight(const Renderer& renderer, const Texture& texture, const EdgeRecord& left, const EdgeRecord& st) {
        const Sampler at(texture);
        texels = reinterpret_cast<const int*>(at.texels);
        palette = reinterpret_cast<const int*>(at.palette);
        recip = reinterpret_cast<const int*>(renderer.reciprocalTable);
        const SpanSteps& ps = renderer.spanSteps;
        dz = static_cast<uint32_t>(ps.z);
        du = static_cast<uint32_t>(ps.u) << kScale;
        dv = static_cast<uint32_t>(ps.v) << kScale;
        shiftU = splat(at.shiftU);
        shiftV = splat(at.shiftV);
        rowMask = splat(at.rowMask);
        // The steps in every lane, moved up in the lanes.
        const __m256i stepZ = splat(static_cast<uint32_t>(ps.z)), stepU = scaled(ps.u), stepV = scaled(ps.v);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        pixelZ = _mm256_mullo_epi32(stepZ, lane);
        pixelU = _mm256_mullo_epi32(stepU, lane);
        pixelV = _mm256_mullo_epi32(stepV, lane);
        static_assert(kBlock == 1 << 3);
        eightZ = _mm256_slli_epi32(stepZ, 3);
        eightU = _mm256_slli_epi32(stepU, 3);
        eightV = _mm256_slli_epi32(stepV, 3);
        restart(left, st);
    }

    // A running value in every lane, in the running form.
    static __m256i scaled(int32_t value) {
        const __m256i all = splat(static_cast<uint32_t>(value));
        return kScale == 0 ? all : _mm256_slli_epi32(all, static_cast<int>(kScale));
    }

    void restart(const EdgeRecord& left, const EdgeRecord& st) {
        z = _mm256_add_epi32(splat(static_cast<uint32_t>(left.z)), pixelZ);
        u = _mm256_add_epi32(scaled(left.u), pixelU);
        v = _mm256_add_epi32(scaled(left.v), pixelV);
        downZ = splat(static_cast<uint32_t>(st.z));
        downU = scaled(st.u);
        downV = scaled(st.v);
    }

    bool provenOver(int32_t, int64_t) const { return true; }

    void next() {
        z = _mm256_add_epi32(z, downZ);
        u = _mm256_add_epi32(u, downU);
        v = _mm256_add_epi32(v, downV);
    }

    // The row's first block from the row's lanes, the blocks after it
    // eight pixels on each.
    template <bool kProven, bool kRoom>
    MORVANE_INLINE void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        __m256i bz = z, bu = u, bv = v;
        if constexpr (!kProven) {
            const uint32_t k = static_cast<uint32_t>(skip);
            bz = _mm256_add_epi32(bz, splat(dz * k));
            bu = _mm256_add_epi32(bu, splat(du * k));
            bv = _mm256_add_epi32(bv, splat(dv * k));
        }
        block<kRoom>(px, zb, n, bz, bu, bv);
        if (n <= kBlock) return;
        // Most rows that go on end in their second block.
        bz = _mm256_add_epi32(bz, eightZ);
        bu = _mm256_add_epi32(bu, eightU);
        bv = _mm256_add_epi32(bv, eightV);
        block<kRoom>(px + kBlock, zb + kBlock, n - kBlock, bz, bu, bv);
        if (n <= 2 * kBlock) return;
        px += kBlock;
        zb += kBlock;
        for (int32_t left = n - 2 * kBlock; left > 0; left -= kBlock) {
            px += kBlock;
            zb += kBlock;
            bz = _mm256_add_epi32(bz, eightZ);
            bu = _mm256_add_epi32(bu, eightU);
            bv = _mm256_add_epi32(bv, eightV);
            block<kRoom>(px, zb, left, bz, bu, bv);
        }
    }

    __m256i address(__m256i bz, __m256i bu, __m256i bv) const {
        if constexpr (kMap == Map::Perspective) byReciprocals(recip, bz, bu, bv);
        return _mm256_or_si256(_mm256_srlv_epi32(bu, shiftU), _mm256_and_si256(_mm256_srlv_epi32(bv, shiftV), rowMask));
    }

    // n: the pixels left in the row from the block's first on.
    template <bool kRoom>
    MORVANE_INLINE void block(uint16_t* px, uint32_t* zb, int32_t n, __m256i bz, __m256i bu, __m256i bv) const {
        // Unsigned depths: a lane is behind where the smaller of the two is its own.
        const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zb));
        const __m256i behind = _mm256_cmpeq_epi32(_mm256_min_epu32(bz, stored), bz);
        __m256i drawn = _mm256_andnot_si256(
            behind, _mm256_cmpgt_epi32(splat(static_cast<uint32_t>(n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        if (_mm256_testz_si256(drawn, drawn)) return;
        const __m256i at = address(bz, bu, bv);
        const __m256i texel =
            _mm256_and_si256(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texels, at, drawn, 1), splat(0xFF));
        if constexpr (kKeyed) drawn = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, _mm256_setzero_si256()), drawn);
        const uint32_t lanes = static_cast<uint32_t>(n < kBlock ? n : kBlock);
        const __m256i old = _mm256_cvtepu16_epi32(loadPixels<kRoom>(px, lanes));
        const __m256i colour = _mm256_mask_i32gather_epi32(old, palette, texel, drawn, 2);
        storePixels<kRoom>(px, lowWords(colour), lanes);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(zb), drawn, bz);
    }
};

// Eight 32-bit lanes in one AVX2 register. A gather reads four bytes at
// each address: a texel or palette colour at the end of its block reads
// on into the pools' next bytes or their padding, which the game keeps
// behind them (Texture, kPalettePoolPadding).
struct WideLanes {
    static constexpr bool kShortIndices = false;
    using V = __m256i;

    static V splat(uint32_t x) { return ::splat(x); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V lanesFrom(uint32_t value, uint32_t step) { return ::lanesFrom(value, step); }
    static uint32_t first(V a) { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(a))); }
    // Depths are carried as they are.
    static V depthLanes(uint32_t value, uint32_t step) { return ::lanesFrom(value, step); }
    static uint32_t firstDepth(V a) { return first(a); }
    // The packs work within each 128-bit half: lanes 0 to 3 and 4 to 7
    // are brought together by the 64-bit permute.
    template <int k>
    static __m128i narrow(V a) {
        const V shifted = _mm256_srai_epi32(a, k);
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(shifted, shifted), 0x08));
    }
    static __m128i select16(__m128i mask, __m128i a, __m128i b) { return _mm_blendv_epi8(b, a, mask); }

    struct Depth {
        __m128i m16;
        uint32_t bits;
    };
    static MORVANE_INLINE Depth nearer(const uint32_t* zb, V z, int32_t left) {
        const V bias = splat(0x80000000u);
        const V stored = _mm256_loadu_si256(reinterpret_cast<const V*>(zb));
        const V near = _mm256_cmpgt_epi32(_mm256_xor_si256(z, bias), _mm256_xor_si256(stored, bias));
        __m128i m = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(near, near), 0x08));
        // Only a row's last block has lanes past its end.
        if (left < kBlock) m = _mm_and_si128(m, insideLanes(static_cast<uint32_t>(left)));
        return Depth{m, static_cast<uint32_t>(_mm_movemask_epi8(m))};
    }
    // Only the drawn lanes are written.
    static MORVANE_INLINE void storeDepth(uint32_t* zb, V z, const Depth&, __m128i drawn) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(zb), _mm256_cvtepi16_epi32(drawn), z);
    }

    using Sampler = WideSampler;

    struct Texels {
        __m128i colours, texels;
    };

    template <Map kMap, bool, uint32_t kIndexMask, bool kTexels>
    static MORVANE_INLINE Texels fetch(const Sampler& s, V z, V u, V v) {
        const V at = s.template address<kMap>(z, u, v);
        const V texel = _mm256_and_si256(_mm256_i32gather_epi32(s.texels, at, 1), splat(0xFF));
        const V index = kIndexMask == 0xFF ? texel : _mm256_and_si256(texel, splat(kIndexMask));
        const V colour = _mm256_i32gather_epi32(s.palette, index, 2);
        return Texels{lowWords(colour), kTexels ? lowWords(texel) : __m128i{}};
    }

    template <Map kMap, bool kKeyed>
    static MORVANE_INLINE void opaqueRows(Renderer& r, const Texture& t, EdgeRecord& left, const EdgeRecord& step,
                                          int32_t row, int32_t count, int32_t& rightX, int32_t rightStep) {
        OpaqueEight<kMap, kKeyed> kernel(r, t, left, step);
        forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
    }
};

constexpr const SpanFunction* kWide = kSpanFamily<WideLanes>;

}  // namespace

MORVANE_WIDE_END
#endif

void installWideSpanFunctions(SpanFunction* table) {
#if MORVANE_WIDE_CODE
    for (int i = 2; i < 22; i++) table[i] = kWide[i];
#else
    (void)table;
#endif
}
