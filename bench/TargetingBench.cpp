// The hero's per-frame scan for what his context button would act on, in a
// level of 60 characters, 400 props and 40 hook anchors on a 60 m floor.
#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "actors/objects/TimedEntity.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "tests/support/RenderScenes.h"
#include "tools/formats/CollisionBlockWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCharacters = 60;
constexpr int32_t kProps = 400;
constexpr int32_t kAnchors = 40;
constexpr int32_t kField = 6000;  // world units a side
constexpr int32_t kScansPerRun = 1000;
constexpr int32_t kSlots = 13;
// The props' kinds in turn: crates to pick up and push, jars and crates to
// smash, and pickups the scan passes by.
constexpr int32_t kPropKinds[] = {0x1, 0x80, 0x2, 0x20, 0x8, 0x80000, 0x4, 0x100};

struct World {
    Level* level = nullptr;
    Hero* hero = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
    // Where and which way he looks at each scan of a run.
    std::vector<Vec3> places;
    std::vector<int32_t> headings;
};

// The next coordinate on the field from a seed stepped like the game's generator.
int32_t nextCoordinate(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % kField);
}

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;
    gGame->currentLevel = 3;
    const CollisionBlock floor = gridBlock(6, 6, metres(10), [](int, int) { return 0; });
    const Bytes bytes = collisionBlockBytes(floor);
    w->level->collision = createZeroed<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (!w->level->collision || w->level->collision->load(in) != 0) std::abort();

    w->hero = makeBenchObjects<Hero>(*w->level, kListHero, 1)[0];
    w->level->hero = w->hero;
    // As in the late levels, where the hook locks on to guards.
    w->hero->areaFlag = 1;

    uint32_t seed = 5000;
    const std::vector<Npc*> crowd = makeBenchCrowd(*w->level, kCharacters);
    for (int32_t i = 0; i < kCharacters; i++) {
        Npc* c = crowd[i];
        c->x = nextCoordinate(seed);
        c->y = nextCoordinate(seed);
        c->heading = (i * 700) & 4095;
        c->health = 100;
        c->state = kNpcIdle;
        c->classMask = 1 << (i % 4);  // civilians, guards, partners, provokable guards
        if (i % 20 == 0) c->markByte = 1;
        if (i % 15 == 7) c->flags |= kEntityScriptMark;
    }
    const std::vector<Prop*> props = makeBenchObjects<Prop>(*w->level, kListProps, kProps);
    for (int32_t i = 0; i < kProps; i++) {
        Prop* p = props[i];
        p->x = nextCoordinate(seed);
        p->y = nextCoordinate(seed);
        p->classMask = kPropKinds[i % (sizeof kPropKinds / sizeof kPropKinds[0])];
    }
    const std::vector<TimedEntity*> anchors = makeBenchObjects<TimedEntity>(*w->level, kListTimedEntities, kAnchors);
    for (TimedEntity* a : anchors) {
        a->x = nextCoordinate(seed);
        a->y = nextCoordinate(seed);
        a->z = 600;
        a->point = worldToFixed(Vec3{a->x, a->y, a->z});
    }
    for (int32_t k = 0; k < kScansPerRun; k++) {
        w->places.push_back(Vec3{nextCoordinate(seed), nextCoordinate(seed), 0});
        w->headings.push_back(static_cast<int32_t>((seed >> 4) & 3) * 1024 + (k % 2) * 300);
    }
    return w;
}

World& world() {
    static World* w = buildWorld();
    return *w;
}

// A run: the hero stands at 1,000 places in turn, standing, facing one of
// the axes or a little off them, and scans once at each.
void BM_ScanTargets(benchmark::State& state) {
    World& w = world();
    Hero& h = *w.hero;
    int64_t filled[kSlots] = {};
    int64_t empty = 0;
    for (auto _ : state) {
        h.state = HeroStand;
        h.modeFlags = 0;
        for (int32_t k = 0; k < kScansPerRun; k++) {
            const Vec3& p = w.places[k];
            h.x = p.x, h.y = p.y, h.z = p.z;
            h.physPosition = worldToFixed(p);
            h.facing = h.targetHeading = h.heading = w.headings[k];
            h.scanTargets();
            bool any = false;
            for (int32_t s = 0; s < kSlots; s++) {
                if (!h.targetSlots[s]) continue;
                filled[s]++;
                any = true;
            }
            if (!any) empty++;
        }
    }
    const double scans = static_cast<double>(state.iterations()) * kScansPerRun;
    for (int32_t s = 0; s < kSlots; s++)
        if (filled[s]) state.counters["slot_" + std::to_string(s)] = static_cast<double>(filled[s]) / scans;
    state.counters["nothing"] = static_cast<double>(empty) / scans;
    state.SetItemsProcessed(static_cast<int64_t>(scans));
}
BENCHMARK(BM_ScanTargets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
