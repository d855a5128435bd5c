#include "frontend/menus/BootScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/StartupScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "tests/frontend/FrontendFixture.h"
#include "level/Level.h"
#include "tests/support/SaveFileWriter.h"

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
    return s ? "other" : "none";
}

// From the game object's start, through the main loop, to the main menu:
// a fresh save file, the boot, the sound question and the title.
TEST_F(HeadlessRunTest, FromStartToTheMainMenu) {
    start();
    std::vector<std::string> seen;
    auto run = [&](const std::string& until) {
        for (int pass = 0; pass < 400 && screenName(gGame->screenStack.top()) != until; pass++) {
            hl::advanceClock(100);
            ASSERT_TRUE(runLoopPass());
            const std::string name = screenName(gGame->screenStack.top());
            if (seen.empty() || seen.back() != name) seen.push_back(name);
        }
        ASSERT_EQ(screenName(gGame->screenStack.top()), until);
    };
    // The key goes down and up between two ticks, a tick after the last one.
    auto pressAction = [] {
        hl::advanceClock(100);
        ASSERT_TRUE(runLoopPass());
        hl::postMessage(platform::Message{platform::MsgKeyDown, 0x0D, 0});
        hl::postMessage(platform::Message{platform::MsgKeyUp, 0x0D, 0});
    };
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

}  // namespace
