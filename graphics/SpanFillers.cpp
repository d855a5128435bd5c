// The span fillers: one trapezoid row by row into the frame and depth
// buffers. Each family member is one instantiation of a row kernel
// (SpanKernels.h), so the inner loops carry only what the member needs;
// this file builds them on the generic x86-64 lanes and installs the
// span table, with the eight-lane fillers where the processor has them.
#include "core/VectorLanes.h"
#include "graphics/SpanFillersWide.h"
#include "graphics/SpanKernels.h"
#include "graphics/TriangleSetupWide.h"

namespace {

#if defined(__SSE2__)
inline __m128i lanes(uint32_t value) { return _mm_set1_epi32(static_cast<int32_t>(value)); }

// Lanes 1 and 3 where a 64-bit multiply reads lanes 0 and 2.
inline __m128i oddLanes(__m128i a) { return _mm_shuffle_epi32(a, 0xF5); }

// Lanes 0 to 3 of a row's last block: those inside the row, by its length.
alignas(16) constexpr int32_t kInsideFour[4][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

// The opaque unlit fillers four pixels at a time: the depth test and the
// texel addresses (in perspective with their reciprocals) for four lanes at
// once, then each lane's texel fetched and stored. Lanes past the row's end
// read the depth buffer's next words (it has room behind its last row) and
// leave them as they were; they touch no pixel. The row's left edge runs in
// one register, its x beside its z, u and v, from row to row. kNarrow:
// every texel address fits 16 bits (at most 65,536 texels).
template <Map kMap, bool kKeyed, bool kNarrow>
struct OpaqueFour {
    static constexpr bool kWholeBlocks = false;
    static constexpr uint32_t kScale = kMap == Map::Affine ? 16 : 0;
    // Reciprocal indices below 65,536 are taken from 16-bit lanes.
    static constexpr int64_t kShortIndexedDepth = int64_t{1} << 28;
    static constexpr uint32_t kDepthBias = 0x80000000u;
    const TexelRule t;
    __m128i start;                      // the row's left x, z, u and v in the running forms
    __m128i rowStep;                    // and their steps one row down
    __m128i offsetZ, offsetU, offsetV;  // 0 to 3 pixels on, z's moved by 2^31
    __m128i fourZ, fourU, fourV;        // four pixels on
    const __m128i shiftU, shiftV, rowMask;

    // The pixel steps' z, u and v in the running forms (lane 3 is the next
    // field, never read).
    static __m128i zuvFrom(const SpanSteps& p) {
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p.z));
        if constexpr (kScale == 0) return read;
        const __m128i scaled = _mm_slli_epi32(read, static_cast<int>(kScale));
        return _mm_castps_si128(_mm_move_ss(_mm_castsi128_ps(scaled), _mm_castsi128_ps(read)));
    }

