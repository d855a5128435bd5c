// Key and pen input: the key map, the per-tick button masks, the touch
// sample and the pen state.
#pragma once

#include "core/screens/ButtonMask.h"

#include <cstdint>

struct Game;

struct TouchSample {
    int16_t x = 0, y = 0;
    uint16_t down = 0;
    uint16_t phase = 0;  // 0 while down, 3 while up
    int16_t prevX = 0, prevY = 0;
    uint16_t prevDown = 0;
    uint16_t prevPhase = 0;
    uint8_t justPressed = 0;  // the new-press flag: the pen went down this tick
};

enum PenState : int32_t { PenIdle = 0, PenWentDown = 1, PenHeld = 2, PenWentUp = 3 };

extern TouchSample gTouchSample;
extern int32_t gPenState;

constexpr int kActionButtonRows = 40;
extern const ButtonMask ActionButtonTable[kActionButtonRows];

ButtonMask mapVirtualKey(uint32_t key);

// The window procedure's input messages.
void handleKeyDown(uint32_t wParam);
void handleKeyUp(uint32_t wParam);
void handlePenDownOrMove(uint32_t lParam);
void handlePenUp();

// Once per tick: the events since the last tick become the three masks.
void deriveButtonMasks(Game* game);

int32_t isActionPressed(int32_t row);
int32_t isActionHeld(int32_t row);
void sampleTouch();
void stepPenState();
int32_t getPenPosition(int32_t* x, int32_t* y);
void resetTouchState();
