#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/LevelArchive.h"
#include "level/Level.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tools/formats/LevelArchiveWriter.h"

#include <array>
#include <vector>

namespace {

// The level whose archive carries the input as its one mission block,
// beside the sample data set's files.
constexpr int32_t kLevel = 2;
constexpr char kFile[] = "level02.bar";
// Frames played on a level that loaded.
constexpr int32_t kFrames = 2;

void forgetArchive(Game* game) {
    destroyZeroed(game->levelArchives[kLevel]);
    game->levelArchives[kLevel] = nullptr;
}

}  // namespace

int fuzzMissionBlock(const uint8_t* data, size_t size) {
    // The input's level takes the sample level's place, over the set's
    // libraries.
    if (!fuzz::openSampleLibraries()) return 0;
    fuzz::forgetSampleLevel();
    Game* game = fuzz::game();
    // Only block 4 is packed afresh for each input.
    static const LevelFileLayout layout = simpleLevelLayout(1);
    static const std::array<Bytes, 5> blocks = levelBlocks(layout);
    std::vector<Bytes> file(blocks.begin(), blocks.end());
    file[4] = missionBlockArea({Bytes(data, data + size)}, layout.params);
    const Bytes bytes = barFile(file);
    if (!fuzz::putSampleFile(kFile, bytes.data(), bytes.size())) return 0;
    forgetArchive(game);
    game->currentLevel = kLevel;
    game->currentMission = 0;
    if (game->openLevelArchive(kLevel) != 0) return 0;

    // Load step 3 reads the mission block; the steps and stages around it
    // make the level of what it read, as the loading screen does. A level
    // again of the same archive keeps its models.
    Level& level = *game->level;
    level.clear(true);
    bool ready = true;
    for (int32_t step = 0; step < 3 && ready; step++) ready = level.loadStep(0, step) == 0;
    const bool accepted = ready && level.loadStep(0, 3) == 0;
    bool loaded = accepted && level.loadStep(0, 4) == 0;
    for (int32_t stage = 0; stage < 5 && loaded; stage++) loaded = level.loadStage(stage) >= 0;
    if (loaded) fuzz::playFrames(kFrames);
    // The level and its archive stay until the next input, or the next
    // target, clears them.
    return accepted ? 1 : 0;
}