    // An edge's x, z, u and v, which follow one another, in the running forms.
    static __m128i xzuvFrom(const EdgeRecord& e) {
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e.x));
        if constexpr (kScale == 0) return read;
        const __m128i scaled = _mm_slli_epi32(read, static_cast<int>(kScale));
        return _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(scaled), _mm_castsi128_pd(read)));
    }

    OpaqueFour(const Renderer& renderer, const Texture& texture, const EdgeRecord& left, const EdgeRecord& s)
        : t(texelRule(renderer, texture, kMap)), shiftU(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftU))),
          shiftV(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftV))), rowMask(lanes(t.s.rowMask)) {
        // One to three pixel steps of z, u and v side by side, turned into
        // the lanes of each.
        const __m128i one = zuvFrom(renderer.spanSteps), two = _mm_add_epi32(one, one), three = _mm_add_epi32(two, one);
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_unpacklo_epi32(zero, one), high = _mm_unpacklo_epi32(two, three);
        // Depths compare unsigned: both sides move by 2^31 for a signed
        // compare, and the lanes carry their depths moved.
        offsetZ = _mm_xor_si128(_mm_unpacklo_epi64(low, high), lanes(kDepthBias));
        offsetU = _mm_unpackhi_epi64(low, high);
        offsetV = _mm_unpacklo_epi64(_mm_unpackhi_epi32(zero, one), _mm_unpackhi_epi32(two, three));
        const __m128i four = _mm_add_epi32(two, two);
        fourZ = _mm_shuffle_epi32(four, 0x00);
        fourU = _mm_shuffle_epi32(four, 0x55);
        fourV = _mm_shuffle_epi32(four, 0xAA);
        restart(left, s);
    }

    void restart(const EdgeRecord& left, const EdgeRecord& s) {
        start = xzuvFrom(left);
        rowStep = xzuvFrom(s);
    }

    // The row's left x, and its column where it is not negative.
    uint32_t leftX() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(start)); }
    uint32_t leftColumn() const { return static_cast<uint32_t>(_mm_extract_epi16(start, 1)); }

    // In perspective every index of the trapezoid short: no row checks its
    // own. The depth is linear over the rows and pixels, so the corners
    // bound it (a trapezoid of empty rows is held to its first pixels and
    // those before them: a stricter test, never a looser one).
    bool provenOver(int32_t count, int64_t widest) const {
        if constexpr (kMap == Map::Affine) {
            return true;
        } else {
            const int64_t z = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(start, 1)));
            const int64_t down = int64_t{_mm_cvtsi128_si32(_mm_shuffle_epi32(rowStep, 1))} * (count - 1);
            const int64_t along = int64_t{static_cast<int32_t>(t.dz)} * (widest - 1);
            const auto shortIndexed = [](int64_t depth) { return static_cast<uint64_t>(depth) < kShortIndexedDepth; };
            return shortIndexed(z) && shortIndexed(z + down) && shortIndexed(z + along) && shortIndexed(z + down + along);
        }
    }

    void next() { start = _mm_add_epi32(start, rowStep); }

    // The edge moved on by the rows walked: the row's start has run as its
    // x and z, and in perspective as its u and v too (affine ones have lost
    // their top bits).
    void moveEdge(EdgeRecord& e, const EdgeRecord& s, int32_t rows) const {
        if constexpr (kScale == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&e.x), start);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&e.x), start);
            moveField(e.u, s.u, rows);
            moveField(e.v, s.v, rows);
        }
        moveField(e.r, s.r, rows);
        moveField(e.g, s.g, rows);
        moveField(e.b, s.b, rows);
    }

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

    // Rows of this many pixels or more run their whole blocks to an end of their own.
    static constexpr int64_t kLongRow = 24;

    // kShort: a proven row of a trapezoid whose rows are all shorter than
    // kLongRow; its indices lie in the table, so a pixel alone needs no clamp.
    template <bool kProven, bool, bool kShort = false>
    MORVANE_INLINE void row(uint16_t* px, uint32_t* zb, int32_t n, int32_t skip) const {
        __m128i at = start;
        if (!kProven && skip != 0) {
            const uint32_t k = static_cast<uint32_t>(skip);
            at = _mm_add_epi32(at, _mm_setr_epi32(0, static_cast<int32_t>(t.dz * k), static_cast<int32_t>(t.du * k),
                                                  static_cast<int32_t>(t.dv * k)));
        }
        if constexpr (kShort) {
            // One or two pixels go by the pixel rule, their values straight
            // from the row's, each pixel on its own for straight code.
            if (n <= 2) {
                const uint32_t z = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1)));
                const uint32_t u = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2)));
                const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 3)));
                texelPixels<kMap, false, kKeyed, false, AlphaSplit::Opaque, false>(t, px, zb, 0, 1, z, u, v, 0, 0, 0);
                if (n == 2)
                    texelPixels<kMap, false, kKeyed, false, AlphaSplit::Opaque, false>(t, px + 1, zb + 1, 0, 1, z + t.dz,
                                                                                       u + t.du, v + t.dv, 0, 0, 0);
                return;
            }
        }
        const __m128i movedZ = _mm_add_epi32(_mm_shuffle_epi32(at, 0x55), offsetZ);
        const __m128i lu = _mm_add_epi32(_mm_shuffle_epi32(at, 0xAA), offsetU);
        const __m128i lv = _mm_add_epi32(_mm_shuffle_epi32(at, 0xFF), offsetV);
        if constexpr (kMap == Map::Perspective && !kProven) {
            const uint32_t z0 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1)));
            const int64_t bound = depthBound(z0, t.dz, n);
            if (bound > kLastIndexedDepth)
                return texelPixels<kMap, false, kKeyed, false, AlphaSplit::Opaque, true>(
                    t, px, zb, 0, n, z0, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2))),
                    static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 3))), 0, 0, 0);
            if (bound >= kShortIndexedDepth) return blocks<false, false>(px, zb, n, movedZ, lu, lv);
        }
        blocks<true, kShort>(px, zb, n, movedZ, lu, lv);
    }

    // Whole blocks, then the partial last one. The short rows of small
    // triangles take both in one loop, a row of one to three pixels
    // straight to its partial block (in a short trapezoid only of three).
    template <bool kShortIndex, bool kShort>
    MORVANE_INLINE void blocks(uint16_t* px, uint32_t* zb, int32_t n, __m128i movedZ, __m128i lu, __m128i lv) const {
        const __m128i bias = lanes(kDepthBias);
        // Long rows run their whole blocks to an end of their own.
        if (!kShort && n >= kLongRow) {
            for (const uint32_t* const end = zb + (n & ~3); zb != end; zb += 4, px += 4) {
                block<kShortIndex, false>(px, zb, movedZ, lu, lv, bias);
                movedZ = _mm_add_epi32(movedZ, fourZ);
                lu = _mm_add_epi32(lu, fourU);
                lv = _mm_add_epi32(lv, fourV);
            }
            if ((n &= 3) == 0) return;
        }
        for (;;) {
            if (n < 4) {
                const __m128i inside = _mm_load_si128(reinterpret_cast<const __m128i*>(kInsideFour[n]));
                return block<kShortIndex, true>(px, zb, movedZ, lu, lv, bias, inside);
            }
            block<kShortIndex, false>(px, zb, movedZ, lu, lv, bias);
            if ((n -= 4) == 0) return;
            zb += 4;
            px += 4;
            movedZ = _mm_add_epi32(movedZ, fourZ);
            lu = _mm_add_epi32(lu, fourU);
            lv = _mm_add_epi32(lv, fourV);
        }
    }

    template <bool kShortIndex, bool kPartial>
    MORVANE_INLINE void block(uint16_t* px, uint32_t* zb, __m128i movedZ, __m128i lu, __m128i lv, __m128i bias,
                              __m128i inside = __m128i{}) const {
        // The stored depths are compared moved, and what is written back
        // is moved back.
        const __m128i movedStored = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zb)), bias);
        __m128i nearer = _mm_cmpgt_epi32(movedZ, movedStored);
        if constexpr (kPartial) nearer = _mm_and_si128(nearer, inside);
        const int drawn = _mm_movemask_ps(_mm_castsi128_ps(nearer));
        if (drawn == 0) return;
        Addresses at;
        if constexpr (kMap == Map::Perspective) {
            // Lanes past the row's end have no bounded index: they read
            // entry 0. Short indices lie in bits 12 to 27, which the move
            // leaves.
            __m128i depthIndex = _mm_srli_epi32(kShortIndex ? movedZ : _mm_xor_si128(movedZ, bias), 12);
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
            at.odd = address(_mm_mul_epu32(oddLanes(lu), qOdd), _mm_mul_epu32(oddLanes(lv), qOdd));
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), _mm_xor_si128(movedZ, bias));
        } else if constexpr (!kKeyed) {
            fetch<0>(drawn, at, px);
            fetch<1>(drawn, at, px);
            fetch<2>(drawn, at, px);
            // A partial block's lane 3 lies past the row's end.
            if constexpr (!kPartial) fetch<3>(drawn, at, px);
            // Undrawn lanes, those past the row's end too, keep their depth.
            const __m128i depth =
                _mm_xor_si128(_mm_or_si128(_mm_and_si128(nearer, movedZ), _mm_andnot_si128(nearer, movedStored)), bias);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), depth);
        } else {
            alignas(16) uint32_t depth[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(depth), _mm_xor_si128(movedZ, bias));
            if (fetch<0>(drawn, at, px)) zb[0] = depth[0];
            if (fetch<1>(drawn, at, px)) zb[1] = depth[1];
            if (fetch<2>(drawn, at, px)) zb[2] = depth[2];
            if constexpr (!kPartial) {
                if (fetch<3>(drawn, at, px)) zb[3] = depth[3];
            }
        }
    }
};

