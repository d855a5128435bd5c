// The level's swinging and moving objects: one level tick of 50 ropes (half
// of them swinging, one held by the hero), 20 pendulums and 20 moving
// platforms, each lifting its box up and down. Every run starts from the
// same placing; a run is 200 ticks.
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Rope.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelDataWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One benchmark times the updates of ropes, pendulums and platforms that live in a level built by
// hand. buildWorld runs once, on the first call of world(), and its result is kept for the whole
// process. Before each timed run, reset writes the starting state back into the same objects, so
// nothing is allocated again. In buildWorld the library, the level data and the ground are loaded
// before the hero and the objects are made.
constexpr int32_t kRopes = 50, kPendulums = 20, kPlatforms = 20;
constexpr int32_t kTicks = 200;
// reset fills this many entries of each rope's segments, so it must equal the count the ropes were
// created with.
constexpr int32_t kRopeSegments = 12;

// The vectors are a typed view of the same objects that the level's lists hold, which lets the
// benchmark call each type's update without casts.
struct World {
    Level* level = nullptr;
    std::vector<Rope*> ropes;
    std::vector<Pendulum*> pendulums;
    std::vector<MovingPlatform*> platforms;
    // The serialized level data is kept beside the level rather than in a local, so the bytes
    // given to the reader stay valid as long as the level.
    Bytes levelData;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

// n entities of type T as list k of the level, numbered in it.
template <class T>
std::vector<T*> makeList(Level& level, int32_t k, int32_t n) {
    std::vector<T*> made;
    level.lists[k] = allocZeroedArray<Entity*>(n);
    if (!level.lists[k]) std::abort();
    level.listCounts[k] = n;
    for (int32_t i = 0; i < n; i++) {
        T* e = createZeroed<T>();
        if (!e) std::abort();
        // The two numbers lead back to the entity's own place: lists[listIndex][listSlot] is the
        // entity itself.
        e->listIndex = k;
        e->listSlot = i;
        level.lists[k][i] = e;
        made.push_back(e);
    }
    return made;
}

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;
    Level& level = *w->level;

    // The folder lasts only until buildWorld returns, so the library has to be written and opened,
    // and the hero and objects set up, within this function.
    TempDir folder;
    std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
    std::vector<ObjectLibraryItem> items{{0, stillKeyframeModel()}};
    for (uint16_t id : {17, 42, 51, 69, 79, 146, 147, 148}) items.push_back({id, stillKeyframeModel()});
    if (!writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary(items)) || level.objectLibrary.open() != 0)
        std::abort();

    // Each platform runs from (x, 2000, 0) up to (x, 2000, 300) and back.
    LevelDataFile data;
    // Flat ground of 20 cells of 4 m, shifted by 40 m so that it is centred on the origin and lies
    // under the ropes, pendulums and platforms.
    CollisionBlock block = gridBlock(20, 20, metres(4), [](int, int) { return 0; }, -metres(40), -metres(40));
    for (int16_t i = 0; i < kPlatforms; i++) {
        const int16_t x = static_cast<int16_t>(i * 300 - 3000);
        LevelDataFile::Item bottom, top;
        bottom.type = top.type = 13;
        bottom.x = top.x = x;
        bottom.y = top.y = 2000;
        top.z = 300;
        bottom.flags = 1;
        bottom.script = top.script = -1;
        bottom.listA = {i, 0, 20};
        top.listA = {i, 2, 20};
        // Each end names the other by its index in data.items. Bottom is pushed before top, so
        // platform i owns items 2 * i and 2 * i + 1: platform 3 has items 6 and 7, at x = -2100.
        // Any item added ahead of these would shift the indices.
        bottom.listB = {static_cast<int16_t>(2 * i + 1)};
        top.listB = {static_cast<int16_t>(2 * i)};
        data.items.push_back(bottom);
        data.items.push_back(top);
        const int32_t cx = worldToFixed(x), cy = worldToFixed(2000);
        CollisionBlock::Box box;
        box.minX = cx - metres(1);
        box.maxX = cx + metres(1);
        box.minY = cy - metres(1);
        box.maxY = cy + metres(1);
        // The box is 2 m square and a fifth of a metre thick, with its top at height 0, where the
        // platform's lower end is.
        box.minZ = -metres(1) / 5;
        box.maxZ = 0;
        block.boxes.push_back(box);
    }
    // x rises with i, so the platform boxes are already in order of minX and the sort leaves them
    // in platform order. Another spacing could part the box order from the platform numbers passed
    // to init.
    sortBoxesByMinX(block);
    w->levelData = levelDataBytes(data);
    BoundedReader dataIn(w->levelData.data(), w->levelData.size());
    if (level.levelData.read(dataIn) != 0) std::abort();
    const Bytes world = collisionBlockBytes(block);
    level.collision = createZeroed<CollisionWorld>();
    BoundedReader in(world.data(), world.size());
    if (!level.collision || level.collision->load(in) != 0) std::abort();
    if (level.createHero() != 0) std::abort();
    level.hero->x = level.hero->y = 0;
    level.hero->physPosition = Vec3{};

    w->ropes = makeList<Rope>(level, kListRopes, kRopes);
    // Five rows of ten ropes, 200 apart: rope 23 hangs at x = -400, y = -2600.
    for (int32_t i = 0; i < kRopes; i++)
        if (w->ropes[i]->initHanging((i % 10) * 200 - 1000, (i / 10) * 200 - 3000, 600, kRopeSegments) != 0) std::abort();
    w->pendulums = makeList<Pendulum>(level, kListPendulums, kPendulums);
    for (int32_t i = 0; i < kPendulums; i++)
        w->pendulums[i]->init(i * 200 - 2000, -1500, 500, 6, i & 1, 40, 0, 20 + i, i, i % 3 == 0);
    w->platforms = makeList<MovingPlatform>(level, kListPlatforms, kPlatforms);
    // The second argument is the platform's bottom item, the same 2 * i that reset passes to
    // setSegment.
    for (int32_t i = 0; i < kPlatforms; i++)
        if (w->platforms[i]->init(i, 2 * i, i & 1, 0, 0) != 0) std::abort();
    return w;
}

