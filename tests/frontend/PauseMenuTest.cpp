/*
 * Checks the pause menu over a recording screen in place of play, and then over a running level.
 * The first fixture covers the item list, the scrolling window, the arrows and where each item
 * leads; the second opens the menu with a soft key and checks that the level stops, is painted
 * again and goes on. A menu opens with row 0 selected, and the tests count their Down keys from
 * there. The window's first row and its height are kept in the shared runtime, not in the screen.
 */
#include "tests/support/Numbered.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "tests/frontend/DialogFixture.h"
#include "tests/frontend/GameplayFixture.h"

#include <string>

namespace {

// In row order: choose() takes the value as a number of Down keys, and kNames and kIds are indexed
// by it.
enum Item { Resume, Restart, Checkpoint, Options, Help, MainMenu, Quit };
const char* const kNames[] = {"resume", "restart", "checkpoint", "options", "help", "main menu", "quit"};
constexpr int kIds[] = {1062, 1063, 1064, 1028, 1058, 1066, 1067};

constexpr int kPitch = kBarHeight + 3;

class PauseMenuTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // A level in which both restart items work; in 14 and 15 they do nothing.
        gGame->currentLevel = 3;
        play = pushRecording("play", KindGameplay);
    }
    PauseMenuScreen* openMenu() {
        PauseMenuScreen* m = push<PauseMenuScreen>();
        untilIdle(m);
        return m;
    }
    // Down to the item, then a select key.
    void choose(Item item) {
        // Right only for a menu just opened, with row 0 selected: Quit takes six Downs. Earlier
        // requests are then dropped, so a later check sees this select key's sound alone.
        for (int i = 0; i < item; i++) key(Button::Down);
        requested();
        key(Button::Action);
    }
    int firstRow() { return gGame->sharedRuntime->menuFirstRow; }
    RecordingScreen* play = nullptr;
};

TEST_F(PauseMenuTest, EnterListsTheSevenItemsAndEveryDrawSilencesTheVoices) {
    startFakeVoice();
    PauseMenuScreen* m = push<PauseMenuScreen>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->isKind(KindGameplay), 0);
    // Paused, then reset by the first draw.
    EXPECT_EQ(gSoundVoices[0].stopped, 1);
    ASSERT_EQ(m->itemCount, 7);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(m->items[i].id, kIds[i]);
        // The label's number is the id less 1024, so 1062 reads M38.
        EXPECT_STREQ(m->items[i].label, numbered("M", kIds[i] - 1024).c_str());
        EXPECT_FALSE(m->isHidden(i));
    }
    // Seven rows and two soft keys.
    EXPECT_GE(m->zoneCapacity, 9u);
    EXPECT_EQ(m->selected, 0);
    EXPECT_EQ(firstRow(), 0);
    EXPECT_EQ(m->state, ListMenuScreen::Intro);
    // Cleared by hand, so a 1 after the next tick comes from that tick.
    gSoundVoices[0].stopped = 0;
    tick();
    EXPECT_EQ(gSoundVoices[0].stopped, 1);
}

TEST_F(PauseMenuTest, EnterWantsAZoneTableOfNine) {
    // Built off the stack, so that the test picks the table's size and calls enter() itself. A
    // refused enter() leaves the screen fit for another try with a larger table.
    PauseMenuScreen* m = createZeroed<PauseMenuScreen>(gGame);
    ASSERT_TRUE(m->allocateZoneTable(8));
    EXPECT_EQ(m->enter(), -432);
    ASSERT_TRUE(m->allocateZoneTable(9));
    EXPECT_EQ(m->enter(), 0);
    destroyZeroed(m);
}

