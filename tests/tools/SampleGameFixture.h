// A game started by the shell over a folder holding the sample data set,
// with helpers that drive its main loop on the headless clock.
#pragma once

#include "tools/sampledata/SampleData.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "frontend/menus/BootScreen.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "level/Level.h"
#include "platform/Headless.h"
#include "tests/core/GameFixture.h"
#include "tests/support/TempDir.h"

#include <typeinfo>

class SampleGameFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The program-wide sound words as every run starts them.
        gSoundEnabled = 1;
        gSoundVolume = 80;
        soundNoticed = 0;
        // The search's hiding draws from a program-wide seed: each test
        // starts it where the program does, whatever searches ran before.
        static const uint32_t startingHideSeed = UncoverScreen::hideSeed;
        UncoverScreen::hideSeed = startingHideSeed;
        ASSERT_EQ(writeSampleDataSet(folder.path()), 0);
        ASSERT_TRUE(startShell(folder.path().c_str()));
        ASSERT_NE(gGame, nullptr);
    }
    Level& level() { return *gGame->level; }
    Screen* top() { return gGame->screenStack.top(); }
    template <class T>
    bool onTop() {
        return dynamic_cast<T*>(top()) != nullptr;
    }
    // Passes of the main loop, `ms` of the clock apart.
    static void run(int passes, uint32_t ms = 100) {
        for (int pass = 0; pass < passes && !HasFatalFailure(); pass++) {
            platform::headless::advanceClock(ms);
            ASSERT_TRUE(runLoopPass());
        }
    }
    // Passes until screen T is on top, at most `passes` of them.
    template <class T>
    void runUntil(int passes = 600) {
        for (int pass = 0; pass < passes && !onTop<T>() && !HasFatalFailure(); pass++) run(1);
        ASSERT_TRUE(onTop<T>()) << (top() ? typeid(*top()).name() : "no screen");
    }
    // The key goes down and up between two ticks, once the menus have
    // revealed their rows.
    static void pressKey(uint32_t virtualKey) {
        run(10);
        platform::headless::postMessage(platform::Message{platform::MsgKeyDown, virtualKey, 0});
        platform::headless::postMessage(platform::Message{platform::MsgKeyUp, virtualKey, 0});
    }
    static void pressAction() { pressKey(kEnterKey); }

    // Virtual keys of the key map.
    static constexpr uint32_t kEnterKey = 0x0D;
    static constexpr uint32_t kLeftKey = 0x25;
    static constexpr uint32_t kUpKey = 0x26;
    static constexpr uint32_t kRightKey = 0x27;
    static constexpr uint32_t kDownKey = 0x28;
    static constexpr uint32_t kLeftSoftKey = 0x70;
    static constexpr uint32_t kRightSoftKey = 0x71;

    // From the first tick through the boot, the sound question (answered
    // yes) and the title to the main menu.
    void bootToTheMainMenu();
    // On from the main menu through the difficulty menu to level 1's story.
    void bootToTheFirstStory();

    TempDir folder;
};

inline void SampleGameFixture::bootToTheMainMenu() {
    runUntil<BootScreen>();
    runUntil<SoundQuestionScreen>();
    // It opens on no: sound on is one step to the left.
    pressKey(kLeftKey);
    pressAction();
    runUntil<TitleScreen>();
    pressAction();
    runUntil<MainMenuScreen>();
}

inline void SampleGameFixture::bootToTheFirstStory() {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    // No save yet: the menu starts on "new game".
    pressAction();
    runUntil<DifficultyMenuScreen>();
    pressAction();
    runUntil<IntroTextScreen>();
}
