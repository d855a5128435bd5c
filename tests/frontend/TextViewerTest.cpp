// The text viewer: the credits' endless roll and the keys and zones that
// push it, the help's pages with their taps, keys and pictures, the version
// line and the title music.
#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "tests/frontend/ScreenArtFixture.h"

#include <string>
#include <vector>

namespace {

constexpr int kWindowTop = (240 - 144) / 2;
// The credits' lines (45057 up to 45202) and the height of each, one line
// of the 8-pixel font.
constexpr int kLines = 145;
constexpr int kLineHeight = kGlyphHeight;

// Credits line k shows one letter (the version line aside).
char letterOf(int k) { return static_cast<char>('A' + k % 26); }

class TextViewerTest : public ScreenArtFixture {
protected:
    TextViewerScreen* open(bool credits, int32_t quiet = 0) {
        releaseKeys();
        gGame->screenStack.popAll(gGame);
        gGame->screenStack.push(gGame, createZeroed<MainMenuScreen>(gGame));
        TextViewerScreen* v = credits ? createZeroed<TextViewerScreen>(gGame, 45056, 45057, 45202, 1, quiet)
                                      : createZeroed<TextViewerScreen>(gGame, 1143, 1146, 1152, 0, quiet);
        gGame->screenStack.push(gGame, v);
        return top<TextViewerScreen>();
    }
    // One tick on a cleared frame.
    void step() {
        clearFrame();
        tick();
    }
    void redraw(TextViewerScreen* v) {
        clearFrame();
        v->draw();
    }
    // Whether letter c shows on the window's row band from y (window
    // coordinates) on, around the middle of the screen.
    bool letterAt(char c, int y) { return countValue(180, kWindowTop + y, 40, kLineHeight, Art::glyph(c)) > 0; }
};

// ---- Credits ------------------------------------------------------------------------------

TEST_F(TextViewerTest, CreditsRiseFromTheWindowsBottomTenPixelsEverySecondUpdate) {
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->index, 0);
    EXPECT_EQ(v->offset, 144);
    const int offsets[] = {144, 134, 134, 124, 124, 114};
    for (int expected : offsets) {
        step();
        EXPECT_EQ(v->offset, expected);
    }
    EXPECT_TRUE(letterAt('A', 114));
    // Nothing of it shows below the window.
    EXPECT_EQ(countValue(0, kWindowTop + 144, 400, 240 - kWindowTop - 144, Art::glyph('A')), 0);
}

TEST_F(TextViewerTest, AfterTheLastLineTheFirstFollows) {
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    v->index = kLines - 1;
    v->offset = 50;
    redraw(v);
    EXPECT_TRUE(letterAt(letterOf(kLines - 1), 50));
    EXPECT_TRUE(letterAt('A', 50 + kLineHeight));
    EXPECT_TRUE(letterAt('C', 50 + 3 * kLineHeight)) << "below the version line";
    // The last line leaves the window's top and the first becomes the top line.
    v->offset = -kLineHeight + 1;
    v->ticks = 1;
    step();
    EXPECT_EQ(v->index, 0);
    EXPECT_EQ(v->offset, -kLineHeight + 1 - 10 + kLineHeight);
}

TEST_F(TextViewerTest, HoldingUpMovesThemBackWithTheLastLineAboveTheFirst) {
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    v->offset = 10;
    hold(Button::Up);
    step();
    EXPECT_EQ(v->offset, 35);
    EXPECT_TRUE(letterAt('A', 35));
    EXPECT_TRUE(letterAt(letterOf(kLines - 1), 35 - kLineHeight));
    step();
    EXPECT_EQ(v->offset, 35 + 25 - 10);
    // Once the top line passes the window's bottom the line above it takes its place.
    for (int i = 0; i < 8 && v->index == 0; i++) step();
    EXPECT_EQ(v->index, kLines - 1);
    EXPECT_GT(v->offset, 144 - kLineHeight);
    EXPECT_LE(v->offset, 144 + 25 - kLineHeight);
    release(Button::Up);
    step();
    const int32_t offset = v->offset;
    step();
    step();
    EXPECT_EQ(v->offset, offset - 10) << "let go, only the roll moves them";
}

TEST_F(TextViewerTest, HoldingDownPushesThemOn) {
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    hold(Button::Down);
    step();
    EXPECT_EQ(v->offset, 144 - 25);
    step();
    EXPECT_EQ(v->offset, 144 - 25 - 10 - 25);
    release(Button::Down);
}

TEST_F(TextViewerTest, ALandscapeTapNeverScrollsTheCredits) {
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    const int points[][2] = {{100, 100}, {300, 100}, {200, 60}, {220, 230}};
    for (const auto& p : points) tap(p[0], p[1]);
    EXPECT_EQ(v->index, 0);
    EXPECT_EQ(v->offset, 144 - 10 * 4);
    EXPECT_EQ(top<TextViewerScreen>(), v);
}

// In portrait the Down zone lies below the two halves and holds Down while
// the pen stays on it.
TEST_F(TextViewerTest, InPortraitThePenOnTheDownZoneHoldsDown) {
    gGame->setLayoutMode(1);
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    penDown(130, 250);
    tick();
    EXPECT_EQ(v->offset, 144 - 25);
    tick();
    EXPECT_EQ(v->offset, 144 - 25 - 10 - 25);
    penUp();
    tick();
    tick();
    EXPECT_EQ(gGame->heldButtons & Button::Down, 0u);
    const int32_t offset = v->offset;
    tick(2);
    EXPECT_EQ(v->offset, offset - 10);
}

