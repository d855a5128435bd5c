#include "frontend/menus/SoundQuestionScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "frontend/menus/TitleScreen.h"

void SoundQuestionScreen::update() {
    if (game->pressedButtons & kMenuSelectButtons) game->screenStack.replaceTop(game, createZeroed<TitleScreen>(game));
}
