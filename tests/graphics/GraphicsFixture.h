// A bare game object (pools and counters only) and a renderer drawing into
// a 400 x 240 frame, without the shell.
#pragma once

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "graphics/Renderer.h"
#include "tests/support/RenderScenes.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

// Builds the global game object before each test and takes it down after, with RendererFixture
// adding a renderer and its buffers on top. Set-up runs from game to renderer, and tear-down runs
// in reverse.
class BareGame : public ::testing::Test {
protected:
    void SetUp() override {
        setAllocationFailureAfter(-1);
        gLogicalWidth = 400;
        gLogicalHeight = 240;
        void* memory = allocPlain(sizeof(Game));
        ASSERT_NE(memory, nullptr);
        // Placement new into a block from allocPlain: delete would not match it, so TearDown calls
        // the destructor by hand and then freeBlock.
        gGame = new (memory) Game;
    }
    void TearDown() override {
        setAllocationFailureAfter(-1);
        gGame->~Game();
        freeBlock(gGame);
        gGame = nullptr;
    }
};

class RendererFixture : public BareGame {
protected:
    void SetUp() override {
        BareGame::SetUp();
        chooseLanesFromEnvironment();
        renderer = createZeroed<Renderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->init(), 0);
        uint8_t* scratch = nullptr;
        int32_t words = 0;
        ASSERT_EQ(renderer->allocateDepthBuffer(&scratch, &words), 0);
        // Sized before its data pointer goes to setViewport; growing it later could move the
        // storage.
        frame.assign(400 * 240, 0);
        renderer->setViewport(frame.data(), 0, 0, 400, 240);
        renderer->setFieldOfView(45);
    }
    void TearDown() override {
        destroyZeroed(renderer);
        BareGame::TearDown();
    }
    // Rows are 400 wide, so pixel(3, 2) is element 803.
    uint16_t& pixel(int x, int y) { return frame[static_cast<size_t>(y) * 400 + x]; }
    uint32_t& depth(int x, int y) { return renderer->depthBuffer[static_cast<size_t>(y) * 400 + x]; }

    Renderer* renderer = nullptr;
    std::vector<uint16_t> frame;
};
