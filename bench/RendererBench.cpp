// Renderer figures: the fill rate of each span filler family on the
// 400 x 240 frame, two whole frames through the pipeline (the synthetic
// grid, and 2,000 small textured triangles as the level draws its objects)
// and the blit of the frame to the 800 x 480 display in both layouts. The
// fillers and the blit run on eight lanes where the processor has them;
// MORVANE_LANES=generic measures the generic x86-64 ones.
//
//   RendererBench [--ppm=frame.ppm] [benchmark options]
//       writes the triangle scene's frame as a PPM picture before measuring;
//   RendererBench --frames=N --scene=triangles|grid
//   RendererBench --blits=N --layout=landscape|portrait
//   RendererBench --fills=N --span=E [--depth-step=D]
//       draw N frames, blits or full-frame fills by span table entry E and
//       end, for instruction counts (bench/README); the fills' depth runs
//       by D a pixel along each row (0, one depth, by default).
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/VectorLanes.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "tests/support/RenderScenes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 240;
constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 480;

struct Scene {
    Renderer* renderer = nullptr;
    Texture* opaque = nullptr;
    Texture* alpha = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<uint16_t> display = std::vector<uint16_t>(kDisplayWidth * kDisplayHeight);
    RenderScene grid;
    RenderScene triangles;
};

Scene* buildScene() {
    chooseLanesFromEnvironment();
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
    s->opaque = makeBrickTexture(0);
    s->alpha = makeBrickTexture(6);
    buildGridScene(s->grid, s->opaque);
    buildTriangleScene(s->triangles, s->opaque);
    return s;
}

Scene& scene() {
    static Scene* s = buildScene();
    return *s;
}

void drawFrame(Scene& s, RenderScene& which) { drawScene(*s.renderer, which, s.frame.data(), kWidth * kHeight); }

