// The characters' think: 100 characters of five types in eight kinds of
// state (standing, walking, running, knocked down, in a scripted wait,
// fading corpses, looking around, archers ready) thinking for 1,000 ticks
// on a floor, near the hero; and 100 patrolling guards walking across a
// rolling ground among 500 crates for 1,000 ticks, every step taken with
// the full collision; and 60 guards scanning the frame's full list of 512
// noises for 1,000 frames. Every run starts from the same placing.
#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tests/support/RenderScenes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kCrowd = 100;
constexpr int32_t kTicks = 1000;
constexpr int32_t kAnimations = 460;
constexpr int32_t kTypes[] = {0, 2, 12, 18, 3};

// A crowd is the level's character list and ground while it is measured.
struct Crowd {
    std::vector<Npc*> npcs;
    Entity** list = nullptr;
    CollisionWorld* ground = nullptr;
};

struct World {
    Level* level = nullptr;
    Crowd thinkers, walkers, listeners;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

constexpr int32_t kWalkerBoxes = 500;
constexpr int32_t kListeners = 60;
// The walkers' ground: 40 x 40 m from the origin; they cross it corner to
// corner, and the hero stands far off.
constexpr int32_t kWalkerSpan = 4000;
constexpr int32_t kHeroAway = -100000;

CollisionWorld* loadGround(const CollisionBlock& block) {
    const Bytes bytes = collisionBlockBytes(block);
    CollisionWorld* world = createZeroed<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (!world || world->load(in) != 0) std::abort();
    return world;
}

void enter(Level& level, const Crowd& crowd, int32_t heroAt) {
    level.lists[kListNpcs] = crowd.list;
    level.listCounts[kListNpcs] = static_cast<int32_t>(crowd.npcs.size());
    level.collision = crowd.ground;
    level.hero->x = level.hero->y = heroAt;
    level.hero->physPosition = Vec3{worldToFixed(heroAt), worldToFixed(heroAt), 0};
}

// Puts a character back where and as the run starts it: eight kinds of
// state by its number.
void place(Npc& npc, int32_t i) {
    npc.flags |= kEntityLive;
    npc.x = (i % 10) * 150 - 700;
    npc.y = (i / 10) * 150 - 700;
    npc.z = 0;
    npc.heading = i * 409;
    npc.nearHero = 1;
    npc.health = npc.maxHealth();
    npc.fadeLevel = kFadeOpaque;
    npc.knockPhase = 0;
    npc.knockSlide = 0;
    npc.stateTimer = 0;
    npc.awareness = i % 3 == 0 ? 1 : 0;
    npc.orderHeld = 0;
    npc.previousState = kNpcIdle;
    npc.stuckTicks = 0;
    npc.stuckProbe = Vec3{npc.x, npc.y, npc.z};
    npc.pushTicks = 0;
    npc.pushResistance = 1000;
    // A corpse of the last run was removed, its model with it: set up again.
    if (!npc.animation && npc.setup(npc.npcType, npc.spawnVariant) != 0) std::abort();
    switch (i % 8) {
        case 0: npc.enterState(kNpcIdle, 1); break;
        case 1:
            npc.enterState(kNpcWalk, 305);
            npc.moveTarget = Vec3{npc.x, npc.y - 100000, 0};
            break;
        case 2:
            npc.enterState(kNpcRun, 5);
            npc.moveTarget = Vec3{npc.x + 100000, npc.y, 0};
            break;
        case 3:
            npc.enterState(kNpcKnockedDown, 52);
            npc.knockSlide = i % 16 == 3 ? 1 : 0;
            npc.knockSpeed = npc.knockSlide ? 512 : 0;
            break;
        case 4:
            npc.enterState(kNpcScriptedWait, 1);
            npc.waitTicks = 0;
            npc.waitLength = kTicks * 2;
            break;
        case 5: npc.enterState(kNpcCorpse, 227); break;
        case 6: npc.enterState(kNpcLookAround, 221); break;
        default: npc.enterState(kNpcArcherReady, 161); break;
    }
    // The same animation again keeps its time: every run starts them at 0.
    if (npc.animation) npc.animation->time = 0;
}

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;

