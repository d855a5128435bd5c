/*
 * Runs the program's start as a timed sequence of two logos and a text, then hands over to the
 * first menu. enter loads the texts and sprite banks; after that each update adds one to phase and
 * carries out that step. A step that has to wait takes the one back, so it is tried again at the
 * next update, and draw paints whichever phase is left. A negative result from a step leads to
 * fail.
 */
#include "frontend/menus/BootScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/LanguageMenuScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "level/Level.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

constexpr uint32_t kFirstLogoMs = 2000;
constexpr uint32_t kSecondLogoMs = 4000;
constexpr uint32_t kLegalTextMs = 6000;

// Sprite banks of the two logos.
constexpr int32_t kFirstLogoBank = 14;
constexpr int32_t kSecondLogoBank = 13;

}  // namespace

int32_t BootScreen::enter() {
    LanguagePack* pack = game->languagePack;
    pack->language = 0;
    for (int32_t section : {0, 1, 43, 44}) pack->sectionFlags[section] = 1;
    if (pack->load() < 0) {
        fail();
        return -1;
    }
    if (game->loadSpriteBanks() < 0) {
        fail();
        return -2;
    }
    if (SpriteBank* bank = loadedSpriteBank(game, 2)) bank->lineSpacing = 3;
    if (SpriteBank* bank = loadedSpriteBank(game, 1)) bank->charSpacing = -1;
    // A quarter of the height of module 0, rounded down: a height of 14 gives 3.
    if (SpriteBank* bank = loadedSpriteBank(game, 0)) bank->lineSpacing = bank->moduleHeight(0) / 4;
    game->hud.hudRefresh = 0;
    // The first update makes this 0, a step that does nothing; the second reaches step 1, which
    // times the logo.
    phase = -1;
    enterTime = platform::tickCount();
    return 0;
}

void BootScreen::update() {
    if (stepSequence() < 0) fail();
}

// Does nothing once the game is quitting or the out-of-memory screen is on top, so one failure is
// not reported over another.
void BootScreen::fail() {
    // The error screen needs the fonts, which may be what is missing.
    if (game->quitRequested || game->screenStack.top() == static_cast<Screen*>(game->outOfMemoryScreen)) return;
    endWithFileError();
}

int32_t BootScreen::stepSequence() {
    const uint32_t now = platform::tickCount();
    phase++;
    switch (phase) {
        case 1:
            // After 1500 ms phase goes from 0 to 1 and back to 0; draw treats both alike, so the
            // logo stands still. From 2000 ms on it stays 1 and the next update runs step 2. The
            // unsigned difference stays right when the tick count wraps.
            if (now - enterTime < kFirstLogoMs) phase--;
            return 0;
        case 2: {
            // The object library's directory is read before the emitters
            // are made.
            int32_t result = game->level->objectLibrary.open();
            if (result < 0) return result;
            result = game->level->createEmitters();
            if (result < 0) return result;
            result = game->level->textureLibrary.open();
            if (result < 0) return result;
            // This time was taken before the libraries were opened, so loading counts towards the
            // second logo's four seconds.
            loadedTime = now;
            game->needFlagsA[kSecondLogoBank] = 1;
            return game->loadSpriteBanks();
        }
        case 3:
            if (now - loadedTime <= kSecondLogoMs)
                phase--;
            else
                textTime = now;
            return 0;
        case 4:
            if (now - textTime <= kLegalTextMs) {
                phase--;
                return 0;
            }
            // Neither logo is drawn from here on. Phase 4 has no picture of its own, so the text
            // stays on screen until the next step replaces this screen.
            game->needFlagsA[kSecondLogoBank] = 0;
            game->needFlagsA[kFirstLogoBank] = 0;
            return game->loadSpriteBanks();
        case 5: {
            Progress* progress = game->progress;
            Screen* next = nullptr;
            if (progress->language == kNoLanguageChosen) {
                next = createZeroed<LanguageMenuScreen>(game);
            } else {
                // A stored language is set before the next screen is created. The sound question
                // is skipped when the volume is already 0.
                game->setLanguage(progress->language);
                if (gSoundVolume != 0)
                    next = createZeroed<SoundQuestionScreen>(game);
                else
                    next = createZeroed<TitleScreen>(game);
            }
            game->screenStack.replaceTop(game, next);
            return 0;
        }
        default:
            return 0;
    }
}

void BootScreen::draw() {
    Surface& s = game->frameSurface;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    switch (phase) {
        case 0:
        case 1:
            s.setColour(0xFFFFFFFF);
            s.fillRect(0, 0, w, h);
            if (SpriteBank* logo = loadedSpriteBank(game, kFirstLogoBank)) logo->drawFrame(0, w / 2, h / 2, 0);
            break;
        case 2:
            s.setColour(0xFF000000);
            s.fillRect(0, 0, w, h);
            if (SpriteBank* logo = loadedSpriteBank(game, kSecondLogoBank)) logo->drawFrame(0, w / 2, h / 2, 0);
            break;
        case 3:
            s.setColour(0xFF000000);
            s.fillRect(0, 0, w, h);
            if (SpriteBank* font = loadedSpriteBank(game, 1)) {
                font->lineSpacing = 1;
                font->wrapAndDrawText(getText(0), w / 2, h / 2, w - 2, TextAlign::Centre | TextAlign::Middle);
            }
            break;
        default:
            // The last image stays.
            break;
    }
}
