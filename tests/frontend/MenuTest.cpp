/*
 * Drives the title screen and the main menu inside a running game and checks the outcome on the
 * screen stack, in the touch zones and in the frame's pixels. A test pushes a zeroed screen, feeds
 * it keys, taps or clock values, and moves the game on by ticks. Main-menu tests call savedGame()
 * before openMainMenu() when they need all seven items, then either wait with untilIdle() to send
 * input or use act() to jump past the outro. With all items shown, an item's row is its distance
 * from the window's first row, counted round the circle of seven.
 */
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/OverwriteQuestionScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "level/Level.h"
#include "tests/frontend/FrontendFixture.h"
#include "tools/formats/LevelBlockWriter.h"
#include "tests/support/Numbered.h"

#include <string>

namespace hl = platform::headless;

namespace {

// The values index the menu's items, zones and selection, so their order has to match the menu's
// own. The key tests also rely on it, since one press of down moves to the next value.
enum Item { Continue, NewGame, LevelSelect, Options, Help, Credits, Quit };

// Rows of the main menu in landscape: four visible, the overlay's height
// lifting them; the bar is centred.
constexpr int kRowLeft = (400 - kBarWidth) / 2;
constexpr int kPitch = kBarHeight + 3;
// Four pitches include a gap after the last row, and the + 3 gives it back, as four rows have only
// three gaps between them. The shift halves what is left of the height, and the final 10 moves the
// block up.
constexpr int kFirstTop = ((240 - kPitch * 4 + kOverlayHeight + 3) >> 1) - 10;

// Gives the tests a started game with its language pack loaded, plus shortcuts into the menu's
// state, window and zones.
class MenuTest : public FrontendFixture {
protected:
    // start() has to come first, because the pack is reached through the running game, and the
    // section flags are set before load() is called. If the load fails, the fatal assertion in
    // SetUp makes googletest skip the test body.
    void SetUp() override {
        FrontendFixture::SetUp();
        start();
        LanguagePack* pack = gGame->languagePack;
        pack->sectionFlags[0] = pack->sectionFlags[1] = 1;
        ASSERT_EQ(pack->load(), 0);
    }
    // A saved block of level 3, mission 2, and some progress.
    void savedGame() {
        // With both the block and the progress, all seven items are shown; with neither, continue
        // and level select are hidden. Tests call this before opening the menu, since they check
        // the hidden items and the first selection right after the push.
        LevelBlockImage block;
        block.level = 3;
        block.mission = 2;
        setBlock(levelBlockBytes(block));
        gGame->progress->highestLevel = 2;
    }
    // The lookup by type gives null when another kind of screen is on top, which the title test
    // uses to tell whether the menu has appeared.
    MainMenuScreen* openMainMenu() {
        gGame->screenStack.push(gGame, createZeroed<MainMenuScreen>(gGame));
        return top<MainMenuScreen>();
    }
    // Ticks through the reveal of the rows.
    void untilIdle(MainMenuScreen* m) {
        // The limit makes a menu that never settles fail instead of looping for ever. Twelve
        // leaves room: the reveal after a return from the options needs nine ticks. A failed
        // ASSERT ends only this helper, not the test that called it.
        for (int i = 0; i < 12 && m->state != ListMenuScreen::Idle; i++) tick();
        ASSERT_EQ(m->state, ListMenuScreen::Idle);
    }
    // The menu acts on an item as after its outro.
    void act(MainMenuScreen* m, int item) {
        // State and selection are written directly, so neither the taps nor the outro is needed
        // first. The single tick then carries out the item, just as the tap test sees one tick
        // after reaching Act.
        m->state = ListMenuScreen::Act;
        m->selected = item;
        tick();
    }
    // The first row is kept in the shared runtime, not in the menu object.
    int firstRow() { return gGame->sharedRuntime->menuFirstRow; }
    // Zones are indexed by item, not by row on screen; scrolling changes a zone's position but not
    // its index.
    const TouchZone* zoneOf(MainMenuScreen* m, int item) { return m->zones[item]; }
    int rowTop(int row) { return kFirstTop + row * kPitch; }
};

// ---- Title ------------------------------------------------------------------------------

TEST_F(MenuTest, TitlePromptShowsAThousandOfEveryFifteenHundredMilliseconds) {
    // The cases are offsets from this reading, taken just before the screen is made. The limit is
    // inclusive: 1000 still shows the prompt and 1001 does not, and 2500 is 1000 into the second
    // period, so it shows again.
    const uint32_t t0 = platform::tickCount();
    gGame->screenStack.push(gGame, createZeroed<TitleScreen>(gGame));
    struct Case {
        uint32_t ms;
        bool shown;
    };
    const Case cases[] = {{0, true},     {999, true},   {1000, true},  {1001, false},
                          {1499, false}, {1500, true},  {2500, true},  {2501, false}};
    for (const Case& c : cases) {
        hl::setTickCount(t0 + c.ms);
        // Without this, the prompt drawn for an earlier case would still be counted in a case that
        // expects it gone.
        clearFrame();
        tick();
        EXPECT_EQ(countOther(gLogicalWidth / 2 - 30, gLogicalHeight - 57, 60, kGlyphHeight) > 0, c.shown) << c.ms;
    }
}

// Runs each input against a fresh title screen. Leaving swaps the title for the main menu rather
// than stacking the menu on it, so the top index stays 0 in every case, and banks 8 and 9 are gone
// only when the title has left.
TEST_F(MenuTest, TitleLeavesOnSelectOrTapOnly) {
    struct Case {
        const char* input;
        ButtonMask keys;
        int tapX, tapY;  // -1: no tap
        bool leaves;
    };
    const Case cases[] = {
        {"action", Button::Action, -1, -1, true},
        {"digit 5", Button::Digit5, -1, -1, true},
        {"left soft key", Button::LeftSoftKey, -1, -1, false},
        {"right soft key", Button::RightSoftKey, -1, -1, false},
        {"up", Button::Up, -1, -1, false},
        {"tap", 0, 200, 120, true},
        {"tap in the back corner", 0, 390, 230, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        gGame->screenStack.popAll(gGame);
        // A case that leaves drops both banks, so they are asked for and loaded again each time;
        // otherwise the null checks below would pass or fail on what the case before had left.
        gGame->needFlagsA[8] = gGame->needFlagsA[9] = 1;
        ASSERT_EQ(gGame->loadSpriteBanks(), 0);
        gGame->screenStack.push(gGame, createZeroed<TitleScreen>(gGame));
        tick();
        if (c.keys) {
            press(c.keys);
            tick();
        }
        // Key cases carry -1 here and tap cases carry an empty key mask, so a case sends one kind
        // of input only.
        if (c.tapX >= 0) tap(c.tapX, c.tapY);
        tick();
        EXPECT_EQ(top<MainMenuScreen>() != nullptr, c.leaves);
        EXPECT_EQ(top<TitleScreen>() != nullptr, !c.leaves);
        EXPECT_EQ(gGame->screenStack.topIndex, 0);
        EXPECT_EQ(bank(8) == nullptr, c.leaves);
        EXPECT_EQ(bank(9) == nullptr, c.leaves);
    }
}

TEST_F(MenuTest, TitleAnswersItsKind) {
    gGame->screenStack.push(gGame, createZeroed<TitleScreen>(gGame));
    EXPECT_EQ(gGame->screenStack.top()->isKind(KindTitle), 1);
    EXPECT_EQ(gGame->screenStack.top()->isKind(KindMainMenu), 0);
}

// ---- Main menu: items and window -------------------------------------------------------------------

TEST_F(MenuTest, WithoutSaveOrProgressContinueAndLevelSelectAreHidden) {
    MainMenuScreen* m = openMainMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->isKind(KindMainMenu), 1);
    EXPECT_EQ(m->itemCount, 7);
    // The label's number is the id less 1024: item 0 has id 1026 and so the label numbered 2.
    const int ids[] = {1026, 1025, 1027, 1028, 1058, 1029, 1067};
    const int icons[] = {6, 6, 7, 8, 6, 9, 8};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(m->items[i].id, ids[i]);
        EXPECT_EQ(m->items[i].icon, icons[i]);
        EXPECT_EQ(m->isHidden(i), i == Continue || i == LevelSelect) << i;
        EXPECT_STREQ(m->items[i].label, numbered("M", ids[i] - 1024).c_str());
    }
    // Continue would be first but is hidden, so both the selection and the window start at new
    // game, index 1.
    EXPECT_EQ(m->selected, NewGame);
    EXPECT_EQ(firstRow(), NewGame);
    EXPECT_EQ(gGame->sharedRuntime->menuVisibleRows, 4);
    // Hidden rows get no zone; the five shown ones are laid out from new game.
    EXPECT_LT(zoneOf(m, Continue)->right, zoneOf(m, Continue)->left);
    EXPECT_LT(zoneOf(m, LevelSelect)->bottom, zoneOf(m, LevelSelect)->top);
    const int top = ((240 - kPitch * 4 + kOverlayHeight + 3) >> 1) - 10;
    EXPECT_EQ(zoneOf(m, NewGame)->top, top);
    // Options is one pitch below new game, not two, because the hidden level select takes up no
    // row. Quit is the fifth shown item, at row 4, so it has a zone although the window ends at
    // row 3.
    EXPECT_EQ(zoneOf(m, Options)->top, top + kPitch);
    EXPECT_EQ(zoneOf(m, Quit)->top, top + 4 * kPitch);
}

