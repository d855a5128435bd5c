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

// What the pen did between two samples and no sample has shown yet. A
// tap whose down and up both come between two ticks would be lost in the
// pen fields alone: each state that a change of the pen leaves unseen
// waits here, oldest first, and the samples show one a tick before the
// pen's present state. Taps beyond the room merge with the state before
// them.
struct PenQueue {
    struct Entry {
        int16_t x = 0, y = 0;
        uint8_t down = 0;
    };
    static constexpr int kRoom = 8;
    Entry entries[kRoom];
    int32_t count = 0;
    // The pen fields' present state has been shown by a sample.
    uint8_t presentSeen = 1;
};
extern PenQueue gPenQueue;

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
// The press of these keys is the answer to what it closes: from now until
// each is let go, nothing else sees it pressed or held.
void takeButtons(Game* game, ButtonMask keys);

int32_t isActionPressed(int32_t row);
int32_t isActionHeld(int32_t row);
void sampleTouch();
void stepPenState();
int32_t getPenPosition(int32_t* x, int32_t* y);
void resetTouchState();
