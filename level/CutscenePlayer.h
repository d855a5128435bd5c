// The level's player of in-engine cutscenes; for now whether one plays.
#pragma once

#include <cstdint>

struct CutscenePlayer {
    // 1 while a cutscene plays.
    int32_t running = 0;
};
