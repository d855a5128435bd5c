/*
 * Draws the title from two picture banks, blinks a prompt by the clock and opens the main menu.
 * Keys and taps both end in onItemActivated, so there is one way out.
 */
#include "frontend/menus/TitleScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/menus/MainMenuScreen.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t kBlinkPeriodMs = 1500;
constexpr uint32_t kPromptShownMs = 1000;
constexpr int32_t kPromptText = 1024;

}  // namespace

// now starts equal to blinkStart, so a draw before the first update shows the prompt.
TitleScreen::TitleScreen(Game* g) : MenuScreen(g), blinkStart(platform::tickCount()), now(blinkStart) {}

int32_t TitleScreen::isKind(int32_t kind) { return kind == KindTitle; }

void TitleScreen::update() {
    now = platform::tickCount();
    // A period lasts 1500 ms: the prompt shows up to 1000 ms after its start, then stays hidden
    // for the rest. The unsigned difference stays right when the tick counter wraps.
    if (now - blinkStart >= kBlinkPeriodMs) blinkStart = now;
    // The soft keys do nothing here.
    if (game->pressedButtons & (Button::Action | Button::Digit5)) onItemActivated(0, 0);
}

// The title has no zones: every tap reaches the default zone.
void TitleScreen::onZoneClicked(int32_t, TouchZone*) { onItemActivated(0, 0); }

void TitleScreen::draw() {
    const int32_t frame = game->layoutMode == 1 ? 0 : 1;
    if (SpriteBank* left = loadedSpriteBank(game, 8)) left->drawFrame(frame, 0, 0, 0);
    if (SpriteBank* right = loadedSpriteBank(game, 9)) right->drawFrame(frame, gLogicalWidth, 0, 0);
    if (now - blinkStart > kPromptShownMs) return;
    const int32_t y = gLogicalHeight - (game->layoutMode == 1 ? 62 : 57);
    if (SpriteBank* font = loadedSpriteBank(game, 2))
        font->drawMultilineText(getText(kPromptText), gLogicalWidth / 2, y, TextAlign::Centre);
}

void TitleScreen::onItemActivated(int32_t, int32_t) {
    // These are the two banks draw takes its pictures from. Their flags are cleared before
    // loadSpriteBanks, so that call already works from the new needs.
    game->needFlagsA[8] = 0;
    game->needFlagsA[9] = 0;
    game->loadSpriteBanks();
    requestSound(21);
    game->screenStack.replaceTop(game, createZeroed<MainMenuScreen>(game));
}
