#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "frontend/Progress.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <vector>

namespace {

constexpr int32_t kRecordRoom = 4096;

}  // namespace

int fuzzProgressRecord(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->progress) return 0;
    Progress& progress = *game->progress;
    // The game as it was, to go back to after the input.
    const Progress before = progress;
    const int32_t level = game->currentLevel, mission = game->currentMission;
    const int32_t layout = game->requestedLayoutMode, layoutPending = game->layoutChangePending;
    // Read as a level restore reads it (the difficulty kept) and as the
    // boot screen reads it (the difficulty taken).
    MemoryStream in(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    const bool accepted = progress.read(&in, false) == 1;
    MemoryStream again(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    progress.read(&again, true);
    // The front end's questions and a level's start over what was read,
    // in every slot a level and mission can name.
    for (int32_t l = -1; l <= 17; l += 3) {
        game->currentLevel = l;
        game->currentMission = l & 3;
        progress.hasSavedGame();
        progress.hasFullLevelSave();
        progress.savedLevel();
        progress.savedMission();
        progress.beginLevel();
        progress.restoreLevelEntry();
        progress.updateUnlocks();
        progress.recordReached(l, l & 3);
    }
    std::vector<uint8_t> out(kRecordRoom);
    MemoryStream written(out.data(), kRecordRoom);
    progress.write(&written);
    progress = before;
    game->currentLevel = level;
    game->currentMission = mission;
    game->requestedLayoutMode = layout;
    game->layoutChangePending = layoutPending;
    return accepted ? 1 : 0;
}
