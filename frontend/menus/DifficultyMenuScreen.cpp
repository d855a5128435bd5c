#include "frontend/menus/DifficultyMenuScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "frontend/Progress.h"
#include "frontend/menus/IntroTextScreen.h"

void DifficultyMenuScreen::update() {
    if (changeOnly) {
        game->screenStack.pop(game);
        return;
    }
    // A new game: level 1, mission 0, with the completed bit kept.
    game->progress->reset(false);
    game->currentLevel = 1;
    game->currentMission = 0;
    game->progress->difficulty = 0;
    game->screenStack.replaceTop(game, createZeroed<IntroTextScreen>(game));
}
