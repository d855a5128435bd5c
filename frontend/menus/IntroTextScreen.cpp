/*
 * Shows a level's picture with its story rising through a clipped window, and moves on to the
 * loading screen at a key, a tap or a scroll of -1. enter loads the picture banks and picks text
 * and picture from the current level and mission; refresh works out the window. update and draw
 * share scroll: update moves it, while draw limits it, because the text's height is known only
 * after wrapping.
 */
#include "frontend/menus/IntroTextScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/gameplay/LoadingScreen.h"

namespace {

constexpr int32_t kPictureBank = 10;
constexpr int32_t kMorePicturesBank = 11;
constexpr int32_t kFontBank = 64;
constexpr SoundId kTitleMusic = 35;
constexpr int32_t kPromptText = 49;

// The story of a level (and mission), 0 for a level without its own.
uint8_t storyText(int32_t level, int32_t mission) {
    // Only level 2 looks at the mission: mission 3 gives 190, any other 189. For 0 enter leaves
    // textId as it was.
    switch (level) {
        case 1: return 188;
        case 2: return mission == 3 ? 190 : 189;
        case 3: return 191;
        case 5: return 192;
        case 7: return 193;
        case 9: return 194;
        default: return 0;
    }
}

}  // namespace

IntroTextScreen::IntroTextScreen(Game* g) : Screen(g), scroll(gLogicalHeight / 4) {}

int32_t IntroTextScreen::enter() {
    game->needFlagsA[kPictureBank] = 1;
    game->needFlagsA[kMorePicturesBank] = 1;
    if (game->loadSpriteBanks() < 0) return -1;
    if (uint8_t story = storyText(game->currentLevel, game->currentMission)) textId = story;
    // Level 1 shows picture 0. The level must be at least 1, as 0 would wrap to 255.
    picture = static_cast<uint8_t>(game->currentLevel - 1);
    refresh();
    return 0;
}

void IntroTextScreen::refresh() {
    const SpriteBank* pictures = loadedSpriteBank(game, kPictureBank);
    // Frame 1 stands for the size of all the pictures in the layout.
    const int32_t pw = pictures ? pictures->frameWidth(1) : 0, ph = pictures ? pictures->frameHeight(1) : 0;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    pictureX = w / 2 - pw / 2;
    pictureY = 15;
    // The window ends 25 pixels above the bottom edge in mode 1 and 20 in the other, which leaves
    // room for the prompt.
    if (game->layoutMode == 1) {
        boxW = w - 40;
        boxH = h - ph - 60;
        boxY = ph + 35;
        boxX = 20;
    } else {
        boxW = w - 80;
        boxH = h - ph - 50;
        boxY = ph + 30;
        boxX = (w - boxW) / 2;
    }
}

void IntroTextScreen::update() {
    if ((game->pressedButtons & kMenuSelectButtons) || scroll == -1 || gTouchSample.down) {
        stopAllSounds();
        // The flags go down before the call, so that loadSpriteBanks works from the new needs.
        game->needFlagsA[kPictureBank] = 0;
        game->needFlagsA[kMorePicturesBank] = 0;
        game->loadSpriteBanks();
        game->frameSurface.resetClip();
        game->screenStack.replaceTop(game, createZeroed<LoadingScreen>(game, 0, 0, 0));
        return;
    }
    if (!isSoundPlaying(kTitleMusic)) requestSound(kTitleMusic);
    if (game->heldButtons & Button::Up) {
        scroll += 2;
        return;
    }
    // Together with the step below this makes -1 a frame, so the text sinks. Held long enough it
    // reaches exactly -1, which ends the screen.
    if (isActionHeld(3)) scroll -= 2;
    scroll += 1;
}

void IntroTextScreen::draw() {
    Surface& s = game->frameSurface;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    game->drawSoftKeys();

    SpriteBank* pictures = loadedSpriteBank(game, kPictureBank);
    const int32_t pw = pictures ? pictures->frameWidth(1) : 0, ph = pictures ? pictures->frameHeight(1) : 0;
    if (SpriteBank* bank = loadedSpriteBank(game, picture < 10 ? kPictureBank : kMorePicturesBank))
        bank->drawFrame(picture, pictureX, pictureY, 0);
    s.setColour(0xFF000000);
    s.drawRect(pictureX, pictureY, pw, ph);

    // Lines outside the window are cut off. The clip must be reset before the prompt and the haze,
    // which also draw outside it.
    s.setClip(boxX, boxY, boxW, boxH);
    SpriteBank* font = loadedSpriteBank(game, kFontBank);
    if (font) {
        if (font->paletteCount > 1) font->usePalette(1);
        const char* story = getText(textId);
        const int32_t lines = font->wrapText(story, lineTable, kLineTableSize, boxW - 2);
        const int32_t height = lines * (font->moduleHeight(0) + 2 * font->lineSpacing);
        // A short text is held at three quarters of the window's height. A long one stops near its
        // end: with a height of 300, update makes scroll 281 and this takes it back to 280 in each
        // frame.
        if (height < boxH * 3 / 4)
            scroll = boxH * 3 / 4;
        else if (scroll > height - 20)
            scroll -= 1;
        font->drawWrappedText(story, lineTable, boxX + boxW / 2 + 1, h - scroll - 15, TextAlign::Centre);
    }
    s.resetClip();

    if (font) {
        // Bit 3 of the counter makes the prompt blink, eight frames shown and eight hidden.
        if (!(game->frameCounter & 8)) {
            if (font->paletteCount > 2) font->usePalette(2);
            font->wrapAndDrawText(getText(kPromptText), w / 2, h - 2, w - 50, TextAlign::Centre | TextAlign::Bottom);
        }
        font->usePalette(0);
    }
    drawHaze();
}

void IntroTextScreen::drawHaze() {
    Surface& s = game->frameSurface;
    const int32_t below = game->layoutMode == 1 ? 70 : 50;
    for (int32_t i = 0; i < below; i++) {
        // White whose alpha falls downwards from the window's top edge: in steps of 3 from 207 to
        // 0 over 70 rows, or of 4 from 206 to 10 over 50.
        s.setColour(static_cast<uint32_t>(210 - (i + 1) * (210 / below)) << 24 | 0xFFFFFF);
        s.blendRect(boxX, boxY + i, boxW, 1);
    }
    // The same fade upwards over 30 rows, from 203 to 0.
    for (int32_t j = 0; j < 30; j++) {
        s.setColour(static_cast<uint32_t>(210 - 7 * (j + 1)) << 24 | 0xFFFFFF);
        s.blendRect(boxX, boxY - j, boxW, 1);
    }
}
