#include "graphics/Renderer.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "core/files/MemoryStream.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/VectorLanes.h"
#include "graphics/Camera.h"
#include "graphics/PixelBlend.h"
#include "graphics/Texture.h"
#include "graphics/TranslucentQueue.h"
#include "graphics/VertexTransformLanes.h"
#include "graphics/VertexTransformWide.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void adjustLiveVertices(int32_t delta) {
    if (!gGame) return;
    gGame->liveVertexCount = std::max(0, gGame->liveVertexCount + delta);
}

void adjustLiveTriangles(int32_t delta) {
    if (!gGame) return;
    gGame->liveTriangleCount = std::max(0, gGame->liveTriangleCount + delta);
}

namespace {

void writeWord(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

}  // namespace

Triangle::Triangle() : flags(0), corners{}, mode(0), vertexIndices{}, paletteRow(0) {
    for (TriangleCorner& c : corners) c.r = c.g = c.b = 255;
    adjustLiveTriangles(1);
}

int32_t MatrixStack::init() {
    matrices = static_cast<Matrix*>(allocZeroed(sizeof(Matrix) * kMatrixStackDepth));
    if (!matrices) return -1;
    current = 0;
    overflow = 0;
    matrices[0] = Matrix::identity();
    depth = kMatrixStackDepth;
    return 0;
}

void MatrixStack::release() {
    freeBlock(matrices);
    matrices = nullptr;
}

Renderer::Renderer() {
    fade.rangeStart = 6000;
    fade.rangeEnd = 6000;
}

Renderer::~Renderer() {
    freeBlock(depthBuffer);
    destroyZeroed(camera);
    if (clipTriangles) {
        for (int i = 0; i < kClipTriangleCount; i++) {
            if (!clipTriangles[i]) continue;
            destroyZeroed(clipTriangles[i]);
            adjustLiveTriangles(-1);
        }
        freeBlock(clipTriangles);
    }
    if (clipVertices) {
        freeBlock(clipVertices);
        adjustLiveVertices(-kClipVertexCount);
    }
    freeBlock(queueEntries);
    freeBlock(queue);
    matrixStack.release();
}

int32_t Renderer::init() {
    projectionMode = 0;
    if (int32_t rc = matrixStack.init(); rc < 0) return rc;
    camera = createZeroed<Camera>();
    if (!camera) return -1;
    setFieldOfView(45);

    clipVertices = static_cast<Vertex*>(allocZeroed(sizeof(Vertex) * kClipVertexCount));
    if (!clipVertices) return -1;
    clipVertexCount = kClipVertexCount;
    adjustLiveVertices(kClipVertexCount);

    clipTriangles = static_cast<Triangle**>(allocZeroed(sizeof(Triangle*) * kClipTriangleCount));
    if (!clipTriangles) return -1;
    for (int i = 0; i < kClipTriangleCount; i++) {
        Triangle* t = createZeroed<Triangle>();
        if (!t) return -1;
        clipTriangles[i] = t;
        for (int k = 0; k < 3; k++) t->corners[k].vertex = &clipVertices[3 * i + k];
    }

    for (int32_t i = 1; i < kReciprocalCount; i++) reciprocalTable[i] = 0x400000u / static_cast<uint32_t>(i);
    reciprocalTable[0] = reciprocalTable[1];

    installSpanFunctions();
    polygonAlpha = 31;

    queueEntries = static_cast<QueuedTriangle*>(allocZeroed(sizeof(QueuedTriangle) * kTranslucentQueueSize));
    queue = static_cast<QueuedTriangle**>(allocZeroed(sizeof(QueuedTriangle*) * kTranslucentQueueSize));
    if (!queueEntries || !queue) return -1;
    for (int i = 0; i < kTranslucentQueueSize; i++) queue[i] = new (&queueEntries[i]) QueuedTriangle();
    queueCount = 0;
    queueTranslucent = 0;
    return 0;
}

int32_t Renderer::allocateDepthBuffer(uint8_t** buffer, int32_t* words) {
    const int32_t bytes = std::max(gLogicalWidth * gLogicalHeight * 4, 132096) + 1024;
    uint32_t* block = static_cast<uint32_t*>(allocZeroed(static_cast<size_t>(bytes)));
    if (!block) return -1;
    freeBlock(depthBuffer);
    depthBuffer = block;
    depthBufferSize = bytes;
    *buffer = reinterpret_cast<uint8_t*>(block);
    *words = bytes / 4;
    return 0;
}

void Renderer::setViewport(uint16_t* colour, int32_t, int32_t, int32_t width, int32_t height) {
    pixels = colour;
    screenWidth = gLogicalWidth;
    screenHeight = gLogicalHeight;
    viewWidth = std::clamp(width, 0, std::max(screenWidth, 0));
    viewHeight = std::clamp(height, 0, std::max(screenHeight, 0));
    centreX = std::max(width, 0) >> 1;
    centreY = std::max(height, 0) >> 1;
    // A frame larger than the depth buffer draws nothing rather than
    // writing past it.
    if (depthBuffer && static_cast<int64_t>(screenWidth) * screenHeight * 4 > depthBufferSize) viewWidth = viewHeight = 0;
}

void Renderer::setFieldOfView(int32_t degrees) {
    // A flat or inverted view has no cotangent.
    degrees = std::clamp(degrees, 1, 179);
    if (gGame && gGame->sharedRuntime) gGame->sharedRuntime->fieldOfView = degrees;
    fieldOfView = degrees;
    const int32_t h = viewHeight;
    if (h == 0) return;
    const int32_t half = (degrees * 4096 / 360) / 2;
    projectionDistance = ((cosFixed(half) * h) >> 1) / sinFixed(half);

    auto normal = [&](int32_t size, int32_t* out) {
        const float k = static_cast<float>(projectionDistance - 4) / static_cast<float>(size >> 1);
        const float s = 1.0f / static_cast<float>(std::sqrt(static_cast<double>(k * k + 1.0f)));
        out[0] = static_cast<int32_t>(k * 16384.0f * s + 0.5f);
        out[1] = static_cast<int32_t>(16384.0f * s + 0.5f);
    };
    if (h >= 2) normal(h, verticalNormal);
    if (viewWidth >= 2) normal(viewWidth, horizontalNormal);
}

namespace {

// Zeroes a block with plain vector stores: as fast as memset, whose path
// for a block of a frame's size is a string store counted a byte at a time
// by instruction counters.
void clearBytes(void* block, size_t bytes) {
    uint8_t* p = static_cast<uint8_t*>(block);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (uint8_t* const end = p + (bytes & ~size_t{63}); p != end; p += 64) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), zero);
    }
    bytes &= 63;
