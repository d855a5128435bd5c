/*
 * Carries the game through one step per tick: a pending layout change, the pen, the clock, then
 * the top screen's pen call, update and draw. While the game is paused only the backlight check
 * runs. Pausing and a dark backlight never open the pause menu themselves; they leave
 * pauseMenuRequest set, and runGameplayFrame opens the menu once the level allows it. Screen and
 * level calls may change the screen stack, so the top is compared again before work goes on.
 */
#include "core/Game.h"

#include "characters/hero/Hero.h"
#include "core/screens/Input.h"
#include "core/Memory.h"
#include "core/screens/Screen.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/sound/SoundPlayer.h"
#include "core/drawing/SpriteBank.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "graphics/Renderer.h"
#include "level/Level.h"
#include "platform/Platform.h"

#include <algorithm>

// Last backlight state seen, so that voices resume once when the light returns and not on every
// lit tick.
uint8_t gBacklightOff = 0;

namespace {

bool topIsKind(Game* g, int32_t kind) {
    Screen* top = g->screenStack.top();
    return top && top->isKind(kind);
}

bool topIsPlaying(Game* g) { return topIsKind(g, KindGameplay) || topIsKind(g, KindMiniGame); }

}  // namespace

void Game::tick() {
    checkBacklight();
    if (paused) return;

    if (layoutChangePending) {
        setLayoutMode(requestedLayoutMode);
        // Must follow setLayoutMode, which swaps the logical width and height that the surface and
        // the renderer take here.
        frameSurface.setBuffer(frameSurface.pixels, gLogicalWidth, gLogicalHeight);
        if (renderer) {
            renderer->setViewport(frameBuffer, 0, 0, gLogicalWidth, gLogicalHeight);
            renderer->setFieldOfView(layoutMode == 1 ? 40 : 30);
        }
        layoutChangePending = 0;
    }

    stepPenState();
    clock.advance(platform::tickCount());
    if (paused) return;

    if (!screenStack.empty()) {
        Screen* s = screenStack.top();
        // The screen stays alive until this tick is done with it, even when
        // it leaves the stack from inside one of its own calls.
        ScreenCallGuard guard(screenStack, s);
        switch (gPenState) {
            case PenWentDown: s->onPenDown(); break;
            case PenHeld:
                if (gTouchSample.down && (gTouchSample.x != gTouchSample.prevX || gTouchSample.y != gTouchSample.prevY))
                    s->onPenMove();
                break;
            case PenWentUp: s->onPenUp(); break;
            default: break;
        }
        deriveButtonMasks(this);
        // The pen call may have pushed, popped or replaced a screen; one that is no longer on top
        // is neither updated nor drawn.
        if (screenStack.top() == s) s->update();
        if (screenStack.top() == s) s->draw();
    }

    if (SpriteBank* bank = loadedSpriteBank(this, 0)) bank->useFirstPalette();
    frameCounter++;
}

void Game::checkBacklight() {
    bool on = true;
    if (!platform::readBacklight(&on)) return;
    if (on) {
        if (gBacklightOff) {
            // The light alone does not bring sound back: a paused game leaves that to resume, and
            // the in-game options screen keeps the voices paused.
            if (!paused && !topIsKind(this, KindInGameOptions)) resumeSoundVoices();
            gBacklightOff = 0;
        }
        return;
    }
    if (topIsPlaying(this)) pauseMenuRequest = 1;
    pauseSoundVoices();
    gBacklightOff = 1;
}

void Game::pause() {
    paused = 1;
    interrupted = 1;
    if (topIsPlaying(this)) pauseMenuRequest = 1;
    inputLockFrames = 3;
    pressedButtons = 0;
    heldButtons = 0;
    takenButtons = 0;
    pauseSoundVoices();
}

void Game::resume() {
    // Gaining focus calls this even when nothing was paused; going on would wipe buttons that are
    // really held.
    if (!paused) return;
    paused = 0;
    inputLockFrames = 3;
    pressedButtons = 0;
    heldButtons = 0;
    takenButtons = 0;
    if (!topIsKind(this, KindInGameOptions)) resumeSoundVoices();
}

