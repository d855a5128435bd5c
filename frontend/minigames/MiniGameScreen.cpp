/*
 * Holds what the mini-game screens share: taking a pause request, stopping sounds, and drawing the
 * prompt, countdown, banner and pad ring. The drawing helpers look their sprite bank up at each
 * call and leave the picture out when it is null, so a bank that is not loaded costs a picture and
 * not the round. cannotRead shows the error and hands back the -1 its caller can return directly.
 */
#include "frontend/minigames/MiniGameScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/LevelArchive.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "platform/Platform.h"

namespace {

constexpr int32_t kCombatMusic = 36;
constexpr int32_t kPromptText = 49;
constexpr int32_t kPromptFont = 64;
constexpr int32_t kPicturesBank = 23;
constexpr int32_t kPadBank = 66;
constexpr int32_t kPadRingFrame = 18;

}  // namespace

int32_t MiniGameScreen::isKind(int32_t kind) { return kind == KindMiniGame; }

int32_t MiniGameScreen::cannotRead(const char* what, const char* file, bool opened) {
    Game* g = game;
    platform::errorPrint("%s: level %d, mission %d: the %s cannot start: the file \"%s\" in \"%s\" %s\n", gTitle,
                         g->currentLevel, g->currentMission, what, file, g->programFolder,
                         opened ? "is damaged" : "cannot be opened");
    g->screenStack.showOutOfMemory(g);
    return -1;
}

bool MiniGameScreen::openPauseMenu() {
    Game* g = game;
    if (!(g->pressedButtons & Button::LeftSoftKey) && !g->pauseMenuRequest) return false;
    // Cleared before the push, so one request opens one menu; left set, it would open another as
    // soon as this screen updates again.
    g->pauseMenuRequest = 0;
    g->screenStack.push(g, createZeroed<PauseMenuScreen>(g));
    return true;
}

void MiniGameScreen::stopLevelMusic() {
    stopSound(kCombatMusic);
    const int32_t music = missionMusic(game);
    if (music != kNoMusic) stopSound(music);
}

void MiniGameScreen::stopMiniGameSounds() {
    stopSound(kMiniGameMusic);
    stopSound(kMiniGameLostSound);
    stopSound(kMiniGameWonSound);
}

void MiniGameScreen::drawPrompt(int32_t y, uint32_t align) {
    // Bit 3 flips every 8 frames, so the text blinks: 8 frames shown, 8 hidden.
    if (game->frameCounter & 8) return;
    if (SpriteBank* font = loadedSpriteBank(game, kPromptFont))
        font->wrapAndDrawText(getText(kPromptText), gLogicalWidth / 2, y, gLogicalWidth, align);
}

void MiniGameScreen::drawCountdown(int32_t ticks) {
    // Each picture stays for two ticks: tick 0 gives frame 2, tick 17 frame 10, and tick 18 frame
    // 11, which switches to the language's bank.
    const int32_t frame = ticks / 2 + 2;
    const int32_t x = gLogicalWidth / 2, y = gLogicalHeight / 2;
    if (frame <= 10) {
        if (SpriteBank* pictures = loadedSpriteBank(game, kPicturesBank)) pictures->drawFrame(frame, x, y, 0);
    } else if (SpriteBank* own = loadedSpriteBank(game, game->languageBank)) {
        own->drawFrame(2, x, y, 0);
    }
}

void MiniGameScreen::drawBanner(int32_t f, int32_t x, int32_t y) {
    if (SpriteBank* pictures = loadedSpriteBank(game, kPicturesBank)) pictures->drawFrame(f, x, y, 0);
    // Drawn second, so the language's part lies over the common picture.
    if (SpriteBank* own = loadedSpriteBank(game, game->languageBank)) own->drawFrame(f, x, y, 0);
}

void MiniGameScreen::drawPadRing() {
    if (SpriteBank* pad = loadedSpriteBank(game, kPadBank)) pad->drawFrame(kPadRingFrame, 0, 0, 0);
}

void MiniGameScreen::fillBlack() {
    Surface& s = game->frameSurface;
    s.setColour(0xFF000000);
    s.fillRect(0, 0, gLogicalWidth, gLogicalHeight);
}
