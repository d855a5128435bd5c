/*
 * Turns key and pen events into button masks and a pen state that other code can ask for. The key
 * handlers gather bits in the game's keyDownEvents and keyUpEvents; deriveButtonMasks then sorts
 * them into pressed, held and released, and the action queries test the first two through
 * ActionButtonTable. The pen handlers set the game's pen fields and queue a state that would
 * otherwise be lost, and stepPenState takes in one state at a time. A pen in a screen's active
 * corner becomes a soft key instead of a touch.
 */
#include "core/screens/Input.h"

#include "core/Game.h"
#include "core/screens/Screen.h"
#include "core/Shell.h"
#include "core/sound/SoundPlayer.h"
#include "platform/Platform.h"

TouchSample gTouchSample;
int32_t gPenState = PenIdle;
PenQueue gPenQueue;

// A row lists the buttons that trigger its action, and one of them is enough: row 8 answers to
// Action or Digit5. A row of 0 can never be pressed.
const ButtonMask ActionButtonTable[kActionButtonRows] = {
    Button::Left,                                           // 0
    Button::Right,                                          // 1
    Button::Up,                                             // 2
    Button::Down,                                           // 3
    Button::Digit2,                                         // 4
    Button::Star,                                           // 5
    Button::Star,                                           // 6
    Button::Digit0,                                         // 7
    Button::Action | Button::Digit5,                        // 8
    Button::Digit8,                                         // 9
    Button::Digit6,                                         // 10
    Button::Digit9,                                         // 11
    Button::Action | Button::Digit5,                        // 12
    Button::Star,                                           // 13
    Button::Digit8,                                         // 14
    Button::Digit5,                                         // 15
    Button::Down,                                           // 16
    Button::LeftSoftKey,                                    // 17
    Button::LeftSoftKey | Button::Action | Button::Digit5,  // 18
    Button::Action | Button::Digit5,                        // 19
    Button::Digit8,                                         // 20
    Button::RightSoftKey,                                   // 21
    Button::Digit6,                                         // 22
    Button::Action | Button::Digit8 | Button::Digit5,       // 23
    Button::RightSoftKey,                                   // 24
    0, 0, 0, 0, 0, 0, 0, 0, 0,                              // 25 to 33
    Button::PromptAction0,                                  // 34
    0,                                                      // 35
    Button::PromptAction2,                                  // 36
    0,                                                      // 37
    Button::PromptAction3,                                  // 38
    Button::PromptAction4,                                  // 39
};

// Only the low byte counts, and several keys may share a bit: 0x30 and 0x60 both give Digit0. A
// key without an entry, such as 0x41, still yields AnyKey.
ButtonMask mapVirtualKey(uint32_t key) {
    ButtonMask bit = 0;
    switch (key & 0xFF) {
        case 0x0D: case 0x29: case 0x53: bit = Button::Action; break;
        case 0x10: case 0x77: bit = Button::Star; break;
        case 0x11: case 0x78: bit = Button::Pound; break;
        case 0x25: case 0x51: bit = Button::Left; break;
        case 0x26: case 0x5A: bit = Button::Up; break;
        case 0x27: case 0x44: bit = Button::Right; break;
        case 0x28: case 0x57: bit = Button::Down; break;
        case 0x2E: case 0x30: case 0x60: case 0xBE: bit = Button::Digit0; break;
        case 0x31: case 0x59: case 0x61: bit = Button::Digit1; break;
        case 0x32: case 0x55: case 0x62: bit = Button::Digit2; break;
        case 0x33: case 0x49: case 0x63: bit = Button::Digit3; break;
        case 0x34: case 0x48: case 0x64: bit = Button::Digit4; break;
        case 0x35: case 0x4A: case 0x65: bit = Button::Digit5; break;
        case 0x36: case 0x4B: case 0x66: bit = Button::Digit6; break;
        case 0x37: case 0x42: case 0x67: bit = Button::Digit7; break;
        case 0x38: case 0x4E: case 0x68: bit = Button::Digit8; break;
        case 0x39: case 0x4D: case 0x69: bit = Button::Digit9; break;
        case 0x70: bit = Button::LeftSoftKey; break;
        case 0x71: bit = Button::RightSoftKey; break;
        case 0x72: bit = Button::Talk; break;
        case 0x7A: bit = Button::F11; break;
        default: break;
    }
    return bit | Button::AnyKey;
}