#endif
    if (bytes > 0) std::memset(p, 0, bytes);
}

}  // namespace

void clearPixels(uint16_t* pixels, size_t count) { clearBytes(pixels, sizeof(uint16_t) * count); }

void Renderer::beginFrame() {
    matrixStack.current = 0;
    matrixStack.overflow = 0;
    matrixStack.matrices[0] = Matrix::identity();
    if (camera) matrixStack.matrices[0] = camera->view;
    frameCount++;
    verticesSubmitted = 0;
    trianglesDrawn = 0;
    if (depthBuffer) {
        const int64_t bytes = std::min<int64_t>(static_cast<int64_t>(screenWidth) * screenHeight * 4, depthBufferSize);
        if (bytes > 0) clearBytes(depthBuffer, static_cast<size_t>(bytes));
    }
    queueCount = 0;
    queueTranslucent = 0;
}

Matrix& Renderer::pushMatrix() {
    MatrixStack& s = matrixStack;
    if (s.overflow == 0 && s.current < s.depth - 1) {
        s.matrices[s.current + 1] = s.matrices[s.current];
        s.current++;
        return s.top();
    }
    // Past the depth the caller multiplies into a copy, never the parent.
    if (s.overflow == 0) s.scratch = s.matrices[s.current];
    s.overflow++;
    return s.top();
}

void Renderer::popMatrix() {
    MatrixStack& s = matrixStack;
    if (s.overflow > 0) s.overflow--;
    else if (s.current > 0) s.current--;
}

namespace {

// One camera axis: the translation plus the three products >> 8. Extreme
// matrices and coordinates carry the products' sum past 64 bits; it wraps
// there, as the vector lanes' sum does.
inline int32_t cameraAxis(int32_t translation, int64_t a, int64_t b, int64_t c) {
    const uint64_t sum = static_cast<uint64_t>(a) + static_cast<uint64_t>(b) + static_cast<uint64_t>(c);
    return static_cast<int32_t>(translation + (static_cast<int64_t>(sum) >> 8));
}

}  // namespace

