// The end-of-game screen: what it unloads and shows, what finishes it, and
// the way back to the main menu with the completion saved.
#include "core/Memory.h"
#include "core/files/SaveFile.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/EndOfGameScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "level/Level.h"
#include "tests/frontend/ScreenArtFixture.h"

#include <filesystem>
#include <string>

namespace {

// The screen the end replaces.
class PlayScreen : public Screen {
public:
    explicit PlayScreen(Game* game) : Screen(game) {}
    void update() override {}
};

// The closing picture, centred on the screen.
constexpr int kPictureX = (400 - Art::kClosingWidth) / 2;
constexpr int kPictureY = (240 - Art::kClosingHeight) / 2;

class EndOfGameTest : public ScreenArtFixture {
protected:
    // The last mission ends over the bottom screen and the main menu (or
    // over the bottom screen alone).
    EndOfGameScreen* endTheGame(bool withMainMenu = true) {
        releaseKeys();
        ScreenStack& stack = gGame->screenStack;
        stack.popAll(gGame);
        stack.push(gGame, createZeroed<PlayScreen>(gGame));
        if (withMainMenu) stack.push(gGame, createZeroed<MainMenuScreen>(gGame));
        stack.push(gGame, createZeroed<PlayScreen>(gGame));
        stack.replaceTop(gGame, createZeroed<EndOfGameScreen>(gGame));
        return top<EndOfGameScreen>();
    }
    // Pixels of character c's glyph on the closing picture.
    int glyphsOnThePicture(char c) {
        return countValue(kPictureX, kPictureY, Art::kClosingWidth, Art::kClosingHeight, Art::glyph(c));
    }
    // "data.sav" read back as the start-up does.
    uint32_t savedUnlockBits() {
        gGame->progress->unlockBits = 0;
        if (readSaveFile(gGame->saveBuffer->record) < 0) return 0;
        gGame->level->readSavedProgress();
        return gGame->progress->unlockBits;
    }
};

TEST_F(EndOfGameTest, EnterUnloadsTheLevelAndLoadsTheClosingTexts) {
    LanguagePack* pack = gGame->languagePack;
    pack->sectionFlags[44] = 0;
    ASSERT_EQ(pack->load(), 0);
    gGame->needFlagsA[18] = gGame->needFlagsB[18] = 1;
    gGame->loadSpriteBanks();
    ASSERT_NE(bank(18), nullptr);
    ASSERT_NE(endTheGame(), nullptr);
    EXPECT_EQ(pack->sectionFlags[44], 1);
    EXPECT_STREQ(getText(44 * 1024), "CREDITS");
    EXPECT_EQ(bank(18), nullptr);
    EXPECT_NE(bank(4), nullptr);
    EXPECT_NE(bank(20), nullptr);
}

// The first completion shows text 89; the completed bit is set only as the
// player leaves, so a later completion shows text 91.
TEST_F(EndOfGameTest, TheFirstCompletionShowsItsOwnText) {
    for (bool completedBefore : {false, true}) {
        SCOPED_TRACE(completedBefore);
        gGame->progress->unlockBits = completedBefore ? kProgressGameCompleted : 0;
        EndOfGameScreen* s = endTheGame();
        ASSERT_NE(s, nullptr);
        const int32_t spacing = bank(3)->lineSpacing;
        clearFrame();
        s->draw();
        EXPECT_GT(countValue(0, 0, 400, 240, Art::kClosing), 0);
        EXPECT_EQ(valueAt(kPictureX + 1, kPictureY + 1), Art::kClosing);
        EXPECT_EQ(glyphsOnThePicture('8') > 0, !completedBefore);  // "T89"
        EXPECT_EQ(glyphsOnThePicture('1') > 0, completedBefore);   // "T91"
        // The title, text 90, above the picture.
        EXPECT_GT(countValue(150, 5, 100, 20, Art::glyph('0')), 0);
        EXPECT_EQ(bank(3)->lineSpacing, spacing) << "the spacing is the font's own again";
    }
}

TEST_F(EndOfGameTest, AnyTapOrSelectKeyFinishesButTheRightSoftKeyDoesNot) {
    struct Case {
        const char* name;
        ButtonMask keys;
        int penX, penY;  // -1: no tap
        bool finishes;
    } cases[] = {
        {"action", Button::Action, -1, -1, true},
        {"left soft key", Button::LeftSoftKey, -1, -1, true},
        {"5", Button::Digit5, -1, -1, true},
        {"a tap", 0, 120, 60, true},
        {"a tap on the picture", 0, 200, 120, true},
        {"right soft key", Button::RightSoftKey, -1, -1, false},
        {"the right soft key's corner", 0, 390, 235, false},
        {"up", Button::Up, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gGame->progress->unlockBits = 0;
        std::filesystem::remove(folder.file("data.sav"));
        EndOfGameScreen* s = endTheGame();
        ASSERT_NE(s, nullptr);
        if (c.keys) press(c.keys);
        if (c.penX >= 0) penDown(c.penX, c.penY);
        tick();
        penUp();
        tick(2);
        if (!c.finishes) {
            EXPECT_EQ(top<EndOfGameScreen>(), s);
            EXPECT_EQ(gGame->progress->unlockBits, 0u);
            continue;
        }
        MainMenuScreen* menu = top<MainMenuScreen>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(gGame->screenStack.topIndex, 1);
        EXPECT_EQ(menu->selected, 1) << "new game";
        EXPECT_EQ(menu->pressed, -1);
        EXPECT_EQ(gGame->progress->unlockBits, kProgressGameCompleted);
        // "data.sav" is written, and keeps the completion.
        ASSERT_TRUE(std::filesystem::exists(folder.file("data.sav")));
        EXPECT_EQ(savedUnlockBits() & kProgressGameCompleted, kProgressGameCompleted);
    }
}

// With no main menu below, the way back stops at the bottom screen and a
// new main menu opens over it.
TEST_F(EndOfGameTest, WithoutAMainMenuBelowANewOneOpens) {
    EndOfGameScreen* s = endTheGame(false);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(gGame->screenStack.topIndex, 1);
    Screen* bottom = gGame->screenStack.screens[0];
    press(Button::Action);
    tick();
    EXPECT_NE(top<SaveScreen>(), nullptr);
    tick();
    MainMenuScreen* menu = top<MainMenuScreen>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(gGame->screenStack.topIndex, 1);
    EXPECT_EQ(gGame->screenStack.screens[0], bottom);
    EXPECT_EQ(menu->selected, 1);
    EXPECT_TRUE(std::filesystem::exists(folder.file("data.sav")));
}

}  // namespace
