// The characters' think: 100 characters of five types in eight kinds of
// state (standing, walking, running, knocked down, in a scripted wait,
// fading corpses, looking around, archers ready) thinking for 1,000 ticks
// on a floor, near the hero. Every run starts from the same placing.
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "tools/formats/ModelWriter.h"
#include "tests/support/RenderScenes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kCrowd = 100;
constexpr int32_t kTicks = 1000;
constexpr int32_t kAnimations = 460;
constexpr int32_t kTypes[] = {0, 2, 12, 18, 3};

struct World {
    Level* level = nullptr;
    std::vector<Npc*> crowd;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

// The body every character shares: one triangle, eight frames an
// animation, twelve for the knock-down.
Bytes bodyModel() {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.vertexCount = 3;
    part.flags = 0x01;
    part.faces.push_back(KeyframeFaceLayout{});
    layout.parts.push_back(part);
    for (int32_t a = 0; a < kAnimations; a++) {
        KeyframeAnimationLayout animation;
        for (int32_t f = 0; f < (a == 52 ? 12 : 8); f++)
            animation.frames.push_back({0, static_cast<int16_t>(-f * 16), 0, 0, 0, 0, 100, 0, 0, 0, 100, 0});
        layout.animations.push_back(animation);
    }
    return writeKeyframeModel(layout);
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
    npc.calls = NpcCallLog{};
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

    std::vector<ObjectLibraryItem> items{{0, bodyModel()}};
    for (uint16_t id : {17, 42, 79, 146, 147, 148}) items.push_back({id, stillKeyframeModel()});
    // A floor of 40 x 40 m around the crowd.
    openBenchFloor(*w->level, items);

    w->crowd = makeBenchCrowd(*w->level, kCrowd);
    for (int32_t i = 0; i < kCrowd; i++) {
        Npc* npc = w->crowd[i];
        npc->navItem = npc->navNextItem = npc->navWaypoint = -1;
        if (npc->setup(kTypes[i % 5], i % 4) != 0) std::abort();
    }
    return w;
}

World& world() {
    static World* w = buildWorld();
    return *w;
}

void BM_ThousandTicksOfAHundredCharacters(benchmark::State& state) {
    World& w = world();
    int64_t thinks = 0, removed = 0, moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < kCrowd; i++) place(*w.crowd[i], i);
        state.ResumeTiming();
        for (int32_t t = 0; t < kTicks; t++) {
            w.level->alarm->count = 0;
            for (Npc* npc : w.crowd)
                if (npc->isLive()) {
                    npc->update();
                    thinks++;
                }
        }
        for (const Npc* npc : w.crowd) {
            removed += npc->isLive() ? 0 : 1;
            moves += npc->calls.times(NpcCall::MoveWithCollision);
        }
    }
    if (removed == 0 || moves == 0) state.SkipWithError("the crowd did not move on");
    state.SetItemsProcessed(thinks);
    state.counters["removed"] = benchmark::Counter(static_cast<double>(removed), benchmark::Counter::kAvgIterations);
    state.counters["steps"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ThousandTicksOfAHundredCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
