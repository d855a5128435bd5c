#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/BootScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/StartupScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "tests/frontend/GameplayFixture.h"
#include "level/Level.h"
#include "tools/formats/BmpWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/SaveFileWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace hl = platform::headless;

namespace {

using HeadlessRunTest = FrontendFixture;

std::string screenName(Screen* s) {
    if (dynamic_cast<StartupScreen*>(s)) return "startup";
    if (dynamic_cast<SaveScreen*>(s)) return "save";
    if (dynamic_cast<BootScreen*>(s)) return "boot";
    if (dynamic_cast<SoundQuestionScreen*>(s)) return "sound question";
    if (dynamic_cast<TitleScreen*>(s)) return "title";
    if (dynamic_cast<MainMenuScreen*>(s)) return "main menu";
    if (dynamic_cast<IntroTextScreen*>(s)) return "intro";
    if (dynamic_cast<LoadingScreen*>(s)) return "loading";
    if (dynamic_cast<GameplayScreen*>(s)) return "gameplay";
    return s ? "other" : "none";
}

// Passes of the main loop until the named screen is on top, noting each
// screen that was on top on the way.
void runUntil(const std::string& until, std::vector<std::string>& seen, int passes = 400) {
    for (int pass = 0; pass < passes && screenName(gGame->screenStack.top()) != until; pass++) {
        hl::advanceClock(100);
        ASSERT_TRUE(runLoopPass());
        const std::string name = screenName(gGame->screenStack.top());
        if (seen.empty() || seen.back() != name) seen.push_back(name);
    }
    ASSERT_EQ(screenName(gGame->screenStack.top()), until);
}

// The key goes down and up between two ticks, a tick after the last one.
void pressAction() {
    hl::advanceClock(100);
    ASSERT_TRUE(runLoopPass());
    hl::postMessage(platform::Message{platform::MsgKeyDown, 0x0D, 0});
    hl::postMessage(platform::Message{platform::MsgKeyUp, 0x0D, 0});
}

// From the game object's start, through the main loop, to the main menu:
// a fresh save file, the boot, the sound question and the title.
TEST_F(HeadlessRunTest, FromStartToTheMainMenu) {
    start();
    std::vector<std::string> seen;
    auto run = [&](const std::string& until) { runUntil(until, seen); };
    run("sound question");
    EXPECT_EQ(get("data.sav"), saveFileBytes(saveRecord({})));
    pressAction();
    run("title");
    pressAction();
    run("main menu");
    const std::vector<std::string> expected = {"save", "startup", "boot", "sound question", "title", "main menu"};
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(gGame->screenStack.topIndex, 1);
    EXPECT_EQ(screenName(gGame->screenStack.screens[0]), "startup");
    MainMenuScreen* menu = top<MainMenuScreen>();
    EXPECT_TRUE(menu->isHidden(0));
    EXPECT_TRUE(menu->isHidden(2));
    EXPECT_EQ(menu->selected, 1);
    EXPECT_STREQ(menu->items[1].label, "M1");
    EXPECT_EQ(gGame->level->textureLibrary.entryCount(), 1);
    // Nothing else was written.
    EXPECT_EQ(get("data.sav"), saveFileBytes(saveRecord({})));
}

using HeadlessRunPlayTest = GameplayFixture;

// A new game from the main menu through the intro and the loading of a
// small level to play, then 200 frames with the pad held to the right and
// 100 more under a message box. The last picture is left in
// headless_play_last_frame.bmp.
TEST_F(HeadlessRunPlayTest, NewGameLoadsALevelAndPlaysWithThePadHeld) {
    FrontendFiles files;
    files.spriteBanks = gameplaySpriteBanks();
    startWith(files);
    putLevel(1, levelArchiveFile(simpleLevelLayout(1)));
    std::vector<std::string> seen;
    runUntil("sound question", seen);
    pressAction();
    runUntil("title", seen);
    pressAction();
    runUntil("main menu", seen);
    // The menu takes a press once its rows are in; new game goes by the
    // difficulty menu.
    for (int pass = 0; pass < 20; pass++) {
        hl::advanceClock(100);
        ASSERT_TRUE(runLoopPass());
    }
    pressAction();
    runUntil("other", seen, 20);
    // The difficulty menu reveals its rows and takes the easiest.
    for (int pass = 0; pass < 10; pass++) {
        hl::advanceClock(100);
        ASSERT_TRUE(runLoopPass());
    }
    pressAction();
    runUntil("intro", seen);
    pressAction();
    runUntil("gameplay", seen, 40);
    const std::vector<std::string> expected = {"save",  "startup", "boot",    "sound question", "title", "main menu",
                                               "other", "intro", "loading", "save", "loading", "gameplay"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(gGame->currentLevel, 1);
    EXPECT_EQ(gGame->currentMission, 0);
    ASSERT_NE(gGame->level->hero, nullptr);
    // The new game's progress went into the file before the level loaded.
    EXPECT_FALSE(get("data.sav").empty());

    // The pen goes down on the pad's right part in the pass that takes the message.
    hl::postMessage(platform::Message{platform::MsgLButtonDown, 0, platform::packPosition(2 * 100, 2 * 175)});
    ASSERT_TRUE(runLoopPass());
    GameplayScreen* play = top<GameplayScreen>();
    const int32_t levelFrames = gGame->level->frameCounter;
    for (int pass = 0; pass < 200; pass++) {
        hl::advanceClock(76);
        ASSERT_TRUE(runLoopPass());
        ASSERT_EQ(gGame->screenStack.top(), play) << pass;
        ASSERT_NE(gGame->heldButtons & Button::Right, 0u) << pass;
    }
    EXPECT_EQ(play->padCode, 8);
    EXPECT_EQ(gGame->level->frameCounter, levelFrames + 200);
    EXPECT_EQ(gGame->fade.direction, 0);
    // The start checkpoint is in the save buffer.
    const uint8_t* body = gGame->saveBuffer->record + kSaveRecordHeadSize;
    EXPECT_EQ(body[5], 1);
    EXPECT_EQ(body[6], 1);
    EXPECT_EQ(body[7], 0);
    // The lit pad part shows on the display: frame 8 at (0, 120), scaled by two.
    ASSERT_NE(hl::displayPixels(), nullptr);
    const Marker m = markerOffset(8);
    auto display = [](int x, int y) { return hl::displayPixels()[(2 * y) * hl::displayWidth() + 2 * x]; };
    EXPECT_NE(display(m.x, 120 + m.y), 0);

    // A hundred frames more under a narrator's message: the level goes on
    // and the box shows over it.
    Level* level = gGame->level;
    std::snprintf(level->messageBuffer, sizeof level->messageBuffer, "%s", "THE GATE IS OPEN");
    level->showMessage(-1, 1, 10, 0);
    for (int pass = 0; pass < 100; pass++) {
        hl::advanceClock(76);
        ASSERT_TRUE(runLoopPass());
        ASSERT_EQ(gGame->screenStack.top(), play) << pass;
    }
    EXPECT_EQ(level->frameCounter, levelFrames + 300);
    EXPECT_EQ(level->messageBoxState, 1);
    EXPECT_EQ(level->messageCloseable, 1);
    EXPECT_NE(display(0, 25), 0) << "the box's frame";
    int textPixels = 0;
    for (int x = 150; x < 250; x++)
        for (int y = 25; y < 25 + kBannerHeight; y++) textPixels += display(x, y) != 0;
    EXPECT_GT(textPixels, 0) << "the narrator's text, centred in the box";
    EXPECT_EQ(display(399, 239), 0) << "the level's frame is cleared to black";
    EXPECT_TRUE(writeFileBytes("headless_play_last_frame.bmp",
                               bmpFromRgb565(hl::displayPixels(), hl::displayWidth(), hl::displayHeight())));
}

}  // namespace
