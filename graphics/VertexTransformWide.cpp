// The vertex transform built for processors with AVX2. The signed 32 x 32
// products and the 64-bit sums and compares of transformVertex are done as
// they are, four vertices in the 64-bit lanes of a register, two registers
// a step; a step with a dropped vertex goes through transformVertex.
#include "graphics/VertexTransformWide.h"

#include "core/VectorLanes.h"
#include "graphics/Renderer.h"

#include <cstddef>
#include <cstdint>

#if MORVANE_WIDE_CODE
#include <immintrin.h>

MORVANE_WIDE_BEGIN

#include "graphics/VertexTransformLanes.h"

namespace {

inline __m256i splat(int32_t x) { return _mm256_set1_epi32(x); }

// Model x, y, z and the flags of vertex a in the low half, of b in the high.
inline __m256i loadModels(const Vertex& a, const Vertex& b) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&a.modelX));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b.modelX));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Depth index, camera x, y, z: the low half to a, the high half to b.
inline void storeCamera(Vertex& a, Vertex& b, __m256i fields) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&a.depthIndex), _mm256_castsi256_si128(fields));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&b.depthIndex), _mm256_extracti128_si256(fields, 1));
}

// The even 32-bit words of two registers of vertices 0, 1, 4, 5 and 2, 3,
// 6, 7 as the eight lanes of vertices 0 to 7.
inline __m256i evenWords(__m256i first, __m256i second) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The matrix, the normals and the limits, in registers across a batch.
struct WideTransform {
    __m256i x[3], y[3], z[3];  // by camera axis: the factors of model x, y and z
    __m256i translation[3];
    __m256i horizontal[2], vertical[2];
    __m256i farthest, behind, nearDepth;

    WideTransform(const Matrix& matrix, const Renderer& r)
        : farthest(splat(kKeptDepthFar)), behind(splat(kKeptDepthBehind)), nearDepth(splat(kNearDepth)) {
        const int32_t* m = matrix.m;
        for (int axis = 0; axis < 3; axis++) {
            x[axis] = splat(m[axis]);
            y[axis] = splat(m[3 + axis]);
            z[axis] = splat(m[6 + axis]);
            translation[axis] = splat(m[9 + axis]);
        }
        for (int k = 0; k < 2; k++) {
            horizontal[k] = splat(r.horizontalNormal[k]);
            vertical[k] = splat(r.verticalNormal[k]);
        }
    }

    // (x m_a + y m_b + z m_c) >> 8 of the vertices in the even words, in
    // the low words of the 64-bit lanes.
    __m256i product(__m256i mx, __m256i my, __m256i mz, int axis) const {
        const __m256i xy = _mm256_add_epi64(_mm256_mul_epi32(mx, x[axis]), _mm256_mul_epi32(my, y[axis]));
        const __m256i sum = _mm256_add_epi64(xy, _mm256_mul_epi32(mz, z[axis]));
        return _mm256_srli_epi64(sum, 8);
    }
};

// Model x, y, z of vertices 0, 1, 4, 5 (first) and 2, 3, 6, 7 (second),
// each value in even words.
struct WideModels {
    __m256i x0, y0, z0, x1, y1, z1;

    explicit WideModels(const Vertex* g) {
        const __m256i r0 = loadModels(g[0], g[4]), r1 = loadModels(g[1], g[5]);
        const __m256i r2 = loadModels(g[2], g[6]), r3 = loadModels(g[3], g[7]);
        x0 = _mm256_unpacklo_epi64(r0, r1);
        z0 = _mm256_unpackhi_epi64(r0, r1);
        x1 = _mm256_unpacklo_epi64(r2, r3);
        z1 = _mm256_unpackhi_epi64(r2, r3);
        y0 = _mm256_srli_epi64(x0, 32);
        y1 = _mm256_srli_epi64(x1, 32);
    }

    // The camera axis of vertices 0 to 7.
    __m256i camera(const WideTransform& w, int axis) const {
        const __m256i shifted = evenWords(w.product(x0, y0, z0, axis), w.product(x1, y1, z1, axis));
        return _mm256_add_epi32(shifted, w.translation[axis]);
    }
};

// The side plane tests of the vertices in the even words: all ones in the
// 64-bit lane where the flag is set.
struct PlaneMasks {
    __m256i right, left, upper, lower;
};

