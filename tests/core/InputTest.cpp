#include "GameFixture.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"

namespace hl = platform::headless;

class InputTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        start();
    }
    void key(uint32_t code, uint32_t vk) { mainWindowProc(gWindow, platform::Message{code, vk, 0}); }
    void down(uint32_t vk) { key(platform::MsgKeyDown, vk); }
    void up(uint32_t vk) { key(platform::MsgKeyUp, vk); }
    void pen(uint32_t code, int x, int y) { mainWindowProc(gWindow, platform::Message{code, 0, platform::packPosition(x, y)}); }
    void tickMasks() { deriveButtonMasks(gGame); }
    ButtonMask pressed() const { return gGame->pressedButtons; }
    ButtonMask released() const { return gGame->releasedButtons; }
    ButtonMask held() const { return gGame->heldButtons; }
};

TEST_F(InputTest, KeyMap) {
    struct Case {
        uint32_t key;
        ButtonMask bit;
    } cases[] = {
        {0x0D, Button::Action}, {0x29, Button::Action}, {0x53, Button::Action},
        {0x10, Button::Star},   {0x77, Button::Star},   {0x11, Button::Pound},  {0x78, Button::Pound},
        {0x25, Button::Left},   {0x51, Button::Left},   {0x26, Button::Up},     {0x5A, Button::Up},
        {0x27, Button::Right},  {0x44, Button::Right},  {0x28, Button::Down},   {0x57, Button::Down},
        {0x2E, Button::Digit0}, {0x30, Button::Digit0}, {0x60, Button::Digit0}, {0xBE, Button::Digit0},
        {0x31, Button::Digit1}, {0x59, Button::Digit1}, {0x61, Button::Digit1},
        {0x32, Button::Digit2}, {0x55, Button::Digit2}, {0x62, Button::Digit2},
        {0x33, Button::Digit3}, {0x49, Button::Digit3}, {0x63, Button::Digit3},
        {0x34, Button::Digit4}, {0x48, Button::Digit4}, {0x64, Button::Digit4},
        {0x35, Button::Digit5}, {0x4A, Button::Digit5}, {0x65, Button::Digit5},
        {0x36, Button::Digit6}, {0x4B, Button::Digit6}, {0x66, Button::Digit6},
        {0x37, Button::Digit7}, {0x42, Button::Digit7}, {0x67, Button::Digit7},
        {0x38, Button::Digit8}, {0x4E, Button::Digit8}, {0x68, Button::Digit8},
        {0x39, Button::Digit9}, {0x4D, Button::Digit9}, {0x69, Button::Digit9},
        {0x70, Button::LeftSoftKey}, {0x71, Button::RightSoftKey}, {0x72, Button::Talk}, {0x7A, Button::F11},
        {0x41, 0},  // 'A' has no button of its own
        {0x08, 0},
        {0x6F, 0},
        {0x10D, Button::Action},  // only the low 8 bits count
    };
    for (const Case& c : cases) EXPECT_EQ(mapVirtualKey(c.key), c.bit | Button::AnyKey) << std::hex << c.key;
}

TEST_F(InputTest, HoldingRightThenPressingAction) {
    down(0x27);
    tickMasks();
    EXPECT_EQ(pressed(), Button::Right | Button::AnyKey);
    EXPECT_EQ(held(), Button::Right | Button::AnyKey);
    down(0x27);  // auto-repeat adds nothing new
    tickMasks();
    EXPECT_EQ(pressed(), 0u);
    down(0x0D);
    tickMasks();
    EXPECT_EQ(pressed(), Button::Action);  // AnyKey was already held
    up(0x0D);
    tickMasks();
    EXPECT_EQ(released(), Button::Action | Button::AnyKey);
    EXPECT_EQ(held(), Button::Right);
    tickMasks();
    EXPECT_EQ(held(), Button::Right);  // AnyKey waits for a new key
}

TEST_F(InputTest, DownAndUpWithinOneTick) {
    down(0x26);
    up(0x26);
    tickMasks();
    EXPECT_TRUE(pressed() & Button::Up);
    EXPECT_TRUE(held() & Button::Up);
    EXPECT_FALSE(released() & Button::Up);
    tickMasks();
    EXPECT_TRUE(released() & Button::Up);
    EXPECT_FALSE(held() & Button::Up);
    EXPECT_FALSE(pressed() & Button::Up);
}