void Renderer::transformVertex(Vertex& v) {
    const int32_t* m = matrixStack.top().m;
    const int64_t x = v.modelX, y = v.modelY, z = v.modelZ;
    v.clipFlags = 0;
    const int32_t cz = cameraAxis(m[11], x * m[2], y * m[5], z * m[8]);
    v.cameraZ = cz;
    const int32_t zs = cz >> 4;
    if (zs < kKeptDepthFar || zs > kKeptDepthBehind) {
        v.clipFlags = kClipDropped;
        v.depthIndex = 0;
        return;
    }
    v.cameraX = cameraAxis(m[9], x * m[0], y * m[3], z * m[6]);
    v.cameraY = cameraAxis(m[10], x * m[1], y * m[4], z * m[7]);
    uint32_t flags = 0;
    if (zs > kNearDepth) flags |= kClipNear;
    int64_t e = static_cast<int64_t>(zs) * horizontalNormal[1];
    int64_t f = static_cast<int64_t>(v.cameraX >> 4) * horizontalNormal[0];
    if (e + f > 0) flags |= kClipRight;
    if (e - f > 0) flags |= kClipLeft;
    e = static_cast<int64_t>(zs) * verticalNormal[1];
    f = static_cast<int64_t>(v.cameraY >> 4) * verticalNormal[0];
    if (e + f > 0) flags |= kClipUpper;
    if (e - f > 0) flags |= kClipLower;
    v.clipFlags = flags;
    v.depthIndex = 0;
}

#if defined(__SSE2__)
namespace {

// The even 32-bit words of two registers as four lanes.
inline __m128i evenWords(__m128i first, __m128i second) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}

inline __m128i models(const Vertex& v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v.modelX)); }

// Depth index, camera x, y, z.
inline void storeCamera(Vertex& v, __m128i fields) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&v.depthIndex), fields);
}

// The clip flags of four vertices from their lanes.
inline void storeFlags(Vertex* g, __m128i flags) {
    g[0].clipFlags = static_cast<uint32_t>(_mm_cvtsi128_si32(flags));
    g[1].clipFlags = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(flags, 1)));
    g[2].clipFlags = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(flags, 2)));
    g[3].clipFlags = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(flags, 3)));
}

// Lanes 0, 1 of the first double mask and 0, 1 of the second as four lanes.
inline __m128i lanes(__m128d first, __m128d second) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(first), _mm_castpd_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}

// Lanes 2 and 3 in lanes 0 and 1.
inline __m128i upperHalf(__m128i a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 2, 3, 2)); }

// The generic lanes have only the unsigned 32 x 32 multiply. With the
// values flipped to x' = x + 2^31 and m' = m + 2^31, x m = x'm' - 2^31 x'
// - 2^31 m' + 2^62; every term but x'm' is a multiple of 256, so of the
// (sum >> 8) kept to 32 bits they come off after the shift as
// (x + y + z) << 23 and (m_a + m_b + m_c) << 23, the second with the
// translation. The matrix, the normals and the limits stay in registers
// across a batch.
struct GenericTransform {
    __m128i x[3], y[3], z[3];  // by camera axis: the flipped factors of model x, y and z
    __m128i translation[3];    // less the factors' sum << 23
    // The side planes' normals; the negated ones give -f rounded as f is.
    __m128d horizontal[2], vertical[2], horizontalNegated, verticalNegated;
    __m128i flip, farthest, behind, nearDepth;

    GenericTransform(const Matrix& matrix, const Renderer& r)
        : flip(_mm_set1_epi32(INT32_MIN)), farthest(_mm_set1_epi32(kKeptDepthFar)),
          behind(_mm_set1_epi32(kKeptDepthBehind)), nearDepth(_mm_set1_epi32(kNearDepth)) {
        const int32_t* m = matrix.m;
        for (int axis = 0; axis < 3; axis++) {
            x[axis] = _mm_set1_epi32(m[axis] ^ INT32_MIN);
            y[axis] = _mm_set1_epi32(m[3 + axis] ^ INT32_MIN);
            z[axis] = _mm_set1_epi32(m[6 + axis] ^ INT32_MIN);
            const uint32_t factors = static_cast<uint32_t>(m[axis]) + static_cast<uint32_t>(m[3 + axis]) +
                                     static_cast<uint32_t>(m[6 + axis]);
            const uint32_t t = static_cast<uint32_t>(m[9 + axis]) - (factors << 23);
            translation[axis] = _mm_set1_epi32(static_cast<int32_t>(t));
        }
        for (int k = 0; k < 2; k++) {
            horizontal[k] = _mm_set1_pd(r.horizontalNormal[k]);
            vertical[k] = _mm_set1_pd(r.verticalNormal[k]);
        }
        horizontalNegated = _mm_set1_pd(-static_cast<double>(r.horizontalNormal[0]));
        verticalNegated = _mm_set1_pd(-static_cast<double>(r.verticalNormal[0]));
    }