inline PlaneMasks sidePlanes(const WideTransform& w, __m256i depth, __m256i x, __m256i y) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i e = _mm256_mul_epi32(depth, w.horizontal[1]), f = _mm256_mul_epi32(x, w.horizontal[0]);
    const __m256i g = _mm256_mul_epi32(depth, w.vertical[1]), h = _mm256_mul_epi32(y, w.vertical[0]);
    // e + f > 0 as e > -f, e - f > 0 as e > f: the values are far inside 64 bits.
    return {_mm256_cmpgt_epi64(e, _mm256_sub_epi64(zero, f)), _mm256_cmpgt_epi64(e, f),
            _mm256_cmpgt_epi64(g, _mm256_sub_epi64(zero, h)), _mm256_cmpgt_epi64(g, h)};
}

// The masks of vertices 0, 2, 4, 6 from the first, of 1, 3, 5, 7 from the second.
inline __m256i lanes(__m256i evenMask, __m256i oddMask) { return _mm256_blend_epi32(evenMask, oddMask, 0xAA); }

int32_t transformEights(Renderer& r, Vertex* v, int32_t n) {
    const WideTransform w(r.currentMatrix(), r);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Vertex* g = v + i;
        const WideModels models(g);
        const __m256i cz = models.camera(w, 2);
        const __m256i depth = _mm256_srai_epi32(cz, 4);
        const __m256i dropped =
            _mm256_or_si256(_mm256_cmpgt_epi32(w.farthest, depth), _mm256_cmpgt_epi32(depth, w.behind));
        if (_mm256_movemask_epi8(dropped) != 0) {
            for (int k = 0; k < 8; k++) r.transformVertex(g[k]);
            continue;
        }
        const __m256i cx = models.camera(w, 0), cy = models.camera(w, 1);
        const __m256i sx = _mm256_srai_epi32(cx, 4), sy = _mm256_srai_epi32(cy, 4);
        // Vertices 0, 2, 4, 6 in the even words as they are, 1, 3, 5, 7 moved there.
        const PlaneMasks even = sidePlanes(w, depth, sx, sy);
        const PlaneMasks odd =
            sidePlanes(w, _mm256_srli_epi64(depth, 32), _mm256_srli_epi64(sx, 32), _mm256_srli_epi64(sy, 32));
        const __m256i flags =
            clipFlagsFromMasks<EightWords>(_mm256_cmpgt_epi32(depth, w.nearDepth), lanes(even.upper, odd.upper),
                                           lanes(even.lower, odd.lower), lanes(even.right, odd.right),
                                           lanes(even.left, odd.left));

        // Rows of depth index 0 and camera x, y, z.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i a = _mm256_unpacklo_epi32(zero, cx), b = _mm256_unpacklo_epi32(cy, cz);
        const __m256i c = _mm256_unpackhi_epi32(zero, cx), d = _mm256_unpackhi_epi32(cy, cz);
        storeCamera(g[0], g[4], _mm256_unpacklo_epi64(a, b));
        storeCamera(g[1], g[5], _mm256_unpackhi_epi64(a, b));
        storeCamera(g[2], g[6], _mm256_unpacklo_epi64(c, d));
        storeCamera(g[3], g[7], _mm256_unpackhi_epi64(c, d));
        const __m128i low = _mm256_castsi256_si128(flags), high = _mm256_extracti128_si256(flags, 1);
        g[0].clipFlags = static_cast<uint32_t>(_mm_cvtsi128_si32(low));
        g[1].clipFlags = static_cast<uint32_t>(_mm_extract_epi32(low, 1));
        g[2].clipFlags = static_cast<uint32_t>(_mm_extract_epi32(low, 2));
        g[3].clipFlags = static_cast<uint32_t>(_mm_extract_epi32(low, 3));
        g[4].clipFlags = static_cast<uint32_t>(_mm_cvtsi128_si32(high));
        g[5].clipFlags = static_cast<uint32_t>(_mm_extract_epi32(high, 1));
        g[6].clipFlags = static_cast<uint32_t>(_mm_extract_epi32(high, 2));
        g[7].clipFlags = static_cast<uint32_t>(_mm_extract_epi32(high, 3));
    }
    return i;
}

}  // namespace

MORVANE_WIDE_END
#endif

int32_t transformVerticesWide(Renderer& renderer, Vertex* v, int32_t n) {
#if MORVANE_WIDE_CODE
    return transformEights(renderer, v, n);
#else
    (void)renderer;
    (void)v;
    (void)n;
    return 0;
#endif
}
