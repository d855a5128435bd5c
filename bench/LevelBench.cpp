// Level runtime figures: a level archive of a few thousand items loaded end
// to end through its load steps and stages, and a thousand updates of a busy
// level (trigger zones tested every frame, kill zones, characters, props).
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/files/Archive.h"
#include "core/files/LevelArchive.h"
#include "frontend/Progress.h"
#include "graphics/Renderer.h"
#include "level/Level.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tests/support/TempDir.h"
#include "tools/formats/TextureWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Two benchmarks share one fixture, Bed, which builds the global gGame by hand, writes small
// library files and a generated level archive into a temporary folder, and loads them back through
// the game's own loading calls. busyLevel generates the items, putLevel writes them to disk, and
// load runs the steps in order, so putLevel has to come before load. The first benchmark repeats
// the load; the second loads once and then times the updates. Almost everything is reached through
// gGame, which Bed sets without looking at its old value, so only one Bed may exist at a time.
constexpr int kLevelNumber = 3;

// The game, its renderer and its level over a folder of level files.
struct Bed {
    // As a member the folder is destroyed after the destructor body has run, so it outlives the
    // level and the archives read from it.
    TempDir folder;
    // The renderer is given a raw pointer into this buffer, so it must stay 400 x 240, like the
    // viewport, and must not be resized while the renderer exists.
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);

    Bed() {
        gLogicalWidth = 400;
        gLogicalHeight = 240;
        // Placement new on a plain block, which is why the destructor calls ~Game and freeBlock
        // separately instead of using delete. It comes first because the lines after it store
        // through gGame.
        gGame = new (allocPlain(sizeof(Game))) Game;
        gGame->randomSeed = 5000;
        gGame->sharedRuntime = createZeroed<SharedRuntime>();
        gGame->sharedRuntime->animationStep = 1706;
        gGame->renderer = createZeroed<Renderer>();
        uint8_t* scratch = nullptr;
        int32_t words = 0;
        // The || keeps the depth buffer from being allocated unless init succeeded. The two output
        // values are needed only for the call.
        if (gGame->renderer->init() != 0 || gGame->renderer->allocateDepthBuffer(&scratch, &words) != 0) std::abort();
        gGame->renderer->setViewport(frame.data(), 0, 0, 400, 240);
        gGame->progress = createZeroed<Progress>();
        gGame->progress->healthLevel = 5;
        std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
        // Each level number gets a name, though putLevel writes only one of the files. The pattern
        // must match the one in putLevel: level 3 becomes level03.bar in both.
        for (int i = 0; i < kLevelCount; i++)
            std::snprintf(gGame->levelFileNames[i], sizeof gGame->levelFileNames[i], "level%02d.bar", i);
        gGame->level = createZeroed<Level>();
        gGame->currentLevel = kLevelNumber;
        gGame->currentMission = 0;
        if (!writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary(levelLoadModels()))) std::abort();
        TextureImage image = solidTexture(8, 8, 0, {0, 0x7FFF}, 1);
        if (!writeFileBytes(folder.file("textureslib.bar"), writeTextureLibrary({{82, writeTexture(image)}})))
            std::abort();
        // Both library files must be on disk before this point, and the level must exist, because
        // level() dereferences gGame->level.
        if (level().objectLibrary.open() != 0 || level().textureLibrary.open() != 0) std::abort();
    }
    // The level goes first, while the objects it was loaded with still exist, and gGame goes last
    // because each earlier step finds its object through it. Clearing the pointer leaves no
    // dangling game for the next Bed.
    ~Bed() {
        destroyZeroed(gGame->level);
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
        destroyZeroed(gGame->progress);
        destroyZeroed(gGame->renderer);
        destroyZeroed(gGame->sharedRuntime);
        Archive::freeSharedBuffers();
        gGame->~Game();
        freeBlock(gGame);
        gGame = nullptr;
    }
    static Level& level() { return *gGame->level; }

    void putLevel(const LevelDataFile& data) {
        MissionContent mission;
        mission.collision = terrainBlock(20, 20, metres(1), 50);
        mission.data = data;
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.bar", kLevelNumber);
        if (!writeFileBytes(folder.file(name), levelArchiveFile(wholeLevelLayout({mission})))) std::abort();
        // Archive objects from an earlier file are dropped so that the next load opens the new
        // one. Nulling each slot also keeps the destructor from destroying the same archive twice.
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
    }
    // As the loading screen: the archive, the clear, the steps, the stages.
    int32_t load() {
        // A negative code is a failure and is passed on unchanged, while other codes count as
        // success. The result is therefore 0 or negative, and a failure part way leaves the level
        // partly loaded.
        if (const int32_t code = gGame->openLevelArchive(kLevelNumber); code < 0) return code;
        level().clear(false);
        for (int32_t step = 0; step < 5; step++)
            if (const int32_t code = level().loadStep(0, step); code < 0) return code;
        for (int32_t stage = 0; stage < 5; stage++)
            if (const int32_t code = level().loadStage(stage); code < 0) return code;
        return 0;
    }
};