    // The flipped sum x'm'_a + y'm'_b + z'm'_c of the vertices in the even
    // words, >> 8, in the low words of the 64-bit lanes.
    __m128i product(__m128i mx, __m128i my, __m128i mz, int axis) const {
        const __m128i sum = _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(mx, x[axis]), _mm_mul_epu32(my, y[axis])),
                                          _mm_mul_epu32(mz, z[axis]));
        return _mm_srli_epi64(sum, 8);
    }

    // The side plane flags of two vertices (camera depth and x, y >> 4 in
    // the low words), on doubles: depth times its normal is exact (|depth|
    // < 2^13); x times its normal is exact below 2^53 and beyond it
    // outweighs the depth term, so the compares give what the 64-bit ones
    // give (e + f > 0 as e > -f, e - f > 0 as e > f). All ones in the lane
    // where the flag is set.
    struct Planes {
        __m128d right, left, upper, lower;
    };
    Planes sidePlanes(__m128i depth, __m128i cx, __m128i cy) const {
        const __m128d d = _mm_cvtepi32_pd(depth), fx = _mm_cvtepi32_pd(cx), fy = _mm_cvtepi32_pd(cy);
        const __m128d e = _mm_mul_pd(d, horizontal[1]), g = _mm_mul_pd(d, vertical[1]);
        return {_mm_cmpgt_pd(e, _mm_mul_pd(fx, horizontalNegated)), _mm_cmpgt_pd(e, _mm_mul_pd(fx, horizontal[0])),
                _mm_cmpgt_pd(g, _mm_mul_pd(fy, verticalNegated)), _mm_cmpgt_pd(g, _mm_mul_pd(fy, vertical[0]))};
    }

    void transform(Renderer& r, Vertex* g) const;
};

// Two 16-bit words as one lane, low first.
inline int32_t wordPair(int32_t low, int32_t high) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
}

// Model coordinates in [-2^14, 2^14) under factors of 16 bits: the sum of
// three products stays below 3 x 2^29, inside 32 bits, so the 16 x 16
// multiply-adds give it exactly. A vertex a register, its lanes depth
// index, camera x, y, z, each the sum of two multiply-adds: model (x, y)
// by two factors and (z, flags) by one and zero. The side planes go the
// same way, the depth paired with camera x or y >> 4 saturated to 16 bits:
// that leaves every sign as it is where the normals fit 16 bits and a
// saturated coordinate outweighs the widest depth term.
struct ShortTransform {
    // By lane: the factors of (x, y) and (z, flags) in first, of (z, flags)
    // and (x, y) in second; lane 0, the depth index, takes none.
    __m128i first, second;
    __m128i translation;  // 0, x, y, z
    // Right, upper, right, upper on (depth, x), (depth, y) pairs; with the
    // x and y normals negated, left and lower.
    __m128i sidePlanes, sidePlanesNegated;
    bool fits;  // the factors and normals

    static bool fitsShort(int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

    // The kept depths, the near limit and their span are words, the far
    // limit the widest of them.
    static_assert(kKeptDepthFar >= -INT16_MAX && kKeptDepthBehind - kKeptDepthFar <= INT16_MAX &&
                  -kKeptDepthFar >= kKeptDepthBehind && kNearDepth > kKeptDepthFar && kNearDepth < kKeptDepthBehind);

    // Depth times its normal stays within 7999 |n1|; a coordinate saturated
    // at 32767 (or -32768) must outweigh it.
    static bool planeFits(const int32_t* normal) {
        const int64_t n0 = normal[0], n1 = normal[1];
        if (!fitsShort(n0) || n0 == INT16_MIN || !fitsShort(n1)) return false;
        const int64_t widestDepth = -static_cast<int64_t>(kKeptDepthFar);
        return n0 == 0 || INT16_MAX * (n0 < 0 ? -n0 : n0) > widestDepth * (n1 < 0 ? -n1 : n1);
    }

    ShortTransform(const Matrix& matrix, const Renderer& r) {
        const int32_t* m = matrix.m;
        fits = planeFits(r.horizontalNormal) && planeFits(r.verticalNormal);
        for (int k = 0; k < 9; k++) fits = fits && fitsShort(m[k]);
        first = _mm_setr_epi32(0, wordPair(m[6], 0), wordPair(m[1], m[4]), wordPair(m[8], 0));
        second = _mm_setr_epi32(0, wordPair(m[0], m[3]), wordPair(m[7], 0), wordPair(m[2], m[5]));
        translation = _mm_setr_epi32(0, m[9], m[10], m[11]);
        const int32_t* h = r.horizontalNormal;
        const int32_t* v = r.verticalNormal;
        const int32_t right = wordPair(h[1], h[0]), upper = wordPair(v[1], v[0]);
        // Negated unsigned: a normal too wide for these lanes just wraps.
        const int32_t left = wordPair(h[1], static_cast<int32_t>(0u - static_cast<uint32_t>(h[0])));
        const int32_t lower = wordPair(v[1], static_cast<int32_t>(0u - static_cast<uint32_t>(v[0])));
        sidePlanes = _mm_setr_epi32(right, upper, right, upper);
        sidePlanesNegated = _mm_setr_epi32(left, lower, left, lower);
    }

    // Depth index 0 and camera x, y, z of the vertex whose model words are
    // pair 0 (words 0-3) or pair 1 (words 4-7) of the packed register.
    template <int Pair>
    __m128i camera(__m128i packed) const {
        constexpr int xy = 2 * Pair, zf = 2 * Pair + 1;
        const __m128i a = _mm_shuffle_epi32(packed, _MM_SHUFFLE(zf, xy, zf, xy));
        const __m128i b = _mm_shuffle_epi32(packed, _MM_SHUFFLE(xy, zf, xy, zf));
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(a, first), _mm_madd_epi16(b, second));
        return _mm_add_epi32(_mm_srai_epi32(sum, 8), translation);
    }

