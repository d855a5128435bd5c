#include "frontend/menus/OverwriteQuestionScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/text/LanguagePack.h"
#include "frontend/menus/DifficultyMenuScreen.h"

void OverwriteQuestionScreen::update() {
    if (game->pressedButtons & kMenuSelectButtons)
        game->screenStack.replaceTop(game, createZeroed<DifficultyMenuScreen>(game, getText(81), 0));
    else
        MenuScreen::update();
}
