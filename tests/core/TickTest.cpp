/*
 * Drives the game tick by tick on the headless platform and checks what happens and in which
 * order: input, screen calls, backlight, clock, fades, layout changes and gameplay frames.
 * Recording screens are pushed on the game's own screen stack, and the log they share is compared
 * with the expected sequence. Tests write inputs straight into gGame and then call tick(), or call
 * runGameplayFrame() or stepFade() directly when only that part matters. State carries over from
 * one call to the next, so many tests clear the log or reset fields in between.
 */
#include "DrawFixture.h"
#include "GameFixture.h"
#include "characters/hero/Hero.h"
#include "core/screens/Input.h"
#include "core/SharedRuntime.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "graphics/Renderer.h"
#include "level/Level.h"

namespace hl = platform::headless;

extern uint8_t gBacklightOff;

// gBacklightOff is a global outside the game object, so it is reset here by hand; a value left by
// an earlier test would otherwise carry over.
class TickTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        start();
        gBacklightOff = 0;
    }
    // Clears the log after the push, so expected sequences start with the first tick and not with
    // the "enter" entry.
    RecordingScreen* pushScreen(const std::string& name, int32_t kind = 0) {
        RecordingScreen* s = makeScreen(log, name, kind);
        gGame->screenStack.push(gGame, s);
        log.lines.clear();
        return s;
    }
};

TEST_F(TickTest, OneTickInItsOrder) {
    RecordingScreen* s = pushScreen("top");
    // Filled from inside the update, because reading the mask after the tick would not show that
    // it was ready in time.
    ButtonMask seenInUpdate = 0;
    s->onUpdate = [&] { seenInUpdate = gGame->pressedButtons; };
    gGame->keyDownEvents = Button::Up;
    gGame->penDown = 1;
    gGame->penX = 10;
    gGame->penY = 20;
    int32_t frames = gGame->frameCounter;
    gGame->tick();
    EXPECT_EQ(log.joined(), "top.penDown pressed(-1,1) top.update top.draw");
    EXPECT_EQ(seenInUpdate, Button::Up);  // masks come before the update
    EXPECT_EQ(gGame->frameCounter, frames + 1);

    log.lines.clear();
    // The pen is still down from the first tick. Only a changed position counts as a move, and the
    // press is not reported a second time.
    gGame->tick();  // same position: no move call
    EXPECT_EQ(log.joined(), "top.update top.draw");
    gGame->penX = 11;
    log.lines.clear();
    gGame->tick();
    EXPECT_EQ(log.joined(), "top.penMove top.update top.draw");  // still over no zone
    // Zone id -1 stands for no zone: press and release both happened over empty screen, and the
    // click is still reported with that id.
    gGame->penDown = 0;
    log.lines.clear();
    gGame->tick();
    EXPECT_EQ(log.joined(), "top.penUp clicked(-1) top.update top.draw");
}

// The screen gets no calls and the frame counter stands still, yet the backlight is still checked.
// As the top screen is a gameplay screen, that check also asks for the pause menu.
TEST_F(TickTest, PausedTickDoesNothingButTheBacklight) {
    pushScreen("top", KindGameplay);
    gGame->paused = 1;
    int32_t frames = gGame->frameCounter;
    hl::setBacklight(false);
    gGame->tick();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(gGame->frameCounter, frames);
    EXPECT_EQ(gBacklightOff, 1);
    EXPECT_EQ(gGame->pauseMenuRequest, 1);
}