    // The four vertices at g; false, with nothing written, where a model
    // coordinate lies outside the range. A step with a dropped vertex goes
    // through transformVertex.
    bool transform(Renderer& r, Vertex* g) const {
        const __m128i p01 = _mm_packs_epi32(models(g[0]), models(g[1]));
        const __m128i p23 = _mm_packs_epi32(models(g[2]), models(g[3]));
        // Biased by 2^14, a coordinate in range keeps its sign bit clear
        // (saturation leaves one outside it outside); the flags words
        // don't count.
        const __m128i bias = _mm_set1_epi16(1 << 14);
        const __m128i biased = _mm_or_si128(_mm_add_epi16(p01, bias), _mm_add_epi16(p23, bias));
        if ((_mm_movemask_epi8(biased) & 0x2A2A) != 0) return false;
        const __m128i c0 = camera<0>(p01), c1 = camera<1>(p01), c2 = camera<0>(p23), c3 = camera<1>(p23);
        // Depth, x, depth, y >> 4 of two vertices as 16-bit words, saturated.
        auto planeWords = [](__m128i a, __m128i b) {
            constexpr int order = _MM_SHUFFLE(2, 3, 1, 3);
            return _mm_packs_epi32(_mm_srai_epi32(_mm_shuffle_epi32(a, order), 4),
                                   _mm_srai_epi32(_mm_shuffle_epi32(b, order), 4));
        };
        const __m128i e01 = planeWords(c0, c1), e23 = planeWords(c2, c3);
        // Kept where depth - far, as an unsigned word, is at most behind -
        // far (saturated depths stay beyond); the other words always pass.
        const __m128i fromFar = _mm_set1_epi32(-kKeptDepthFar);
        const __m128i span = _mm_set1_epi32(wordPair(kKeptDepthBehind - kKeptDepthFar, -1));
        const __m128i beyond = _mm_or_si128(_mm_subs_epu16(_mm_add_epi16(e01, fromFar), span),
                                            _mm_subs_epu16(_mm_add_epi16(e23, fromFar), span));
        const __m128i zero = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, zero)) != 0xFFFF) {
            for (int k = 0; k < 4; k++) r.transformVertex(g[k]);
            return true;
        }
        // Right, upper and left, lower of vertices 0 to 3 as words (their
        // signs kept), then all ones where set, weighted by their flags.
        const __m128i plus = _mm_packs_epi32(_mm_madd_epi16(e01, sidePlanes), _mm_madd_epi16(e23, sidePlanes));
        const __m128i minus =
            _mm_packs_epi32(_mm_madd_epi16(e01, sidePlanesNegated), _mm_madd_epi16(e23, sidePlanesNegated));
        const __m128i plusFlags = _mm_set1_epi32(wordPair(-int32_t{kClipRight}, -int32_t{kClipUpper}));
        const __m128i minusFlags = _mm_set1_epi32(wordPair(-int32_t{kClipLeft}, -int32_t{kClipLower}));
        // Near: the first of a vertex's four words against the limit, the
        // others never set; its lane saturates to 32767 where set.
        const __m128i nearLimit = _mm_set_epi16(INT16_MAX, INT16_MAX, INT16_MAX, kNearDepth, INT16_MAX, INT16_MAX,
                                                INT16_MAX, kNearDepth);
        const __m128i near = _mm_and_si128(
            _mm_packs_epi32(_mm_cmpgt_epi16(e01, nearLimit), _mm_cmpgt_epi16(e23, nearLimit)),
            _mm_set1_epi32(kClipNear));
        const __m128i flags = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_cmpgt_epi16(plus, zero), plusFlags),
                                                          _mm_madd_epi16(_mm_cmpgt_epi16(minus, zero), minusFlags)),
                                            near);
        storeCamera(g[0], c0);
        storeCamera(g[1], c1);
        storeCamera(g[2], c2);
        storeCamera(g[3], c3);
        storeFlags(g, flags);
        return true;
    }
};