namespace {

// The pen is about to change: a state of the pen fields that no sample has
// shown yet waits for its own sample.
void keepUnseenPenState() {
    // Take a tap between two samples: the press finds the up state already seen and queues
    // nothing, then the release finds the down state unseen and queues it. The next sample reads
    // the down, the one after it the up.
    PenQueue& q = gPenQueue;
    // Without room the state is dropped: the one before it runs on into the
    // next, which has the same pen contact, so the states still alternate.
    if (!q.presentSeen && q.count < PenQueue::kRoom)
        q.entries[q.count++] = PenQueue::Entry{gGame->penX, gGame->penY, static_cast<uint8_t>(gGame->penDown & 1)};
    q.presentSeen = 0;
}

}  // namespace

void handleKeyDown(uint32_t wParam) {
    uint32_t k = wParam & 0xFF;
    if (gGame) gGame->keyDownEvents |= mapVirtualKey(k);
    if (k == 0x08) gFreeze = !gFreeze;
}

void handleKeyUp(uint32_t wParam) {
    if (!gGame) return;
    ButtonMask bits = mapVirtualKey(wParam & 0xFF);
    // The toggle sits on the key-up, so holding the key, which repeats only key-downs, switches
    // the sound once.
    if (wParam == 0x6F) {
        if (gSoundEnabled) stopAllSounds();
        gSoundEnabled.store(gSoundEnabled.load() ? 0 : 1);
    }
    // A soft key counts as pressed and released by its key-up alone.
    if (bits & (Button::RightSoftKey | Button::LeftSoftKey)) gGame->keyDownEvents |= bits;
    gGame->keyUpEvents |= bits;
}

void handlePenDownOrMove(uint32_t lParam) {
    if (!gGame) return;
    // Each half of lParam holds a window coordinate at twice the logical scale: 0x00C80140 carries
    // 320 and 200, which gives 160 and 100.
    int32_t x = static_cast<int32_t>((lParam & 0xFFFFu) >> 1);
    int32_t y = static_cast<int32_t>((lParam >> 16) >> 1);
    if (x >= gLogicalWidth || y >= gLogicalHeight) return;
    platform::confinePointer(gWindow, true);
    // Its corner's soft key closed a screen: what lies under the pen now is
    // not pressed by it.
    if (gGame->penTaken) return;
    Screen* top = gGame->screenStack.top();
    if (top) {
        bool playing = top->isKind(KindGameplay) || top->isKind(KindMiniGame);
        if (playing) {
            if (x > 0 && x < 20 && y > 0 && y < 20) {
                // Press and release are reported together, and the return leaves the pen's contact
                // and position alone, so the corner does not count as a touch as well.
                gGame->keyDownEvents |= Button::LeftSoftKey;
                gGame->keyUpEvents |= Button::LeftSoftKey;
                gGame->penOnCorner = 1;
                return;
            }
        } else if (x > gLogicalWidth - 40 && y > gLogicalHeight - 30) {
            gGame->keyDownEvents |= Button::RightSoftKey;
            gGame->keyUpEvents |= Button::RightSoftKey;
            gGame->penOnCorner = 1;
            return;
        }
    }
    gGame->penOnCorner = 0;
    // Only a new contact can need queuing; a move just overwrites the position, so a sample of the
    // live fields sees the latest one.
    if (!gGame->penDown) keepUnseenPenState();
    gGame->penDown = 1;
    gGame->penX = static_cast<int16_t>(x);
    gGame->penY = static_cast<int16_t>(y);
}

void handlePenUp() {
    if (!gGame) return;
    if (gGame->penDown) keepUnseenPenState();
    gGame->penDown = 0;
    gGame->penOnCorner = 0;
    gGame->penTaken = 0;
    platform::confinePointer(gWindow, false);
}