// The request depends on the kind of the top screen, while gBacklightOff follows the backlight in
// every case.
TEST_F(TickTest, BacklightOffAsksForThePauseMenuOnlyInPlay) {
    struct Case {
        int32_t kind, request;
    } cases[] = {{KindGameplay, 1}, {KindMiniGame, 1}, {KindMainMenu, 0}, {0, 0}};
    for (const Case& c : cases) {
        pushScreen("top", c.kind);
        gGame->pauseMenuRequest = 0;
        gBacklightOff = 0;
        hl::setBacklight(false);
        gGame->tick();
        EXPECT_EQ(gGame->pauseMenuRequest, c.request) << c.kind;
        EXPECT_EQ(gBacklightOff, 1);
        // The second tick sees the light on again and clears the flag. The pop then takes this
        // case's screen off, so that the next case tests its own kind on top.
        hl::setBacklight(true);
        gGame->tick();
        EXPECT_EQ(gBacklightOff, 0);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(TickTest, BacklightReadFailureChangesNothing) {
    // Starts at 1 so that a failed read mistaken for a lit backlight would show up as a change to
    // 0.
    gBacklightOff = 1;
    hl::setBacklightReadFails(true);
    gGame->tick();
    EXPECT_EQ(gBacklightOff, 1);
}

// Both pausing and resuming lock input for 3 frames. The lock is zeroed by hand before each
// resume, so a 3 afterwards can only come from that call, and the second resume, with nothing
// paused, must leave the 0 alone.
TEST_F(TickTest, PauseAndResume) {
    pushScreen("play", KindGameplay);
    gGame->heldButtons = Button::Left;
    gGame->pressedButtons = Button::Left;
    gGame->pause();
    EXPECT_EQ(gGame->paused, 1);
    EXPECT_EQ(gGame->interrupted, 1);
    EXPECT_EQ(gGame->pauseMenuRequest, 1);
    EXPECT_EQ(gGame->inputLockFrames, 3);
    EXPECT_EQ(gGame->heldButtons, 0u);
    EXPECT_EQ(gGame->pressedButtons, 0u);
    gGame->inputLockFrames = 0;
    gGame->resume();
    EXPECT_EQ(gGame->paused, 0);
    EXPECT_EQ(gGame->inputLockFrames, 3);
    gGame->inputLockFrames = 0;
    gGame->resume();  // not paused: nothing
    EXPECT_EQ(gGame->inputLockFrames, 0);
}

TEST_F(TickTest, PauseOutsidePlayAsksForNoMenu) {
    pushScreen("menu", KindMainMenu);
    gGame->pause();
    EXPECT_EQ(gGame->pauseMenuRequest, 0);
}

// A stop is measured between ticks, not from the moment the flag changes. It begins at the tick
// that first sees the flag, at 1000, and ends at the tick that sees it cleared, at 1750, which
// makes 750 and not 600. Game time is the tick count less that total: 2000 - 750 = 1250.
TEST_F(TickTest, ClockLeavesPausedTimeOut) {
    FrameClock& c = gGame->clock;
    hl::setTickCount(1000);
    c.timerPaused = FrameClock::PauseMenu;
    gGame->tick();
    hl::setTickCount(1600);
    gGame->tick();
    c.timerPaused = 0;
    hl::setTickCount(1750);
    gGame->tick();
    EXPECT_EQ(c.pausedTotal, 750u);
    EXPECT_EQ(c.gameTime(2000), 1250u);
}

// Zero is a valid start time here, so it can't double as the mark for "no stop running"; if it
// did, these 400 ms would be lost.
TEST_F(TickTest, ClockStopBeginningAtTickZeroIsKept) {
    FrameClock& c = gGame->clock;
    hl::setTickCount(0);
    c.timerPaused = FrameClock::Cutscene;
    gGame->tick();
    hl::setTickCount(400);
    c.timerPaused = 0;
    gGame->tick();
    EXPECT_EQ(c.pausedTotal, 400u);
}

TEST_F(TickTest, ClearingTheStopAddsNothing) {
    FrameClock& c = gGame->clock;
    hl::setTickCount(100);
    c.timerPaused = FrameClock::Cutscene;
    gGame->tick();
    // Drops the stop that began at 100. Had it been ended in the normal way, the tick at 900 would
    // have added 800.
    c.clearStop();
    hl::setTickCount(900);
    gGame->tick();
    EXPECT_EQ(c.pausedTotal, 0u);
}

// Start values are direction, level, period and next direction, then a last field that is 0
// throughout. Direction 1 runs the level down to -16 and 2 runs it up to 0, one step every period
// frames. Period 2 thus needs 16 x 2 = 32 frames to arrive. The direction is handed over only at
// the following step, so it still reads 1 on frame 33.
TEST_F(TickTest, FadeSteps) {
    struct Case {
        FadeState start;
        int frames;
        int32_t level, direction;
    } cases[] = {
        {{1, 0, 2, 0, 0}, 32, -16, 1},  // period 2: at -16 after 32 frames
        {{1, 0, 2, 0, 0}, 33, -16, 1},
        {{1, 0, 2, 0, 0}, 34, -16, 0},  // handed over on frame 34
        {{2, -16, 1, 0, 0}, 16, 0, 2},
        {{2, -16, 1, 0, 0}, 17, 0, 0},
        {{1, 0, 1, 2, 0}, 17, -16, 2},  // next direction taken over
        {{1, 0, 0, 0, 0}, 50, 0, 1},    // period 0 never steps
        {{1, 0, -1, 0, 0}, 50, 0, 1},
    };
    // Each case starts from a fresh copy of its state, so no level or direction leaks into the
    // next.
    for (const Case& c : cases) {
        gGame->fade = c.start;
        for (int i = 0; i < c.frames; i++) gGame->stepFade();
        EXPECT_EQ(gGame->fade.level, c.level) << c.frames;
        EXPECT_EQ(gGame->fade.direction, c.direction) << c.frames;
    }
}

TEST_F(TickTest, LayoutChangeAtTheNextTick) {
    RecordingScreen* s = pushScreen("top");
    (void)s;
    // A layout change is only a request until the next tick, which applies it and clears the
    // pending flag. The refresh has to come first in the log, so that the screen can adapt to the
    // new size before it is updated and drawn.
    gGame->requestedLayoutMode = 1;
    gGame->layoutChangePending = 1;
    gGame->tick();
    EXPECT_EQ(gLogicalWidth, 240);
    EXPECT_EQ(gLogicalHeight, 400);
    EXPECT_EQ(gGame->frameSurface.width, 240);
    EXPECT_EQ(gGame->frameSurface.clipBottom, 400);
    EXPECT_EQ(gGame->sharedRuntime->menuVisibleRows, 6);
    EXPECT_EQ(gGame->layoutChangePending, 0);
    EXPECT_EQ(log.lines.front(), "top.refresh");
    EXPECT_EQ(gGame->renderer->fieldOfView, 40);
    // The renderer has to follow the surface: it draws into the same frame buffer and needs the
    // swapped width and height to match.
    EXPECT_EQ(gGame->renderer->pixels, gGame->frameBuffer);
    EXPECT_EQ(gGame->renderer->viewWidth, 240);
    EXPECT_EQ(gGame->renderer->viewHeight, 400);

    gGame->requestedLayoutMode = 0;
    gGame->layoutChangePending = 1;
    gGame->tick();
    EXPECT_EQ(gLogicalWidth, 400);
    EXPECT_EQ(gLogicalHeight, 240);
    EXPECT_EQ(gGame->sharedRuntime->menuVisibleRows, 3);
    EXPECT_EQ(gGame->layoutMode, 0);
    EXPECT_EQ(gGame->renderer->fieldOfView, 30);
    EXPECT_EQ(gGame->renderer->viewWidth, 400);

    // Called directly, without a request or a tick. Mode 0 is in force at this point, so both the
    // mode and the 400 wide screen must survive the unknown value.
    gGame->setLayoutMode(7);  // unknown: the size stays
    EXPECT_EQ(gGame->layoutMode, 0);
    EXPECT_EQ(gLogicalWidth, 400);
}

// The hook that replaces the screen is a member of that screen, so the old screen must stay alive
// until the hook and the update have returned. Neither screen is drawn in this tick: the old one
// has left, and the new one gets its first update and draw in the next.
TEST_F(TickTest, ScreenReplacedInItsUpdateIsNotDrawnAndDiesAfterTheTick) {
    RecordingScreen* a = pushScreen("a");
    RecordingScreen* b = makeScreen(log, "b");
    bool aliveAfterReplace = false;
    a->onUpdate = [&] {
        gGame->screenStack.replaceTop(gGame, b);
        aliveAfterReplace = log.destroyed == 0;
    };
    gGame->tick();
    EXPECT_TRUE(aliveAfterReplace);
    EXPECT_EQ(log.joined(), "a.update a.leave b.enter a.deleted");
    log.lines.clear();
    gGame->tick();
    EXPECT_EQ(log.joined(), "b.update b.draw");
}

TEST_F(TickTest, ScreenReplacedInItsDrawDiesAfterTheTick) {
    RecordingScreen* a = pushScreen("a");
    // Unlike a replacement during the update, the draw has already been logged here; the deletion
    // still waits until the draw is over.
    a->onDraw = [&] { gGame->screenStack.replaceTop(gGame, makeScreen(log, "b")); };
    gGame->tick();
    EXPECT_EQ(log.joined(), "a.update a.draw a.leave b.enter a.deleted");
}

// The pop itself calls leave on the top screen and then refresh on the one it uncovers. Only the
// deletion is put off, and the uncovered screen is neither updated nor drawn in this tick.
TEST_F(TickTest, ScreenPoppingItselfRefreshesTheOneBelow) {
    RecordingScreen* under = pushScreen("under");
    (void)under;
    RecordingScreen* q = pushScreen("question");
    q->onUpdate = [&] { gGame->screenStack.pop(gGame); };
    gGame->tick();
    EXPECT_EQ(log.joined(), "question.update question.leave under.refresh question.deleted");
}

// A screen that leaves the stack from inside its refresh.
struct PopOnRefresh : RecordingScreen {
    using RecordingScreen::RecordingScreen;
    void refresh() override {
        RecordingScreen::refresh();
        // The base refresh comes first so that its log entry stands before "leave". Nothing of the
        // screen is used after the pop.
        game->screenStack.pop(game);
    }
};

TEST_F(TickTest, ScreenPoppingItselfWhenUncoveredDiesAfterItsRefresh) {
    // With the stack emptied first, the popper is the bottom screen, so its own pop leaves the
    // stack empty. The pushScreen below then clears what this has logged.
    gGame->screenStack.popAll(gGame);
    gGame->screenStack.push(gGame, createZeroed<PopOnRefresh>(gGame, &log, "popper"));
    RecordingScreen* q = pushScreen("question");
    // One pop runs inside another: removing the question refreshes the popper, which pops itself
    // before the first pop has returned. Both deletions must wait until these nested calls are
    // done.
    q->onUpdate = [&] { gGame->screenStack.pop(gGame); };
    gGame->tick();
    EXPECT_EQ(log.joined(), "question.update question.leave popper.refresh popper.leave popper.deleted question.deleted");
    EXPECT_TRUE(gGame->screenStack.empty());
}

// Leaves the stack from inside its refresh, and notes when the refresh is
// over (from locals: the screen itself may be gone by then).
struct LeaveInRefresh : RecordingScreen {
    // Keeps its own copies of the log and the name, since those of RecordingScreen are private and
    // out of reach for the refresh below.
    LeaveInRefresh(Game* g, ScreenLog* log, const std::string& name)
        : RecordingScreen(g, log, name), out(log), label(name) {}
    void refresh() override {
        ScreenLog* log = out;
        const std::string name = label;
        RecordingScreen::refresh();
        game->screenStack.pop(game);
        log->add(name + ".refreshed");
    }
    ScreenLog* out;
    std::string label;
};

// "popper.refreshed" before "popper.deleted" proves that the pop did not delete the screen while
// its refresh was still running. The deletion comes before the update, and the same tick goes on
// to update and draw the uncovered screen.
TEST_F(TickTest, ScreenLeavingInItsLayoutRefreshDiesAfterTheRefresh) {
    gGame->screenStack.popAll(gGame);
    pushScreen("under");
    gGame->screenStack.push(gGame, createZeroed<LeaveInRefresh>(gGame, &log, "popper"));
    log.lines.clear();
    gGame->requestedLayoutMode = 1;
    gGame->layoutChangePending = 1;
    gGame->tick();
    EXPECT_EQ(log.joined(),
              "popper.refresh popper.leave under.refresh popper.refreshed popper.deleted under.update under.draw");
}

TEST_F(TickTest, KeysWhilePausedAreDroppedAndUpsStillRelease) {
    pushScreen("top");
    gGame->pause();
    // Key 0x25 is Left and 0x26 is Up. This press arrives during the pause and must not turn up
    // later as pressed or held; the three ticks after the resume cover its three locked frames.
    mainWindowProc(gWindow, platform::Message{platform::MsgKeyDown, 0x25, 0});
    gGame->tick();
    gGame->tick();
    gGame->resume();
    for (int i = 0; i < 3; i++) {
        gGame->tick();
        EXPECT_EQ(gGame->pressedButtons, 0u) << i;
        EXPECT_EQ(gGame->heldButtons, 0u) << i;
    }
    mainWindowProc(gWindow, platform::Message{platform::MsgKeyDown, 0x26, 0});
    // The lock suppresses the Up press but lets the Left release through, so a button that was
    // down before a lock can't stay stuck.
    gGame->inputLockFrames = 1;
    mainWindowProc(gWindow, platform::Message{platform::MsgKeyUp, 0x25, 0});
    gGame->tick();
    EXPECT_TRUE(gGame->releasedButtons & Button::Left);
    EXPECT_FALSE(gGame->pressedButtons & Button::Up);
}

// Runs on level 3, an ordinary level, with a gameplay screen on top. Tests mostly call
// runGameplayFrame() directly, so button masks set by hand reach it without being derived anew by
// a tick.
class TickGameplayFrameTest : public TickTest {
protected:
    void SetUp() override {
        TickTest::SetUp();
        gGame->currentLevel = 3;
        gGame->level->hero = &hero;
        // A living hero: the frame lets a hero without health die.
        hero.health = 100;
        play = pushScreen("play", KindGameplay);
    }
    void TearDown() override {
        // The hero belongs to this fixture and not to the level, so the level's pointer is cleared
        // before the base class tears the game down.
        gGame->level->hero = nullptr;
        TickTest::TearDown();
    }
    Hero hero;
    RecordingScreen* play = nullptr;
};

TEST_F(TickGameplayFrameTest, LeftSoftKeyOpensThePauseMenu) {
    gGame->pressedButtons = Button::LeftSoftKey;
    EXPECT_EQ(gGame->runGameplayFrame(true), 0);
    EXPECT_NE(dynamic_cast<PauseMenuScreen*>(gGame->screenStack.top()), nullptr);
    // timerPaused is a set of bits, so the check masks out the pause menu's own.
    EXPECT_EQ(gGame->clock.timerPaused & FrameClock::PauseMenu, FrameClock::PauseMenu);
}

// Each case has just one thing that holds the menu back: a running fade, a level end, or one of
// three hero states. The request has to stay at 1, so that the menu can still open once the
// obstacle is gone.
TEST_F(TickGameplayFrameTest, PauseMenuWaitsForTheFadeTheLevelEndAndTheDyingHero) {
    struct Case {
        int32_t fade, endCode, heroState;
    } cases[] = {{1, 0, HeroStand}, {0, 2, HeroStand}, {0, 0, HeroDying}, {0, 0, HeroDead}, {0, 0, HeroFailed}};
    for (const Case& c : cases) {
        gGame->fade = FadeState{};
        gGame->fade.direction = c.fade;
        gGame->level->levelEndCode = c.endCode;
        // The level end and the reload after a death are still some frames away.
        gGame->level->levelEndCountdown = 15;
        hero.state = c.heroState;
        hero.stateTimer = 100;
        gGame->pauseMenuRequest = 1;
        gGame->runGameplayFrame(true);
        EXPECT_EQ(gGame->screenStack.top(), play);
        EXPECT_EQ(gGame->pauseMenuRequest, 1);
    }
    // Without the level update there is no pause menu either.
    gGame->fade = FadeState{};
    gGame->level->levelEndCode = 0;
    hero.state = HeroStand;
    // The request is still 1 from the last case and every obstacle has been removed, so only the
    // false argument keeps the menu closed.
    gGame->runGameplayFrame(false);
    EXPECT_EQ(gGame->screenStack.top(), play);
}

TEST_F(TickGameplayFrameTest, BacklightOffOpensThePauseMenuOnceTheFadeEnds) {
    hl::setBacklight(false);
    gGame->fade.direction = 1;
    gGame->fade.period = 1;
    gGame->tick();  // the backlight check asks for the menu
    ASSERT_EQ(gGame->pauseMenuRequest, 1);
    EXPECT_EQ(gGame->runGameplayFrame(true), 0);
    EXPECT_EQ(gGame->screenStack.top(), play);  // not during the fade
    // With period 1 a fade needs at most 16 steps and one more call to end, 17 in all. The limit
    // of 20 keeps a fade that never ends from hanging the test.
    for (int i = 0; i < 20 && gGame->fade.direction != 0; i++) gGame->stepFade();
    ASSERT_EQ(gGame->fade.direction, 0);
    gGame->runGameplayFrame(true);
    // Opening the menu uses up the request, so it doesn't open again by itself after it is closed.
    EXPECT_NE(dynamic_cast<PauseMenuScreen*>(gGame->screenStack.top()), nullptr);
    EXPECT_EQ(gGame->pauseMenuRequest, 0);
    EXPECT_TRUE(gGame->clock.timerPaused & FrameClock::PauseMenu);
}

// Both events are queued in the same frame, but the masks deliver them one after the other: the
// first derivation reports the press, the second the release. Code that reads the masks thus sees
// an ordinary key stroke.
TEST_F(TickGameplayFrameTest, RightSoftKeyBecomesADigit6PressAndRelease) {
    gGame->heldButtons = 0;
    gGame->pressedButtons = Button::RightSoftKey;
    gGame->runGameplayFrame(true);
    EXPECT_TRUE(gGame->keyDownEvents & Button::Digit6);
    EXPECT_TRUE(gGame->keyUpEvents & Button::Digit6);
    deriveButtonMasks(gGame);
    EXPECT_TRUE(gGame->pressedButtons & Button::Digit6);
    deriveButtonMasks(gGame);
    EXPECT_TRUE(gGame->releasedButtons & Button::Digit6);
}

// Levels 14 and 15 are the mini-games: their level is updated whatever the
// flag says (and never drawn); the other levels only with the flag.
TEST_F(TickGameplayFrameTest, MiniGameLevelsUpdateWithoutTheFlag) {
    // Level 13 is the last one below the mini-games and guards the lower bound of the exception.
    struct Case {
        int32_t level;
        bool updateLevel;
        int32_t updates;
    } cases[] = {{3, false, 0}, {3, true, 1}, {13, false, 0}, {14, false, 1}, {15, false, 1}, {15, true, 1}};
    Level* level = gGame->level;
    for (const Case& c : cases) {
        gGame->currentLevel = c.level;
        // The level and its counter live on through all cases, so only the difference counts.
        const int32_t before = level->frameCounter;
        gGame->fade = FadeState{};
        gGame->fade.direction = 1;  // no pause menu; the fade still steps
        EXPECT_EQ(gGame->runGameplayFrame(c.updateLevel), 0);
        EXPECT_EQ(level->frameCounter - before, c.updates) << c.level << " " << c.updateLevel;
        // One step down from 0 shows that the fade advances once per frame, whether or not the
        // level was updated.
        EXPECT_EQ(gGame->fade.level, -1) << c.level;
        EXPECT_EQ(gGame->screenStack.top(), play);
    }
}

// A heads-up refresh switches the heads-up bank's palette once: bank 22's
// first in the mini-games, else bank 16's palette of the level.
class TickHudRefreshTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        SpriteBankContents spec = minimalSpriteBank();
        // Three palettes make 2 the last valid index and 3 the first one past the end.
        spec.palettes.assign(3, identityPalette());
        for (int32_t bank : {16, 22}) {
            // Held as the game holds its banks, so no bank load drops them.
            gGame->needFlagsA[bank] = 1;
            installBank(bank, load(spec));
            SpriteBank* b = gGame->spriteBanks[bank];
            // Starting on palette 1 makes a switch to 0 or to 2 visible and lets an untouched bank
            // be told from a switched one.
            b->currentPalette = b->palettes[1];
        }
    }
    SpriteBank* bank(int32_t i) { return gGame->spriteBanks[i]; }
};