    std::vector<ObjectLibraryItem> items{{0, benchBodyModel(kAnimations)}};
    for (uint16_t id : {17, 42, 79, 146, 147, 148}) items.push_back({id, stillKeyframeModel()});
    // The library, the hero, the alarm and the thinkers' floor of 40 x 40 m
    // around them.
    openBenchFloor(*w->level, items);

    w->thinkers.ground = w->level->collision;
    w->thinkers.npcs = makeBenchCrowd(*w->level, kCrowd);
    w->thinkers.list = w->level->lists[kListNpcs];
    for (int32_t i = 0; i < kCrowd; i++) {
        Npc* npc = w->thinkers.npcs[i];
        npc->navItem = npc->navNextItem = npc->navWaypoint = -1;
        if (npc->setup(kTypes[i % 5], i % 4) != 0) std::abort();
    }

    // The walkers, each under a patrol of its own.
    w->walkers.ground = loadGround(terrainBlock(20, 20, metres(2), kWalkerBoxes));
    w->walkers.npcs = makeBenchCrowd(*w->level, kCrowd);
    w->walkers.list = w->level->lists[kListNpcs];
    w->level->collision = w->walkers.ground;
    for (Npc* npc : w->walkers.npcs) {
        npc->navItem = npc->navNextItem = npc->navWaypoint = -1;
        if (npc->setup(0, 0) != 0 || npc->setController(kControllerPatrol) == 0) std::abort();
    }
    // The listeners: sword guards on the thinkers' floor.
    w->listeners.ground = w->thinkers.ground;
    w->listeners.npcs = makeBenchCrowd(*w->level, kListeners);
    w->listeners.list = w->level->lists[kListNpcs];
    for (Npc* npc : w->listeners.npcs) {
        npc->navItem = npc->navNextItem = npc->navWaypoint = -1;
        if (npc->setup(0, 1) != 0) std::abort();
    }
    return w;
}

World& world() {
    static World* w = buildWorld();
    return *w;
}

void BM_ThousandTicksOfAHundredCharacters(benchmark::State& state) {
    World& w = world();
    enter(*w.level, w.thinkers, 0);
    int64_t thinks = 0, removed = 0, moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < kCrowd; i++) place(*w.thinkers.npcs[i], i);
        state.ResumeTiming();
        for (int32_t t = 0; t < kTicks; t++) {
            w.level->alarm->count = 0;
            for (Npc* npc : w.thinkers.npcs)
                if (npc->isLive()) {
                    npc->update();
                    thinks++;
                }
        }
        for (int32_t i = 0; i < kCrowd; i++) {
            const Npc* npc = w.thinkers.npcs[i];
            removed += npc->isLive() ? 0 : 1;
            moves += npc->x != (i % 10) * 150 - 700 || npc->y != (i / 10) * 150 - 700 ? 1 : 0;
        }
    }
    if (removed == 0 || moves == 0) state.SkipWithError("the crowd did not move on");
    state.SetItemsProcessed(thinks);
    state.counters["removed"] = benchmark::Counter(static_cast<double>(removed), benchmark::Counter::kAvgIterations);
    state.counters["moved"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ThousandTicksOfAHundredCharacters)->Unit(benchmark::kMillisecond);

// Puts a walker back on its start, walking to the far corner.
void placeWalker(Npc& npc, int32_t i) {
    npc.x = 300 + (i % 10) * 350;
    npc.y = 300 + (i / 10) * 350;
    npc.z = 1000;
    npc.snapToGround();
    npc.heading = 0;
    npc.nearHero = 1;
    npc.orderHeld = 0;
    npc.stuckTicks = 0;
    npc.stuckProbe = Vec3{npc.x, npc.y, npc.z};
    npc.velocity = npc.acceleration = Vec3{};
    npc.health = npc.maxHealth();
    npc.state = kNpcIdle;
    npc.setAnimation(1, kPlayLoopForward);
    if (npc.animation) npc.animation->time = 0;
    if (npc.controller) npc.controller->pendingOrder[0] = 0;
    npc.walkTo(kWalkerSpan - npc.x, kWalkerSpan - npc.y, 0);
}

