// Effects figures: one frame of the level's effects through the renderer
// (scene objects, ten weapon trails, a handful of particle emitters,
// footprints and the transparent queue's second pass), apart from the
// renderer's own frames.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "tests/support/MemoryTextureSource.h"
#include "tools/formats/ModelWriter.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"
#include "tools/formats/TextureWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 240;
constexpr int kTrails = 10;
constexpr int kSceneObjects = 12;
constexpr uint16_t kStillModel = 1;
constexpr uint16_t kAnimatedModel = 2;
constexpr uint16_t kModelTexture = 7;

// The level points at this hero and the game is started on this frame buffer, so the scene has to
// stay in place and the vector must not be resized. It is built once and kept until the process
// ends.
struct Scene {
    Renderer* renderer = nullptr;
    Level* level = nullptr;
    Hero hero;
    std::vector<uint16_t> frame = std::vector<uint16_t>(kWidth * kHeight);
    TrailEffect* trails[kTrails] = {};
    std::vector<ParticleEmitter*> emitters;
    FootprintTrail* footprints = nullptr;
    ModelObject* objects[kSceneObjects] = {};
    int32_t tick = 0;
};

// A 32 x 32 texture whose alpha falls off from the centre (format 6).
std::vector<uint8_t> softTexture() {
    TextureImage image;
    image.width = image.height = 32;
    image.format = 6;
    image.entryByte = 8;
    std::vector<uint16_t> palette(8);
    // Three fields of five bits each. The largest values are 27, 23 and 15, all below 32, so no
    // field spills into the next.
    for (uint16_t i = 0; i < 8; i++) palette[i] = static_cast<uint16_t>((20 + i) | (16 + i) << 5 | (8 + i) << 10);
    image.palettes.push_back(palette);
    image.texels.resize(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const int d = std::abs(x - 16) + std::abs(y - 16);
            // The upper five bits hold the alpha and the lower three the palette index, which x &
            // 7 keeps within the eight entries. At (16, 16) d is 0 and the texel is 31 << 3 = 248;
            // at (0, 0) d is 32, and the test keeps 31 - d from going negative.
            image.texels[static_cast<size_t>(y) * 32 + x] = static_cast<uint8_t>((d < 31 ? 31 - d : 0) << 3 | (x & 7));
        }
    return writeTexture(image);
}

// A quad of two textured triangles, `frames` frames whose corners sway.
Bytes quadModel(int32_t frames) {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.vertexCount = 4;
    for (int16_t k = 0; k < 2; k++) {
        KeyframeFaceLayout face;
        // Both triangles share corner 0, giving 0, 1, 2 and then 0, 2, 3.
        face.a = 0;
        face.b = static_cast<int16_t>(1 + k);
        face.c = static_cast<int16_t>(2 + k);
        face.texture = kModelTexture;
        face.uv = {0, 0, 1023, 0, 1023, 1023};
        part.faces.push_back(face);
    }
    layout.parts.push_back(part);
    KeyframeAnimationLayout animation;
    for (int16_t f = 0; f < frames; f++) {
        const int16_t sway = static_cast<int16_t>(f * 8);
        // Three leading zeros come before the four corners. The lower edge stays put while the
        // upper one, at height 120, moves 8 units in y per frame, reaching 56 in the eighth.
        animation.frames.push_back({0, 0, 0, -60, 0, 0, 60, 0, 0, 60, sway, 120, -60, sway, 120});
    }
    layout.animations.push_back(animation);
    return writeKeyframeModel(layout);
}

// Props in rows in front of the camera: still ones, turned ones and
// animated ones, a few facing the camera.
void placeSceneObjects(Scene& s) {
    // The folder lasts only as long as this function, so the library is opened and every model set
    // before it returns.
    TempDir folder;
    std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
    if (!writeFileBytes(folder.file("objectslib.bar"),
                        writeObjectLibrary({{kStillModel, quadModel(1)}, {kAnimatedModel, quadModel(8)}})) ||
        s.level->objectLibrary.open() != 0)
        std::abort();
    for (int i = 0; i < kSceneObjects; i++) {
        // Objects 2, 5, 8 and 11 are animated. Objects 3, 7 and 11 turn to the camera, so 11 does
        // both.
        const uint16_t model = i % 3 == 2 ? kAnimatedModel : kStillModel;
        ModelObject* object = createZeroed<ModelObject>(model, i);
        if (!object || object->setModel(model) != 0) std::abort();
        // Positions are stored at 16 to the unit, in six columns 130 apart and two rows at 150 and
        // 400. Object 8 is in column 2 of the second row, at (-70, 400), stored as -1120 and 6400.
        object->transform.m[9] = (-330 + (i % 6) * 130) * 16;
        object->transform.m[10] = (150 + (i / 6) * 250) * 16;
        object->heading = static_cast<int16_t>(i * 300);
        if (i % 4 == 3) object->flags |= kSceneTurnToCamera;
        if (model == kAnimatedModel) object->playAnimation(0, 1, -1, 0);
        s.objects[i] = object;
    }
    // The animated parts pose into the level's shared pool.
    s.level->vertexPool = allocVertexArray(s.level->vertexPoolSize);
}

// Used for the first start and for each restart. The update at the end runs once the place and the
// spawn state are set, so the emitter has had one step before drawFrame builds its mesh.
void startEmitter(ParticleEmitter& e, int32_t x, int32_t y, int32_t z) {
    e.transform = Matrix::identity();
    e.transform.m[9] = x * 16;
    e.transform.m[10] = y * 16;
    e.transform.m[11] = z * 16;
    e.enabled = 1;
    e.state = kEmitterSpawn;
    e.update();
}