// Pixels a frame writes, overdraw included: every scene here is opaque and
// an opaque filler only writes a nearer depth, so each write changes the
// depth buffer. Counted triangle by triangle, outside the timing.
int64_t pixelsWrittenPerFrame(Scene& s, RenderScene& which) {
    Renderer& r = *s.renderer;
    r.camera->view = Matrix::identity();
    std::fill(s.frame.begin(), s.frame.end(), 0);
    r.beginFrame();
    r.currentTexture = which.texture;
    r.transformVertices(which.vertices.data(), static_cast<int32_t>(which.vertices.size()));
    std::vector<uint32_t> before(r.depthBuffer, r.depthBuffer + kWidth * kHeight);
    int64_t written = 0;
    for (Triangle& t : which.triangles) {
        const uint32_t a = t.corners[0].vertex->clipFlags, b = t.corners[1].vertex->clipFlags,
                       c = t.corners[2].vertex->clipFlags;
        if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
        r.drawPrimitive(t);
        for (size_t i = 0; i < before.size(); i++) {
            if (r.depthBuffer[i] == before[i]) continue;
            written++;
            before[i] = r.depthBuffer[i];
        }
    }
    return written;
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

// The running depth's step a pixel in the full-frame fills: 0 keeps every
// row at one depth; a step makes the perspective fillers change their
// reciprocal along the rows, every 4,096 / step pixels.
int32_t gDepthStep = 0;

// One filler over every row of the frame.
void fillFrame(Renderer& r, SpanFunction span, bool perspective) {
    // Perspective: u/z and v/z for the reciprocal depth near z >> 12.
    const uint32_t z = 1 << 22;
    const int32_t zc = static_cast<int32_t>(z >> 12);
    r.spanSteps = SpanSteps{gDepthStep, perspective ? 3 * zc : 300, perspective ? 2 * zc : 200, 40, -30, 20};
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

const char* lanesLabel() { return wideLanes() ? "eight lanes" : "generic lanes"; }

// Every run starts from a cleared depth buffer, so the opaque members draw
// rather than fail the depth test; the figure is pixels written a second.
// The filler is the span table's entry, on the lanes installed.
void fillRate(benchmark::State& state, int entry, bool alphaTexture, bool perspective) {
    Scene& s = scene();
    Renderer& r = *s.renderer;
    const SpanFunction span = r.spanTable[entry];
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
    state.SetLabel(std::string("pixels written/s, ") + lanesLabel());
}

void frameThroughPipeline(benchmark::State& state, RenderScene Scene::*which) {
    Scene& s = scene();
    RenderScene& drawn = s.*which;
    const int64_t written = pixelsWrittenPerFrame(s, drawn);
    for (auto _ : state) {
        drawFrame(s, drawn);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.SetItemsProcessed(state.iterations() * written);
    state.SetLabel(std::string("pixels written/s, ") + lanesLabel());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(drawn.triangles.size());
    state.counters["drawn"] = static_cast<double>(s.renderer->trianglesDrawn);
    state.counters["written"] = static_cast<double>(written);
}

void BM_FrameThroughPipeline(benchmark::State& state) { frameThroughPipeline(state, &Scene::grid); }
BENCHMARK(BM_FrameThroughPipeline)->Unit(benchmark::kMicrosecond);

void BM_TriangleSceneFrame(benchmark::State& state) { frameThroughPipeline(state, &Scene::triangles); }
BENCHMARK(BM_TriangleSceneFrame)->Unit(benchmark::kMicrosecond);

// The frame scaled and converted to the display bitmap; the figure is
// output pixels a second.
void blit(benchmark::State& state, bool portrait) {
    Scene& s = scene();
    drawFrame(s, s.triangles);
    const int32_t w = portrait ? kHeight : kWidth, h = portrait ? kWidth : kHeight;
    for (auto _ : state) {
        scaleFrame(s.frame.data(), w, h, s.display.data(), kDisplayWidth, kDisplayHeight);
        benchmark::DoNotOptimize(s.display.data());
    }
    state.SetItemsProcessed(state.iterations() * kDisplayWidth * kDisplayHeight);
    state.SetLabel(std::string("output pixels/s, ") + lanesLabel());
}

void BM_BlitLandscape(benchmark::State& state) { blit(state, false); }
BENCHMARK(BM_BlitLandscape)->Unit(benchmark::kMicrosecond);

void BM_BlitPortrait(benchmark::State& state) { blit(state, true); }
BENCHMARK(BM_BlitPortrait)->Unit(benchmark::kMicrosecond);

#define FILL(name, entry, alpha, perspective)                                                    \
    void BM_Fill_##name(benchmark::State& state) { fillRate(state, entry, alpha, perspective); } \
    BENCHMARK(BM_Fill_##name)->Unit(benchmark::kMicrosecond);

FILL(Gouraud, 4, false, false)
FILL(GouraudTranslucent, 2, false, false)
FILL(TexturedAffineLit, 6, false, false)
FILL(TexturedAffine, 7, false, false)
FILL(TexturedPerspectiveLit, 8, false, true)
FILL(TexturedPerspective, 9, false, true)
FILL(TexturedAffineLitKeyed, 10, false, false)
FILL(TexturedAffineKeyed, 11, false, false)
FILL(TexturedPerspectiveLitKeyed, 12, false, true)
FILL(TexturedPerspectiveKeyed, 13, false, true)
FILL(AlphaAffineLit, 14, true, false)
FILL(AlphaPerspectiveLit, 15, true, true)
FILL(AlphaAffineLitKeyed, 16, true, false)
FILL(AlphaPerspectiveLitKeyed, 17, true, true)
FILL(AlphaAffine, 18, true, false)
FILL(AlphaPerspective, 19, true, true)
FILL(AlphaAffineKeyed, 20, true, false)
FILL(AlphaPerspectiveKeyed, 21, true, true)
// An alpha filler over an opaque-format texture: the polygon alpha alone.
FILL(AlphaAffineOverOpaqueTexture, 18, false, false)

#undef FILL

// The work of --frames and --blits, kept out of line so that an instruction
// count can be collected for it alone.
__attribute__((noinline)) void measuredFrames(Scene& s, RenderScene& which, int n) {
    for (int i = 0; i < n; i++) drawFrame(s, which);
}

__attribute__((noinline)) void measuredFill(Renderer& r, SpanFunction span, bool perspective) {
    fillFrame(r, span, perspective);
}

__attribute__((noinline)) void measuredBlits(Scene& s, bool portrait, int n) {
    const int32_t w = portrait ? kHeight : kWidth, h = portrait ? kWidth : kHeight;
    for (int i = 0; i < n; i++) scaleFrame(s.frame.data(), w, h, s.display.data(), kDisplayWidth, kDisplayHeight);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    int frames = 0, blits = 0, fills = 0, entry = 7;
    bool grid = false, portrait = false;
    for (int i = 0; i < argc; i++) {
        if (std::strncmp(argv[i], "--ppm=", 6) == 0) {
            Scene& s = scene();
            drawFrame(s, s.triangles);
            writePpm(argv[i] + 6, s.frame);
            std::printf("wrote %s: %d of %zu triangles drawn\n", argv[i] + 6, s.renderer->trianglesDrawn,
                        s.triangles.triangles.size());
        } else if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            frames = std::atoi(argv[i] + 9);
        } else if (std::strncmp(argv[i], "--fills=", 8) == 0) {
            fills = std::atoi(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--depth-step=", 13) == 0) {
            // Kept small enough that the row's far end stays inside the reciprocal table.
            gDepthStep = std::clamp(std::atoi(argv[i] + 13), 0, 20000);
        } else if (std::strncmp(argv[i], "--span=", 7) == 0) {
            entry = std::atoi(argv[i] + 7) & (kSpanTableSize - 1);
        } else if (std::strncmp(argv[i], "--blits=", 8) == 0) {
            blits = std::atoi(argv[i] + 8);
        } else if (std::strcmp(argv[i], "--scene=grid") == 0) {
            grid = true;
        } else if (std::strcmp(argv[i], "--layout=portrait") == 0) {
            portrait = true;
        } else if (std::strcmp(argv[i], "--scene=triangles") != 0 && std::strcmp(argv[i], "--layout=landscape") != 0) {
            rest.push_back(argv[i]);
        }
    }
    if (fills > 0) {
        Scene& s = scene();
        Renderer& r = *s.renderer;
        const bool alpha = entry >= 14, perspective = entry == 8 || entry == 9 || entry == 12 || entry == 13 || (alpha && entry % 2 == 1);
        r.currentTexture = alpha ? s.alpha : s.opaque;
        r.polygonAlpha = 24;
        const int64_t written = pixelsWritten(s, r.spanTable[entry], perspective);
        for (int i = 0; i < fills; i++) {
            clearDepth(r);
            measuredFill(r, r.spanTable[entry], perspective);
        }
        std::printf("%d fills of span %d at depth step %d, %lld pixels written each, %s\n", fills, entry, gDepthStep,
                    static_cast<long long>(written), lanesLabel());
        return 0;
    }
    if (frames > 0 || blits > 0) {
        Scene& s = scene();
        RenderScene& which = grid ? s.grid : s.triangles;
        drawFrame(s, which);  // warm
        if (frames > 0) measuredFrames(s, which, frames);
        if (blits > 0) measuredBlits(s, portrait, blits);
        std::printf("%d frames (%d of %zu triangles drawn), %d blits, %s\n", frames, s.renderer->trianglesDrawn,
                    which.triangles.size(), blits, lanesLabel());
        return 0;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
