// The hero's frame: input and update on a level-sized collision world of
// 10,000 triangles and 500 crates, with 50 characters near his way.
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kFrames = 10000;
constexpr int32_t kCrowd = 50;
// He starts in the middle of the 50 x 100 m terrain.
constexpr int32_t kStartX = 25 * 65536, kStartY = 50 * 65536;

struct World {
    Level* level = nullptr;
    Hero* hero = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;

    TempDir folder;
    std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
    if (!writeFileBytes(folder.file("objectslib.bar"), stillModelLibrary(heroModelIds())) ||
        w->level->objectLibrary.open() != 0)
        std::abort();

    // 50 x 100 cells of 1 m: 10,000 triangles, and 500 crates on them.
    const Bytes bytes = collisionBlockBytes(terrainBlock(50, 100, metres(1), 500));
    w->level->collision = createZeroed<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (!w->level->collision || w->level->collision->load(in) != 0) std::abort();
    if (w->level->createHero() != 0) std::abort();
    w->hero = w->level->hero;

    // The crowd: along his way, a pace apart, some of them guards.
    const std::vector<Npc*> crowd = makeBenchCrowd(*w->level, kCrowd);
    for (int32_t i = 0; i < kCrowd; i++) {
        Npc* npc = crowd[i];
        npc->x = 2500 + (i % 10) * 150 - 700;
        npc->y = 5000 + (i / 10) * 300 - 700;
        npc->heading = i * 400;
        npc->health = 100;
        npc->classMask = i % 5 == 0 ? 2 : 1;
    }
    return w;
}

World& world() {
    static World* w = buildWorld();
    return *w;
}

void resetHero(Hero& h) {
    h.physPosition = Vec3{kStartX, kStartY, metres(3)};
    h.safePosition = h.physPosition;
    for (int32_t k = 0; k < 3; k++) h.velocity[k] = h.acceleration[k] = 0;
    h.facing = h.targetHeading = 1024;
    h.setState(HeroFall);
    h.health = h.maxHealth();
    h.onGroundByte = 0;
    h.standingNode = nullptr;
    h.standingGround = CollisionHit{};
    h.bumpCooldown = 0;
    h.runFrames = h.walkFrames = 0;
    h.stepDownRetries = 0;
    h.jumpLatch = 0;
}

// Runs in turns to the right, up, left and down, and jumps every second.
// The run and the jump are started here as the button reactions will.
void BM_HeroFrames(benchmark::State& state) {
    World& w = world();
    Hero& h = *w.hero;
    static const ButtonMask kPads[4] = {Button::Right, Button::Up, Button::Left, Button::Down};
    int64_t moved = 0, jumps = 0, airborne = 0;
    for (auto _ : state) {
        resetHero(h);
        gGame->randomSeed = 5000;
        for (int32_t f = 0; f < kFrames; f++) {
            gGame->heldButtons = kPads[(f / 250) & 3] | (f % 60 < 2 ? ButtonMask{Button::Action} : ButtonMask{0});
            gGame->pressedButtons = f % 250 == 0 ? kPads[(f / 250) & 3] : ButtonMask{0};
            h.handleInput(gGame->heldButtons, gGame->pressedButtons);
            if (h.onGroundByte && h.state != HeroJump) {
                if (h.jumpRequest) {
                    h.jumpLatch = 1;
                    h.velocity[2] = 12000;
                    h.setState(HeroJump);
                    jumps++;
                } else if (h.state != HeroRun) {
                    h.setState(HeroRun);
                }
            } else if (h.state == HeroJump && h.velocity[2] <= 0 && h.onGroundByte) {
                h.setState(HeroRun);
            }
            if (h.state == HeroRun || h.state == HeroJump) h.steerToward(h.padHeading);
            const Vec3 before = h.physPosition;
            h.update();
            moved += std::llabs(static_cast<int64_t>(h.physPosition.x) - before.x) +
                     std::llabs(static_cast<int64_t>(h.physPosition.y) - before.y);
            airborne += h.onGroundByte ? 0 : 1;
        }
    }
    if (jumps == 0 || moved == 0) state.SkipWithError("the hero neither ran nor jumped");
    state.counters["metres_a_run"] = static_cast<double>(moved) / 65536.0 / static_cast<double>(state.iterations());
    state.counters["jumps_a_run"] = static_cast<double>(jumps) / static_cast<double>(state.iterations());
    state.counters["air_frames_a_run"] = static_cast<double>(airborne) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_HeroFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
