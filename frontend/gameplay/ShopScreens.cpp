#include "frontend/gameplay/ShopScreens.h"

#include "core/Game.h"
#include "frontend/Progress.h"
#include "level/Level.h"

void LevelMenuScreen::back() {
    game->hud.hudRefresh = 1;
    if (Level* level = game->level) {
        level->inputLockFrames = 5;
        level->tutorialEvent = 0;
        if (level->newUnlockPending) {
            if (game->progress) game->progress->seenUnlockBits = game->progress->unlockBits;
            level->newUnlockPending = 0;
        }
    }
    game->screenStack.pop(game);
}
