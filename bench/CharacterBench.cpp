// Character figures: the route search over a level-sized waypoint graph,
// the neighbour query over a crowd, and a crowd of characters drawn through
// the renderer.
#include "actors/npc/Npc.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "tools/formats/LevelDataWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 240;
constexpr int32_t kItems = 4096;
constexpr int32_t kCrowd = 200;
constexpr int32_t kDrawn = 50;
constexpr uint16_t kBodyModel = 3;

// The frame buffer is handed to the game as a raw pointer, so it must keep its size and outlive
// the renderer.
struct World {
    Renderer* renderer = nullptr;
    Level* level = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<Npc*> crowd;
    int32_t tick = 0;
};

// A body of a fan of 16 triangles swaying over eight frames.
Bytes bodyModel() {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    // One hub and 16 rim vertices.
    part.vertexCount = 17;
    for (int16_t k = 0; k < 16; k++) {
        KeyframeFaceLayout face;
        face.a = 0;
        face.b = static_cast<int16_t>(1 + k);
        // The remainder closes the fan: the last face, k = 15, joins vertices 0, 16 and 1.
        face.c = static_cast<int16_t>(1 + (k + 1) % 16);
        part.faces.push_back(face);
    }
    layout.parts.push_back(part);
    KeyframeAnimationLayout animation;
    for (int16_t f = 0; f < 8; f++) {
        // Six leading values and three for each of the 16 rim vertices make 54: three for each of
        // the 17 vertices and three more.
        std::vector<int16_t> values = {0, 0, 0, 0, 0, 900};
        for (int16_t k = 0; k < 16; k++) {
            const int32_t angle = k * 256;
            // The rim has a radius of 300 and shifts by 10 along x with each frame, from 0 to 70.
            // Its vertices alternate between heights 0 and 1400.
            values.push_back(static_cast<int16_t>(cosFixed(angle) * 300 / 4096 + f * 10));
            values.push_back(static_cast<int16_t>(sinFixed(angle) * 300 / 4096));
            values.push_back(static_cast<int16_t>(k % 2 ? 1400 : 0));
        }
        animation.frames.push_back(values);
    }
    layout.animations.push_back(animation);
    return writeKeyframeModel(layout);
}

// A chain of items, each linked to both neighbours and to the item 64
// further on, so that the search has branches to queue.
LevelDataFile waypointGraph() {
    LevelDataFile file;
    for (int32_t i = 0; i < kItems; i++) {
        LevelDataFile::Item item;
        item.type = static_cast<int16_t>(i % 3 == 0 ? 0 : 2);
        if (i > 0) item.listB.push_back(static_cast<int16_t>(i - 1));
        if (i + 1 < kItems) item.listB.push_back(static_cast<int16_t>(i + 1));
        // These links lead forward only. A route from the last item back to item 0 therefore has
        // just the links to the previous item, 4095 steps in all.
        if (i + 64 < kItems) item.listB.push_back(static_cast<int16_t>(i + 64));
        file.items.push_back(item);
    }
    return file;
}

