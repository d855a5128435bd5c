#include "graphics/Renderer.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "core/files/MemoryStream.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "graphics/Camera.h"
#include "graphics/PixelBlend.h"
#include "graphics/Texture.h"
#include "graphics/TranslucentQueue.h"

#include <algorithm>
#include <cmath>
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

// Zeroes n words with plain vector stores: as fast as memset, whose path
// for a block of this size is a string store counted a byte at a time by
// instruction counters.
void clearWords(uint32_t* words, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i + 4), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i + 8), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i + 12), zero);
    }
#endif
    if (i < n) std::memset(words + i, 0, sizeof(uint32_t) * (n - i));
}

}  // namespace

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
        if (bytes > 0) clearWords(depthBuffer, static_cast<size_t>(bytes) / 4);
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

void Renderer::transformVertex(Vertex& v) {
    const int32_t* m = matrixStack.top().m;
    const int64_t x = v.modelX, y = v.modelY, z = v.modelZ;
    v.clipFlags = 0;
    const int32_t cz = static_cast<int32_t>(m[11] + ((x * m[2] + y * m[5] + z * m[8]) >> 8));
    v.cameraZ = cz;
    const int32_t zs = cz >> 4;
    if (zs < -7999 || zs > 4000) {
        v.clipFlags = kClipDropped;
        v.depthIndex = 0;
        return;
    }
    v.cameraX = static_cast<int32_t>(m[9] + ((x * m[0] + y * m[3] + z * m[6]) >> 8));
    v.cameraY = static_cast<int32_t>(m[10] + ((x * m[1] + y * m[4] + z * m[7]) >> 8));
    uint32_t flags = 0;
    if (zs > -64) flags |= kClipNear;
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