// The four vertices at g; a step with a dropped vertex goes through
// transformVertex.
void GenericTransform::transform(Renderer& r, Vertex* g) const {
    const __m128i r0 = models(g[0]), r1 = models(g[1]), r2 = models(g[2]), r3 = models(g[3]);
    // Vertices 0, 1 and 2, 3, each flipped value in even words.
    const __m128i x0 = _mm_xor_si128(_mm_unpacklo_epi64(r0, r1), flip);
    const __m128i z0 = _mm_xor_si128(_mm_unpackhi_epi64(r0, r1), flip);
    const __m128i x1 = _mm_xor_si128(_mm_unpacklo_epi64(r2, r3), flip);
    const __m128i z1 = _mm_xor_si128(_mm_unpackhi_epi64(r2, r3), flip);
    const __m128i y0 = _mm_srli_epi64(x0, 32), y1 = _mm_srli_epi64(x1, 32);
    const __m128i modelSum = _mm_slli_epi32(
        evenWords(_mm_add_epi32(_mm_add_epi32(x0, y0), z0), _mm_add_epi32(_mm_add_epi32(x1, y1), z1)), 23);
    auto camera = [&](int axis) {
        const __m128i shifted = evenWords(product(x0, y0, z0, axis), product(x1, y1, z1, axis));
        return _mm_sub_epi32(_mm_add_epi32(shifted, translation[axis]), modelSum);
    };
    const __m128i cz = camera(2);
    const __m128i depth = _mm_srai_epi32(cz, 4);
    const __m128i dropped = _mm_or_si128(_mm_cmplt_epi32(depth, farthest), _mm_cmpgt_epi32(depth, behind));
    if (_mm_movemask_epi8(dropped) != 0) {
        for (int k = 0; k < 4; k++) r.transformVertex(g[k]);
        return;
    }
    const __m128i cx = camera(0), cy = camera(1);
    const __m128i sx = _mm_srai_epi32(cx, 4), sy = _mm_srai_epi32(cy, 4);
    const GenericTransform::Planes first = sidePlanes(depth, sx, sy);
    const GenericTransform::Planes second = sidePlanes(upperHalf(depth), upperHalf(sx), upperHalf(sy));
    const __m128i flags =
        clipFlagsFromMasks<FourWords>(_mm_cmpgt_epi32(depth, nearDepth), lanes(first.upper, second.upper),
                                      lanes(first.lower, second.lower), lanes(first.right, second.right),
                                      lanes(first.left, second.left));

    // Rows of depth index 0 and camera x, y, z.
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi32(zero, cx), b = _mm_unpacklo_epi32(cy, cz);
    const __m128i c = _mm_unpackhi_epi32(zero, cx), d = _mm_unpackhi_epi32(cy, cz);
    storeCamera(g[0], _mm_unpacklo_epi64(a, b));
    storeCamera(g[1], _mm_unpackhi_epi64(a, b));
    storeCamera(g[2], _mm_unpacklo_epi64(c, d));
    storeCamera(g[3], _mm_unpackhi_epi64(c, d));
    storeFlags(g, flags);
}

// Four vertices a step on the generic lanes, in 16-bit products where the
// values allow. Gives how many were done.
int32_t transformFours(Renderer& r, Vertex* v, int32_t n) {
    if (n < 4) return 0;
    const GenericTransform general(r.currentMatrix(), r);
    const ShortTransform narrow(r.currentMatrix(), r);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        if (!narrow.fits || !narrow.transform(r, v + i)) general.transform(r, v + i);
    }
    return i;
}

}  // namespace
#endif

void Renderer::transformVertices(Vertex* v, int32_t n) {
    int32_t done = 0;
    if (wideLanes()) done = transformVerticesWide(*this, v, n);
#if defined(__SSE2__)
    done += transformFours(*this, v + done, n - done);
#endif
    for (int32_t i = done; i < n; i++) transformVertex(v[i]);
}

void Renderer::worldToScreen(int32_t x, int32_t y, int32_t z, int32_t* screenX, int32_t* screenY) {
    Vertex v{};
    adjustLiveVertices(1);
    v.modelX = x;
    v.modelY = y;
    v.modelZ = z;
    transformVertex(v);
    projectVertex(v.cameraX, v.cameraY, v.cameraZ, v);
    *screenX = v.screenX;
    *screenY = v.screenY;
    adjustLiveVertices(-1);
}