Scene* buildScene() {
    Scene* s = new Scene;
    const BenchGame game = startBenchGame(s->frame.data());
    s->renderer = game.renderer;
    s->level = game.level;
    s->level->hero = &s->hero;

    std::vector<LibraryEntry> entries;
    // One texture serves under four ids, among them the quads' own, 39 for the trails and 158 for
    // the footprints.
    for (uint16_t id : {kModelTexture, uint16_t{39}, uint16_t{158}, uint16_t{160}}) entries.push_back(LibraryEntry{id, softTexture()});
    // The source is static so that it outlives this function, as the library has been handed a
    // reference to it.
    static MemoryTextureSource source(writeTextureLibrary(entries, false));
    TextureLibrary& library = s->level->textureLibrary;
    if (library.open(source) != 0) std::abort();
    // The marks have to be set before loadMarked, which is given no list of ids.
    for (const LibraryEntry& e : entries) library.mark(e.id, kTextureNeeded);
    if (library.loadMarked(source) != 0) std::abort();

    for (TrailEffect*& t : s->trails) {
        t = createZeroed<TrailEffect>(int16_t{0});
        // Success is 1 here and for the emitters' allocate, while the library calls above return 0
        // for it.
        if (!t || t->setup(6, 39, 2, 111, 559) != 1) std::abort();
    }
    // Six sparks, a dust burst close by and a continuous smoke.
    const int32_t kinds[] = {6, 6, 6, 6, 6, 6, 0, 4};
    for (int32_t kind : kinds) {
        ParticleEmitter* e = createZeroed<ParticleEmitter>(kind);
        if (!e || e->allocate() != 1) std::abort();
        s->emitters.push_back(e);
    }
    s->footprints = createZeroed<FootprintTrail>();
    s->footprints->textureId = 158;
    placeSceneObjects(*s);
    return s;
}

// The first call builds the scene, and the benchmark makes it ahead of its timed loop. Later runs
// carry on with the same scene, its tick included.
Scene& scene() {
    static Scene* s = buildScene();
    return *s;
}

// One frame: the camera glides, the scene objects animate and are drawn,
// the trails fly on, finished emitters start again, the feet leave prints,
// and the queued quads are drawn last.
void drawFrame(Scene& s) {
    Renderer& r = *s.renderer;
    Camera& camera = *r.camera;
    const int32_t t = s.tick++;
    // The camera advances one unit a frame from y = -600 to -537, then jumps back every 64 frames.
    camera.setPosition(0, -600 + (t & 63), 150);
    camera.lookAtXYZ(0, 400, 50);
    camera.update();
    r.beginFrame();
    std::memset(s.frame.data(), 0, s.frame.size() * sizeof(uint16_t));

    for (ModelObject* object : s.objects) {
        object->update();
        object->draw(r, kDrawCullBackFaces, 0, 0);
    }
    for (int i = 0; i < kTrails; i++) {
        TrailEffect& trail = *s.trails[i];
        if (!trail.active) {
            trail.reset();
            trail.active = 1;
            // With ten trails, each of the five styles is used twice.
            trail.colourStyle = i % 5;
            trail.setWidthFromAngle(i * 400);
        }
        // The trails run 7 frames apart on a cycle of 32, x going from -300 to 320 in steps of 20
        // before it jumps back. At t = 0, trail 5 has 35 & 31 = 3 and adds its segment at x =
        // -240.
        const int32_t phase = (t + i * 7) & 31;
        trail.addSegment(-300 + phase * 20, 100 + i * 40, 20 + i * 10);
        trail.age();
        trail.drawTrail(r);
    }
    for (size_t k = 0; k < s.emitters.size(); k++) {
        ParticleEmitter& e = *s.emitters[k];
        // The emitters stand in a slanting line, from (-250, 300) for the first to (240, 720) for
        // the eighth.
        if (!e.enabled) startEmitter(e, -250 + static_cast<int32_t>(k) * 70, 300 + static_cast<int32_t>(k) * 60, 30);
        e.buildMesh(r);
        // The mesh is built before the step, so an emitter's last state is still drawn. A result
        // other than 0 clears enabled, and the next frame starts the emitter again.
        if (e.update() != 0) e.enabled = 0;
    }
    FootprintTrail& feet = *s.footprints;
    feet.budget = -1;
    // A print falls on every fourth frame, with x from -150 to 149 and y from 100 to 299. At t =
    // 24 it lands at (-138, 268).
    if ((t & 3) == 0) feet.dropPrint(Vec3{(t * 13) % 300 - 150, 100 + (t * 7) % 200, 0}, static_cast<uint8_t>(t & 1));
    feet.draw(r);
    s.level->flushTransparent();
}

void BM_EffectsFrame(benchmark::State& state) {
    Scene& s = scene();
    int64_t drawn = 0;
    for (auto _ : state) {
        drawFrame(s);
        drawn += s.renderer->trianglesDrawn;
        benchmark::DoNotOptimize(s.frame.data());
    }
    // One iteration is one frame, so the iterations divided by the measured time give frames per
    // second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The divisor falls back to 1 when there were no iterations, which avoids dividing by zero.
    state.counters["drawn/frame"] =
        static_cast<double>(drawn) / static_cast<double>(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
