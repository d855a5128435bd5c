// The fighters' heading choice: ten chasers re-plan their chase across a
// terrain of 10,000 triangles with 500 crates of 1 m on it, each probing
// five headings on up to three lines against the whole world. Every run
// starts with the same chase headings, and every choice is forced to probe
// (its last probe lies long past), so each one does the full work.
#include "actors/controllers/PursuitControllers.h"
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "platform/Platform.h"
#include "tests/support/RenderScenes.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kChasers = 10;
constexpr int32_t kHeavyFighter = 15;
constexpr int32_t kBruteStep = 200;

struct World {
    Level* level = nullptr;
    std::vector<Npc*> chasers;
    std::vector<ChaseCourse> courses = std::vector<ChaseCourse>(kChasers);
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;
    Level& level = *w->level;
    std::vector<ObjectLibraryItem> models{{0, benchBodyModel(460)}};
    // The heavy fighter's club, and what the hero wears.
    for (uint16_t id : {17, 42, 60, 79, 146, 147, 148}) models.push_back({id, stillKeyframeModel()});
    openBenchFloor(level, models);
    // 50 x 100 cells of 1 m and the crates on them, in place of the floor.
    const Bytes bytes = collisionBlockBytes(terrainBlock(50, 100, metres(1), 500));
    destroyZeroed(level.collision);
    level.collision = createZeroed<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (!level.collision || level.collision->load(in) != 0) std::abort();
    // The hero at the far end of the terrain; the chasers spread over it.
    Hero& hero = *level.hero;
    hero.x = 2500;
    hero.y = 9500;
    hero.z = 0;
    hero.physPosition = worldToFixed(Vec3{hero.x, hero.y, hero.z});
    w->chasers = makeBenchCrowd(level, kChasers);
    for (int32_t i = 0; i < kChasers; i++) {
        Npc& npc = *w->chasers[i];
        npc.level = &level;
        npc.navItem = npc.navNextItem = npc.navWaypoint = -1;
        if (npc.setup(kHeavyFighter, 0) != 0) std::abort();
        npc.x = 400 + (i % 5) * 1000;
        npc.y = 1000 + (i / 5) * 3500;
        npc.z = 100;
    }
    return w;
}

World& world() {
    static World* w = buildWorld();
    return *w;
}

void BM_HeadingChoiceOfTenChasersAmongFiveHundredCratesOnTenThousandTriangles(benchmark::State& state) {
    World& w = world();
    const Hero& hero = *w.level->hero;
    int64_t choices = 0, blocked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t now = platform::tickCount();
        for (int32_t i = 0; i < kChasers; i++) {
            w.courses[i].heading = (i * 409) & 4095;
            w.courses[i].probeTime = static_cast<int32_t>(now - 1000);
        }
        state.ResumeTiming();
        for (int32_t i = 0; i < kChasers; i++) {
            w.courses[i].steer(*w.chasers[i], hero, kBruteStep, false);
            choices++;
        }
    }
    // Every run chooses alike: how many of the last choices still face a wall.
    for (int32_t i = 0; i < kChasers; i++)
        blocked += BruteController::probeDirection(*w.chasers[i], w.courses[i].heading) != INT32_MAX ? 1 : 0;
    state.counters["choices"] = benchmark::Counter(static_cast<double>(choices), benchmark::Counter::kIsRate);
    state.counters["blocked"] = static_cast<double>(blocked);
}

}  // namespace

BENCHMARK(BM_HeadingChoiceOfTenChasersAmongFiveHundredCratesOnTenThousandTriangles)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
