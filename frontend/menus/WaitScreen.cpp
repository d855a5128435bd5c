/*
 * Holds a title and a message on the screen and pops on a touch or a select key; update does not
 * pass on to MenuScreen::update, so the usual menu input is not handled.
 */
#include "frontend/menus/WaitScreen.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"

WaitScreen::WaitScreen(Game* g, const char* title, const char* message) : MenuScreen(g), title(title), message(message) {
    menuFlags |= 1;
}

// The back key is no way out: it has no zones and no back.
void WaitScreen::update() {
    if (gTouchSample.down || (game->pressedButtons & kMenuSelectButtons)) game->screenStack.pop(game);
}

void WaitScreen::draw() {
    game->drawSoftKeys();
    if (SpriteBank* font = loadedSpriteBank(game, 20)) font->drawText(title, gLogicalWidth / 2, 15, TextAlign::Centre | TextAlign::Middle, 0);
    // Wrapping at 40 less than the screen's width leaves 20 pixels on either side.
    if (SpriteBank* font = loadedSpriteBank(game, 2))
        font->wrapAndDrawText(message, gLogicalWidth / 2, gLogicalHeight / 2, gLogicalWidth - 40,
                              TextAlign::Centre | TextAlign::Middle);
}
