// Renderer figures: the fill rate of each span filler family on the
// 400 x 240 frame, and a synthetic frame of about 2,000 textured, lit,
// partly clipped triangles through the whole pipeline.
//
//   RendererBench [--ppm=frame.ppm] [benchmark options]
// writes the synthetic frame as a PPM picture before measuring.
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "tests/support/TextureWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 240;

struct Scene {
    Renderer* renderer = nullptr;
    Texture* opaque = nullptr;
    Texture* alpha = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
};

Texture* makeTexture(uint8_t format) {
    TextureImage image;
    image.width = image.height = 64;
    image.format = format;
    image.entryByte = format == 6 ? 8 : 0;
    // Warm stone greys; format 6 keeps eight of them.
    std::vector<uint16_t> palette(format == 6 ? 8 : 256);
    for (size_t i = 0; i < palette.size(); i++) {
        const uint32_t level = format == 6 ? 8 + static_cast<uint32_t>(i) * 3 : 6 + static_cast<uint32_t>(i) * 25 / 255;
        palette[i] = static_cast<uint16_t>(level | (level * 7 / 8) << 5 | (level * 5 / 8) << 10);
    }
    image.palettes.push_back(palette);
    image.texels.resize(64 * 64);
    // Bricks of 16 x 8 with dark mortar and a little grain.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const int shifted = x + ((y >> 3) & 1) * 8;
            const bool mortar = (y & 7) == 0 || (shifted & 15) == 0;
            const uint8_t shade = mortar ? 10 : static_cast<uint8_t>(150 + ((x * 13 + y * 7) % 17) * 6 + ((shifted >> 4) * 23 + (y >> 3) * 11) % 40);
            image.texels[y * 64 + x] = format == 6 ? static_cast<uint8_t>(((x * 31 / 63) << 3) | (shade & 7)) : shade;
        }
    const std::vector<uint8_t> bytes = writeTexture(image);
    Texture* t = createZeroed<Texture>();
    if (t->load(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) std::abort();
    return t;
}

// A grid of quads between four corners (world units, camera space).
void addGrid(Scene& s, const int32_t origin[3], const int32_t across[3], const int32_t along[3], int n, int m,
             uint32_t mode) {
    const size_t base = s.vertices.size();
    if (base + static_cast<size_t>(n + 1) * (m + 1) > s.vertices.capacity()) std::abort();
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++) {
            Vertex v{};
            v.modelX = origin[0] + across[0] * i / n + along[0] * j / m;
            v.modelY = origin[1] + across[1] * i / n + along[1] * j / m;
            v.modelZ = origin[2] + across[2] * i / n + along[2] * j / m;
            s.vertices.push_back(v);
        }
    auto corner = [&](TriangleCorner& c, int i, int j) {
        c.vertex = &s.vertices[base + static_cast<size_t>(j) * (n + 1) + i];
        c.u = static_cast<uint16_t>(i * 512);
        c.v = static_cast<uint16_t>(j * 512);
        c.r = static_cast<uint8_t>(120 + (i * 37 + j * 11) % 136);
        c.g = static_cast<uint8_t>(120 + (i * 13 + j * 29) % 136);
        c.b = static_cast<uint8_t>(120 + (i * 7 + j * 41) % 136);
    };
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++) {
            for (int half = 0; half < 2; half++) {
                Triangle t;
                t.mode = mode;
                if (half == 0) {
                    corner(t.corners[0], i, j), corner(t.corners[1], i + 1, j), corner(t.corners[2], i + 1, j + 1);
                } else {
                    corner(t.corners[0], i, j), corner(t.corners[1], i + 1, j + 1), corner(t.corners[2], i, j + 1);
                }
                s.triangles.push_back(t);
            }
        }
}

