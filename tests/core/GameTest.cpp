/*
 * Checks the game object from creation through level changes to release. The tests reach it
 * through gGame: createGame() alone gives the object without a frame buffer, while start() brings
 * up the whole shell. Failures are provoked by setAllocationFailureAfter(n), which lets n
 * allocations succeed, fails the next one and is then spent, so it is armed again for each failure
 * wanted. The last test watches release() through a free observer that turns block addresses into
 * part names and compares their order with a written list.
 */
#include "GameFixture.h"
#include "SoundFixture.h"
#include "TestScreens.h"
#include "core/text/LanguagePack.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/SharedRuntime.h"
#include "frontend/menus/StartupScreen.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/LevelArchive.h"
#include "tests/support/Numbered.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using GameTest = GameFixture;

TEST_F(GameTest, InitLeavesOnlyTheStartupScreen) {
    ASSERT_EQ(createGame(), 0);
    Game* g = gGame;
    EXPECT_EQ(g->screenStack.topIndex, 0);
    EXPECT_NE(dynamic_cast<StartupScreen*>(g->screenStack.top()), nullptr);
    EXPECT_EQ(static_cast<StartupScreen*>(g->screenStack.top())->state, 1);
    // createGame() does not make the frame buffer; createFrameBuffer() does that as a separate
    // step.
    EXPECT_EQ(g->frameBuffer, nullptr);
    EXPECT_EQ(g->currentLevel, -1);
    EXPECT_EQ(g->currentMission, 0);
    EXPECT_EQ(g->randomSeed, 5000u);
    EXPECT_EQ(g->layoutMode, 2);
    EXPECT_EQ(g->fade.period, 1);
    EXPECT_EQ(g->fade.direction, 0);
    EXPECT_NE(g->outOfMemoryScreen, nullptr);
    EXPECT_NE(g->level, nullptr);
    EXPECT_NE(g->saveBuffer, nullptr);
    EXPECT_NE(g->renderer, nullptr);
    EXPECT_NE(g->scratchBuffer, nullptr);
    EXPECT_EQ(g->scratchSize, g->scratchSizeCopy);
    EXPECT_STREQ(g->levelFileNames[0], "level00.bar");
    EXPECT_STREQ(g->levelFileNames[15], "level15.bar");
}

TEST_F(GameTest, InitSetsTheSpriteBankNeedFlags) {
    ASSERT_EQ(createGame(), 0);
    const int wantedA[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 19, 20, 64, 66};
    const int wantedB[] = {17, 19, 66};
    // Walks the whole table, so a flag set by mistake fails just as a missing one does. Bank 17 is
    // in both lists and wants 1 in A and B; bank 20 is only in the first and wants 1 and 0.
    for (int bank = 0; bank < kSpriteBankCount; bank++) {
        bool a = std::find(std::begin(wantedA), std::end(wantedA), bank) != std::end(wantedA);
        bool b = std::find(std::begin(wantedB), std::end(wantedB), bank) != std::end(wantedB);
        EXPECT_EQ(gGame->needFlagsA[bank], a ? 1 : 0) << bank;
        EXPECT_EQ(gGame->needFlagsB[bank], b ? 1 : 0) << bank;
    }
}

