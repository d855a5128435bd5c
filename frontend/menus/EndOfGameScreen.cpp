#include "frontend/menus/EndOfGameScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "level/Level.h"

namespace {

constexpr int32_t kTitleText = 90;
constexpr int32_t kFirstEndingText = 89;
constexpr int32_t kLaterEndingText = 91;
constexpr int32_t kTitleFont = 20;
constexpr int32_t kTextFont = 3;
constexpr int32_t kMenuBank = 6;
constexpr int32_t kPictureFrame = 36;
constexpr int32_t kTextLineSpacing = 6;
// The main menu's new game item.
constexpr int32_t kNewGameIndex = 1;

}  // namespace

int32_t EndOfGameScreen::enter() {
    // Leaving the level for the menus unloads it and loads the closing
    // section of texts.
    game->leaveLevel();
    return 0;
}

void EndOfGameScreen::update() {
    if ((game->pressedButtons & kMenuSelectButtons) || gTouchSample.down == 1) finish();
}

void EndOfGameScreen::onZoneClicked(int32_t, TouchZone*) { finish(); }

void EndOfGameScreen::finish() {
    game->progress->unlockBits |= kProgressGameCompleted;
    MainMenuScreen* menu = MainMenuScreen::returnTo(game);
    if (!menu) return;
    menu->selected = kNewGameIndex;
    menu->pressed = -1;
    // The save buffer still holds the last checkpoint, made before the game
    // was completed: the record goes in again, so the file keeps the
    // completion.
    game->level->saveProgressOnly();
    // A save screen that cannot be made shows the out-of-memory screen.
    game->screenStack.push(game, createZeroed<SaveScreen>(game));
}

void EndOfGameScreen::draw() {
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    game->drawSoftKeys();
    if (SpriteBank* font = loadedSpriteBank(game, kTitleFont))
        font->drawText(getText(kTitleText), w / 2, 15, TextAlign::Centre | TextAlign::Middle, 0);
    SpriteBank* menu = loadedSpriteBank(game, kMenuBank);
    const int32_t pw = menu ? menu->frameWidth(kPictureFrame) : 0, ph = menu ? menu->frameHeight(kPictureFrame) : 0;
    if (menu) menu->drawFrame(kPictureFrame, (w - pw) / 2, (h - ph) / 2, 0);
    SpriteBank* font = loadedSpriteBank(game, kTextFont);
    if (!font) return;
    const int32_t oldSpacing = font->lineSpacing;
    font->lineSpacing = kTextLineSpacing;
    const bool again = (game->progress->unlockBits & kProgressGameCompleted) != 0;
    font->wrapAndDrawText(getText(again ? kLaterEndingText : kFirstEndingText), w / 2, h / 2, pw - 10,
                          TextAlign::Centre | TextAlign::Middle);
    font->lineSpacing = oldSpacing;
}
