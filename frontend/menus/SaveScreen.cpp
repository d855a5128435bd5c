/*
 * Writes the save buffer in a single update and then pops, or gives way to a black error screen
 * whose empty update leaves no way on.
 */
#include "frontend/menus/SaveScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/SaveBuffer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"

SaveScreen::SaveScreen(Game* g) : Screen(g) {
    // Whatever the record held is about to be in the file.
    if (game->progress) game->progress->changed = 0;
}

int32_t SaveScreen::isKind(int32_t kind) { return kind == KindSave; }

void SaveScreen::update() {
    // A missing buffer counts as a failed write.
    if (game->saveBuffer && game->saveBuffer->writeFile() >= 0)
        game->screenStack.pop(game);
    else
        game->screenStack.replaceTop(game, createZeroed<SaveErrorScreen>(game));
}

SaveErrorScreen::SaveErrorScreen(Game* g) : Screen(g), message(getText(72)) {}

void SaveErrorScreen::draw() {
    Surface& s = game->frameSurface;
    // The fill needs no sprite bank, so without the font the screen is still cleared to black.
    s.setColour(0xFF000000);
    s.fillRect(0, 0, gLogicalWidth, gLogicalHeight);
    if (SpriteBank* font = loadedSpriteBank(game, 2))
        font->drawMultilineText(message, gLogicalWidth / 2, gLogicalHeight / 2, TextAlign::Centre | TextAlign::Middle);
}