int32_t Game::runGameplayFrame(bool updateLevel) {
    int32_t index = levelIndex();
    bool miniGameLevel = index == 14 || index == 15;

    if (hud.hudRefresh == 1) {
        if (miniGameLevel) {
            if (SpriteBank* bank = loadedSpriteBank(this, 22)) bank->useFirstPalette();
        } else if (SpriteBank* bank = loadedSpriteBank(this, 16)) {
            bank->usePalette(level ? level->hudPaletteIndex : 0);
        }
        hud.hudRefresh = 0;
    }

    if (level) level->takeMessageClosePress();

    int32_t result = 0;
    if (miniGameLevel) {
        Screen* before = screenStack.top();
        if (level) result = level->update();
        // The level has put another screen on top, so the HUD, the pause check and the fade are
        // skipped and its result is dropped.
        if (screenStack.top() != before) return 0;
    } else {
        if (updateLevel && level) {
            if (level->collision) level->resetCollisionStatistics();
            Screen* before = screenStack.top();
            result = level->update();
            if (screenStack.top() != before) return 0;
        }
        if (level) level->draw();
    }

    drawHudAndMessage();

    // The right soft key stands in for digit 6, pressed and released within the same frame.
    if (pressedButtons & Button::RightSoftKey) {
        keyDownEvents |= Button::Digit6;
        keyUpEvents |= Button::Digit6;
    }

    // A request that arrives during a fade, a level end or the hero's death stays set and is tried
    // again on later frames.
    if (updateLevel && ((pressedButtons & Button::LeftSoftKey) || pauseMenuRequest) && fade.direction == 0 &&
        (!level || level->levelEndCode == 0)) {
        int32_t heroState = level && level->hero ? level->hero->state : HeroStand;
        if (heroState != HeroDying && heroState != HeroDead && heroState != HeroFailed) {
            pauseMenuRequest = 0;
            screenStack.push(this, createZeroed<PauseMenuScreen>(this));
            clock.timerPaused |= FrameClock::PauseMenu;
            return 0;
        }
    }

    stepFade();
    return result;
}

void Game::drawHudAndMessage() {
    drawHud();
    if (level && level->messageBoxState != 0) {
        // 255 marks the last frame of a box: it is drawn once more, and the next frame finds 0.
        if (level->messageBoxState == 255) level->messageBoxState = 0;
        level->drawMessageBox();
    }
}

// The level moves one step each time counter reaches period, between -16 and 0. The direction
// changes one step past the end: from -16 with period 2, level 0 comes on frame 32 and the switch
// to next on frame 34.
void Game::stepFade() {
    FadeState& f = fade;
    f.counter++;
    if (f.direction == 2) {
        if (f.counter == f.period) {
            f.level++;
            if (f.level > 0) {
                f.level = 0;
                f.direction = f.next;
            }
        }
    } else if (f.direction == 1) {
        if (f.counter == f.period) {
            f.level--;
            if (f.level < -16) {
                f.level = -16;
                f.direction = f.next;
            }
        }
    }
    if (f.counter == f.period) f.counter = 0;
}

void Game::drawSoftKeys() {
    int32_t frame = layoutMode == 1 ? 1 : 3;
    if (topIsKind(this, KindTitle) || topIsKind(this, KindMainMenu)) frame = layoutMode == 1 ? 0 : 2;
    if (SpriteBank* bank = loadedSpriteBank(this, 7)) bank->drawFrame(frame, 0, 0, 0);
}

void Game::setLayoutMode(int32_t mode) {
    int32_t w = gLogicalWidth, h = gLogicalHeight;
    if (mode == 0 || mode == 2) {
        layoutMode = mode;
        // Taking the larger and smaller side makes repeated calls harmless: 400 by 240 stays as it
        // is here and becomes 240 by 400 in mode 1.
        gLogicalWidth = std::max(w, h);
        gLogicalHeight = std::min(w, h);
    } else if (mode == 1) {
        layoutMode = 1;
        gLogicalWidth = std::min(w, h);
        gLogicalHeight = std::max(w, h);
    }
    if (sharedRuntime) {
        sharedRuntime->menuVisibleRows = layoutMode == 1 ? 6 : 3;
        sharedRuntime->menuFirstRow = 0;
    }
    screenStack.refreshTop();
}

// Both bounds are included and may come in either order. From seed 0 the upper 16 bits give 15470,
// so random(1, 6) returns 1 + 15470 % 6 = 3.
int32_t Game::random(int32_t a, int32_t b) {
    randomSeed = randomSeed * 1664525u + 1013904223u;
    int64_t r = randomSeed >> 16;
    // The span is taken in 64 bits: the widest range does not fit in 32.
    if (b > a) return static_cast<int32_t>(a + r % (static_cast<int64_t>(b) - a + 1));
    return static_cast<int32_t>(b + r % (static_cast<int64_t>(a) - b + 1));
}