void Renderer::stepColourFade() {
    ColourFade& f = fade;
    // A step count from a damaged save must not divide by zero.
    if (f.step >= f.stepCount || f.stepCount <= 0) return;
    f.step++;
    const int64_t n = f.stepCount, step = f.step;
    const int64_t from = f.colourFrom, to = f.colourTo;
    const int64_t rp = (from & 0xFF0000) + (((to & 0xFF0000) - (from & 0xFF0000)) * step) / n;
    const int64_t gp = (from & 0xFF00) + (((to & 0xFF00) - (from & 0xFF00)) * step) / n;
    const int64_t bp = (from & 0xFF) + (((to & 0xFF) - (from & 0xFF)) * step) / n;
    setFadeColour(static_cast<uint32_t>(((rp >> 16) << 16) + ((gp >> 8) << 8) + bp));
    auto lerp = [&](int32_t a, int32_t b) { return static_cast<int32_t>(a + ((static_cast<int64_t>(b) - a) * step) / n); };
    f.aCurrent = lerp(f.aFrom, f.aTo);
    f.bCurrent = lerp(f.bFrom, f.bTo);
    f.cCurrent = lerp(f.cFrom, f.cTo);
    if (f.step == f.stepCount) {
        f.aFrom = f.aTo;
        f.colourFrom = f.colourTo;
        f.cFrom = f.cTo;
        f.bFrom = f.bTo;
    }
}

void Renderer::setFadeColour(uint32_t c) {
    fadeColourSpread = ((c >> 19) & 31) | (c & 0xF8) << 7 | (c & 0xF800) << 10;
    fadeColour = ((c >> 19) & 31) | ((c >> 6) & 0x3E0) | (c & 0xF8) << 7;
}

void Renderer::applyRangePreset() {
    if (fade.bEnabled != 0 || fade.cEnabled != 0) {
        fade.rangeStart = 100;
        fade.rangeEnd = 5000;
    } else {
        fade.rangeStart = 6000;
        fade.rangeEnd = 6000;
    }
}

int32_t Renderer::saveSettings(MemoryStream& stream) const {
    const int32_t words[19] = {fade.rangeStart, fade.rangeEnd,   fade.aFrom,    fade.aCurrent,   fade.aTo,
                               fade.bFrom,      fade.bCurrent,   fade.bTo,      fade.bEnabled,   fade.cFrom,
                               fade.cCurrent,   fade.cTo,        fade.cEnabled, fade.colourFrom, fade.colourTo,
                               fade.step,       fade.stepCount,  static_cast<int32_t>(fadeColourSpread),
                               static_cast<int32_t>(fadeColour)};
    for (int32_t w : words) {
        uint8_t bytes[4];
        writeWord(bytes, w);
        stream.write(bytes, 4);
    }
    return 1;
}

void Renderer::loadSettings(MemoryStream& stream) {
    int32_t words[19];
    for (int32_t& w : words) {
        uint8_t bytes[4] = {};
        stream.read(bytes, 4);
        w = static_cast<int32_t>(BoundedReader(bytes, 4).u32());
    }
    int32_t* fields[17] = {&fade.rangeStart, &fade.rangeEnd, &fade.aFrom,    &fade.aCurrent,   &fade.aTo,
                           &fade.bFrom,      &fade.bCurrent, &fade.bTo,      &fade.bEnabled,   &fade.cFrom,
                           &fade.cCurrent,   &fade.cTo,      &fade.cEnabled, &fade.colourFrom, &fade.colourTo,
                           &fade.step,       &fade.stepCount};
    for (int i = 0; i < 17; i++) *fields[i] = words[i];
    // A damaged record must not step the fade outside its from and to
    // values: the step stays within 0..step count.
    fade.stepCount = std::max(fade.stepCount, 0);
    fade.step = std::clamp(fade.step, 0, fade.stepCount);
    fadeColourSpread = static_cast<uint32_t>(words[17]);
    fadeColour = static_cast<uint32_t>(words[18]);
    applyRangePreset();
}

