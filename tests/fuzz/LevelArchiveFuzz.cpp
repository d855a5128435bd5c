#include "core/Game.h"
#include "core/files/LevelArchive.h"
#include "core/Memory.h"
#include "level/Level.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

// The level whose file the input stands for; its music override applies.
constexpr int32_t kLevel = 1;
constexpr char kFile[] = "level01.bar";

void forget(Game* game) {
    destroyZeroed(game->levelArchives[kLevel]);
    game->levelArchives[kLevel] = nullptr;
}

}  // namespace

int fuzzLevelArchive(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !fuzz::putFile(kFile, data, size)) return 0;
    // Level 1's record and the level's mission tables go.
    fuzz::forgetSampleLevel();
    forget(game);
    // Opened afresh, then again from the record the game keeps, also after
    // the level's tables went with another level.
    const bool accepted = game->openLevelArchive(kLevel) == 0;
    if (accepted && game->openLevelArchive(kLevel) == 0 && game->level) {
        game->level->freeMissionTables();
        game->openLevelArchive(kLevel);
    }
    forget(game);
    return accepted ? 1 : 0;
}
