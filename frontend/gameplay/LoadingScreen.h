// The screen between a menu (or a mission's end) and play: it fades, saves
// the progress and loads the level one step per tick, then hands over to
// the screen that plays the level.
#pragma once

#include "core/screens/Screen.h"

struct Game;

class LoadingScreen : public Screen {
public:
    // mode 0: no fade; otherwise fadeStart 0 fades out and in, any other
    // value fades in from that level.
    LoadingScreen(Game* game, int32_t mode, int32_t fadeStart, int32_t checkpointRestart);
    int32_t enter() override;
    void update() override;
    void draw() override;

    uint8_t started = 0;
    int32_t spinnerFrame = 0;
    int32_t dotCount = 0;
    int32_t mode;
    int32_t fadeLevel = 0;
    // 0 fading out, 1 fading in, 2 fade done.
    int32_t fadePhase = 0;
    // Reloading to restart from the checkpoint keeps the level's models.
    uint8_t checkpointRestart;

private:
    void saveProgress();
    void handOver();
    // Which level, step and file failed, on the standard error.
    void reportFailure(int32_t code);
};

// One step of a normal level, numbered by the shared runtime's loading
// step: 0 step done, 1 level ready, negative on failure (the step stays).
int32_t loadLevelStep(Game* game, bool keepModels);
// The steps of the two mini-game levels 14 and 15: 0, or 1 when ready.
int32_t loadInterrogationLevelStep(Game* game);
int32_t loadUncoverLevelStep(Game* game);

// The level and mission numbers under the title, as the player counts them.
struct ShownLevelNumbers {
    int32_t level;
    int32_t mission;
};
ShownLevelNumbers shownLevelNumbers(int32_t level, int32_t mission);