// Only the bank that belongs to the level may change. On level 3 with index 2, bank 16 goes from
// palette 1 to 2 and bank 22 stays at 1; on level 14 the same index is ignored, and bank 22 goes
// to 0.
TEST_F(TickHudRefreshTest, RefreshSwitchesTheHudPaletteOnce) {
    struct Case {
        int32_t level;
        int32_t paletteIndex;
        uint8_t refresh;
        int32_t bank16, bank22;  // palette numbers afterwards
    } cases[] = {
        {3, 2, 1, 2, 1},   // the level's palette
        {3, 0, 1, 0, 1},
        {3, 3, 1, 1, 1},   // past the count: unchanged
        {3, -1, 1, 1, 1},
        {3, 2, 0, 1, 1},   // no refresh asked
        {14, 2, 1, 1, 0},  // mini-games: bank 22's first
        {15, 2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " palette " << c.paletteIndex);
        // The banks outlive each case, so both go back to palette 1 before the next one runs.
        bank(16)->currentPalette = bank(16)->palettes[1];
        bank(22)->currentPalette = bank(22)->palettes[1];
        gGame->currentLevel = c.level;
        gGame->level->hudPaletteIndex = c.paletteIndex;
        gGame->hud.hudRefresh = c.refresh;
        gGame->runGameplayFrame(false);
        EXPECT_EQ(bank(16)->currentPalette, bank(16)->palettes[c.bank16]);
        EXPECT_EQ(bank(22)->currentPalette, bank(22)->palettes[c.bank22]);
        // Taken before the frame; the heads-up display asks again for the next.
        EXPECT_EQ(gGame->hud.hudRefresh, 1);
    }
}