// Checks that two decisions agree for every kind of block: continue is shown exactly when new game
// asks about overwriting, and otherwise new game goes straight to the difficulty menu. The magic
// alone doesn't decide: with the wrong one, level 5 still counts as saved while level 1, mission 0
// does not.
TEST_F(MenuTest, SavedGameTestForContinueAndNewGame) {
    struct Case {
        const char* name;
        uint32_t magic;
        uint8_t level, mission;
        int committed;
        bool saved;
    };
    const Case cases[] = {
        {"saved mission", 0x11223345, 3, 2, -1, true},
        {"progress only, no level", 0x11223345, 255, 0, -1, false},
        {"level 1 mission 0 without the magic", 0x11223346, 1, 0, -1, false},
        {"another level without the magic", 0x11223346, 5, 0, -1, true},
        {"too short for a level", 0x11223345, 5, 0, 4, false},
        {"no block", 0x11223345, 5, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBlockImage block;
        block.magic = c.magic;
        block.level = c.level;
        block.mission = c.mission;
        setBlock(levelBlockBytes(block), c.committed);
        // Resets what an earlier case may have left, so that the block alone decides the outcome.
        gGame->currentLevel = -1;
        gGame->screenStack.popAll(gGame);
        MainMenuScreen* m = openMainMenu();
        EXPECT_EQ(!m->isHidden(Continue), c.saved);
        act(m, NewGame);
        EXPECT_EQ(top<OverwriteQuestionScreen>() != nullptr, c.saved);
        EXPECT_EQ(top<DifficultyMenuScreen>() != nullptr, !c.saved);
    }
}

TEST_F(MenuTest, LandscapeWindowScrollsWithoutWrapping) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    for (int i = 0; i < 7; i++) EXPECT_FALSE(m->isHidden(i)) << i;
    EXPECT_EQ(m->selected, Continue);
    untilIdle(m);

    key(Button::Up);  // at continue: nothing
    EXPECT_EQ(m->selected, Continue);
    EXPECT_EQ(firstRow(), 0);
    struct Step {
        ButtonMask key;
        int selected, firstRow;
    };
    // The steps build on one another, so their order matters. The window moves only when the
    // selection would leave its four rows: going down, help (4) pushes the first row to 1; going
    // up from quit, the first row stays 3 until level select (2) pulls it along.
    const Step steps[] = {
        {Button::Down, NewGame, 0},     {Button::Down, LevelSelect, 0}, {Button::Down, Options, 0},
        {Button::Down, Help, 1},        // the fourth press moves the window one row
        {Button::Down, Credits, 2},     {Button::Down, Quit, 3},
        {Button::Down, Quit, 3},        // at quit: nothing
        {Button::Up, Credits, 3},       {Button::Up, Help, 3}, {Button::Up, Options, 3},
        {Button::Up, LevelSelect, 2},   {Button::Up, NewGame, 1}, {Button::Up, Continue, 0},
        {Button::Up, Continue, 0},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(m->selected, s.selected);
        EXPECT_EQ(firstRow(), s.firstRow) << s.selected;
    }
}