World* buildWorld() {
    World* w = new World;
    const BenchGame game = startBenchGame(w->frame.data());
    w->renderer = game.renderer;
    w->level = game.level;

    // The folder object ends with this function, so the models are loaded from it before the
    // return.
    TempDir folder;
    // Set before the object library is opened, as open() is given no path.
    std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
    if (!writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary({{kBodyModel, bodyModel()}})) ||
        w->level->objectLibrary.open() != 0)
        std::abort();

    const Bytes data = levelDataBytes(waypointGraph());
    BoundedReader in(data.data(), data.size());
    if (w->level->levelData.read(in) != 0) std::abort();

    // The crowd: list 1, in a square of 40 m, every fifth one drawn.
    w->crowd = makeBenchCrowd(*w->level, kCrowd);
    // Twenty columns 200 apart and ten rows 400 apart: x runs from -2000 to 1800, y from -2000 to
    // 1600. Every seventh character, 29 of the 200, gets class 2.
    for (int32_t i = 0; i < kCrowd; i++) {
        Npc* npc = w->crowd[i];
        npc->x = (i % 20) * 200 - 2000;
        npc->y = (i / 20) * 400 - 2000;
        npc->health = 100;
        npc->classMask = i % 7 == 0 ? 2 : 1;
    }
    // The first 50 get a body and leave the grid for rows of ten in front of the camera, x from
    // -540 to 540 and y from 300 to 1300.
    for (int32_t i = 0; i < kDrawn; i++) {
        Npc* npc = w->crowd[i];
        npc->variant = 5;
        if (npc->loadModel(kBodyModel) != 0) std::abort();
        npc->x = (i % 10) * 120 - 540;
        npc->y = 300 + (i / 10) * 250;
        npc->heading = i * 300;
        npc->setAnimation(0, kPlayLoopForward);
        // Eight start times, 0 to 7168, so that the figures do not all share one pose.
        npc->animation->time = (i % 8) * 1024;
    }
    w->level->vertexPool = allocVertexArray(w->level->vertexPoolSize);
    return w;
}

// All three benchmarks share this world. It is built on the first call and never freed, so what
// one of them changes stays for the next.
World& world() {
    static World* w = buildWorld();
    return *w;
}

void BM_NextNodeToward(benchmark::State& state) {
    World& w = world();
    Npc& walker = *w.crowd[0];
    walker.navItem = kItems - 1;
    int64_t steps = 0;
    for (auto _ : state) {
        // From the far end of the chain: the search crosses the whole graph.
        const int32_t step = walker.nextNodeToward(0);
        steps += step;
        benchmark::DoNotOptimize(step);
    }
    if (steps == 0) state.SkipWithError("no route found");
    // The rate is in graph items, 4096 for each search.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_NextNodeToward);

void BM_FindNearby(benchmark::State& state) {
    World& w = world();
    // Number 100 is not among the drawn ones, so it keeps its grid place at x -2000, y 0, on the
    // edge of the crowd.
    Npc& asker = *w.crowd[kCrowd / 2];
    int64_t found = 0;
    // Grows by 97 a run. As 97 is odd, all 4096 headings come up before one repeats, and the
    // timing does not hang on a single direction.
    int32_t heading = 0;
    for (auto _ : state) {
        // A hostile one ahead within 8 m, and one of a class nobody has:
        // the second walks the whole list.
        heading = (heading + 97) & 4095;
        found += asker.findNearby(Vec3{asker.x, asker.y, asker.z}, heading, kListNpcs, kClassHostile, 800, 512, 200) != nullptr;
        found += asker.findNearby(Vec3{asker.x, asker.y, asker.z}, heading, kListNpcs, 4096, 5000, 2048, 200) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    // Counts the whole crowd for each of the two queries, whether or not the first ends early.
    state.SetItemsProcessed(state.iterations() * 2 * kCrowd);
}
BENCHMARK(BM_FindNearby);

void BM_DrawCharacters(benchmark::State& state) {
    World& w = world();
    Renderer& r = *w.renderer;
    Camera& camera = *r.camera;
    for (auto _ : state) {
        const int32_t t = w.tick++;
        // The camera slides from y -500 to -469 over 32 frames and then jumps back, so successive
        // frames differ. The tick lives in the world and carries on between runs of the benchmark.
        camera.setPosition(0, -500 + (t & 31), 250);
        camera.lookAtXYZ(0, 600, 100);
        camera.update();
        r.beginFrame();
        // Clearing the frame is part of the measured time, as are the camera update and the
        // animation steps.
        std::memset(w.frame.data(), 0, w.frame.size() * sizeof(uint16_t));
        for (int32_t i = 0; i < kDrawn; i++) {
            w.crowd[i]->advanceAnimation(0, 0);
            w.crowd[i]->render(r);
        }
        benchmark::DoNotOptimize(w.frame.data());
    }
    state.SetItemsProcessed(state.iterations() * kDrawn);
}
BENCHMARK(BM_DrawCharacters);

}  // namespace

BENCHMARK_MAIN();