TEST_F(TextViewerTest, TheVersionReadsOneZeroZeroFromItsFirstShowing) {
    TextViewerScreen* v = open(true);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(getText(45058), "X.X.X");
    v->index = 1;
    v->offset = 50;
    step();
    EXPECT_STREQ(getText(45058), "1.0.0");
    EXPECT_TRUE(letterAt('1', 50));
    EXPECT_EQ(countValue(0, 0, 400, 240, Art::glyph('X')), 0);
    step();
    EXPECT_STREQ(getText(45058), "1.0.0");
}

TEST_F(TextViewerTest, TheTitleMusicStartsUnlessTheViewerIsQuiet) {
    // With the sound switched off no request is taken and nothing plays, so
    // every viewer finds the music silent; the debug print still logs the
    // request.
    const uint8_t sound = gSoundEnabled.load();
    gSoundEnabled.store(0);
    for (bool credits : {false, true})
        for (int32_t quiet : {0, 1}) {
            SCOPED_TRACE(credits * 10 + quiet);
            open(credits, quiet);
            forgetSoundRequests();
            step();
            EXPECT_EQ(soundRequested(35), quiet == 0);
        }
    gSoundEnabled.store(sound);
}

TEST_F(TextViewerTest, TheRightSoftKeyClosesEitherViewer) {
    for (bool credits : {false, true}) {
        open(credits);
        press(Button::RightSoftKey);
        step();
        EXPECT_NE(top<MainMenuScreen>(), nullptr) << credits;
    }
}

// ---- Help ---------------------------------------------------------------------------------

TEST_F(TextViewerTest, HelpTapsStepZeroOneTwoThreeFiveAndBack) {
    TextViewerScreen* v = open(false);
    ASSERT_NE(v, nullptr);
    for (int expected : {1, 2, 3, 5, 5}) {
        tap(300, 100);
        EXPECT_EQ(v->index, expected);
    }
    for (int expected : {3, 2, 1, 0, 0}) {
        tap(100, 100);
        EXPECT_EQ(v->index, expected);
    }
}

TEST_F(TextViewerTest, TheLeftSoftKeyTurnsEveryPageAndClosesAfterTheLast) {
    TextViewerScreen* v = open(false);
    ASSERT_NE(v, nullptr);
    for (int expected : {1, 2, 3, 4, 5}) {
        key(Button::LeftSoftKey);
        ASSERT_EQ(top<TextViewerScreen>(), v);
        EXPECT_EQ(v->index, expected);
    }
    tap(300, 100);
    EXPECT_EQ(v->index, 5) << "a right-half tap on the last page does nothing";
    key(Button::LeftSoftKey);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
}

TEST_F(TextViewerTest, HelpPagesSitInTheWindowsMiddleWithTheirPictures) {
    TextViewerScreen* v = open(false);
    ASSERT_NE(v, nullptr);
    struct Picture {
        int frame, x, y;
    };
    const std::vector<Picture> pictures[2] = {
        {{23, 220, 75}, {26, 215, 94}, {25, 225, 111}, {24, 218, 130}, {32, 230, 150}, {31, 235, 166}},
        {{30, 240, 85}, {29, 240, 104}, {25, 245, 121}, {27, 245, 141}, {38, 250, 160}},
    };
    for (int page = 0; page < 3; page++) {
        SCOPED_TRACE(page);
        v->index = page;
        redraw(v);
        // "P<page>": 8 wide, 8 high, in the middle of the window.
        const int top = kWindowTop + (144 - kLineHeight) / 2;
        EXPECT_EQ(valueAt(197, top), Art::glyph('P'));
        EXPECT_EQ(valueAt(197, top - 1), 0);
        EXPECT_EQ(valueAt(101, 240 / 2 - 13 + 1), Art::kPreviousPage);
        EXPECT_EQ(valueAt(301, 240 / 2 - 13 + 1), Art::kNextPage);
        int padPixels = 0;
        for (int f = 0; f <= 38; f++) padPixels += countValue(0, 0, 400, 240, Art::pad(f));
        if (page == 2) {
            EXPECT_EQ(padPixels, 0);
            continue;
        }
        for (const Picture& p : pictures[page]) EXPECT_EQ(valueAt(p.x + 1, p.y + 1), Art::pad(p.frame)) << p.frame;
    }
    // Without the pad's bank the pages show no pictures.
    gGame->needFlagsA[66] = gGame->needFlagsB[66] = 0;
    gGame->loadSpriteBanks();
    v->index = 0;
    redraw(v);
    EXPECT_EQ(countValue(0, 0, 400, 240, Art::pad(23)), 0);
}

// ---- Enter --------------------------------------------------------------------------------

TEST_F(TextViewerTest, EnterReportsWhatCouldNotBeMade) {
    std::vector<int32_t> codes;
    for (int n = 0; n < 10 && (codes.empty() || codes.back() != 0); n++) {
        TextViewerScreen* v = createZeroed<TextViewerScreen>(gGame, 1143, 1146, 1152, 0);
        ASSERT_NE(v, nullptr);
        setAllocationFailureAfter(n);
        const int32_t code = v->enter();
        setAllocationFailureAfter(-1);
        if (codes.empty() || codes.back() != code) codes.push_back(code);
        if (code == 0) {
            ASSERT_EQ(v->zoneCount, 4u);
            const int32_t ids[4] = {0x70000001, 0x70000002, 0x70000007, 0x70000008};
            for (int i = 0; i < 4; i++) EXPECT_EQ(v->zones[i]->id, ids[i]);
        }
        destroyZeroed(v);
        gGame->screenStack.popAll(gGame);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{-11, -1, -22, 0}));
}

}  // namespace