TEST_F(MenuTest, RowZonesFollowTheWindow) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    for (int i = 0; i < 7; i++) {
        const TouchZone* z = zoneOf(m, i);
        EXPECT_EQ(z->left, kRowLeft - 3) << i;
        EXPECT_EQ(z->right, kRowLeft - 3 + 190 - 1) << i;
        EXPECT_EQ(z->top, rowTop(i)) << i;  // rows past the window keep live zones
        EXPECT_EQ(z->bottom, rowTop(i) + kBarHeight - 1) << i;
    }
    untilIdle(m);
    // The fourth press selects help and moves the first row to 1. An item's row is then (item - 1
    // + 7) % 7: new game is at 0, quit at 5 and continue at 6.
    for (int i = 0; i < 4; i++) key(Button::Down);
    ASSERT_EQ(firstRow(), 1);
    EXPECT_EQ(zoneOf(m, NewGame)->top, rowTop(0));
    EXPECT_EQ(zoneOf(m, Quit)->top, rowTop(5));
    EXPECT_EQ(zoneOf(m, Continue)->top, rowTop(6));  // the circle goes on past the last item
}

TEST_F(MenuTest, PortraitShowsSixRows) {
    gGame->setLayoutMode(1);
    savedGame();
    MainMenuScreen* m = openMainMenu();
    EXPECT_EQ(gGame->sharedRuntime->menuVisibleRows, 6);
    untilIdle(m);
    // Six rows hold items 0 to 5, so credits is reached without scrolling, and only the sixth
    // press, to quit, moves the window.
    for (int i = 0; i < 5; i++) key(Button::Down);
    EXPECT_EQ(m->selected, Credits);
    EXPECT_EQ(firstRow(), 0);
    key(Button::Down);
    EXPECT_EQ(firstRow(), 1);
}