TEST_F(PauseMenuTest, LandscapeShowsFourRowsAndPortraitSix) {
    struct Case {
        int layout, rows, width, height;
    };
    for (const Case& c : {Case{0, 4, 400, 240}, Case{1, 6, 240, 400}}) {
        SCOPED_TRACE(c.layout);
        gGame->setLayoutMode(c.layout);
        ASSERT_EQ(gLogicalWidth, c.width);
        PauseMenuScreen* m = openMenu();
        EXPECT_EQ(gGame->sharedRuntime->menuVisibleRows, c.rows);
        const int top = (c.height - c.rows * kPitch + 3) >> 1;
        const int left = (c.width - kBarWidth) / 2 - 3;
        for (int i = 0; i < 7; i++) {
            const TouchZone* z = m->zones[i];
            if (i < c.rows) {
                EXPECT_EQ(z->left, left) << i;
                // Edges are inclusive, so + 5 leaves 3 pixels on either side of the bar.
                EXPECT_EQ(z->right, left + kBarWidth + 5) << i;
                EXPECT_EQ(z->top, top + i * kPitch) << i;
                EXPECT_EQ(z->bottom, top + i * kPitch + kBarHeight - 1) << i;
            } else {
                // A row outside the window cannot be touched.
                EXPECT_LT(z->bottom, z->top) << i;
            }
        }
        // The window moves only once the selection leaves it, and never wraps.
        for (int i = 1; i <= 7; i++) {
            key(Button::Down);
            EXPECT_EQ(m->selected, std::min(i, 6));
            // With four rows the window starts at 0 up to row 3, at 1 for row 4 and at 3 for row
            // 6, and the seventh Down changes nothing. With six rows only row 6 moves it, to 1.
            EXPECT_EQ(firstRow(), std::max(0, std::min(i, 6) - c.rows + 1)) << i;
        }
        key(Button::Up);
        EXPECT_EQ(m->selected, 5);
        gGame->screenStack.pop(gGame);
    }
    gGame->setLayoutMode(0);
}

TEST_F(PauseMenuTest, ArrowsShowOnlyAwayFromTheEnds) {
    PauseMenuScreen* m = openMenu();
    const int firstTop = (240 - 4 * kPitch + 3) >> 1;
    // Both points lie 7 pixels outside the four shown rows, above the first and below the last.
    const int upY = firstTop - 7, downY = firstTop + 3 * kPitch + kBarHeight - 1 + 7;
    struct Step {
        int downs;
        bool up, down;
    };
    // The downs add up to rows 0, 3 and 6. On row 3 the window still starts at 0, yet both arrows
    // show: they follow the selection, not the window.
    for (const Step& s : {Step{0, false, true}, Step{3, true, true}, Step{3, true, false}}) {
        for (int i = 0; i < s.downs; i++) key(Button::Down);
        SCOPED_TRACE(m->selected);
        // Wiped, so that the pixels counted below were drawn by this tick.
        clearFrame();
        tick();
        // The arrows bob by up to 3 pixels around their rows.
        EXPECT_EQ(countOther(200, upY, 4, 7) > 0, s.up);
        EXPECT_EQ(countOther(200, downY - 3, 4, 7) > 0, s.down);
    }
    // The pen held on the shown up arrow steps every tick; just outside
    // its column nothing moves.
    penDown(200 + 9, upY);
    tick();
    EXPECT_EQ(m->selected, 5);
    tick();
    EXPECT_EQ(m->selected, 4);
    penUp();
    // A tick with the pen up ends the hold before the next press.
    tick();
    penDown(200 + 10, upY);
    tick(2);
    EXPECT_EQ(m->selected, 4);
    penUp();
    tick();
}

TEST_F(PauseMenuTest, OptionsOpenAtOnceAndTheOtherItemsAfterTheOutro) {
    for (Item item : {Resume, Restart, Checkpoint, Options, Help, MainMenu, Quit}) {
        SCOPED_TRACE(kNames[item]);
        // Each item leaves other screens behind, so every pass starts from an empty stack.
        gGame->screenStack.popAll(gGame);
        play = pushRecording("play", KindGameplay);
        PauseMenuScreen* m = openMenu();
        choose(item);
        // Options play no outro and request no sound, so the checks after this branch do not apply
        // to them.
        if (item == Options) {
            EXPECT_NE(top<InGameOptionsScreen>(), nullptr);
            EXPECT_EQ(requested(), -1);
            continue;
        }
        ASSERT_EQ(top<PauseMenuScreen>(), m);
        EXPECT_EQ(m->state, ListMenuScreen::Outro);
        EXPECT_EQ(requested(), 21);
        // The menu is still there after seven ticks; the eighth carries out the choice.
        tick(7);
        ASSERT_EQ(top<PauseMenuScreen>(), m);
        tick();
        Screen* s = gGame->screenStack.top();
        switch (item) {
            case Resume: EXPECT_EQ(s, play); break;
            case Restart: EXPECT_NE(dynamic_cast<RestartQuestionScreen*>(s), nullptr); break;
            case Checkpoint: EXPECT_NE(dynamic_cast<CheckpointQuestionScreen*>(s), nullptr); break;
            case MainMenu: EXPECT_NE(dynamic_cast<MainMenuQuestionScreen*>(s), nullptr); break;
            case Quit: EXPECT_NE(dynamic_cast<QuitQuestionScreen*>(s), nullptr); break;
            default: {
                TextViewerScreen* help = dynamic_cast<TextViewerScreen*>(s);
                ASSERT_NE(help, nullptr);
                EXPECT_EQ(help->titleId, 1143);
                EXPECT_EQ(help->firstId, 1146);
                EXPECT_EQ(help->endId, 1152);
                EXPECT_EQ(help->scrolling, 0);
            }
        }
    }
}

