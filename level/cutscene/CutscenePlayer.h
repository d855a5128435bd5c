// The level's player of in-engine cutscenes.
#pragma once

#include <cstdint>

struct Level;

struct CutscenePlayer {
    int32_t running = 0;  // 1 while a cutscene plays
    Level* level = nullptr;
};
