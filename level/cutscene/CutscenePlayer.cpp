#include "level/cutscene/CutscenePlayer.h"

#include "core/Game.h"
#include "level/Level.h"

// The events, the actors and the camera shots come with the cutscene
// player; for now a started cutscene has no event left and ends in its
// first frame.
int32_t CutscenePlayer::start(int32_t n, int32_t startVariant) {
    if (!level || n < 0 || n >= level->levelData.cutsceneCount) return 1;
    frameCounter = 0;
    playingEndTable = 0;
    variant = startVariant;
    running = 1;
    record = &level->levelData.cutscenes[n];
    return 0;
}

void CutscenePlayer::update() {
    if (frameCounter >= 0) frameCounter++;
    finish();
}

void CutscenePlayer::finish() {
    playingEndTable = 1;
    running = 0;
    if (!level) return;
    level->shakeFrames = 0;
    if (gGame) gGame->clock.timerPaused &= ~static_cast<uint32_t>(FrameClock::Cutscene);
    level->updateTriggers(level->suspendedItem, level->resumeIndex);
    level->inputLockFrames = 5;
}