// A press taken as the answer to what it closes stays the closer's: while
// the key stays down (a repeat of its key-down included) nobody sees it
// pressed or held, the other keys go on as ever, and once it is let go the
// next press is an ordinary one.
TEST_F(InputTest, ATakenKeyIsNeitherPressedNorHeldUntilLetGo) {
    struct Case {
        const char* name;
        bool tapped;  // down and up between two ticks
    } cases[] = {{"held", false}, {"tapped", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        down(0x27);
        down(0x0D);
        if (c.tapped) up(0x0D);
        tickMasks();
        ASSERT_TRUE(pressed() & Button::Action);
        takeButtons(gGame, Button::Action | Button::Digit5);
        EXPECT_EQ(pressed() & Button::Action, 0u);
        EXPECT_EQ(held() & Button::Action, 0u);
        EXPECT_TRUE(held() & Button::Right) << "only what was asked for is taken";
        for (int t = 0; t < 3 && !c.tapped; t++) {
            down(0x0D);  // auto-repeat
            tickMasks();
            EXPECT_EQ((pressed() | held()) & Button::Action, 0u) << t;
            EXPECT_TRUE(held() & Button::Right) << t;
        }
        if (!c.tapped) up(0x0D);
        tickMasks();
        EXPECT_EQ((pressed() | held()) & Button::Action, 0u);
        down(0x0D);
        tickMasks();
        EXPECT_TRUE(pressed() & Button::Action) << "a new press after letting go";
        EXPECT_TRUE(held() & Button::Action);
        up(0x0D);
        up(0x27);
        tickMasks();
        tickMasks();
        EXPECT_EQ(held() & (Button::Action | Button::Right), 0u);
    }
    // Nothing that is not down can be taken.
    takeButtons(gGame, Button::Digit5);
    down(0x35);
    tickMasks();
    EXPECT_TRUE(pressed() & Button::Digit5);
}

// Focus lost while a taken key is down: its release may never come, so the
// game forgets it with the held keys and the next press counts.
TEST_F(InputTest, APauseForgetsTakenKeys) {
    down(0x0D);
    tickMasks();
    takeButtons(gGame, Button::Action);
    gGame->pause();
    gGame->resume();
    for (int i = 0; i < 3; i++) tickMasks();  // the lock after a resume
    down(0x0D);
    tickMasks();
    EXPECT_TRUE(pressed() & Button::Action);
}

TEST_F(InputTest, SoftKeyUpAloneIsAPressAndARelease) {
    for (uint32_t vk : {0x70u, 0x71u}) {
        ButtonMask bit = vk == 0x70 ? Button::LeftSoftKey : Button::RightSoftKey;
        up(vk);
        tickMasks();
        EXPECT_TRUE(pressed() & bit);
        EXPECT_TRUE(held() & bit);
        tickMasks();
        EXPECT_TRUE(released() & bit);
        EXPECT_FALSE(held() & bit);
        tickMasks();
    }
}

TEST_F(InputTest, LockedTicksAfterResumeDropDownsButKeepUps) {
    down(0x25);
    tickMasks();
    ASSERT_TRUE(held() & Button::Left);
    gGame->paused = 1;
    gGame->resume();  // three locked ticks, masks cleared
    for (int i = 0; i < 3; i++) {
        down(0x26);
        tickMasks();
        EXPECT_EQ(pressed(), 0u) << i;
    }
    down(0x26);
    tickMasks();
    EXPECT_TRUE(pressed() & Button::Up);

    gGame->inputLockFrames = 3;
    up(0x26);
    tickMasks();
    EXPECT_TRUE(released() & Button::Up);
}

TEST_F(InputTest, DivideKeyTogglesTheSound) {
    uint8_t before = gSoundEnabled;
    up(0x6F);
    EXPECT_EQ(gSoundEnabled, before ? 0 : 1);
    up(0x6F);
    EXPECT_EQ(gSoundEnabled, before);
}

TEST_F(InputTest, BackspaceFreezesEvenWithoutAGame) {
    destroyGame();
    down(0x08);
    EXPECT_EQ(gFreeze, 1);
    down(0x08);
    EXPECT_EQ(gFreeze, 0);
}

TEST_F(InputTest, PenCorners) {
    struct Case {
        int32_t kind;
        int wx, wy;
        ButtonMask softKey;  // 0: an ordinary pen event
    } cases[] = {
        {KindGameplay, 30, 30, Button::LeftSoftKey},
        {KindMiniGame, 30, 30, Button::LeftSoftKey},
        {KindGameplay, 0, 30, 0},
        {KindGameplay, 40, 30, 0},  // logical x 20
        {0, 30, 30, 0},
        {0, 722, 422, Button::RightSoftKey},  // logical (361, 211)
        {0, 720, 422, 0},                     // logical (360, 211)
        {KindGameplay, 722, 422, 0},
    };
    for (const Case& c : cases) {
        RecordingScreen* s = makeScreen(log, "top", c.kind);
        gGame->screenStack.push(gGame, s);
        gGame->keyDownEvents = gGame->keyUpEvents = 0;
        gGame->penDown = 0;
        pen(platform::MsgLButtonDown, c.wx, c.wy);
        EXPECT_EQ(gGame->keyDownEvents, c.softKey) << c.wx << "," << c.wy;
        EXPECT_EQ(gGame->keyUpEvents, c.softKey);
        EXPECT_EQ(gGame->penDown, c.softKey ? 0 : 1);
        if (!c.softKey) {
            EXPECT_EQ(gGame->penX, c.wx >> 1);
            EXPECT_EQ(gGame->penY, c.wy >> 1);
        }
        handlePenUp();
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(InputTest, PenOutsideTheLogicalFrameIsIgnored) {
    pen(platform::MsgLButtonDown, 800, 100);
    EXPECT_EQ(gGame->penDown, 0);
    pen(platform::MsgMouseMove, 100, 480);
    EXPECT_EQ(gGame->penDown, 0);
    pen(platform::MsgLButtonDown, 798, 100);  // logical (399, 50)
    EXPECT_EQ(gGame->penDown, 1);
    EXPECT_TRUE(hl::record().pointerConfined);
    pen(platform::MsgLButtonUp, 798, 100);
    EXPECT_EQ(gGame->penDown, 0);
    EXPECT_EQ(gGame->penX, 399);  // the position stays
    EXPECT_FALSE(hl::record().pointerConfined);
}

TEST_F(InputTest, PenStatesAndTheTouchSample) {
    struct Step {
        int32_t penDown;
        int32_t state;
        uint8_t justPressed;
    } steps[] = {
        {0, PenIdle, 0}, {1, PenWentDown, 1}, {1, PenHeld, 0}, {0, PenWentUp, 0},
        {0, PenIdle, 0}, {1, PenWentDown, 1}, {0, PenWentUp, 0}, {1, PenWentDown, 1},
    };
    resetTouchState();
    gTouchSample.phase = 3;  // as after a first sample with the pen up
    gGame->penX = 50;
    gGame->penY = 60;
    int i = 0;
    for (const Step& s : steps) {
        gGame->penDown = s.penDown;
        stepPenState();
        EXPECT_EQ(gPenState, s.state) << i;
        EXPECT_EQ(gTouchSample.justPressed, s.justPressed) << i;
        int32_t x = -1, y = -1;
        EXPECT_EQ(getPenPosition(&x, &y), s.penDown) << i;
        EXPECT_EQ(x, s.penDown ? 50 : 0);
        EXPECT_EQ(y, s.penDown ? 60 : 0);
        i++;
    }
    gGame->penDown = 0;
    stepPenState();
    EXPECT_EQ(gTouchSample.x, 50);  // the sample keeps the last position
    EXPECT_EQ(gTouchSample.phase, 3);
}

TEST_F(InputTest, ActionRows) {
    gGame->pressedButtons = Button::Digit5;
    gGame->heldButtons = Button::LeftSoftKey;
    EXPECT_EQ(isActionPressed(8), 1);
    EXPECT_EQ(isActionPressed(15), 1);
    EXPECT_EQ(isActionPressed(0), 0);
    EXPECT_EQ(isActionPressed(25), 0);  // empty rows never match
    EXPECT_EQ(isActionHeld(17), 1);
    EXPECT_EQ(isActionHeld(18), 1);
    EXPECT_EQ(isActionHeld(19), 0);
    EXPECT_EQ(isActionPressed(40), 0);
    EXPECT_EQ(isActionPressed(-1), 0);
    EXPECT_EQ(ActionButtonTable[23], Button::Action | Button::Digit8 | Button::Digit5);
    EXPECT_EQ(ActionButtonTable[39], Button::PromptAction4);
}

// Pen messages that reach the window between two ticks, and the pen calls
// the top screen gets in the ticks that follow: every state the pen took
// is shown by one tick, oldest first.
TEST_F(InputTest, TapsBetweenTwoTicksReachTheScreenOnce) {
    struct Case {
        const char* name;
        bool heldBefore;            // the pen was down in the tick before
        std::vector<uint32_t> pen;  // messages, all between two ticks
        std::string calls;          // pen calls over the next ticks
    } cases[] = {
        {"a quick tap", false, {platform::MsgLButtonDown, platform::MsgLButtonUp}, "penDown penUp"},
        {"two quick taps", false,
         {platform::MsgLButtonDown, platform::MsgLButtonUp, platform::MsgLButtonDown, platform::MsgLButtonUp},
         "penDown penUp penDown penUp"},
        {"a tap that stays down", false, {platform::MsgLButtonDown, platform::MsgLButtonUp, platform::MsgLButtonDown},
         "penDown penUp penDown"},
        {"lifted and put down again", true, {platform::MsgLButtonUp, platform::MsgLButtonDown}, "penUp penDown"},
        {"an up of nothing", false, {platform::MsgLButtonUp}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScreen* s = makeScreen(log, "s");
        gGame->screenStack.push(gGame, s);
        if (c.heldBefore) {
            pen(platform::MsgLButtonDown, 100, 100);
            gGame->tick();
        }
        log.lines.clear();
        for (uint32_t m : c.pen) pen(m, 100, 100);
        for (int i = 0; i < 6; i++) gGame->tick();
        std::string calls;
        for (const std::string& l : log.lines)
            if (l == "s.penDown" || l == "s.penUp") calls.append(calls.empty() ? "" : " ").append(l, 2);
        EXPECT_EQ(calls, c.calls);
        pen(platform::MsgLButtonUp, 100, 100);
        gGame->tick();
        gGame->screenStack.pop(gGame);
    }
}

// The sample of a tap's down holds where it went down, and the pen's
// present place comes with its own sample.
TEST_F(InputTest, WaitingTapsKeepTheirPlaces) {
    RecordingScreen* s = makeScreen(log, "s");
    gGame->screenStack.push(gGame, s);
    pen(platform::MsgLButtonDown, 20, 40);
    pen(platform::MsgMouseMove, 30, 50);
    pen(platform::MsgLButtonUp, 30, 50);
    pen(platform::MsgLButtonDown, 200, 100);
    pen(platform::MsgMouseMove, 220, 120);
    struct Sample {
        int32_t state;
        int16_t x, y;
    } samples[] = {{PenWentDown, 15, 25}, {PenWentUp, 15, 25}, {PenWentDown, 110, 60}, {PenHeld, 110, 60}};
    for (const Sample& want : samples) {
        stepPenState();
        EXPECT_EQ(gPenState, want.state);
        EXPECT_EQ(gTouchSample.x, want.x);
        EXPECT_EQ(gTouchSample.y, want.y);
    }
}

// More taps between two ticks than the queue holds: the pen's states still
// alternate and end where the pen is.
TEST_F(InputTest, TapsBeyondTheQueueMerge) {
    for (int i = 0; i < 3 * PenQueue::kRoom; i++) {
        pen(platform::MsgLButtonDown, 100, 100);
        pen(platform::MsgLButtonUp, 100, 100);
    }
    int downs = 0, ups = 0;
    for (int i = 0; i < 4 * PenQueue::kRoom; i++) {
        stepPenState();
        downs += gPenState == PenWentDown;
        ups += gPenState == PenWentUp;
        EXPECT_TRUE(gPenState == PenWentDown || gPenState == PenWentUp || gPenState == PenIdle);
    }
    EXPECT_EQ(downs, ups);
    EXPECT_GE(downs, PenQueue::kRoom / 2);
    EXPECT_EQ(gPenState, PenIdle);
}

// A key that goes down and up between two passes of the main loop is
// pressed in one tick and released in the next, like a tap.
TEST_F(InputTest, KeyTappedBetweenTwoPassesIsPressedOnce) {
    RecordingScreen* s = makeScreen(log, "s");
    gGame->screenStack.push(gGame, s);
    std::vector<ButtonMask> pressedSeen, releasedSeen;
    s->onUpdate = [&] {
        pressedSeen.push_back(gGame->pressedButtons & Button::Up);
        releasedSeen.push_back(gGame->releasedButtons & Button::Up);
    };
    ASSERT_TRUE(runLoopPass());
    hl::postMessage(platform::Message{platform::MsgKeyDown, 0x26, 0});
    hl::postMessage(platform::Message{platform::MsgKeyUp, 0x26, 0});
    for (int i = 0; i < 5; i++) ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(pressedSeen, (std::vector<ButtonMask>{0, Button::Up, 0, 0}));
    EXPECT_EQ(releasedSeen, (std::vector<ButtonMask>{0, 0, Button::Up, 0}));
}