// ---- Main menu: taps ---------------------------------------------------------------------------------

TEST_F(MenuTest, TapSelectsThenStartsTheOutroThenActs) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    untilIdle(m);
    const int y = rowTop(Options) + 5;
    tap(150, y);
    EXPECT_EQ(m->selected, Options);
    EXPECT_EQ(m->state, ListMenuScreen::Idle);
    tap(150, y);
    ASSERT_EQ(m->state, ListMenuScreen::Outro);
    // During the outro keys and taps are ignored.
    press(Button::Down);
    tick();
    tap(150, rowTop(NewGame) + 5);
    EXPECT_EQ(m->selected, Options);
    tick(4);
    EXPECT_EQ(m->state, ListMenuScreen::Act);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
    tick();
    ASSERT_NE(top<OptionsScreen>(), nullptr);

    // Back from the options once their rows are in: the main menu's rows
    // are revealed again, one per tick.
    tick(6);
    ASSERT_EQ(top<OptionsScreen>()->state, ListMenuScreen::Idle);
    press(Button::RightSoftKey);
    tick();
    ASSERT_EQ(top<MainMenuScreen>(), m);
    EXPECT_EQ(m->state, ListMenuScreen::Intro);
    // Counting restarts at -1, so the first tick shows 0. Eight ticks take it to 7 and the ninth
    // makes the menu idle.
    EXPECT_EQ(m->ticks, -1);
    for (int t = 0; t <= 7; t++) {
        tick();
        EXPECT_EQ(m->ticks, t);
    }
    tick();
    EXPECT_EQ(m->state, ListMenuScreen::Idle);
}

TEST_F(MenuTest, TapJustBelowTheWindowIsUndone) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    untilIdle(m);
    // Six presses put quit last in the window with the first row at 3. Continue then has row (0 -
    // 3 + 7) % 7 = 4 and new game row 5, both outside the window but with live zones, which is why
    // a tap there has to be undone.
    for (int i = 0; i < 6; i++) key(Button::Down);
    ASSERT_EQ(m->selected, Quit);
    ASSERT_EQ(firstRow(), 3);
    // Continue's zone lies just below the window, new game's under it.
    tap(150, rowTop(4) + 3);
    EXPECT_EQ(m->selected, Quit);
    tap(150, rowTop(5) + 3);
    EXPECT_EQ(m->selected, Quit);
    // Inside the window a tap still selects.
    tap(150, rowTop(2) + 3);
    EXPECT_EQ(m->selected, Credits);
}

TEST_F(MenuTest, PenOnTheDownArrowStepsEveryTick) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    untilIdle(m);
    // The arrow's area is measured from the last pixel line of the fourth row, seven pixels
    // further down. Horizontally it is centred on 200: an offset of 29 is inside and 30 is not.
    const int downY = rowTop(3) + kBarHeight - 1 + 7;
    penDown(200 + 29, downY + 19);
    tick();
    EXPECT_EQ(m->selected, NewGame);
    tick();
    EXPECT_EQ(m->selected, LevelSelect);
    penUp();
    tick();
    // Read after the release has had its tick, so the comparison starts from a settled selection.
    const int selected = m->selected;
    penDown(200 + 30, downY);  // not strictly inside the arrow's column
    tick(2);
    EXPECT_EQ(m->selected, selected);
    penUp();
    tick();
}

// ---- The shared list-menu drawing ----------------------------------------------------------------------

