// One tick of the level's props: 300 live props of the prop list (50 in
// flight, 20 snakes round the hero, the rest idle jars, crates, breakables
// and collectibles) and the 41 props of the pool. Every run starts from the
// same placing.
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "level/Level.h"
#include "tests/support/RenderScenes.h"
#include "tools/formats/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Times one tick over a scene that is built on first use and kept for the whole process. Each
// iteration puts the props and the pool back with the clock paused, then updates them with it
// running. A prop's index decides everything about it: roleOf gives its kind and model, place its
// spot and state, and the final counts pick flights and snakes by index range. The world's vector
// and the level's prop list must therefore keep the same order.
constexpr int32_t kProps = 300;
constexpr int32_t kThrown = 25, kArrows = 25, kSnakes = 20;
constexpr uint16_t kJarModel = 200, kCrateModel = 201, kSnakeModel = 16, kArrowModel = 47, kCollectibleModel = 92;

// props holds the same pointers, in the same order, as the level's prop list.
struct World {
    Level* level = nullptr;
    std::vector<Prop*> props;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

// The kind and model of prop i: first the flights, then the snakes, then
// the idle ones by turns.
struct Role {
    int32_t kind;
    uint16_t model;
};
// The ranges follow one another: 0 to 24 crates, 25 to 49 arrows, 50 to 69 snakes. The counting
// loops of the benchmark rely on this order.
Role roleOf(int32_t i) {
    if (i < kThrown) return {kPropCarriable, kCrateModel};
    if (i < kThrown + kArrows) return {kPropArrow, kArrowModel};
    if (i < kThrown + kArrows + kSnakes) return {kPropSnake, kSnakeModel};
    // The first idle index is 70, and 70 % 4 is 2, so the turns start with a breakable.
    switch (i % 4) {
        case 0: return {kPropJar, kJarModel};
        case 1: return {kPropFallingCrate, kCrateModel};
        case 2: return {kPropBreakable, kJarModel};
        default: return {kPropCollectible, kCollectibleModel};
    }
}

// Puts prop i back where and as the run starts it.
void place(World& w, Prop& p, int32_t i) {
    const Role role = roleOf(i);
    Hero& hero = *w.level->hero;
    p.flags = (p.flags | kEntityLive) & ~kEntityTakenOut;
    p.changed = 0;
    // Zeroed for every kind; only the two flight branches set a speed again.
    p.velocity = Vec3{};
    p.brokenPart = 0;
    p.fadeLevel = kFadeOpaque;
    if (role.kind == kPropCarriable) {
        // Falling from 2 m on their way across the floor.
        p.unlinkCollision();
        // A grid of 5 by 5: prop 7 starts at x = 2 * 300 - 600 = 0 and y = 1 * 300 - 600 = -300.
        p.setPosition((i % 5) * 300 - 600, (i / 5) * 300 - 600, 200);
        p.velocity = Vec3{3000, -2000, 0};
        p.state = kPropInFlight;
    } else if (role.kind == kPropArrow) {
        // The hero's arrows flying over the floor.
        p.setPosition(-1500 + (i % 5) * 100, (i % 25) * 100 - 1200, 150);
        p.velocity = Vec3{20000, 0, 0};
        p.acceleration = Vec3{};
        p.owner = &hero;
        p.state = kPropInFlight;
    } else if (role.kind == kPropSnake) {
        // Round the hero, within reach to rise.
        p.setPosition((i % 5) * 200 - 400, ((i / 5) % 4) * 200 - 300, 0);
        p.state = kPropSnakeHidden;
        p.setAnimation(3, kPlayLoopForward);
    } else {
        // Spread out beyond the hero's reach.
        p.setPosition(((i % 20) - 10) * 180 + 40, ((i / 20) - 7) * 180 + 1500, 0);
        p.state = kPropIdle;
        p.linkCollision();
        p.updateCollisionBox();
    }
    // Cleared again after the calls above, so that a mark found after the tick comes from the tick
    // and not from the placing.
    p.changed = 0;
}

// Deadlines are taken from the pool's current lastSpawnTime, so this has to run before every tick,
// not just once.
void placePool(PropPool& pool) {
    for (int32_t i = 0; i < kPoolPropCount; i++) {
        Prop& p = pool.props[i];
        p.flags |= kEntityLive;
        p.setPosition(i * 40 - 800, 1800, 0);
        p.fadeLevel = kFadeOpaque;
        p.state = i < kPoolHealthCount ? kPropWaiting : kPropIdle;
        // The waiting ones wait past the run.
        p.timer = static_cast<int32_t>(pool.lastSpawnTime + 100000);
    }
}

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;