// The static pointer makes the build happen on the first call only. The world is never deleted, so
// it stays valid for each later benchmark run.
World& world() {
    static World* w = buildWorld();
    return *w;
}

// Every object back where a run starts it.
void reset(World& w) {
    Hero& hero = *w.level->hero;
    for (int32_t i = 0; i < kRopes; i++) {
        Rope& rope = *w.ropes[i];
        // Odd ropes start tilted, from 151 for rope 1 to 199 for rope 49, and even ones hang
        // straight. swingAngle holds the same number scaled by 65536.
        const int32_t units = i % 2 ? 150 + i : 0;
        rope.holder = nullptr;
        rope.grabTimer = 0;
        rope.gripIndex = kRopeSegments;
        rope.swingHeading = rope.swingTargetHeading = (i * 512) & 4095;
        rope.swingAngle = units * 65536;
        rope.swingVelocity = 0;
        // Lays the segments on a straight line at the rope's angle, 5 further along for each one,
        // so that they agree with swingAngle. At angle 0 the sine is 0 and they hang directly
        // below the top.
        for (int32_t s = 0; s < kRopeSegments; s++)
            rope.segments[s] = RopeSegment{units, (s + 1) * 5 * sinFixed(units), 0, -(s + 1) * 5 * cosFixed(units)};
    }
    hero.facing = 1024;
    // The hero is moved to rope 0 before grabbing it, and the grab follows the loop because the
    // loop clears each rope's holder and grip.
    hero.physPosition = worldToFixed(Vec3{w.ropes[0]->x, w.ropes[0]->y, 0});
    w.ropes[0]->grab(&hero, 6, 1 << 14);
    for (Pendulum* p : w.pendulums) {
        p->angle = p->amplitude = p->setupAngle;
        p->angularVelocity = 0;
        p->gravity = p->setupGravity;
        p->swingingBack = 1;
        p->active = 1;
    }
    for (int32_t i = 0; i < kPlatforms; i++) {
        MovingPlatform& p = *w.platforms[i];
        // The segment is set first, so that the start copied into current is the one in force for
        // the bottom item.
        p.setSegment(2 * i);
        p.current = p.start;
    }
}

// Pausing the timer keeps reset out of the figure. The random seed is set once before the loop, so
// later runs go on with the sequence instead of restarting it.
void BM_TickOfRopesPendulumsAndPlatforms(benchmark::State& state) {
    World& w = world();
    gGame->randomSeed = 5000;
    int64_t ticks = 0, swinging = 0, raised = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset(w);
        state.ResumeTiming();
        for (int32_t t = 0; t < kTicks; t++) {
            for (Rope* rope : w.ropes) rope->update();
            for (Pendulum* p : w.pendulums) p->update();
            for (MovingPlatform* p : w.platforms) p->update();
            ticks++;
        }
        // The counts add up over all runs, and kAvgIterations turns them into averages per run.
        // They also feed the check below, which rejects a result where no rope was off its rest
        // angle or no platform was above the ground at the end of a run.
        for (const Rope* rope : w.ropes) swinging += rope->swingAngle != 0 ? 1 : 0;
        for (const MovingPlatform* p : w.platforms) raised += p->current.z > 0 ? 1 : 0;
    }
    if (swinging == 0 || raised == 0) state.SkipWithError("nothing swung or rose");
    // An item here is one tick of all 90 objects, so a run adds 200.
    state.SetItemsProcessed(ticks);
    state.counters["swinging"] = benchmark::Counter(static_cast<double>(swinging), benchmark::Counter::kAvgIterations);
    state.counters["raised"] = benchmark::Counter(static_cast<double>(raised), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickOfRopesPendulumsAndPlatforms)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
