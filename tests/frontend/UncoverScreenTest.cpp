// The uncover mini-game: its maps, the cover and the brush, the target's
// hiding, the wandering, the clock, the drag and the end of a game.
#include "frontend/minigames/UncoverScreen.h"

#include "frontend/Progress.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "level/Level.h"
#include "level/update/AlarmState.h"
#include "tests/frontend/MiniGameFixture.h"
#include "tools/formats/BarWriter.h"

#include <cstring>
#include <filesystem>

namespace {

using Code = UncoverMap;

// Map column of board cell x.
constexpr int32_t columnOf(int32_t x) { return 99 - x; }

class UncoverScreenTest : public MiniGameFixture {
protected:
    void SetUp() override {
        MiniGameFixture::SetUp();
        gGame->currentLevel = 15;
        gGame->progress->puzzleIndex = 0;
    }
    // A map with the target whose top-left cell is (x, y), all of it solid
    // but its anchor cell.
    static UncoverMap targetAt(int32_t x, int32_t y) {
        UncoverMap map;
        map.placeBlock(UncoverCode::block(kUncoverTarget, 0, false), x, y, 5, 5);
        return map;
    }
    UncoverScreen* open(const UncoverMap& map, Npc* searched = nullptr, Hero* acting = nullptr, int palette = 0) {
        putMaps({map});
        return push<UncoverScreen>(searched, acting, palette);
    }
    // The game put straight into play with its cursor at (x, y) pixels and
    // the clock held.
    void toPlay(UncoverScreen* s, int32_t x, int32_t y) {
        s->phase = UncoverScreen::Play;
        s->cursorX = s->prevCursorX = x;
        s->cursorY = s->prevCursorY = y;
        s->moveXAllowed = s->moveYAllowed = 1;
        s->brushOn = 1;
        s->timeDivider = 1000;
    }
    static void coverAll(UncoverScreen* s) { std::memset(s->coverBits, 0xFF, sizeof s->coverBits); }
};

// The codes: the anchors place the blocks by their top-right cell (mirrored
// columns), turned blocks swap their cells, the shape codes after an
// anchor fill in its shape, the exit takes its own codes, and everything
// else changes nothing.
TEST_F(UncoverScreenTest, TheMapsCodesPlaceTheBoard) {
    UncoverMap map;
    // Block 2 (3 x 2 cells) with rule 3, anchored at column 10, row 5.
    map.at(10, 5) = UncoverCode::block(2, 3, false);
    map.at(11, 5) = UncoverCode::Shape;  // its cell (1, 0)
    map.at(12, 6) = UncoverCode::Shape;  // its cell (0, 1)
    // Block 3 (2 x 3) turned: 3 x 2, rule 1.
    map.at(30, 20) = UncoverCode::block(3, 1, true);
    map.at(32, 21) = UncoverCode::Shape;
    // Block 0 of a fixed anchor, the anchor itself solid.
    map.at(50, 40) = static_cast<int8_t>(20);
    // Block 1 without shape codes; a shape code outside every block and the
    // exit changes nothing.
    map.at(70, 10) = UncoverCode::block(1, 0, false);
    map.at(60, 55) = UncoverCode::Shape;
    // The exit anchored at column 80, row 30; a code 0 inside it.
    map.at(80, 30) = UncoverCode::Exit;
    map.at(85, 31) = UncoverCode::Shape;
    // Codes of nothing.
    const int8_t nothing[] = {1, 2, 13, 25, 29, 102, -1, -128};
    for (int k = 0; k < 8; k++) map.at(95, 40 + k) = nothing[k];
    UncoverScreen* s = open(map);
    ASSERT_NE(s, nullptr);

    const UncoverBlock& b2 = s->blocks[2];
    EXPECT_EQ(b2.x, 100 - 10 - 3);
    EXPECT_EQ(b2.y, 5);
    EXPECT_EQ(b2.w, 3);
    EXPECT_EQ(b2.h, 2);
    EXPECT_EQ(b2.type, 3);
    EXPECT_EQ(b2.rotated, 0);
    // Board column 99 - 11 = 88 is the block's column 1; 99 - 12 = 87 its column 0.
    const uint8_t shape2[6] = {0, 1, 0, 1, 0, 0};
    for (int k = 0; k < 6; k++) EXPECT_EQ(b2.shape[k], shape2[k]) << k;

    const UncoverBlock& b3 = s->blocks[3];
    EXPECT_EQ(b3.w, 3);
    EXPECT_EQ(b3.h, 2);
    EXPECT_EQ(b3.x, 100 - 30 - 3);
    EXPECT_EQ(b3.rotated, 4);
    EXPECT_EQ(b3.type, 1);
    EXPECT_EQ(b3.shape[3], 1);

    const UncoverBlock& b0 = s->blocks[0];
    EXPECT_EQ(b0.x, 100 - 50 - 2);
    EXPECT_EQ(b0.y, 40);
    EXPECT_EQ(b0.type, UncoverBlock::kFixed);
    EXPECT_EQ(b0.shape[b0.w - 1], 1);  // the anchor, the top-right cell

    const UncoverBlock& b1 = s->blocks[1];
    EXPECT_EQ(b1.x, 100 - 70 - 2);
    for (int k = 0; k < b1.w * b1.h; k++) EXPECT_EQ(b1.shape[k], 0) << k;

    EXPECT_EQ(s->exitX, 100 - 80 - 23);
    EXPECT_EQ(s->exitY, 30);
    for (int j = 0; j < kExitRows; j++)
        for (int i = 0; i < kExitColumns; i++)
            EXPECT_EQ(s->exitMask[j * kExitColumns + i], i == columnOf(85) - s->exitX && j == 1) << i << "," << j;

    EXPECT_FALSE(s->blocks[4].placed());
    EXPECT_FALSE(s->blocks[5].placed());
}

TEST_F(UncoverScreenTest, DataThatCannotBeAMapFailsTheEnter) {
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no map", uncoverDataFile({})},
        {"a map shorter than the board", packEntry(uncoverDataContent({Bytes(5999, 1)}))},
        {"a damaged entry", Bytes(40, 0x5D)},
        {"a directory past its entry", packEntry(Bytes{3, 0, 0, 0, 0, 0})},
    };
    // Each shows the error screen with its line.
    auto failsToEnter = [&](const char* file, const char* how) {
        gGame->screenStack.popAll(gGame);
        const size_t lines = errorLineCount();
        UncoverScreen* s = createZeroed<UncoverScreen>(gGame, nullptr, nullptr, 0);
        EXPECT_EQ(s->enter(), -1);
        for (const UncoverBlock& b : s->blocks) EXPECT_FALSE(b.placed());
        expectErrorScreen(lines, "search", file, how);
        destroyZeroed(s);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("data.bar", c.file);
        failsToEnter("data.bar", "is damaged");
    }
    std::filesystem::remove(folder.file("data.bar"));
    failsToEnter("data.bar", "cannot be opened");