// Eight 32-bit lanes as two SSE2 registers. Texels, palette colours and
// reciprocals are fetched lane by lane; texel addresses of at most 16 bits
// and reciprocal indices below 65,536 are read from 16-bit lanes.
struct GenericLanes {
    static constexpr bool kShortIndices = true;
    // Lanes 0 to 3, and what lanes 4 to 7 lie beyond them. Lanes only ever
    // move by a value the same in every lane, so lanes 4 to 7 are taken
    // from lanes 0 to 3 where they are read: a block's running values stay
    // in registers.
    struct V {
        __m128i lo, four;
        __m128i hi() const { return _mm_add_epi32(lo, four); }
    };

    static V splat(uint32_t x) { return V{_mm_set1_epi32(static_cast<int32_t>(x)), _mm_setzero_si128()}; }
    // b the same in every lane.
    static V add(const V& a, const V& b) { return V{_mm_add_epi32(a.lo, b.lo), a.four}; }
    // Lanes k = 0 to 7 at value + k x step.
    static V lanesFrom(uint32_t value, uint32_t step) {
        const __m128i one = _mm_set1_epi32(static_cast<int32_t>(step)), two = _mm_add_epi32(one, one);
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi32(zero, one), _mm_unpacklo_epi64(zero, two)),
                                         _mm_set1_epi32(static_cast<int32_t>(value)));
        return V{lo, _mm_add_epi32(two, two)};
    }
    static uint32_t first(const V& a) { return static_cast<uint32_t>(_mm_cvtsi128_si32(a.lo)); }
    // Depths are carried moved by 2^31, the form the signed compare of
    // the depth test takes; their reciprocal indices are read from bits
    // 12 to 27, which the move leaves.
    static constexpr uint32_t kDepthBias = 0x80000000u;
    static V depthLanes(uint32_t value, uint32_t step) { return lanesFrom(value ^ kDepthBias, step); }
    static uint32_t firstDepth(const V& a) { return first(a) ^ kDepthBias; }
    // Each lane shifted right by k, as eight 16-bit lanes (exact below 2^15).
    template <int k>
    static __m128i narrow(const V& a) {
        return _mm_packs_epi32(_mm_srai_epi32(a.lo, k), _mm_srai_epi32(a.hi(), k));
    }
    static __m128i select16(__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }

    // The lanes inside the row whose depth is nearer than the stored one
    // (unsigned: both sides move by 2^31 for a signed compare), as 16-bit
    // lanes; the stored depths are kept for the write.
    struct Depth {
        __m128i m16;
        uint32_t bits;
        __m128i storedLo, storedHi;
    };
    static MORVANE_INLINE Depth nearer(const uint32_t* zb, const V& z, int32_t left) {
        const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(kDepthBias));
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zb));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zb + 4));
        const __m128i nearLo = _mm_cmpgt_epi32(z.lo, _mm_xor_si128(lo, bias));
        const __m128i nearHi = _mm_cmpgt_epi32(z.hi(), _mm_xor_si128(hi, bias));
        __m128i m = _mm_packs_epi32(nearLo, nearHi);
        // Only a row's last block has lanes past its end.
        if (left < kBlock) m = _mm_and_si128(m, insideLanes(static_cast<uint32_t>(left)));
        return Depth{m, static_cast<uint32_t>(_mm_movemask_epi8(m)), lo, hi};
    }
    // Drawn lanes take their depth; the others, those past the row's end
    // too, keep theirs.
    static MORVANE_INLINE void storeDepth(uint32_t* zb, const V& z, const Depth& d, __m128i drawn) {
        const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(kDepthBias));
        const __m128i lo = _mm_unpacklo_epi16(drawn, drawn), hi = _mm_unpackhi_epi16(drawn, drawn);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), select16(lo, _mm_xor_si128(z.lo, bias), d.storedLo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zb + 4), select16(hi, _mm_xor_si128(z.hi(), bias), d.storedHi));
    }

    // A block drawn whole: every lane takes its depth.
    static MORVANE_INLINE void storeDepths(uint32_t* zb, const V& z) {
        const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(kDepthBias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), _mm_xor_si128(z.lo, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zb + 4), _mm_xor_si128(z.hi(), bias));
    }

    struct Sampler {
        const uint8_t* texels;
        const uint16_t* palette;
        const uint32_t* recip;
        __m128i shiftU, shiftV, rowMask;
        explicit Sampler(const TexelRule& t)
            : texels(t.s.texels), palette(t.s.palette), recip(t.recip),
              shiftU(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftU))),
              shiftV(_mm_cvtsi32_si128(static_cast<int32_t>(t.s.shiftV))),
              rowMask(_mm_set1_epi32(static_cast<int32_t>(t.s.rowMask))) {}
        __m128i address(__m128i cu, __m128i cv) const {
            return _mm_or_si128(_mm_srl_epi32(cu, shiftU), _mm_and_si128(_mm_srl_epi32(cv, shiftV), rowMask));
        }
    };

    // Palette colours and texel bytes of a block, as 16-bit lanes.
    struct Texels {
        __m128i colours, texels;
    };

    // Dword k of a register: from its low 16 bits where they hold it all.
    template <bool kNarrow, int k>
    static uint32_t dword(__m128i a) {
        if constexpr (kNarrow) return static_cast<uint32_t>(_mm_extract_epi16(a, 2 * k));
        else if constexpr (k == 0) return static_cast<uint32_t>(_mm_cvtsi128_si32(a));
        else return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(a, k)));
    }

    // A texel split into a palette index and an alpha is put in alone: its
    // palette colours are read from the split texels afterwards (colours),
    // once the alphas have left the block drawn.
    static constexpr bool kColoursApart = true;
    template <int kLane, uint32_t kIndexMask, bool kTexels>
    static MORVANE_INLINE void put(const Sampler& s, uint32_t at, Texels& out) {
        // The texel byte goes in first, then its palette colour.
        const uint32_t texel = s.texels[at];
        if constexpr (kTexels) out.texels = _mm_insert_epi16(out.texels, static_cast<int>(texel), kLane);
        if constexpr (kIndexMask == 0xFF) out.colours = _mm_insert_epi16(out.colours, s.palette[texel], kLane);
    }

    template <int kLane>
    static MORVANE_INLINE __m128i colour(const Sampler& s, __m128i index, __m128i colours) {
        return _mm_insert_epi16(colours, s.palette[_mm_extract_epi16(index, kLane)], kLane);
    }

    template <uint32_t kIndexMask>
    static MORVANE_INLINE void colours(const Sampler& s, Texels& out) {
        const __m128i index = _mm_and_si128(out.texels, _mm_set1_epi16(static_cast<int16_t>(kIndexMask)));
        __m128i c = colour<0>(s, index, out.colours);
        c = colour<1>(s, index, c);
        c = colour<2>(s, index, c);
        c = colour<3>(s, index, c);
        c = colour<4>(s, index, c);
        c = colour<5>(s, index, c);
        c = colour<6>(s, index, c);
        out.colours = colour<7>(s, index, c);
    }

    // Reciprocals a and b in dwords 0 and 2, each read with the entry after
    // it (dwords 1 and 3, which the 64-bit multiplies leave): the table
    // holds an entry past every 16-bit index.
    static MORVANE_INLINE __m128i reciprocalPair(const uint32_t* a, const uint32_t* b) {
        static_assert(kReciprocalCount > 65536);
        const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
        return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(b)));
    }

    // The low 32 bits of four lanes' products by their reciprocals, as
    // lanes 0, 2, 1, 3: the 64-bit multiplies take lanes 0 and 2 from even
    // and lanes 1 and 3 from odd.
    static MORVANE_INLINE __m128i products(__m128i a, __m128i even, __m128i odd) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_mul_epu32(a, even)),
                                               _mm_castsi128_ps(_mm_mul_epu32(oddLanes(a), odd)), 0x88));
    }

    // Four lanes of a block. In perspective the addresses come as lanes 0,
    // 2, 1, 3 (products). Reciprocal indices are read from 16 bits: below
    // 65,536 inside the row, and inside the table past its end.
    template <int kFirst, Map kMap, bool kNarrow, uint32_t kIndexMask, bool kTexels>
    static MORVANE_INLINE void fetchFour(const Sampler& s, __m128i z, __m128i u, __m128i v, Texels& out) {
        if constexpr (kMap == Map::Affine) {
            const __m128i at = s.address(u, v);
            put<kFirst, kIndexMask, kTexels>(s, dword<kNarrow, 0>(at), out);
            put<kFirst + 1, kIndexMask, kTexels>(s, dword<kNarrow, 1>(at), out);
            put<kFirst + 2, kIndexMask, kTexels>(s, dword<kNarrow, 2>(at), out);
            put<kFirst + 3, kIndexMask, kTexels>(s, dword<kNarrow, 3>(at), out);
        } else {
            const __m128i index = _mm_srli_epi32(z, 12);
            const uint32_t* recip = s.recip;
            const __m128i even = reciprocalPair(recip + _mm_extract_epi16(index, 0), recip + _mm_extract_epi16(index, 4));
            const __m128i odd = reciprocalPair(recip + _mm_extract_epi16(index, 2), recip + _mm_extract_epi16(index, 6));
            const __m128i at = s.address(products(u, even, odd), products(v, even, odd));
            put<kFirst, kIndexMask, kTexels>(s, dword<kNarrow, 0>(at), out);
            put<kFirst + 1, kIndexMask, kTexels>(s, dword<kNarrow, 2>(at), out);
            put<kFirst + 2, kIndexMask, kTexels>(s, dword<kNarrow, 1>(at), out);
            put<kFirst + 3, kIndexMask, kTexels>(s, dword<kNarrow, 3>(at), out);
        }
    }

    template <Map kMap, bool kNarrow, uint32_t kIndexMask, bool kTexels>
    static MORVANE_INLINE Texels fetch(const Sampler& s, const V& z, const V& u, const V& v) {
        Texels out{_mm_setzero_si128(), _mm_setzero_si128()};
        fetchFour<0, kMap, kNarrow, kIndexMask, kTexels>(s, z.lo, u.lo, v.lo, out);
        fetchFour<4, kMap, kNarrow, kIndexMask, kTexels>(s, z.hi(), u.hi(), v.hi(), out);
        return out;
    }

    // The opaque unlit fillers four lanes at a time.
    template <Map kMap, bool kKeyed>
    static MORVANE_INLINE void opaqueRows(Renderer& r, const Texture& t, EdgeRecord& left, const EdgeRecord& step,
                                          int32_t row, int32_t count, int32_t& rightX, int32_t rightStep) {
        if (t.log2Width + t.log2Height <= 16) {
            OpaqueFour<kMap, kKeyed, true> kernel(r, t, left, step);
            return forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
        }
        OpaqueFour<kMap, kKeyed, false> kernel(r, t, left, step);
        forTrapezoids(r, left, step, row, count, rightX, rightStep, kernel);
    }
};
#else
// Without SSE2 every filler goes a pixel at a time.
struct GenericLanes {};
#endif

