// A game object built through the headless platform, as the shell builds it.
#pragma once

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "platform/Headless.h"
#include "TestScreens.h"

#include <gtest/gtest.h>

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        resetShellState();
        setAllocationFailureAfter(-1);
    }
    void TearDown() override {
        setAllocationFailureAfter(-1);
        destroyGame();
        if (gWindow) shutdownShell();
        resetShellState();
    }
    // Starts the shell (window, game object, frame buffer).
    void start() { ASSERT_TRUE(startShell(nullptr)); }
    // Outlives the screens, which log into it until the game is released.
    ScreenLog log;
};