    // A board picture wider than 400 or higher than 240 makes a map the
    // board cannot hold.
    for (const auto& [left, height] : {std::pair{204, 240}, std::pair{200, 244}}) {
        SCOPED_TRACE(left);
        restartWithBoard(uncoverBoardBank(left, height));
        putMaps({targetAt(40, 30)});
        failsToEnter("sprites.bar", "is damaged");
    }
}

// A search whose map cannot be read, the tutorial's (level 1, mission 0,
// the first puzzle) or another: the error screen covers it at once, with
// one line naming the file and the folder, and the search ends neither won
// nor lost: no alarm, no script, the character not taken, the progress and
// the saves as they were, however long the error screen stays.
TEST_F(UncoverScreenTest, ASearchWhoseMapCannotBeReadShowsTheErrorScreen) {
    constexpr int kSearchSlot = 5;
    if (!level()->alarm) level()->alarm = createZeroed<AlarmState>();
    giveScript(7);
    struct Case {
        int level, mission;
        bool damaged;
    } cases[] = {{1, 0, false}, {1, 0, true}, {3, 1, false}, {3, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.damaged);
        gGame->screenStack.popAll(gGame);
        gGame->currentLevel = c.level;
        gGame->currentMission = c.mission;
        gGame->progress->puzzleIndex = 0;
        level()->scriptValue = 0;
        level()->alarm->timer = 0;
        if (c.damaged)
            put("data.bar", packEntry(uncoverDataContent({Bytes(5999, 1)})));  // shorter than the board
        else
            std::filesystem::remove(folder.file("data.bar"));
        GameplayScreen* play = openGameplay();
        ASSERT_NE(play, nullptr);
        Npc* npc = makeNpc();
        npc->eventId = 0;
        hero->state = HeroRun;
        const Bytes progress = progressRecord(), save = saveRecord(), saveFile = get("data.sav");
        const size_t lines = errorLineCount();
        hero->targetSlots[kSearchSlot] = npc;
        hero->contextAction();
        expectErrorScreen(lines, "search", "data.bar", c.damaged ? "is damaged" : "cannot be opened");
        ASSERT_EQ(gGame->screenStack.topIndex, 2);
        ASSERT_NE(dynamic_cast<UncoverScreen*>(gGame->screenStack.screens[1]), nullptr);
        tick(300);  // longer than a search's clock
        EXPECT_EQ(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
        EXPECT_EQ(errorLineCount(), lines + 1);
        EXPECT_EQ(level()->scriptValue, 0);
        EXPECT_EQ(level()->alarm->timer, 0);
        EXPECT_NE(npc->behaviourMode, 3);
        EXPECT_EQ(hero->state, HeroRun);
        EXPECT_EQ(progressRecord(), progress);
        EXPECT_EQ(saveRecord(), save);
        EXPECT_EQ(get("data.sav"), saveFile);
    }
    gGame->screenStack.popAll(gGame);
}

// The tutorial's next puzzle that cannot be read: the error screen, and the
// progress stays on the puzzle that was read.
TEST_F(UncoverScreenTest, ATutorialWhoseNextMapCannotBeReadKeepsItsPuzzle) {
    gGame->currentLevel = 1;
    gGame->currentMission = 0;
    put("data.bar", packEntry(uncoverDataContent({uncoverMapBytes(targetAt(60, 40)), Bytes(10, 1)})));
    UncoverScreen* s = push<UncoverScreen>(nullptr, nullptr, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->tutorial, 1);
    s->phase = UncoverScreen::Found;
    s->phaseTicks = 21;
    const size_t lines = errorLineCount();
    tick();
    expectErrorScreen(lines, "search", "data.bar", "is damaged");
    EXPECT_EQ(gGame->progress->puzzleIndex, 0);
}

// A puzzle index past the last map plays the last one, and is kept.
TEST_F(UncoverScreenTest, APuzzleIndexPastTheMapsIsTheLastMap) {
    putMaps({targetAt(40, 30), targetAt(60, 20)});
    gGame->progress->puzzleIndex = 9;
    UncoverScreen* s = push<UncoverScreen>(nullptr, nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(gGame->progress->puzzleIndex, 1);
    EXPECT_EQ(s->blocks[kUncoverTarget].x, 60);
}

TEST_F(UncoverScreenTest, EnterBindsTheCharactersAndTheZones) {
    Npc* searched = makeNpc();
    hero->state = HeroRun;
    UncoverScreen* s = open(targetAt(40, 30), searched, hero, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(searched->behaviourMode, 3);
    EXPECT_EQ(hero->state, HeroStand);
    EXPECT_EQ(s->timeLeft, 292);
    EXPECT_EQ(s->phase, UncoverScreen::Intro);
    EXPECT_EQ(s->isKind(KindMiniGame), 1);
    // The cover: rows 0 to 10 bare.
    EXPECT_FALSE(s->coverBit(0, 10));
    EXPECT_TRUE(s->coverBit(0, 11));
    EXPECT_TRUE(s->coverBit(399, 239));

    // The zones: thirds of the screen in 80-pixel bands, the middle empty.
    struct Zone {
        int x, y;
        ButtonMask keys;
    } zones[] = {
        {10, 10, Button::Up | Button::Left},     {200, 10, Button::Up},   {390, 10, Button::Up | Button::Right},
        {10, 100, Button::Left},                 {200, 100, 0},           {390, 100, Button::Right},
        {10, 230, Button::Down | Button::Left},  {200, 230, Button::Down}, {390, 230, Button::Down | Button::Right},
    };
    ASSERT_EQ(s->zoneCount, 8u);
    for (const Zone& z : zones) {
        SCOPED_TRACE(testing::Message() << z.x << "," << z.y);
        const TouchZone* zone = s->findTouchZone(z.x, z.y);
        gGame->keyDownEvents = gGame->keyUpEvents = 0;
        s->onZonePressed(zone->id, 1);
        EXPECT_EQ(gGame->keyDownEvents, z.keys);
        s->onZoneLeft(zone->id);
        EXPECT_EQ(gGame->keyUpEvents, z.keys);
        gGame->keyUpEvents = 0;
        s->onZoneClicked(zone->id, nullptr);
        EXPECT_EQ(gGame->keyUpEvents, z.keys);
    }
}

// The brush clears a disc 41 rows high around its pixel, cut to the cover.
TEST_F(UncoverScreenTest, TheBrushClearsItsDisc) {
    UncoverScreen* s = open(targetAt(40, 30));
    coverAll(s);
    s->brush(100, 100);
    const int32_t radius[21] = {20, 20, 20, 20, 20, 20, 20, 19, 19, 18, 18, 17, 17, 16, 15, 14, 13, 12, 10, 8, 5};
    for (int32_t y = 70; y <= 130; y++)
        for (int32_t x = 70; x <= 130; x++) {
            const int32_t k = std::abs(y - 100);
            const bool bare = k <= 20 && std::abs(x - 100) <= radius[k];
            ASSERT_EQ(s->coverBit(x, y), !bare) << x << "," << y;
        }
    coverAll(s);
    s->brush(0, 239);
    EXPECT_FALSE(s->coverBit(0, 239));
    EXPECT_FALSE(s->coverBit(20, 239));
    EXPECT_TRUE(s->coverBit(21, 239));
    EXPECT_FALSE(s->coverBit(5, 219));
    EXPECT_TRUE(s->coverBit(0, 218));
}

TEST_F(UncoverScreenTest, FoundOnceMoreThan300OfItsPixelsAreBare) {
    UncoverScreen* s = open(targetAt(40, 30));
    // Below its top row of cells every pixel of the 20 x 20 target is solid.
    for (int bare : {300, 301, 299, 320}) {
        SCOPED_TRACE(bare);
        coverAll(s);
        for (int n = 0; n < bare; n++) s->clearCoverSpan(124 + n / 20, 160 + n % 20, 160 + n % 20);
        EXPECT_EQ(s->bareTargetPixels(40, 30), bare);
        EXPECT_EQ(s->isBlockFound(), bare > 300);
    }
}

// A turned target is counted by its turned size, and only where the cover
// is: a target of 20 x 8 pixels turned is 2 x 5 cells.
TEST_F(UncoverScreenTest, ATurnedTargetIsCountedByItsTurnedSize) {
    restartWithBoard(uncoverBoardBank(200, 240, 8));
    UncoverMap map;
    map.placeBlock(UncoverCode::block(kUncoverTarget, 0, true), 40, 30, 2, 5);
    UncoverScreen* s = open(map);
    const UncoverBlock& target = s->blocks[kUncoverTarget];
    ASSERT_EQ(target.w, 2);
    ASSERT_EQ(target.h, 5);
    std::memset(s->coverBits, 0, sizeof s->coverBits);
    // Its nine solid cells (not the anchor, the top-right one).
    EXPECT_EQ(s->bareTargetPixels(40, 30), 9 * 16);
    // Low on the board: rows below the cover's 240 are not counted.
    EXPECT_EQ(s->bareTargetPixels(40, 57), 4 * 4 + 8 * 8);
    // At the right edge: only its first column of cells, 4 pixels wide.
    EXPECT_EQ(s->bareTargetPixels(99, 30), 4 * 20);
}

// The divider starts at 0, so the first tick of play takes 8; then 8 every
// 5 ticks, never below 0.
TEST_F(UncoverScreenTest, TheClockTakes8EveryFiveTicks) {
    UncoverScreen* s = open(targetAt(60, 40));
    toPlay(s, 300, 200);
    s->timeDivider = 0;
    const int expected[] = {284, 284, 284, 284, 284, 276, 276, 276, 276, 276, 268};
    for (int e : expected) {
        tick();
        EXPECT_EQ(s->timeLeft, e);
    }
    s->timeLeft = 5;
    for (int t = 0; t < 10 && s->phase == UncoverScreen::Play; t++) tick();
    EXPECT_EQ(s->timeLeft, 0);
    EXPECT_EQ(s->phase, UncoverScreen::Result);
    EXPECT_EQ(s->success, 0);
}

// A target found within the first 21 ticks of a phase waits in phase 3,
// where the clock stands still, and wins once still found after them.
TEST_F(UncoverScreenTest, AWinWaitsInPhaseThreeFor21Ticks) {
    UncoverScreen* s = open(targetAt(60, 40));
    toPlay(s, 300, 200);
    s->timeDivider = 0;
    s->revealRect(60, 40, 5, 5);
    tick();
    ASSERT_EQ(s->phase, UncoverScreen::Found);
    const int32_t time = s->timeLeft;
    int ticks = 0;
    while (s->phase == UncoverScreen::Found && ticks < 40) {
        tick();
        ticks++;
    }
    EXPECT_EQ(ticks, 21);
    EXPECT_EQ(s->phase, UncoverScreen::Result);
    EXPECT_EQ(s->success, 1);
    EXPECT_EQ(s->timeLeft, time);
}

// A drag into a block costs 38 at most once every 11 ticks and stops the
// drag; the blocked axis holds the cursor until the target is grabbed
// again. The target is solid in two cells only, so it is never found.
TEST_F(UncoverScreenTest, ACollisionWhileDraggingCosts38AtMostOncePer11Ticks) {
    std::vector<uint8_t> solid(25, 0);
    solid[2 * 5 + 2] = solid[1 * 5 + 4] = 1;
    UncoverMap map;
    map.placeBlock(UncoverCode::block(kUncoverTarget, 0, false), 40, 30, 5, 5, solid);
    map.placeBlock(UncoverCode::block(1, 5, false), 47, 30, 2, 2);
    UncoverScreen* s = open(map);
    UncoverBlock& target = s->blocks[kUncoverTarget];
    toPlay(s, 4 * 42, 4 * 32);
    s->penaltyTimer = 11;
    // Grabbed and pushed 15 pixels right: two cells on, the third meets the block.
    press(Button::Action);
    hold(Button::Right);
    tick();
    EXPECT_EQ(s->grabbedBlock, kUncoverTarget);
    EXPECT_EQ(target.x, 42);
    EXPECT_EQ(s->timeLeft, 292 - 38);
    EXPECT_EQ(s->dragging, 0);
    EXPECT_EQ(s->moveXAllowed, 0);
    EXPECT_EQ(s->cursorX, 4 * 42);
    // Held against the block, the cursor stays.
    tick();
    EXPECT_EQ(s->cursorX, 4 * 42);
    // Grabbed again at once: the offset toward the block goes, without a
    // cost so soon.
    s->cursorX = s->prevCursorX = 4 * 44;
    press(Button::Action);
    tick();
    EXPECT_EQ(s->remainderX, 0);
    EXPECT_EQ(s->timeLeft, 292 - 38);
    release(Button::Right);
    tick(11);
    // Later a push costs again.
    press(Button::Action);
    hold(Button::Right);
    tick();
    EXPECT_EQ(target.x, 42);
    EXPECT_EQ(s->dragging, 0);
    EXPECT_EQ(s->timeLeft, 292 - 2 * 38);
}

// The target hops two cells at a time to covered places, never out of
// cells 3 to 24; one placed outside them never moves by itself.
TEST_F(UncoverScreenTest, TheTargetHidesOnlyWithinCells3To24) {
    UncoverScreen* s = open(targetAt(10, 10));
    UncoverBlock& target = s->blocks[kUncoverTarget];
    uint32_t seed = 7;
    auto next = [&seed]() { return static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    int moves = 0;
    for (int round = 0; round < 2000; round++) {
        if (round % 50 == 0) coverAll(s);
        s->brush(next() % 400, next() % 240);
        const int32_t x = target.x, y = target.y;
        s->hideBlockElsewhere();
        ASSERT_GE(target.x, 3);
        ASSERT_LE(target.x, 24);
        ASSERT_GE(target.y, 3);
        ASSERT_LE(target.y, 24);
        if (target.x == x && target.y == y) continue;
        moves++;
        ASSERT_EQ(std::abs(target.x - x) + std::abs(target.y - y), 2);
        ASSERT_EQ(s->bareTargetPixels(target.x, target.y), 0);
    }
    EXPECT_GT(moves, 100);
    target.x = 30;
    target.y = 30;
    coverAll(s);
    for (int round = 0; round < 100; round++) s->hideBlockElsewhere();
    EXPECT_EQ(target.x, 30);
    EXPECT_EQ(target.y, 30);
}

// A block of a fixed direction walks a cell every 5 ticks, ten cells out
// and back; a fixed anchor's block never moves, and nothing wanders outside
// play.
TEST_F(UncoverScreenTest, TheOtherBlocksWander) {
    UncoverMap map = targetAt(10, 10);
    map.placeBlock(UncoverCode::block(2, 2, false), 60, 40, 3, 2);  // rule 2: along +x
    map.placeBlock(UncoverCode::FixedBlock, 80, 20, 2, 2);
    UncoverScreen* s = open(map);
    UncoverBlock& walker = s->blocks[2];
    walker.waitPhase = 0;
    std::vector<int32_t> xs;
    s->phase = UncoverScreen::Intro;
    for (int t = 0; t < 10; t++) s->animateFoundBlocks();
    EXPECT_EQ(walker.x, 60);
    s->phase = UncoverScreen::Play;
    for (int t = 0; t < 5 * 20; t++) {
        s->animateFoundBlocks();
        if (t % 5 == 4) xs.push_back(walker.x);
    }
    ASSERT_EQ(xs.size(), 20u);
    for (int k = 0; k < 10; k++) EXPECT_EQ(xs[static_cast<size_t>(k)], 61 + k) << k;
    for (int k = 10; k < 20; k++) EXPECT_EQ(xs[static_cast<size_t>(k)], 69 - (k - 10)) << k;
    EXPECT_EQ(walker.y, 40);
    EXPECT_EQ(s->blocks[0].x, 80);
    EXPECT_EQ(s->blocks[0].y, 20);
}

// A block that bumps into another on its way back ends the return there
// but keeps its steps: it walks out again to its tenth step, and a block
// of the random rule draws no new direction.
TEST_F(UncoverScreenTest, ABumpOnTheWayBackKeepsTheSteps) {
    for (int32_t type : {2, 0}) {
        SCOPED_TRACE(type);
        UncoverMap map = targetAt(10, 10);
        map.placeBlock(UncoverCode::block(2, type, false), 60, 40, 3, 2);
        map.placeBlock(UncoverCode::block(1, 5, false), 64, 40, 2, 2);  // rule 5: never moves
        UncoverScreen* s = open(map);
        s->phase = UncoverScreen::Play;
        UncoverBlock& walker = s->blocks[2];
        walker.x = 66;
        walker.direction = 1;
        walker.steps = 6;
        walker.returning = 1;
        walker.waitPhase = 4;
        s->blocks[1].waitPhase = 0;
        const uint32_t seed = gGame->randomSeed;
        s->animateFoundBlocks();
        EXPECT_EQ(walker.x, 66);
        EXPECT_EQ(walker.steps, 6);
        EXPECT_EQ(walker.returning, 0);
        std::vector<int32_t> xs;
        for (int t = 0; t < 5 * 6; t++) {
            s->animateFoundBlocks();
            if (t % 5 == 4) xs.push_back(walker.x);
        }
        EXPECT_EQ(xs, (std::vector<int32_t>{67, 68, 69, 70, 69, 68}));
        EXPECT_EQ(walker.direction, 1);
        EXPECT_EQ(gGame->randomSeed, seed);
        gGame->screenStack.pop(gGame);
    }
}

// The pad's keys that a touch holds go up when the pause menu covers the
// game and when the game ends under the pen, so that no key stays held
// after the pen has lifted.
TEST_F(UncoverScreenTest, TheKeysATouchHoldsGoUpWithTheScreen) {
    const int upX = 400 / 3 + 10, upY = 10;
    UncoverScreen* s = open(targetAt(60, 40));
    toPlay(s, 200, 120);
    penDown(upX, upY);
    tick();
    ASSERT_TRUE(gGame->heldButtons & Button::Up);
    press(Button::LeftSoftKey);
    tick();
    ASSERT_NE(top<PauseMenuScreen>(), nullptr);
    tick();
    EXPECT_FALSE(gGame->heldButtons & Button::Up);
    penUp();
    tick();
    gGame->screenStack.pop(gGame);
    const int32_t y = s->cursorY;
    tick(3);
    EXPECT_EQ(s->cursorY, y);
    gGame->screenStack.pop(gGame);

    for (int levelNumber : {15, 3}) {
        SCOPED_TRACE(levelNumber);
        gGame->currentLevel = levelNumber;
        GameplayScreen* play = openGameplay();
        ASSERT_NE(play, nullptr);
        UncoverScreen* game = open(targetAt(60, 40));
        game->phase = UncoverScreen::Result;
        game->success = 1;
        penDown(upX, upY);  // the new touch ends the result
        for (int t = 0; t < 5 && top<UncoverScreen>() == game; t++) tick();
        ASSERT_NE(top<UncoverScreen>(), game);
        penUp();
        tick();
        EXPECT_FALSE(gGame->heldButtons & Button::Up);
        if (levelNumber == 15) gGame->screenStack.pop(gGame);
        ASSERT_EQ(top<GameplayScreen>(), play);
        gGame->screenStack.pop(gGame);
    }
}

// A tap on the action area whose press makes the hero search a character
// in the same tick: the search covers play before the pen lifts, and the
// press still gets its release. The first Action in the search is then a
// press that grabs, and back in play the first tap on the action button is
// a press.
TEST_F(UncoverScreenTest, ATapThatStartsTheSearchLetsTheActionButtonGo) {
    constexpr int kSearchSlot = 5;
    gGame->currentLevel = 3;
    putMaps({targetAt(60, 40)});
    GameplayScreen* play = openGameplay();
    ASSERT_NE(play, nullptr);
    for (bool pressInSearch : {false, true}) {
        SCOPED_TRACE(pressInSearch);
        penDown(200, 190);  // the action area
        tick();
        ASSERT_TRUE(gGame->pressedButtons & Button::Action);
        // The hero's context action of that tick, as his input makes it.
        hero->targetSlots[kSearchSlot] = makeNpc();
        hero->contextAction();
        UncoverScreen* s = top<UncoverScreen>();
        ASSERT_NE(s, nullptr);
        penUp();
        tick();
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
        tick();
        if (pressInSearch) {
            toPlay(s, 4 * 62, 4 * 42);
            coverAll(s);
            hold(Button::Action);
            tick();
            EXPECT_EQ(s->grabbedBlock, kUncoverTarget);
            release(Button::Action);
            tick();
        }
        gGame->screenStack.pop(gGame);
        ASSERT_EQ(top<GameplayScreen>(), play);
        penDown(320, 220);  // the action button
        tick();
        EXPECT_TRUE(gGame->pressedButtons & Button::Action);
        penUp();
        tick();
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
    }
}

TEST_F(UncoverScreenTest, TheDeliveryArea) {
    UncoverMap map = targetAt(60, 40);
    std::vector<uint8_t> mask(static_cast<size_t>(kExitColumns * kExitRows), 0);
    mask[2 * kExitColumns + 3] = 1;
    map.placeExit(50, 30, mask);
    UncoverScreen* s = open(map);
    struct Case {
        int x, y;
        bool reserved;
    } cases[] = {
        {17, 12, true}, {18, 12, false}, {17, 13, false}, {7, 20, true},  {8, 20, false}, {7, 21, false},
        {12, 10, true}, {12, 15, true},  {12, 16, false}, {13, 15, false}, {53, 32, true}, {53, 33, false},
    };
    for (const Case& c : cases) EXPECT_EQ(s->isCellReserved(c.x, c.y), c.reserved) << c.x << "," << c.y;
    s->timeLeft = 0;
    EXPECT_FALSE(s->isCellReserved(0, 0));
}

// A target dragged into the delivery area wins (after phase 3's wait),
// and the hero goes back to standing. It is solid in one cell only, so it
// is never found.
TEST_F(UncoverScreenTest, DraggingTheTargetIntoTheCornerWins) {
    std::vector<uint8_t> solid(25, 0);
    solid[2 * 5 + 1] = 1;
    UncoverMap map;
    map.placeBlock(UncoverCode::block(kUncoverTarget, 0, false), 30, 10, 5, 5, solid);
    UncoverScreen* s = open(map, nullptr, hero);
    UncoverBlock& target = s->blocks[kUncoverTarget];
    toPlay(s, 4 * 31, 4 * 12);
    coverAll(s);
    hero->state = HeroRun;
    press(Button::Action);
    hold(Button::Left);
    tick();
    // 15 pixels a tick: 3 cells and 3 pixels over.
    EXPECT_EQ(target.x, 27);
    EXPECT_EQ(s->remainderX, -3);
    EXPECT_EQ(s->phase, UncoverScreen::Play);
    for (int t = 0; t < 8 && s->phase == UncoverScreen::Play; t++) tick();
    EXPECT_EQ(s->phase, UncoverScreen::Found);
    EXPECT_FALSE(s->isBlockFound());
    EXPECT_TRUE(s->isCellReserved(target.x, target.y));
    EXPECT_EQ(hero->state, HeroStand);
}

TEST_F(UncoverScreenTest, TheEndRunsTheScriptOrRaisesTheAlarm) {
    struct Case {
        int level;
        bool searched, calm;
        int success;
        int32_t scriptValue, alarm;
        bool replaced;
    } cases[] = {
        {1, true, false, 1, 7, 0, false},
        {1, true, false, 0, 0, 240, false},
        {1, true, true, 0, 0, 0, false},
        {3, false, false, 0, 0, 0, false},
        {15, false, false, 1, 0, 0, true},
        {15, false, false, 0, 0, 0, true},
    };
    if (!level()->alarm) level()->alarm = createZeroed<AlarmState>();
    giveScript(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.searched << " " << c.calm << " " << c.success);
        gGame->currentLevel = c.level;
        gGame->progress->puzzleIndex = 0;
        level()->scriptValue = 0;
        level()->alarm->timer = 0;
        Npc* npc = nullptr;
        if (c.searched) {
            npc = makeNpc();
            npc->eventId = 0;
            npc->calm = c.calm;
        }
        UncoverScreen* s = open(targetAt(60, 40), npc, nullptr);
        ASSERT_NE(s, nullptr);
        s->phase = UncoverScreen::End;
        s->success = c.success;
        if (!c.success) s->timeLeft = 0;
        gGame->hud.hudRefresh = 5;
        tick();
        EXPECT_EQ(level()->scriptValue, c.scriptValue);
        EXPECT_EQ(level()->alarm->timer, c.alarm);
        UncoverScreen* now = top<UncoverScreen>();
        if (c.replaced) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->phase, UncoverScreen::Intro);
            EXPECT_EQ(now->searchedCharacter, nullptr);
            EXPECT_EQ(gGame->hud.hudRefresh, 0);
            gGame->screenStack.pop(gGame);
        } else {
            EXPECT_EQ(now, nullptr);
            EXPECT_EQ(gGame->hud.hudRefresh, 1);
        }
    }
}

// The left soft key, or a pause request, pushes the pause menu and the
// game stands still.
TEST_F(UncoverScreenTest, ThePauseMenuFreezesTheGame) {
    UncoverScreen* s = open(targetAt(60, 40));
    toPlay(s, 300, 200);
    for (bool request : {false, true}) {
        SCOPED_TRACE(request);
        const int32_t time = s->timeLeft, ticks = s->phaseTicks;
        if (request)
            gGame->pauseMenuRequest = 1;
        else
            press(Button::LeftSoftKey);
        tick();
        EXPECT_NE(top<PauseMenuScreen>(), nullptr);
        EXPECT_EQ(gGame->pauseMenuRequest, 0);
        EXPECT_EQ(s->timeLeft, time);
        EXPECT_EQ(s->phaseTicks, ticks);
        gGame->screenStack.pop(gGame);
        tick();
    }
}

// Level 1's first game is the tutorial: its texts, a search without a
// clock, then the next puzzle and the real game.
TEST_F(UncoverScreenTest, TheTutorialLeadsToTheNextPuzzle) {
    gGame->currentLevel = 1;
    gGame->currentMission = 0;
    putMaps({targetAt(60, 40), targetAt(70, 20)});
    UncoverScreen* s = push<UncoverScreen>(nullptr, nullptr, 0);
    ASSERT_EQ(s->tutorial, 1);
    auto select = [&] { key(Button::Digit5); };
    select();
    EXPECT_EQ(s->phase, UncoverScreen::TutorialText1);
    select();
    EXPECT_EQ(s->phase, UncoverScreen::TutorialText2);
    select();
    EXPECT_EQ(s->phase, UncoverScreen::TutorialPlay);
    EXPECT_EQ(s->cursorX, 370);
    EXPECT_EQ(s->cursorY, 60);
    // The cursor wipes as it goes; the clock does not run.
    hold(Button::Down);
    tick(3);
    release(Button::Down);
    tick();
    EXPECT_EQ(s->cursorY, 105);
    EXPECT_FALSE(s->coverBit(370, 105));
    EXPECT_EQ(s->timeLeft, 292);
    s->revealRect(60, 40, 5, 5);
    tick();
    EXPECT_EQ(s->phase, UncoverScreen::Found);
    for (int t = 0; t < 30 && s->phase == UncoverScreen::Found; t++) tick();
    EXPECT_EQ(s->phase, UncoverScreen::TutorialText3);
    EXPECT_EQ(s->tutorial, 0);
    EXPECT_EQ(gGame->progress->puzzleIndex, 1);
    EXPECT_EQ(s->blocks[kUncoverTarget].x, 70);
    EXPECT_TRUE(s->coverBit(280, 100));
    select();
    EXPECT_EQ(s->phase, UncoverScreen::TutorialText4);
    select();
    EXPECT_EQ(s->phase, UncoverScreen::TutorialText5);
    select();
    EXPECT_EQ(s->phase, UncoverScreen::Intro);
    select();
    EXPECT_EQ(s->phase, UncoverScreen::GetReady);
    for (int t = 0; t < 30 && s->phase == UncoverScreen::GetReady; t++) tick();
    EXPECT_EQ(s->phase, UncoverScreen::Play);
}

// What a player sees in play: the board where it is bare, black where
// covered, the time bar, and the cursor.
TEST_F(UncoverScreenTest, PlayShowsTheBoardThroughTheCover) {
    UncoverScreen* s = open(targetAt(60, 40));
    toPlay(s, 300, 200);
    coverAll(s);
    s->clearCoverSpan(150, 0, 399);
    clearFrame();
    s->draw();
    EXPECT_EQ(at(10, 150), 57);   // the left half of the board
    EXPECT_EQ(at(250, 150), 58);  // the right half
    EXPECT_EQ(at(10, 151), 0);
    EXPECT_EQ(at(300, 200), 77);  // the cursor
    // 292 of 292: a red bar of 292 - 43 from the screen's middle, then its end.
    const int x0 = (400 - 292) / 2;
    EXPECT_EQ(at(x0, 3), 0x801F);
    EXPECT_EQ(at(x0 + 292 - 44, 7), 0x801F);
    EXPECT_EQ(at(x0 + 292 - 43, 3), 59);
}

}  // namespace