constexpr const SpanFunction* kGeneric = kSpanFamily<GenericLanes>;

}  // namespace

#define MORVANE_SPAN(name, entry)                                                                           \
    void Renderer::name(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, \
                        int32_t& rightX, int32_t rightStep) {                                                \
        kGeneric[entry](r, left, step, row, count, rightX, rightStep);                                       \
    }

MORVANE_SPAN(spanNothing, 0)
MORVANE_SPAN(spanGouraudTranslucent, 2)
MORVANE_SPAN(spanGouraud, 4)
MORVANE_SPAN(spanTexturedAffineLit, 6)
MORVANE_SPAN(spanTexturedAffine, 7)
MORVANE_SPAN(spanTexturedPerspectiveLit, 8)
MORVANE_SPAN(spanTexturedPerspective, 9)
MORVANE_SPAN(spanTexturedAffineLitKeyed, 10)
MORVANE_SPAN(spanTexturedAffineKeyed, 11)
MORVANE_SPAN(spanTexturedPerspectiveLitKeyed, 12)
MORVANE_SPAN(spanTexturedPerspectiveKeyed, 13)
MORVANE_SPAN(spanAlphaAffineLit, 14)
MORVANE_SPAN(spanAlphaPerspectiveLit, 15)
MORVANE_SPAN(spanAlphaAffineLitKeyed, 16)
MORVANE_SPAN(spanAlphaPerspectiveLitKeyed, 17)
MORVANE_SPAN(spanAlphaAffine, 18)
MORVANE_SPAN(spanAlphaPerspective, 19)
MORVANE_SPAN(spanAlphaAffineKeyed, 20)
MORVANE_SPAN(spanAlphaPerspectiveKeyed, 21)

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
    if (wideLanes()) installWideSpanFunctions(spanTable);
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
    if (wideLanes()) installWideSetupFunctions(setupTable);
}
