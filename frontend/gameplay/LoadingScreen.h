// The screen between a menu (or a mission's end) and play: it fades, saves
// the progress and loads the level one step per tick.
#pragma once

#include "core/screens/Screen.h"

class LoadingScreen : public Screen {
public:
    // mode 0: no fade; otherwise fadeStart 0 fades out and in, any other
    // value fades in from that level.
    LoadingScreen(Game* game, int32_t mode, int32_t fadeStart, int32_t checkpointRestart);
    // The load steps come with the level's loading.
    void update() override {}

    uint8_t started = 0;
    int32_t spinnerFrame = 0;
    int32_t dotCount = 0;
    int32_t mode;
    int32_t fadeLevel = 0;
    int32_t fadePhase = 0;
    uint8_t checkpointRestart;
};
