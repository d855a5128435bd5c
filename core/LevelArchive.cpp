#include "core/LevelArchive.h"

#include "core/Game.h"

LevelArchive::~LevelArchive() {}

// Level files are read once the archive reader exists.
int32_t Game::openLevelArchive(int32_t) { return -3; }

int32_t levelMusicOverride(int32_t level) {
    switch (level) {
        case 1: case 12: return 37;
        case 2: case 3: case 7: return 38;
        case 4: case 8: case 9: case 13: return 39;
        case 5: case 6: case 10: case 11: return 40;
        default: return 0;
    }
}