Scene* buildScene() {
    gLogicalWidth = kWidth;
    gLogicalHeight = kHeight;
    void* memory = allocPlain(sizeof(Game));
    gGame = new (memory) Game;
    Scene* s = new Scene;
    s->renderer = createZeroed<Renderer>();
    uint8_t* scratch = nullptr;
    int32_t words = 0;
    if (s->renderer->init() != 0 || s->renderer->allocateDepthBuffer(&scratch, &words) != 0) std::abort();
    s->renderer->setViewport(s->frame.data(), 0, 0, kWidth, kHeight);
    s->renderer->setFieldOfView(45);
    s->opaque = makeTexture(0);
    s->alpha = makeTexture(6);

    // Corners point into the vertex array, so it must not move.
    s->vertices.reserve(4096);
    // Textured, lit, perspective-correct (affine when flat in depth).
    const uint32_t mode = triangleMode(0, 1, 6, 8);
    // Ground from behind the eye to far ahead, wider than the view.
    const int32_t groundOrigin[3] = {-1500, -150, 200}, groundAcross[3] = {3000, 0, 0}, groundAlong[3] = {0, 0, -5000};
    addGrid(*s, groundOrigin, groundAcross, groundAlong, 24, 24, mode);
    // Two walls that leave the view at its sides and top.
    const int32_t leftOrigin[3] = {-500, -150, 0}, leftAcross[3] = {0, 0, -4000}, up[3] = {0, 900, 0};
    addGrid(*s, leftOrigin, leftAcross, up, 16, 12, mode);
    const int32_t rightOrigin[3] = {500, -150, -4000}, rightAcross[3] = {0, 0, 4000};
    addGrid(*s, rightOrigin, rightAcross, up, 16, 12, mode);
    return s;
}

Scene& scene() {
    static Scene* s = buildScene();
    return *s;
}

void drawFrame(Scene& s) {
    Renderer& r = *s.renderer;
    r.camera->view = Matrix::identity();
    r.beginFrame();
    std::memset(s.frame.data(), 0, s.frame.size() * sizeof(uint16_t));
    r.currentTexture = s.opaque;
    for (Vertex& v : s.vertices) r.transformVertex(v);
    for (Triangle& t : s.triangles) {
        const uint32_t a = t.corners[0].vertex->clipFlags, b = t.corners[1].vertex->clipFlags,
                       c = t.corners[2].vertex->clipFlags;
        if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
        r.drawPrimitive(t);
    }
}