TEST_F(GameTest, SharedRuntimeStartValues) {
    ASSERT_EQ(createGame(), 0);
    const SharedRuntime* r = gGame->sharedRuntime;
    const int32_t tuning[11] = {300, 2600, 1000, 1200, 100, -100, 100, 150, -400, -400, 200};
    // 30 at start, then the renderer stores its start-up view of 45 degrees.
    EXPECT_EQ(r->fieldOfView, 45);
    // One comparison covers all 11 values, 44 bytes, so the order of the entries counts too.
    EXPECT_EQ(0, std::memcmp(r->cameraTuning, tuning, sizeof tuning));
    EXPECT_EQ(r->drawHalfA, 0);
    EXPECT_EQ(r->drawHalfB, -1);
    EXPECT_EQ(r->timeStep, 1706);
    EXPECT_EQ(r->timeStepTarget, 1706);
    // The three words together have 32 + 32 + 16 = 80 bits set.
    EXPECT_EQ(r->glyphMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(r->glyphMask[1], 0xFFFFFFFFu);
    EXPECT_EQ(r->glyphMask[2], 0x0000FFFFu);
    EXPECT_EQ(r->menuVisibleRows, 0);
}

// Every allocation of the start-up in turn fails: the game object itself
// ends at once with nothing shown; a part of the game ends the start-up;
// only the startup screen's failure is survived, by the out-of-memory screen.
TEST_F(GameTest, EveryStartUpAllocationFailure) {
    setAllocationFailureAfter(0);
    EXPECT_EQ(createGame(), -1);
    EXPECT_EQ(gGame, nullptr);

    bool sawScreenFailure = false;
    // Each round lets one more allocation through than the last; the bound only keeps the loop
    // finite, and the normal way out is the break.
    for (int k = 1; k < 500; k++) {
        setAllocationFailureAfter(k);
        int32_t result = createGame();
        // Read before the next line disarms the failure: one that is still pending shows that the
        // start-up never got as far as it.
        bool reached = !allocationFailurePending();
        setAllocationFailureAfter(-1);
        if (!reached) {
            // Fewer than k allocations: the start-up is complete.
            EXPECT_EQ(result, 0);
            destroyGame();
            break;
        }
        if (result == 0) {
            Screen* top = gGame->screenStack.top();
            if (top == static_cast<Screen*>(gGame->outOfMemoryScreen)) {
                // The startup screen was never pushed, so the out-of-memory screen sits alone at
                // the bottom of the stack.
                EXPECT_EQ(gGame->screenStack.topIndex, 0) << k;
                sawScreenFailure = true;
            } else {
                EXPECT_NE(dynamic_cast<StartupScreen*>(top), nullptr) << k;  // a failure init does not look at
            }
        } else {
            EXPECT_EQ(result, -1) << k;
            // A failed part leaves a half-built game behind in gGame, unlike a failure of the
            // object itself, so it still has to be destroyed below.
            ASSERT_NE(gGame, nullptr) << k;
        }
        destroyGame();
    }
    setAllocationFailureAfter(-1);
    // Without this the test would pass even if no round had hit the startup screen's own
    // allocation.
    EXPECT_TRUE(sawScreenFailure);
}

TEST_F(GameTest, OutOfMemoryScreenIsPushedOnceAndFitsAFullStack) {
    start();
    Game* g = gGame;
    Screen* oom = g->outOfMemoryScreen;
    // Armed only after start(), so that the failure hits the allocation below and not one of the
    // start-up's.
    setAllocationFailureAfter(0);
    EXPECT_EQ(allocZeroed(16), nullptr);
    EXPECT_EQ(g->screenStack.top(), oom);
    // Index 0 is still the startup screen; the failed allocation itself put the new screen above
    // it.
    EXPECT_EQ(g->screenStack.topIndex, 1);
    setAllocationFailureAfter(0);
    EXPECT_EQ(allocZeroed(16), nullptr);
    EXPECT_EQ(g->screenStack.topIndex, 1);  // already on top

    // Fill the stack to ten, then fail again: the top gives way.
    g->screenStack.popAll(g);
    for (int i = 0; i < kScreenStackSize; i++) g->screenStack.push(g, makeScreen(log, numbered("s", i)));
    ASSERT_EQ(g->screenStack.topIndex, 9);
    setAllocationFailureAfter(0);
    EXPECT_EQ(allocZeroed(16), nullptr);
    EXPECT_EQ(g->screenStack.topIndex, 9);
    // The same object as before, although popAll had taken it off the stack in between.
    EXPECT_EQ(g->screenStack.top(), oom);
    // Only the tenth screen was given up; the nine below it are still alive.
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(GameTest, FrameBufferFailureShowsOutOfMemory) {
    // Not start(), which would already have made the frame buffer.
    ASSERT_EQ(createGame(), 0);
    setAllocationFailureAfter(0);
    EXPECT_FALSE(gGame->createFrameBuffer());
    EXPECT_EQ(gGame->frameBuffer, nullptr);
    EXPECT_EQ(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
}

TEST_F(GameTest, FrameBufferSetsTheSurface) {
    ASSERT_EQ(createGame(), 0);
    ASSERT_TRUE(gGame->createFrameBuffer());
    const Surface& s = gGame->frameSurface;
    EXPECT_EQ(s.pixels, gGame->frameBuffer);
    EXPECT_EQ(s.width, 400);
    EXPECT_EQ(s.height, 240);
    // The clip edges start out equal to the frame's size, so the whole frame can be drawn to.
    EXPECT_EQ(s.clipRight, 400);
    EXPECT_EQ(s.clipBottom, 240);
    EXPECT_EQ(s.fullWidth, 400);
}

// startLevel returns 0 when the intro is to be shown first and 1 when it is not; the level and
// mission are stored in both cases.
TEST_F(GameTest, StartLevelAsksForTheIntroOnNewIntroLevels) {
    struct Case {
        int32_t from, to, mission, result;
    } cases[] = {
        {3, 3, 0, 1},   // same level
        {2, 2, 1, 0},   // level 2 mission 1 always shows its intro
        {2, 2, 0, 1},
        {3, 4, 0, 0},   // new level with an intro
        {2, 3, 0, 1},   // new level without one
        {0, 7, 2, 0},
        {0, 15, 0, 1},
    };
    start();
    for (const Case& c : cases) {
        // The mission is left over from the case before: the third case goes from mission 1 to 0
        // on level 2 and still expects 1.
        gGame->currentLevel = c.from;
        EXPECT_EQ(gGame->startLevel(c.to, c.mission), c.result) << c.from << "->" << c.to;
        EXPECT_EQ(gGame->currentLevel, c.to);
        EXPECT_EQ(gGame->currentMission, c.mission);
    }
}

TEST_F(GameTest, ResetLevelOnASavedLevelOutOfRange) {
    start();
    gGame->currentLevel = 99;  // as adopted from a damaged save
    EXPECT_EQ(gGame->resetLevel(true, false), 1);
    gGame->currentLevel = -5;
    EXPECT_EQ(gGame->resetLevel(true, false), 1);
}

TEST_F(GameTest, ResetAndLeaveSetTheBankFlags) {
    start();
    // Set by hand, since start-up leaves bank 18 at 0 and the checks below could not otherwise
    // tell that the reset clears it.
    gGame->needFlagsA[18] = gGame->needFlagsB[18] = 1;
    gGame->needFlagsA[25] = 1;
    gGame->currentLevel = 3;
    gGame->resetLevel(false, false);
    EXPECT_EQ(gGame->needFlagsA[4], 1);
    EXPECT_EQ(gGame->needFlagsA[18], 0);
    EXPECT_EQ(gGame->needFlagsB[18], 0);
    EXPECT_EQ(gGame->needFlagsA[66], 0);
    EXPECT_EQ(gGame->needFlagsA[20], 1);
    // Bank 20 is flagged in both tables while a level is set up, but only in A after start-up and
    // after leaving.
    EXPECT_EQ(gGame->needFlagsB[20], 1);

    // No language pack lies beside the test program: the reload reports the missing file.
    EXPECT_EQ(gGame->leaveLevel(), -2);
    // The flags are brought up to date even though the reload of the texts failed.
    EXPECT_EQ(gGame->needFlagsA[25], 0);
    EXPECT_EQ(gGame->needFlagsA[20], 1);
    EXPECT_EQ(gGame->needFlagsB[20], 0);
    // Section 44 is the last one a text id can name: id 45 * 1024 already reads "ERR!!".
    EXPECT_EQ(gGame->languagePack->sectionFlags[44], 1);
}

TEST_F(GameTest, RandomTable) {
    start();
    struct Case {
        int32_t a, b, expected;
    } cases[] = {
        {0, 99, 92},
        {5, 5, 5},
        {10, 1, 3},
        {1, 10, 3},
    };
    for (const Case& c : cases) {
        // Each call moves the seed on, so every case needs the start seed again. It yields r =
        // 11392, and the result is the lower bound plus r modulo the number of values: 11392 % 100
        // = 92 for 0 to 99, and 1 + 11392 % 10 = 3 for 1 to 10, whichever bound comes first.
        gGame->randomSeed = 5000;
        EXPECT_EQ(gGame->random(c.a, c.b), c.expected) << c.a << "," << c.b;
    }
    gGame->randomSeed = 5000;
    EXPECT_EQ(gGame->random(0, 99), 92);
    // The second draw continues from the seed the first one left.
    EXPECT_EQ(gGame->random(0, 99), 57);
}

TEST_F(GameTest, RandomOverTheWidestRange) {
    start();
    // This range has 2^32 values, a count that does not fit in 32 bits. As r is smaller than that,
    // it must come through unreduced.
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    gGame->randomSeed = 5000;
    EXPECT_EQ(gGame->random(lo, hi), lo + 11392);  // r = 11392 from the start seed
    gGame->randomSeed = 5000;
    EXPECT_EQ(gGame->random(hi, lo), lo + 11392);
}

namespace {

// The game's parts by their blocks, and the order in which the release
// frees them; "voicesReset" marks the first free after the voices stopped.
struct ReleaseTrace {
    // Entries are removed as their blocks are freed; what stays here was not freed while the
    // observer was set.
    std::vector<std::pair<void*, std::string>> parts;
    std::vector<std::string> order;
    bool voicesReset = false;
};

// A part counts once: a later block at the same address is not that part.
void traceFree(void* block, void* context) {
    ReleaseTrace* trace = static_cast<ReleaseTrace*>(context);
    for (auto it = trace->parts.begin(); it != trace->parts.end(); ++it) {
        // Blocks that are not listed are passed over and leave no trace in the order.
        if (it->first != block) continue;
        // Looked at only when a listed part is freed, so the marker lands before the first such
        // part freed in silence.
        if (!trace->voicesReset && platform::headless::playingBuffers() == 0) {
            trace->voicesReset = true;
            trace->order.push_back("voicesReset");
        }
        trace->order.push_back(it->second);
        // The erase makes the iterator invalid, so the loop must be left right after it.
        trace->parts.erase(it);
        return;
    }
}

}  // namespace

using GameReleaseTest = SoundFixture;

TEST_F(GameReleaseTest, ReleaseFreesThePartsStepByStepInItsOrder) {
    writeSound(4, 1000);
    startGame();
    requestAndServe(4);
    // A voice must be sounding here, or the marker would come before the very first part.
    ASSERT_EQ(hl::playingBuffers(), 1);
    Game* g = gGame;
    g->screenStack.push(g, makeScreen(log, "a"));
    g->screenStack.push(g, makeScreen(log, "b"));
    // Parts a running game has by now: two level archives, two sprite banks
    // and the decoder buffers.
    g->levelArchives[2] = createZeroed<LevelArchive>();
    g->levelArchives[9] = createZeroed<LevelArchive>();
    if (!g->spriteBanks)
        g->spriteBanks = static_cast<SpriteBank**>(allocZeroed(sizeof(SpriteBank*) * kSpriteBankCount));
    for (int i : {1, 30}) {
        // Frees whatever bank the slot holds before it is overwritten. This happens before the
        // observer is set, so it is not recorded.
        destroyZeroed(g->spriteBanks[i]);
        g->spriteBanks[i] = createZeroed<SpriteBank>();
    }
    // Wanted beyond the level's speaker portraits, which the level's own
    // teardown lets go.
    g->needFlagsB[30] = 1;
    SharedRuntime* rt = g->sharedRuntime;
    if (!rt->decoderState) rt->decoderState = static_cast<uint8_t*>(allocZeroed(16));
    if (!rt->unpackBuffer) rt->unpackBuffer = static_cast<uint8_t*>(allocZeroed(16));
    if (!rt->decoderWindow) rt->decoderWindow = static_cast<uint8_t*>(allocZeroed(16));

    ReleaseTrace trace;
    // Filled in once all the blocks exist, and in the order the release must follow: screens from
    // the top down, banks before their table, and the decoder buffers before the shared runtime
    // that points to them.
    trace.parts = {
        {g->frameBuffer, "frameBuffer"},
        {g->screenStack.screens[2], "screen b"},
        {g->screenStack.screens[1], "screen a"},
        {g->screenStack.screens[0], "startup screen"},
        {g->outOfMemoryScreen, "out-of-memory screen"},
        {g->progress, "progress"},
        {g->levelArchives[2], "level archive 2"},
        {g->levelArchives[9], "level archive 9"},
        {g->level, "level"},
        {g->saveBuffer, "save buffer"},
        {g->spriteBanks[1], "sprite bank 1"},
        {g->spriteBanks[30], "sprite bank 30"},
        {g->spriteBanks, "sprite bank table"},
        {g->renderer, "renderer"},
        {g->soundPlayer, "sound player"},
        {g->languagePack, "language pack"},
        {rt->decoderState, "decoder state"},
        {rt->unpackBuffer, "unpack buffer"},
        {rt->decoderWindow, "decoder window"},
        {rt, "shared runtime"},
    };
    ASSERT_EQ(g->screenStack.topIndex, 2);
    std::vector<std::string> expected;
    const auto parts = trace.parts;
    for (const auto& part : parts) {
        // The voices must stop after the last screen is gone and before the progress block is
        // freed.
        if (part.second == "progress") expected.push_back("voicesReset");
        expected.push_back(part.second);
    }

    setFreeObserver(traceFree, &trace);
    // Called directly and not through destroyGame(), so that the object itself is still there for
    // the null checks below.
    g->release();
    // The trace is a local, so the observer must be gone before the teardown frees anything more.
    setFreeObserver(nullptr, nullptr);
    EXPECT_EQ(trace.order, expected);
    EXPECT_EQ(g->frameBuffer, nullptr);
    EXPECT_EQ(g->sharedRuntime, nullptr);
    EXPECT_EQ(g->soundPlayer, nullptr);
}