void deriveButtonMasks(Game* g) {
    // A tap that begins and ends within one tick must keep its press, so its release is held over.
    // For a button that was up, this call gives pressed and held, and the bit left in keyUpEvents
    // gives released on the next.
    ButtonMask both = g->keyUpEvents & g->keyDownEvents;
    // A lock of 3 drops the key-downs of three calls, while key-ups still get through and end held
    // buttons.
    if (g->inputLockFrames > 0) g->keyDownEvents = 0;
    g->releasedButtons = g->keyUpEvents & ~both;
    // A taken key is still down: a repeated key-down presses nothing, and
    // only its release gives it back.
    const ButtonMask down = g->heldButtons | g->takenButtons;
    g->pressedButtons = g->keyDownEvents & ~down;
    const ButtonMask stillDown = (g->keyDownEvents | down) & ~g->releasedButtons;
    g->takenButtons &= stillDown;
    g->heldButtons = stillDown & ~g->takenButtons;
    if (g->inputLockFrames > 0) g->inputLockFrames--;
    g->keyDownEvents = 0;
    g->keyUpEvents = both;
}

void takeButtons(Game* g, ButtonMask keys) {
    if (!g) return;
    // Only buttons that are down now can be taken; a mark on any other would swallow its next
    // press, as taken buttons count as down.
    keys &= g->pressedButtons | g->heldButtons;
    g->takenButtons |= keys;
    g->pressedButtons &= ~keys;
    g->heldButtons &= ~keys;
}

int32_t isActionPressed(int32_t row) {
    if (!gGame || row < 0 || row >= kActionButtonRows) return 0;
    return (gGame->pressedButtons & ActionButtonTable[row]) ? 1 : 0;
}

int32_t isActionHeld(int32_t row) {
    if (!gGame || row < 0 || row >= kActionButtonRows) return 0;
    return (gGame->heldButtons & ActionButtonTable[row]) ? 1 : 0;
}

void sampleTouch() {
    TouchSample& t = gTouchSample;
    t.prevX = t.x;
    t.prevY = t.y;
    t.prevDown = t.down;
    t.prevPhase = t.phase;
    PenQueue::Entry now{};
    PenQueue& q = gPenQueue;
    if (q.count > 0) {
        // The oldest queued state goes first, one per call, and the rest move up; the live pen
        // fields are read only when the queue is empty.
        now = q.entries[0];
        q.count--;
        for (int32_t i = 0; i < q.count; i++) q.entries[i] = q.entries[i + 1];
    } else if (gGame) {
        now = PenQueue::Entry{gGame->penX, gGame->penY, static_cast<uint8_t>(gGame->penDown & 1)};
        q.presentSeen = 1;
    }
    t.down = now.down;
    if (t.down) {
        t.x = now.x;
        t.y = now.y;
        t.phase = 0;
    } else {
        t.phase = 3;
        t.x = t.prevX;
        t.y = t.prevY;
    }
    t.justPressed = (t.prevDown == 0 && t.prevPhase == 3 && t.down == 1 && t.phase == 0) ? 1 : 0;
}

void stepPenState() {
    sampleTouch();
    // From idle, the samples down, down, up, up give PenWentDown, PenHeld, PenWentUp and PenIdle,
    // so the two change states last one step each.
    if (gPenState == PenIdle || gPenState == PenWentUp)
        gPenState = gTouchSample.down == 1 ? PenWentDown : PenIdle;
    else
        gPenState = gTouchSample.down == 1 ? PenHeld : PenWentUp;
}

// A lifted pen gives zeros here, even though the sample itself keeps the last place.
int32_t getPenPosition(int32_t* x, int32_t* y) {
    if (gTouchSample.down) {
        *x = gTouchSample.x;
        *y = gTouchSample.y;
        return 1;
    }
    *x = 0;
    *y = 0;
    return 0;
}

// The game's own pen fields are not touched, so a pen still in contact is reported as PenWentDown
// again at the next step.
void resetTouchState() {
    gTouchSample = TouchSample{};
    gPenState = PenIdle;
    gPenQueue = PenQueue{};
}