void BM_HundredCharactersWalkAmongFiveHundredBoxes(benchmark::State& state) {
    World& w = world();
    enter(*w.level, w.walkers, kHeroAway);
    int64_t steps = 0, moved = 0, turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gGame->randomSeed = 5000;
        for (int32_t i = 0; i < kCrowd; i++) placeWalker(*w.walkers.npcs[i], i);
        state.ResumeTiming();
        for (int32_t t = 0; t < kTicks; t++) {
            w.level->alarm->count = 0;
            for (Npc* npc : w.walkers.npcs) {
                const int32_t x = npc->x, y = npc->y;
                npc->update();
                steps++;
                moved += npc->x != x || npc->y != y ? 1 : 0;
                // Arrived, or at the end of a detour: on to the other corner.
                if (npc->state == kNpcIdle) {
                    npc->walkTo(kWalkerSpan - npc->x, kWalkerSpan - npc->y, 0);
                    turns++;
                }
            }
        }
    }
    if (moved == 0) state.SkipWithError("nobody walked");
    state.SetItemsProcessed(steps);
    state.counters["moved"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
    state.counters["turns"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HundredCharactersWalkAmongFiveHundredBoxes)->Unit(benchmark::kMillisecond);

// 60 guards in a 10 x 6 grid 150 apart, facing every way, unaware; the
// frame's full list of 512 noises of every kind scattered over them.
void placeListener(Npc& npc, int32_t i) {
    npc.flags = (npc.flags | kEntityLive) & ~kEntityWatching;
    npc.x = (i % 10) * 150 - 700;
    npc.y = (i / 10) * 150 - 450;
    npc.z = 0;
    npc.heading = i * 683;
    npc.state = kNpcIdle;
    npc.health = npc.maxHealth();
    npc.awareness = 0;
    npc.suspicion = 0;
    npc.unseenTicks = 0;
    npc.lastHeardHeroState = -1;
    npc.hearingRule = static_cast<int32_t>(i % 3);
}

void fillNoises(AlarmState& alarm) {
    alarm.count = 0;
    alarm.timer = 0;
    for (int32_t n = 0; n < kNoiseLimit; n++)
        alarm.addNoise(n % 6, (n * 37) % 1800 - 900, (n * 53) % 1200 - 600, (n % 5) * 100 - 200);
}

void BM_SixtyGuardsScanAFullNoiseList(benchmark::State& state) {
    World& w = world();
    enter(*w.level, w.listeners, kHeroAway);
    int64_t scans = 0, alarmed = 0, suspicious = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < kListeners; i++) placeListener(*w.listeners.npcs[i], i);
        fillNoises(*w.level->alarm);
        state.ResumeTiming();
        for (int32_t t = 0; t < kTicks; t++) {
            for (Npc* npc : w.listeners.npcs) npc->scanNoises();
            scans += kListeners;
        }
        for (const Npc* npc : w.listeners.npcs) {
            alarmed += npc->awareness == 2 ? 1 : 0;
            suspicious += npc->awareness == 1 ? 1 : 0;
        }
    }
    if (alarmed == 0) state.SkipWithError("no guard noticed a noise");
    state.SetItemsProcessed(scans * kNoiseLimit);
    state.counters["alarmed"] = benchmark::Counter(static_cast<double>(alarmed), benchmark::Counter::kAvgIterations);
    state.counters["suspicious"] =
        benchmark::Counter(static_cast<double>(suspicious), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SixtyGuardsScanAFullNoiseList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