    std::vector<ObjectLibraryItem> items;
    for (uint16_t id : heroModelIds()) items.push_back({id, stillKeyframeModel()});
    items.push_back({kSnakeModel, boxPartsModel(1, 6, 6, 20, 40)});
    items.push_back({kArrowModel, boxPartsModel(2, 1, 3, 5, 5)});
    items.push_back({kCollectibleModel, boxPartsModel(1, 1, 2, 10, 20)});
    items.push_back({94, boxPartsModel(10, 1, 2, 10, 20)});
    for (uint16_t id : {151, 152}) items.push_back({id, boxPartsModel(1, 1, 3, 5, 5)});
    items.push_back({kJarModel, boxPartsModel(3, 1, 4, 20, 60)});
    items.push_back({kCrateModel, boxPartsModel(2, 1, 1, 50, 100)});
    // The ids are pushed out of order, the hero's first, so the list is sorted by id before it is
    // handed over.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    openBenchFloor(*w->level, items);
    // Running: not calm for the snakes.
    w->level->hero->state = HeroRun;
    w->level->propPool = createZeroed<PropPool>();
    if (!w->level->propPool || w->level->propPool->init() != 0) std::abort();

    Level& level = *w->level;
    // Zeroed because the count is set to 300 before the slots are filled: until the loop reaches
    // them, the later slots read as null.
    level.lists[kListProps] = allocZeroedArray<Entity*>(kProps);
    if (!level.lists[kListProps]) std::abort();
    level.listCounts[kListProps] = kProps;
    for (int32_t i = 0; i < kProps; i++) {
        Prop* p = createZeroed<Prop>();
        if (!p) std::abort();
        p->listIndex = kListProps;
        p->listSlot = i;
        level.lists[kListProps][i] = p;
        const Role role = roleOf(i);
        // The kind goes in as two halves, low 16 bits first: 0x80000 would be passed as 0 and 8.
        p->init(0, 0, 0, role.model, 0, 0, role.kind & 0xFFFF, role.kind >> 16, -1);
        w->props.push_back(p);
    }
    return w;
}

World& world() {
    // Held by pointer and never freed, so nothing is torn down at exit.
    static World* w = buildWorld();
    return *w;
}

void BM_OneTickOfThreeHundredPropsAndThePool(benchmark::State& state) {
    World& w = world();
    PropPool& pool = *w.level->propPool;
    int64_t updates = 0, moved = 0, raised = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < kProps; i++) place(w, *w.props[i], i);
        placePool(pool);
        state.ResumeTiming();
        for (Prop* p : w.props)
            if (p->isLive()) {
                p->update();
                updates++;
            }
        // Counted before the pool's update, which may change which props are live.
        for (const Prop& p : pool.props) updates += p.isLive() ? 1 : 0;
        pool.update();
        state.PauseTiming();
        for (int32_t i = 0; i < kThrown + kArrows; i++) moved += w.props[i]->changed ? 1 : 0;
        for (int32_t i = kThrown + kArrows; i < kThrown + kArrows + kSnakes; i++)
            raised += w.props[i]->state == kPropSnakeRaised ? 1 : 0;
        state.ResumeTiming();
    }
    // Both totals span all iterations; if either is zero the scene did not play out, and the run
    // reports an error instead of a plausible time.
    if (moved == 0 || raised == 0) state.SkipWithError("the props did not move on");
    state.SetItemsProcessed(updates);
    // kAvgIterations divides by the iteration count: 500 moved over 10 iterations shows as 50, the
    // most possible here, and risen can reach 20.
    state.counters["flying"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
    state.counters["risen"] = benchmark::Counter(static_cast<double>(raised), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneTickOfThreeHundredPropsAndThePool)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
