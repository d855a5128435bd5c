#include "core/screens/OutOfMemoryScreen.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"

void OutOfMemoryScreen::update() {
    Surface& s = game->frameSurface;
    s.colour = 0;
    s.pixelColour = 0x8000;
    s.fillRect(0, 0, gLogicalWidth, gLogicalHeight);
    // Bank 2 may never have loaded: then the black screen is all there is.
    SpriteBank* font = loadedSpriteBank(game, 2);
    if (!font) return;
    font->useFirstPalette();
    font->drawMultilineText("Error!!!", gLogicalWidth / 2, gLogicalHeight / 2 - 30, 0x01);
}