namespace {

// What the two sprite rectangles share: bounds, steps and clipping.
struct SpriteRect {
    int32_t x0, y0, xEnd, yEnd;
    int32_t u, v, du, dv;
    uint32_t depth;
};

bool prepareSpriteRect(Renderer& r, const TriangleCorner& a, const TriangleCorner& b, bool addRepeat, SpriteRect& s) {
    const Texture* t = r.currentTexture;
    if (!t || !t->texels || !t->currentPalette || !r.pixels || !r.depthBuffer || !a.vertex || !b.vertex) return false;
    int32_t x0 = a.vertex->screenX, y0 = a.vertex->screenY;
    const int32_t x1 = b.vertex->screenX, y1 = b.vertex->screenY;
    const int32_t w = r.viewWidth, h = r.viewHeight;
    if (!(x1 >= 0 && x0 < w && y1 >= 0 && y0 < h && x0 < x1 && y0 < y1)) return false;
    const int32_t lw = t->log2Width, lh = t->log2Height;
    const int64_t extra = addRepeat ? 1024 : 0;
    const int64_t rx = r.reciprocal(std::min<int64_t>(static_cast<int64_t>(x1) - x0, 65536)) >> 6;
    const int64_t ry = r.reciprocal(std::min<int64_t>(static_cast<int64_t>(y1) - y0, 65536)) >> 6;
    s.du = static_cast<int32_t>((((static_cast<int64_t>(b.u) << lw) - (static_cast<int64_t>(a.u) << lw) + extra) * rx) >> 16);
    s.dv = static_cast<int32_t>((((static_cast<int64_t>(b.v) << lh) - (static_cast<int64_t>(a.v) << lh) + extra) * ry) >> 16);
    int64_t u = static_cast<int64_t>(a.u) << lw, v = static_cast<int64_t>(a.v) << lh;
    if (x0 < 0) {
        u -= static_cast<int64_t>(x0) * s.du;
        x0 = 0;
    }
    if (y0 < 0) {
        v -= static_cast<int64_t>(y0) * s.dv;
        y0 = 0;
    }
    s.x0 = x0;
    s.y0 = y0;
    s.xEnd = std::min(w, x1);
    s.yEnd = std::min(h, y1);
    s.u = static_cast<int32_t>(u);
    s.v = static_cast<int32_t>(v);
    s.depth = r.reciprocal(a.vertex->depthIndex) << 10;
    return true;
}

}  // namespace

void Renderer::drawSpriteRect(Renderer& r, const TriangleCorner& a, const TriangleCorner& b, const TriangleCorner&) {
    SpriteRect s;
    if (!prepareSpriteRect(r, a, b, true, s)) return;
    const Texture* t = r.currentTexture;
    // The whole texel byte indexes the palette.
    const uint32_t lw = t->log2Width, maskW = (1u << lw) - 1, maskH = (1u << t->log2Height) - 1;
    const uint8_t* texels = t->texels;
    const uint16_t* palette = t->currentPalette;
    uint32_t v = static_cast<uint32_t>(s.v);
    for (int32_t y = s.y0; y < s.yEnd; y++, v += static_cast<uint32_t>(s.dv)) {
        uint16_t* px = r.pixels + static_cast<ptrdiff_t>(y) * r.screenWidth;
        uint32_t* zb = r.depthBuffer + static_cast<ptrdiff_t>(y) * r.screenWidth;
        const uint32_t rowBase = ((static_cast<uint32_t>(static_cast<int32_t>(v) >> 10) & maskH) << lw);
        uint32_t u = static_cast<uint32_t>(s.u);
        for (int32_t x = s.x0; x < s.xEnd; x++, u += static_cast<uint32_t>(s.du)) {
            if (s.depth < zb[x]) continue;
            const uint8_t texel = texels[rowBase + (static_cast<uint32_t>(static_cast<int32_t>(u) >> 10) & maskW)];
            if (texel == 0) continue;
            px[x] = palette[texel];
            zb[x] = s.depth;
        }
    }
}

void Renderer::drawSpriteRectAlpha(Renderer& r, const TriangleCorner& a, const TriangleCorner& b,
                                   const TriangleCorner&) {
    SpriteRect s;
    if (!prepareSpriteRect(r, a, b, false, s)) return;
    const Texture* t = r.currentTexture;
    const bool six = t->format == 6;
    const uint32_t indexMask = six ? 7 : 31, alphaMask = six ? 31 : 28;
    const uint32_t lw = t->log2Width, maskW = (1u << lw) - 1, maskH = (1u << t->log2Height) - 1;
    const uint8_t* texels = t->texels;
    const uint16_t* palette = t->currentPalette;
    const uint32_t polygon = static_cast<uint32_t>(r.polygonAlpha);
    uint32_t v = static_cast<uint32_t>(s.v);
    for (int32_t y = s.y0; y < s.yEnd; y++, v += static_cast<uint32_t>(s.dv)) {
        uint16_t* px = r.pixels + static_cast<ptrdiff_t>(y) * r.screenWidth;
        const uint32_t* zb = r.depthBuffer + static_cast<ptrdiff_t>(y) * r.screenWidth;
        const uint32_t rowBase = ((static_cast<uint32_t>(static_cast<int32_t>(v) >> 10) & maskH) << lw);
        uint32_t u = static_cast<uint32_t>(s.u);
        for (int32_t x = s.x0; x < s.xEnd; x++, u += static_cast<uint32_t>(s.du)) {
            if (s.depth < zb[x]) continue;
            const uint32_t texel = texels[rowBase + (static_cast<uint32_t>(static_cast<int32_t>(u) >> 10) & maskW)];
            const uint32_t alpha = (texel >> 3) & alphaMask;
            if (alpha == 0) continue;
            px[x] = blendPixel(px[x], palette[texel & indexMask], (alpha * polygon) >> 5);
        }
    }
}
