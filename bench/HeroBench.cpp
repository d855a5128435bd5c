// The hero's frame: input and update on a level-sized collision world of
// 10,000 triangles and some 500 crates, running a round with a jump every
// second, past 50 characters that stand beside his way.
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFrames = 10000;
constexpr int32_t kCrowd = 50;
constexpr int32_t kHeroStateCount = 123;
constexpr int32_t kHeroAnimations = 460;
// His round: a 20 m square in the middle of the 50 x 100 m terrain, run
// corner to corner; he starts at the first corner.
constexpr int32_t kRoundCorners[4][2] = {{15, 40}, {35, 40}, {35, 60}, {15, 60}};
constexpr int32_t kCornerReach = 65536;  // 1 m
// The crowd stands in a ring this far outside the round (world units).
constexpr int32_t kCrowdOffset = 500;

// A crate within 1.5 m of a side of his round.
bool onTheRound(const CollisionBlock::Box& b) {
    const int64_t margin = metres(1) * 3 / 2;
    for (int32_t k = 0; k < 4; k++) {
        const int32_t* a = kRoundCorners[k];
        const int32_t* c = kRoundCorners[(k + 1) & 3];
        const int64_t lx = int64_t{std::min(a[0], c[0])} * 65536 - margin;
        const int64_t hx = int64_t{std::max(a[0], c[0])} * 65536 + margin;
        const int64_t ly = int64_t{std::min(a[1], c[1])} * 65536 - margin;
        const int64_t hy = int64_t{std::max(a[1], c[1])} * 65536 + margin;
        if (b.maxX >= lx && b.minX <= hx && b.maxY >= ly && b.minY <= hy) return true;
    }
    return false;
}

// His body: one triangle, and every animation eight frames long without
// root motion, so that his moves end as they would and only his speeds
// move him; the attachments are still.
Bytes heroBody() {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.faces.push_back(KeyframeFaceLayout{});
    layout.parts.push_back(part);
    KeyframeAnimationLayout animation;
    for (int32_t f = 0; f < 8; f++) animation.frames.push_back({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0});
    layout.animations.assign(kHeroAnimations, animation);
    return writeKeyframeModel(layout);
}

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
    std::vector<ObjectLibraryItem> models{{0, heroBody()}};
    for (uint16_t id : heroModelIds())
        if (id != 0) models.push_back({id, stillKeyframeModel()});
    if (!writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary(models)) ||
        w->level->objectLibrary.open() != 0)
        std::abort();

    // 50 x 100 cells of 1 m: 10,000 triangles, and 500 crates on them but
    // for those on his round, which he would run against without end.
    CollisionBlock terrain = terrainBlock(50, 100, metres(1), 500);
    std::erase_if(terrain.boxes, onTheRound);
    const Bytes bytes = collisionBlockBytes(terrain);
    w->level->collision = createZeroed<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (!w->level->collision || w->level->collision->load(in) != 0) std::abort();
    if (w->level->createHero() != 0) std::abort();
    w->hero = w->level->hero;

    // The crowd: around his round, 5 m outside it, some of them guards.
    const std::vector<Npc*> crowd = makeBenchCrowd(*w->level, kCrowd);
    const int32_t x0 = kRoundCorners[0][0] * 100 - kCrowdOffset, x1 = kRoundCorners[1][0] * 100 + kCrowdOffset;
    const int32_t y0 = kRoundCorners[0][1] * 100 - kCrowdOffset, y1 = kRoundCorners[2][1] * 100 + kCrowdOffset;
    for (int32_t i = 0; i < kCrowd; i++) {
        Npc* npc = crowd[i];
        // Twelve or thirteen a side, evenly along it.
        const int32_t side = i % 4, along = i / 4;
        const int32_t ax = x0 + (x1 - x0) * along / 13, ay = y0 + (y1 - y0) * along / 13;
        npc->x = side == 0 ? ax : side == 1 ? x1 : side == 2 ? x1 - (ax - x0) : x0;
        npc->y = side == 0 ? y0 : side == 1 ? ay : side == 2 ? y1 : y1 - (ay - y0);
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
    h.physPosition = Vec3{kRoundCorners[0][0] * 65536, kRoundCorners[0][1] * 65536, metres(3)};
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

// The pad toward the next corner of the round; the corner moves on once he
// is within a metre of it.
ButtonMask padTowardTheRound(const Hero& h, int32_t& corner) {
    int64_t dx = 0, dy = 0;
    for (int32_t tries = 0; tries < 4; tries++) {
        dx = int64_t{kRoundCorners[corner][0]} * 65536 - h.physPosition.x;
        dy = int64_t{kRoundCorners[corner][1]} * 65536 - h.physPosition.y;
        if (std::llabs(dx) >= kCornerReach || std::llabs(dy) >= kCornerReach) break;
        corner = (corner + 1) & 3;
    }
    // A diagonal while both ways are long, so that a push aside is made up.
    const ButtonMask alongX = dx > 0 ? Button::Right : Button::Left, alongY = dy > 0 ? Button::Up : Button::Down;
    if (std::llabs(dx) >= kCornerReach && std::llabs(dy) >= kCornerReach) return alongX | alongY;
    return std::llabs(dx) >= std::llabs(dy) ? alongX : alongY;
}

// Runs his round under the pad, as a player would, and presses the jump
// key every second; his own button reactions start the runs and jumps.
void BM_HeroFrames(benchmark::State& state) {
    World& w = world();
    Hero& h = *w.hero;
    int64_t moved = 0, jumps = 0, airborne = 0;
    int64_t framesIn[kHeroStateCount] = {};
    for (auto _ : state) {
        resetHero(h);
        gGame->randomSeed = 5000;
        int32_t corner = 1;
        ButtonMask lastPad = 0;
        for (int32_t f = 0; f < kFrames; f++) {
            const ButtonMask pad = padTowardTheRound(h, corner);
            const bool jumpKey = f % 60 < 2;
            gGame->heldButtons = pad | (jumpKey ? ButtonMask{Button::Action} : ButtonMask{0});
            gGame->pressedButtons = (pad != lastPad ? pad : ButtonMask{0}) |
                                    (f % 60 == 0 ? ButtonMask{Button::Action} : ButtonMask{0});
            lastPad = pad;
            const int32_t stateBefore = h.state;
            h.handleInput(gGame->heldButtons, gGame->pressedButtons);
            const Vec3 before = h.physPosition;
            h.update();
            if (h.state == HeroJump && stateBefore != HeroJump) jumps++;
            moved += std::llabs(static_cast<int64_t>(h.physPosition.x) - before.x) +
                     std::llabs(static_cast<int64_t>(h.physPosition.y) - before.y);
            airborne += h.onGroundByte ? 0 : 1;
            if (h.state >= 0 && h.state < kHeroStateCount) framesIn[h.state]++;
        }
    }
    if (jumps == 0 || moved == 0) state.SkipWithError("the hero neither ran nor jumped");
    const double runs = static_cast<double>(state.iterations());
    state.counters["metres_a_run"] = static_cast<double>(moved) / 65536.0 / runs;
    state.counters["jumps_a_run"] = static_cast<double>(jumps) / runs;
    state.counters["air_frames_a_run"] = static_cast<double>(airborne) / runs;
    // The states the frames covered, each as its share of the frames.
    const double all = runs * kFrames;
    for (int32_t k = 0; k < kHeroStateCount; k++)
        if (framesIn[k]) state.counters["state_" + std::to_string(k)] = static_cast<double>(framesIn[k]) / all;
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_HeroFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