LevelDataFile::Item item(int16_t type, int16_t x, int16_t y, int16_t z) {
    LevelDataFile::Item it;
    it.type = type;
    it.x = x;
    it.y = y;
    it.z = z;
    return it;
}

// A level of `n` items: guard posts with spawn waypoints, props, trigger
// zones of every kind (a few of them kill zones), timed points and volumes,
// with scripts the zones run.
LevelDataFile busyLevel(int n) {
    LevelDataFile data;
    // This item stands outside the cycle of kinds, so the loop starts at 1 and the list has
    // exactly n items for any n from 1 up.
    data.items.push_back(item(6, 1000, 1000, 0));
    for (int i = 1; i < n; i++) {
        // The multipliers scatter the items over a 2000 x 2000 square: item 100 lands at (1700,
        // 1300). Places repeat after 2000 items, so item 2001 shares its spot with item 1.
        const int16_t x = static_cast<int16_t>((i * 37) % 2000), y = static_cast<int16_t>((i * 53) % 2000);
        LevelDataFile::Item it;
        switch (i % 6) {
            case 0:
                it = item(0, x, y, 0);
                for (int w = 0; w < 2; w++) {
                    LevelDataFile::Waypoint p;
                    // Only multiples of 6 get here, so this alternates between posts: item 6 gets
                    // 0 and item 12 gets 2.
                    p.flags = i % 12 == 0 ? 2 : 0;
                    p.x = static_cast<int16_t>(10 * w);
                    it.waypoints.push_back(p);
                }
                break;
            case 1:
                it = item(8, x, y, 0);
                // The fourth entry alternates along this kind: items 1 and 13 get 0x80, item 7
                // gets 0x2.
                it.listA = {0, 0, 0, static_cast<int16_t>(i % 4 == 1 ? 0x80 : 0x2), 0};
                break;
            case 2:
            case 3: {
                static const int16_t flags[] = {0x4, 0x20, 0x40, 0x10, 0x80, 0x400, 0x204};
                it = item(4, x, y, 0);
                // Items 2 and 3 of each group of six share i / 6 and so the same flags, but differ
                // in shape. Index 6 gives 0x204, the one value holding the 0x200 bit: 38 / 6 is 6,
                // so items 38 and 39 are the first kill zones, and two more follow every 42 items.
                it.flags = flags[(i / 6) % 7];
                it.shape = static_cast<int16_t>(1 + i % 2);
                it.size1 = 80;
                it.size2 = 60;
                it.listA = {0, 0, 200};
                // i % 3 stays within the three scripts added at the end, so a zone never names a
                // script that isn't there.
                it.script = static_cast<int16_t>(i % 3);
                break;
            }
            case 4:
                it = item(9, x, y, 0);
                it.listA = {0};
                break;
            default:
                it = item(11, x, y, 0);
                it.listA = {100, 100, 100, 10, 0, 1};
                break;
        }
        data.items.push_back(it);
    }
    using Command = LevelDataFile::Command;
    for (int s = 0; s < 3; s++) {
        LevelDataFile::Script script;
        script.commands = {Command{143, {static_cast<int16_t>(s)}}, Command{306, {6, 1}}, Command{326, {7, 100}},
                           Command{401, {0, 0, 1, 5}}};
        data.scripts.push_back(script);
    }
    return data;
}

// The archive is written once, before timing. Each round then covers dropping the old archive
// objects and a complete load over the level left by the round before, which load clears first.
void BM_LoadLevelArchive(benchmark::State& state) {
    Bed bed;
    bed.putLevel(busyLevel(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // A fresh read of the archive each time, as a new visit makes.
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
        if (bed.load() != 0) {
            state.SkipWithError("the level did not load");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadLevelArchive)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The level is loaded once and not reset between rounds, so each round of 1000 updates carries on
// from the state the last one left.
void BM_ThousandLevelUpdates(benchmark::State& state) {
    Bed bed;
    bed.putLevel(busyLevel(3000));
    if (bed.load() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    Level& level = Bed::level();
    // The kill zones as the loading screen records them.
    level.killZoneCount = 0;
    // The limit is tested before the store, so a level with more kill zones than the array holds
    // keeps just the first ones in item order.
    for (int32_t i = 0; i < level.levelData.itemCount && level.killZoneCount < kKillZoneLimit; i++)
        if (level.levelData.items[i].type == 4 && (level.levelData.items[i].flags & 0x200))
            level.killZones[level.killZoneCount++] = static_cast<int16_t>(i);
    for (auto _ : state) {
        for (int frame = 0; frame < 1000; frame++) level.update();
        benchmark::DoNotOptimize(level.frameCounter);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandLevelUpdates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