TEST_F(PauseMenuTest, RestartsAreInertInTheMiniGameLevels) {
    for (int level : {14, 15}) {
        for (Item item : {Restart, Checkpoint}) {
            SCOPED_TRACE(testing::Message() << level << " " << kNames[item]);
            gGame->currentLevel = level;
            PauseMenuScreen* m = openMenu();
            choose(item);
            // The key has no effect at all: no outro, no sound, no question.
            EXPECT_EQ(top<PauseMenuScreen>(), m);
            EXPECT_EQ(m->state, ListMenuScreen::Idle);
            EXPECT_EQ(requested(), -1);
            gGame->screenStack.pop(gGame);
        }
    }
}

TEST_F(PauseMenuTest, NoBringsThePauseMenuBackWithItsRowsRevealedAgain) {
    for (Item item : {Restart, Checkpoint, MainMenu, Quit}) {
        SCOPED_TRACE(kNames[item]);
        PauseMenuScreen* m = openMenu();
        choose(item);
        tick(8);
        QuestionScreen* question = dynamic_cast<QuestionScreen*>(gGame->screenStack.top());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->countdown, 1);
        key(Button::Action);  // on no
        // The question lay over the menu and did not replace it, so the same object is back.
        ASSERT_EQ(top<PauseMenuScreen>(), m);
        EXPECT_EQ(m->state, ListMenuScreen::Intro);
        untilIdle(m);
        gGame->screenStack.pop(gGame);
    }
}

// ---- Over a level ----------------------------------------------------------------------------

class PauseMenuOverPlayTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        startPlay();
        giveHero();
        play = openGameplay();
        ASSERT_NE(play, nullptr);
        // The level fades in first.
        for (int i = 0; i < 30 && (i == 0 || gGame->fade.direction != 0); i++) tick();
        // The loop above ticks at least once, so that a fade can begin, and gives up after 30
        // ticks; this catches a fade still running then.
        ASSERT_EQ(gGame->fade.direction, 0);
    }
    void TearDown() override {
        // The test marks voice 0 as in use by hand, so that is undone before the fixture takes the
        // game down.
        gSoundVoices[0].inUse = 0;
        gSoundVoices[0].paused = 0;
        GameplayFixture::TearDown();
    }
    GameplayScreen* play = nullptr;
};

TEST_F(PauseMenuOverPlayTest, ResumeRepaintsTheLevelAndLocksTheHerosInputForFiveFrames) {
    press(Button::LeftSoftKey);
    tick();
    PauseMenuScreen* m = top<PauseMenuScreen>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(gGame->clock.timerPaused & FrameClock::PauseMenu);
    // The level stands still under the menu.
    const int32_t frames = level()->frameCounter;
    // Ten ticks are also enough for the intro to end, so the menu is idle when it is left.
    for (int i = 0; i < 10; i++) tick();
    EXPECT_EQ(level()->frameCounter, frames);
    ASSERT_EQ(m->state, ListMenuScreen::Idle);

    // Stands for a voice that was paused with the game; resuming has to let it go on.
    gSoundVoices[0].inUse = 1;
    gSoundVoices[0].header.flags.store(0);
    gSoundVoices[0].paused = 1;
    // Wiped, so that a pixel counted below must come from the repaint.
    clearFrame();
    // The soft key resumes within one tick, while the Resume row plays the outro first.
    press(Button::RightSoftKey);
    tick();
    ASSERT_EQ(top<GameplayScreen>(), play);
    EXPECT_EQ(play->levelUpdate, 1);
    // The frame under the menu was painted again, the level not advanced.
    EXPECT_GT(countOther(0, 0, 400, 240), 0);
    EXPECT_EQ(level()->frameCounter, frames);
    EXPECT_FALSE(gGame->clock.timerPaused & FrameClock::PauseMenu);
    EXPECT_EQ(gSoundVoices[0].paused, 0);
    // The lock reads 4 after the first frame that runs and 0 after the fifth, while the level
    // advances by one frame each time.
    for (int f = 4; f >= 0; f--) {
        tick();
        EXPECT_EQ(level()->inputLockFrames, f);
    }
    EXPECT_EQ(level()->frameCounter, frames + 5);
}

}  // namespace