void writePpm(const std::string& path, const std::vector<uint16_t>& frame) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (uint16_t p : frame) {
        const uint8_t rgb[3] = {static_cast<uint8_t>((p & 31) * 255 / 31), static_cast<uint8_t>(((p >> 5) & 31) * 255 / 31),
                                static_cast<uint8_t>(((p >> 10) & 31) * 255 / 31)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

// One filler over every row of the frame.
void fillFrame(Renderer& r, SpanFunction span, bool perspective) {
    // Perspective: u/z and v/z for the reciprocal depth near z >> 12.
    const uint32_t z = 1 << 22;
    const int32_t zc = static_cast<int32_t>(z >> 12);
    r.spanSteps = SpanSteps{0, perspective ? 3 * zc : 300, perspective ? 2 * zc : 200, 40, -30, 20};
    EdgeRecord left{0, static_cast<int32_t>(z), 0, 0, 100 << 16, 200 << 16, 150 << 16};
    const EdgeRecord step{0, 0, perspective ? 5 * zc : 500, perspective ? 7 * zc : 700, 0, 0, 0};
    int32_t right = kWidth << 16;
    span(r, left, step, 0, kHeight, right, 0);
}

void clearDepth(Renderer& r) { std::memset(r.depthBuffer, 0, sizeof(uint32_t) * kWidth * kHeight); }

// Pixels a filler writes on a cleared depth buffer: a pixel counts when it
// changes over a black or a white frame (no colour is both).
int64_t pixelsWritten(Scene& s, SpanFunction span, bool perspective) {
    int64_t written = 0;
    std::vector<uint8_t> changed(s.frame.size(), 0);
    for (uint16_t background : {uint16_t{0}, uint16_t{0x7FFF}}) {
        std::fill(s.frame.begin(), s.frame.end(), background);
        clearDepth(*s.renderer);
        fillFrame(*s.renderer, span, perspective);
        for (size_t i = 0; i < s.frame.size(); i++) changed[i] |= s.frame[i] != background;
    }
    for (uint8_t c : changed) written += c;
    return written;
}

// Every run starts from a cleared depth buffer, so the opaque members draw
// rather than fail the depth test; the figure is pixels written a second.
void fillRate(benchmark::State& state, SpanFunction span, bool alphaTexture, bool perspective) {
    Scene& s = scene();
    Renderer& r = *s.renderer;
    r.currentTexture = alphaTexture ? s.alpha : s.opaque;
    r.polygonAlpha = 24;
    const int64_t written = pixelsWritten(s, span, perspective);
    for (auto _ : state) {
        state.PauseTiming();
        clearDepth(r);
        state.ResumeTiming();
        fillFrame(r, span, perspective);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.SetItemsProcessed(state.iterations() * written);
    state.counters["written"] = static_cast<double>(written) / (kWidth * kHeight);
    state.SetLabel("pixels written/s");
}

void BM_FrameThroughPipeline(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        drawFrame(s);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(s.triangles.size());
    state.counters["drawn"] = static_cast<double>(s.renderer->trianglesDrawn);
}
BENCHMARK(BM_FrameThroughPipeline)->Unit(benchmark::kMicrosecond);

#define FILL(name, span, alpha, perspective)                                           \
    void BM_Fill_##name(benchmark::State& state) { fillRate(state, span, alpha, perspective); } \
    BENCHMARK(BM_Fill_##name)->Unit(benchmark::kMicrosecond);

FILL(Gouraud, Renderer::spanGouraud, false, false)
FILL(GouraudTranslucent, Renderer::spanGouraudTranslucent, false, false)
FILL(TexturedAffineLit, Renderer::spanTexturedAffineLit, false, false)
FILL(TexturedAffine, Renderer::spanTexturedAffine, false, false)
FILL(TexturedPerspectiveLit, Renderer::spanTexturedPerspectiveLit, false, true)
FILL(TexturedPerspective, Renderer::spanTexturedPerspective, false, true)
FILL(TexturedAffineLitKeyed, Renderer::spanTexturedAffineLitKeyed, false, false)
FILL(TexturedAffineKeyed, Renderer::spanTexturedAffineKeyed, false, false)
FILL(TexturedPerspectiveLitKeyed, Renderer::spanTexturedPerspectiveLitKeyed, false, true)
FILL(TexturedPerspectiveKeyed, Renderer::spanTexturedPerspectiveKeyed, false, true)
FILL(AlphaAffineLit, Renderer::spanAlphaAffineLit, true, false)
FILL(AlphaPerspectiveLit, Renderer::spanAlphaPerspectiveLit, true, true)
FILL(AlphaAffineLitKeyed, Renderer::spanAlphaAffineLitKeyed, true, false)
FILL(AlphaPerspectiveLitKeyed, Renderer::spanAlphaPerspectiveLitKeyed, true, true)
FILL(AlphaAffine, Renderer::spanAlphaAffine, true, false)
FILL(AlphaPerspective, Renderer::spanAlphaPerspective, true, true)
FILL(AlphaAffineKeyed, Renderer::spanAlphaAffineKeyed, true, false)
FILL(AlphaPerspectiveKeyed, Renderer::spanAlphaPerspectiveKeyed, true, true)
// An alpha filler over an opaque-format texture: the polygon alpha alone.
FILL(AlphaAffineOverOpaqueTexture, Renderer::spanAlphaAffine, false, false)

#undef FILL

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; i++) {
        if (std::strncmp(argv[i], "--ppm=", 6) == 0) {
            Scene& s = scene();
            drawFrame(s);
            writePpm(argv[i] + 6, s.frame);
            std::printf("wrote %s: %d of %zu triangles drawn\n", argv[i] + 6, s.renderer->trianglesDrawn, s.triangles.size());
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