TEST_F(MenuTest, HighlightedRowPulsesInRed) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    untilIdle(m);
    const int pulseRed[4] = {15, 18, 22, 18};
    // Six ticks are more than the four pulse steps, so the wrap back to the first colour is
    // covered too. The mask drops the pixel's top bit before comparing.
    for (int i = 0; i < 6; i++) {
        tick();
        SCOPED_TRACE(int(m->pulse));
        EXPECT_EQ(at(kRowLeft + 1, rowTop(0) + 1) & 0x7FFF, pulseRed[m->pulse]);
        EXPECT_EQ(at(kRowLeft + 1, rowTop(1) + 1) & 0x7FFF, 3091);
        // The palette entry must be back at its resting value after each tick; otherwise the pulse
        // colour would spread to rows drawn later from the same bank.
        EXPECT_EQ(bank(6)->currentPalette[2], 3091);
    }
}

TEST_F(MenuTest, ChosenRowBlinksThreeTimesThenShowsItsBracket) {
    savedGame();
    MainMenuScreen* m = openMainMenu();
    untilIdle(m);
    const bool label[8] = {true, false, true, false, true, false, false, false};
    for (int t = 0; t < 8; t++) {
        // The counter is set by hand and the row drawn directly, with no game tick between, so
        // each step is seen alone. The result says whether the label is drawn: at 0, 2 and 4, but
        // not from 5 on. The bracket's pixels appear 8 left of the bar at 6 and 16 left at 7.
        m->ticks = t;
        clearFrame();
        EXPECT_EQ(m->drawHighlightedRow(rowTop(0)), label[t]) << t;
        EXPECT_EQ(at(kRowLeft - 8, rowTop(0)) != 0, t == 6) << t;
        EXPECT_EQ(at(kRowLeft - 16, rowTop(0)) != 0, t == 7) << t;
    }
}

// ---- Main menu: actions --------------------------------------------------------------------------------------

TEST_F(MenuTest, EachItemOpensItsScreen) {
    savedGame();
    // Continue and new game are left out because what they open depends on the saved block; they
    // have tests of their own.
    for (int item : {LevelSelect, Options, Help, Credits, Quit}) {
        SCOPED_TRACE(item);
        gGame->screenStack.popAll(gGame);
        MainMenuScreen* m = openMainMenu();
        act(m, item);
        // The new screen lies on top of the menu at index 1, so the menu stays underneath to
        // return to.
        EXPECT_EQ(gGame->screenStack.topIndex, 1);
        Screen* s = gGame->screenStack.top();
        switch (item) {
            case LevelSelect: EXPECT_NE(dynamic_cast<LevelSelectScreen*>(s), nullptr); break;
            case Options: EXPECT_NE(dynamic_cast<OptionsScreen*>(s), nullptr); break;
            case Quit: EXPECT_NE(dynamic_cast<QuitQuestionScreen*>(s), nullptr); break;
            default: {
                TextViewerScreen* v = dynamic_cast<TextViewerScreen*>(s);
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(v->titleId, item == Help ? 1143 : 45056);
                EXPECT_EQ(v->firstId, item == Help ? 1146 : 45057);
                EXPECT_EQ(v->endId, item == Help ? 1152 : 45202);
                EXPECT_EQ(v->scrolling, item == Help ? 0 : 1);
            }
        }
    }
}

TEST_F(MenuTest, ContinueLoadsTheSavedMission) {
    savedGame();
    // A level other than the saved one, so that the 3 expected below can only have come from the
    // block.
    gGame->currentLevel = 7;
    MainMenuScreen* m = openMainMenu();
    act(m, Continue);
    LoadingScreen* loading = top<LoadingScreen>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->mode, 1);
    EXPECT_EQ(loading->fadePhase, 0);
    EXPECT_EQ(loading->fadeLevel, 0);
    EXPECT_EQ(loading->checkpointRestart, 0);
    EXPECT_EQ(gGame->currentLevel, 3);
    EXPECT_EQ(gGame->currentMission, 2);
    EXPECT_EQ(gGame->level->restartedAfterDeath, 1);
}

// With no block set there is nothing to overwrite, so the question is skipped and the difficulty
// menu opens to start a game, not merely to change the setting.
TEST_F(MenuTest, NewGameWithoutASaveOpensTheNewGameDifficultyMenu) {
    MainMenuScreen* m = openMainMenu();
    act(m, NewGame);
    DifficultyMenuScreen* d = top<DifficultyMenuScreen>();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->title, "T81");
    EXPECT_EQ(d->changeOnly, 0);
}

TEST_F(MenuTest, MainMenuHasNoBack) {
    MainMenuScreen* m = openMainMenu();
    untilIdle(m);
    // The same key closes the options screen, but here the menu must still be on top after two
    // ticks.
    press(Button::RightSoftKey);
    tick(2);
    EXPECT_EQ(top<MainMenuScreen>(), m);
}

}  // namespace
