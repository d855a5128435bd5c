/*
 * Checks the loading screen and the level load behind it: the fade that comes first, the save of
 * the progress that may hold the load up, the short path of levels 14 and 15, the thirteen steps
 * of a normal level and the stops on the error screen. Some tests push a LoadingScreen and advance
 * it by ticks, others call loadLevelStep directly and look at what one step left behind. Both ways
 * share one counter, loadingStep in the shared runtime, which belongs to no screen, so each case
 * sets it before it loads. The level files are made by the writers from tools/formats and put into
 * the test's own folder, and failures are read back from the recorded error lines.
 */
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/files/BoundedReader.h"
#include "core/files/ByteOrder.h"
#include "core/files/LevelArchive.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "graphics/Renderer.h"
#include "tests/frontend/GameplayFixture.h"
#include "tools/formats/InterrogationConfigWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/LevelDataWriter.h"
#include "tools/formats/UncoverMapWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace hl = platform::headless;

namespace {

// A header of eight bytes (a four-byte marker, mission, level, the full byte, the progress-only
// byte), the progress record, then a tail of twelve bytes that begins with 0x11111111 and ends
// with 0x22222222.
constexpr int kProgressBlockLength = 8 + kProgressRecordSize + 12;

class LoadingScreenTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        startPlay();
        // Levels 4 and 6 get no archive here on purpose: the test of failing archives needs level
        // 6 without a file and writes its own bad one for level 4.
        for (int l : {1, 2, 3, 5}) putLevel(l, levelArchiveFile(simpleLevelLayout(2)));
    }
    // The screen stays on the stack, so a test that loops over cases has to take it off again
    // before the next round.
    LoadingScreen* openLoading(int mode, int fadeStart, int restart) {
        gGame->screenStack.push(gGame, createZeroed<LoadingScreen>(gGame, mode, fadeStart, restart));
        return top<LoadingScreen>();
    }
    void goTo(int levelNumber, int mission) {
        gGame->currentLevel = levelNumber;
        gGame->currentMission = mission;
    }
    // Returns a reference, so a test can read how far the load has come and also put it at any
    // step. Popping the screen does not reset it.
    int32_t& step() { return gGame->sharedRuntime->loadingStep; }
    // A committed level block of a header and nothing more.
    void savedBlock(int levelNumber, int mission, int full, int progressOnly) {
        // The marker 0x11223345 is stored low byte first, and the mission comes before the level.
        Bytes b = {0x45, 0x33, 0x22, 0x11, static_cast<uint8_t>(mission), static_cast<uint8_t>(levelNumber),
                   static_cast<uint8_t>(full), static_cast<uint8_t>(progressOnly)};
        setBlock(b);
    }
    // Skips the save record's own head, so that offset 0 is the first marker byte of the block.
    const uint8_t* block() { return gGame->saveBuffer->record + kSaveRecordHeadSize; }
    // The steps of a normal level up to (not including) `last`.
    void runStepsUntil(int last) {
        while (step() < last) ASSERT_EQ(loadLevelStep(gGame, false), 0) << step();
    }
};

// In mode 1 the picture fades in and is held before any loading: from a fade start of 0 it first
// shows on tick 17 and the first step runs on tick 35, while from -16 it shows at once and the
// step runs on tick 18. Mode 0 has no fade, so both happen on the first tick.
TEST_F(LoadingScreenTest, FadeHoldsThePictureThenLoadsOneStepATick) {
    struct Case {
        int mode, fadeStart;
        int firstDrawn, firstStep;  // ticks, counted from 1
    } cases[] = {{1, 0, 17, 35}, {1, -16, 1, 18}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.fadeStart);
        goTo(2, 0);
        step() = 0;
        LoadingScreen* s = openLoading(c.mode, c.fadeStart, 0);
        int drawn = 0, stepped = 0;
        // Ends on the tick of the first step. The limit of 40 lies past the longest case (35), so
        // a load that never starts leaves stepped at 0 and fails instead of hanging.
        for (int t = 1; t <= 40 && !stepped; t++) {
            clearFrame();
            tick();
            // The frame was cleared before the tick, so any other pixel was drawn by this very
            // tick.
            if (!drawn && countOther(0, 0, 400, 240) > 0) drawn = t;
            if (step() > 0) stepped = t;
        }
        EXPECT_EQ(drawn, c.firstDrawn);
        EXPECT_EQ(stepped, c.firstStep);
        EXPECT_EQ(top<LoadingScreen>(), s);
        EXPECT_EQ(s->started, 1);
        EXPECT_EQ(s->fadePhase, 2);
        EXPECT_EQ(s->fadeLevel, 0);
        gGame->screenStack.pop(gGame);
    }
}

// Two things call for a save before the first step: level 1, mission 0 without a full block in the
// buffer, or progress marked as changed. A full block is enough to stop the first but not the
// second, and a missing block alone does not matter on level 1, mission 1 or on level 2.
TEST_F(LoadingScreenTest, ProgressIsSavedBeforeANewGameOrAfterAChange) {
    enum Block { None, Full, ProgressOnly };
    struct Case {
        int level, mission;
        Block block;
        int changed;
        bool saves;
    } cases[] = {
        {1, 0, None, 0, true},  {1, 0, ProgressOnly, 0, true}, {1, 0, Full, 0, false},
        {1, 1, None, 0, false}, {2, 0, None, 0, false},        {2, 0, Full, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.mission << " " << c.block << " " << c.changed);
        goTo(c.level, c.mission);
        step() = 0;
        // Full and ProgressOnly blocks differ in the full byte alone; the progress-only byte is 1
        // in both.
        if (c.block == None) setBlock({});
        else savedBlock(c.level, c.mission, c.block == Full ? 1 : 0, 1);
        gGame->progress->changed = static_cast<uint8_t>(c.changed);
        // Set to -1 so that the 50 expected below can only come from the save.
        level()->savedCountdown = -1;
        LoadingScreen* s = openLoading(0, 0, 0);
        tick();
        EXPECT_EQ(s->started, 1);
        // Without a save the same tick already runs the first step, so the counter stands at 1.
        if (!c.saves) {
            EXPECT_EQ(top<LoadingScreen>(), s);
            EXPECT_EQ(step(), 1);
            gGame->screenStack.pop(gGame);
            continue;
        }
        EXPECT_NE(top<SaveScreen>(), nullptr);
        // The save screen takes the place of the first step: the loading screen waits beneath it
        // with the counter still at 0, and the load begins only on the third tick, after the save
        // screen has left.
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(level()->savedCountdown, 50);
        ASSERT_EQ(gGame->saveBuffer->blockLength(), kProgressBlockLength);
        EXPECT_EQ(loadU32(block()), 0x11223345u);
        EXPECT_EQ(block()[4], c.mission);
        EXPECT_EQ(block()[5], c.level);
        EXPECT_EQ(block()[6], 1);  // full
        EXPECT_EQ(block()[7], 1);  // progress only
        EXPECT_EQ(loadU32(block() + kProgressBlockLength - 12), 0x11111111u);
        EXPECT_EQ(loadU32(block() + kProgressBlockLength - 4), 0x22222222u);
        tick();  // the save screen writes the file and leaves
        EXPECT_EQ(top<LoadingScreen>(), s);
        EXPECT_EQ(gGame->progress->changed, 0);
        EXPECT_FALSE(get("data.sav").empty());
        tick();  // loading goes on
        EXPECT_EQ(step(), 1);
        EXPECT_EQ(top<LoadingScreen>(), s);
        gGame->screenStack.pop(gGame);
    }
}

// Nothing is written while the hero dies or a cutscene runs; the save
// screen comes all the same.
TEST_F(LoadingScreenTest, NoProgressWrittenWhileTheHeroIsDead) {
    giveHero();
    // Either condition is enough alone: the first two cases have no cutscene, and the third has a
    // hero who is well while a cutscene runs.
    for (auto [state, cutscene] : {std::pair{HeroDead, 0}, std::pair{HeroDying, 0}, std::pair{HeroStand, 1}}) {
        SCOPED_TRACE(state);
        goTo(1, 0);
        step() = 0;
        hero->state = state;
        level()->cutscenePlayer.running = cutscene;
        // Filler that is no level block. Level 1, mission 0 therefore still asks for a save, and
        // the unchanged length and first byte show that nothing was written over it.
        setBlock(Bytes(20, 0x77));
        level()->savedCountdown = -1;
        openLoading(0, 0, 0);
        tick();
        EXPECT_NE(top<SaveScreen>(), nullptr);
        EXPECT_EQ(gGame->saveBuffer->blockLength(), 20);
        EXPECT_EQ(block()[0], 0x77);
        EXPECT_EQ(level()->savedCountdown, -1);
        // Two screens to take off: the save screen, then the loading screen under it.
        gGame->screenStack.pop(gGame);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(LoadingScreenTest, MiniGameLevelsTakeFourSteps) {
    put("interrogation_configs.bar", interrogationConfigsFile({{10, {{1, 0, 30, kInterrogationNoLead}}}}));
    put("data.bar", uncoverDataFile({UncoverMap{}}));
    for (int number : {14, 15}) {
        SCOPED_TRACE(number);
        goTo(number, 0);
        step() = 0;
        // Level 14 must replace this 7 with its own choice of 1, while level 15 must leave it
        // alone.
        gGame->progress->interrogationConfig = 7;
        // The flags start out opposite to what is expected: 27 has to be cleared by the load, and
        // 21 to 24 have to be set by it.
        gGame->needFlagsA[27] = 1;
        for (int b : {21, 22, 23, 24}) gGame->needFlagsA[b] = 0;
        LoadingScreen* s = openLoading(0, 0, 0);
        for (int t = 1; t <= 3; t++) {
            tick();
            EXPECT_EQ(top<LoadingScreen>(), s) << t;
            EXPECT_EQ(step(), t);
        }
        // The picture bank is the one that differs between the two games: 21 for level 14, 22 for
        // level 15.
        EXPECT_EQ(gGame->needFlagsA[number == 14 ? 21 : 22], 1);
        EXPECT_EQ(gGame->needFlagsA[23], 1);
        EXPECT_EQ(gGame->needFlagsA[24], 1);
        EXPECT_EQ(gGame->needFlagsA[27], 0);
        EXPECT_EQ(gGame->languageBank, 24);
        tick();
        // The fourth step puts the game in the loading screen's place, not on top of it, so a
        // single pop ends the case.
        Screen* game = gGame->screenStack.top();
        EXPECT_EQ(game->isKind(KindMiniGame), 1);
        if (number == 14) {
            InterrogationScreen* i = dynamic_cast<InterrogationScreen*>(game);
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->configIndex, 1);
            EXPECT_EQ(gGame->progress->interrogationConfig, 1);
        } else {
            UncoverScreen* u = dynamic_cast<UncoverScreen*>(game);
            ASSERT_NE(u, nullptr);
            EXPECT_EQ(u->searchedCharacter, nullptr);
            EXPECT_EQ(u->actingCharacter, nullptr);
            EXPECT_EQ(u->resetPalette, 0);
            EXPECT_EQ(gGame->progress->interrogationConfig, 7);
        }
        gGame->screenStack.pop(gGame);
    }
}

// A mini-game level whose file is missing or damaged stops on the error
// screen, as a level whose file fails: one line names the game, the file
// and the folder, and under that screen nothing plays on (the game's screen
// is not replaced, round after round), and neither the progress nor the
// saves change.
TEST_F(LoadingScreenTest, AMiniGameLevelWhoseFileCannotBeReadStopsOnTheErrorScreen) {
    struct Case {
        int level;
        const char* file;
        bool damaged;
        // A format whose one %s takes the path of the test folder.
        const char* line;
    } cases[] = {
        {14, "interrogation_configs.bar", false,
         "level 14, mission 0: the interrogation cannot start: the file \"interrogation_configs.bar\" in \"%s\" cannot be opened\n"},
        {14, "interrogation_configs.bar", true,
         "level 14, mission 0: the interrogation cannot start: the file \"interrogation_configs.bar\" in \"%s\" is damaged\n"},
        {15, "data.bar", false,
         "level 15, mission 0: the search cannot start: the file \"data.bar\" in \"%s\" cannot be opened\n"},
        {15, "data.bar", true, "level 15, mission 0: the search cannot start: the file \"data.bar\" in \"%s\" is damaged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.damaged);
        // An empty stack makes the indices below exact: the game at 0 and the error screen at 1.
        gGame->screenStack.popAll(gGame);
        // Damaged: a directory of no entry.
        if (!c.damaged)
            std::remove(folder.file(c.file).c_str());
        else if (c.level == 14)
            put(c.file, interrogationConfigsFile({}));
        else
            put(c.file, uncoverDataFile({}));
        goTo(c.level, 0);
        step() = 0;
        gGame->progress->interrogationConfig = 3;
        gGame->progress->puzzleIndex = 2;
        gGame->progress->changed = 0;
        const Bytes saveFile = get("data.sav"), save = saveRecord();
        const size_t lines = hl::record().errorLines.size();
        openLoading(0, 0, 0);
        // One tick for each of the four steps; the game's screen fails as it comes up on the last,
        // and the error screen lands on it.
        tick(4);
        Screen* error = gGame->outOfMemoryScreen;
        ASSERT_EQ(gGame->screenStack.top(), error);
        ASSERT_EQ(gGame->screenStack.topIndex, 1);
        Screen* game = gGame->screenStack.screens[0];
        EXPECT_EQ(game->isKind(KindMiniGame), 1);
        char line[600];
        std::snprintf(line, sizeof line, c.line, folder.path().c_str());
        ASSERT_EQ(hl::record().errorLines.size(), lines + 1);
        EXPECT_EQ(hl::record().errorLines.back(), std::string("Morvane: ") + line);
        // The loading's own choice of round stays; nothing else moves.
        EXPECT_EQ(gGame->progress->interrogationConfig, c.level == 14 ? 1 : 3);
        EXPECT_EQ(gGame->progress->puzzleIndex, 2);
        // Taken after the load, because on level 14 the load itself has already changed
        // interrogationConfig from 3 to 1. From here on nothing may move.
        const Bytes progress = progressRecord();
        // Long enough for a game that restarts itself to show: it would bring a new screen at
        // index 0 or more error lines.
        tick(400);
        EXPECT_EQ(gGame->screenStack.top(), error);
        EXPECT_EQ(gGame->screenStack.screens[0], game);
        EXPECT_EQ(hl::record().errorLines.size(), lines + 1);
        EXPECT_EQ(progressRecord(), progress);
        EXPECT_EQ(saveRecord(), save);
        EXPECT_EQ(get("data.sav"), saveFile);
    }
    gGame->screenStack.popAll(gGame);
}

TEST_F(LoadingScreenTest, DotsAndProgressPictureCycle) {
    goTo(2, 0);
    // A fade start of -16 shows the picture from the first tick and keeps the load from starting
    // before tick 18, so all eight ticks below see the loading screen.
    LoadingScreen* s = openLoading(1, -16, 0);
    SpriteBank* font = bank(20);
    int32_t textW = 0;
    font->measureTextId(1045, &textW, nullptr);
    // The text is centred on a screen 400 wide, so this is its right edge: a text 100 wide would
    // end at 250. Only the dots are drawn beyond it in the rows counted.
    const int dotsLeft = (400 + textW) / 2;
    std::vector<int> dots, spinner, dotPixels;
    for (int t = 0; t < 8; t++) {
        clearFrame();
        tick();
        dots.push_back(s->dotCount);
        spinner.push_back(s->spinnerFrame);
        dotPixels.push_back(countOther(dotsLeft, 110, 400 - dotsLeft, 20));
    }
    // The dots run through four states and the picture through three, so the two cycles drift
    // apart.
    EXPECT_EQ(dots, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(spinner, (std::vector<int>{1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_GT(dotPixels[0], 0);
    // The first tick shows a single dot, so its count is the pixels of one dot, and each later
    // frame must hold a whole multiple, none at all for 0 dots.
    for (int t = 0; t < 8; t++) EXPECT_EQ(dotPixels[t], dots[t] * dotPixels[0]) << t;
    EXPECT_GT(countOther(180, 162, 41, 37), 0);  // the progress picture
}

// Levels 4 and 8 are left out of the shown count: 5 and 7 show one lower, 9 and 13 two lower,
// while 4, 8 and 14 keep their own numbers and 255 shows as 1. Missions change on two levels: on
// level 2 mission 2 shows as 1, and on level 3 each tested mission shows one lower, so mission 0
// gives -1.
TEST_F(LoadingScreenTest, ShownLevelAndMissionNumbers) {
    struct Case {
        int level, mission, shownLevel, shownMission;
    } cases[] = {
        {1, 0, 1, 0},  {2, 2, 2, 1},  {2, 1, 2, 1},  {2, 3, 2, 3}, {3, 2, 3, 1},   {3, 0, 3, -1}, {4, 1, 4, 1},
        {5, 0, 4, 0},  {7, 2, 6, 2},  {8, 1, 8, 1},  {9, 0, 7, 0}, {13, 3, 11, 3}, {14, 0, 14, 0}, {255, 2, 1, 2},
    };
    for (const Case& c : cases) {
        const ShownLevelNumbers n = shownLevelNumbers(c.level, c.mission);
        EXPECT_EQ(n.level, c.shownLevel) << c.level << " " << c.mission;
        EXPECT_EQ(n.mission, c.shownMission) << c.level << " " << c.mission;
    }
}

// A level whose archive does not open stops on the error screen, and the
// standard error names the level, the step, the code and the file.
TEST_F(LoadingScreenTest, FailingArchiveStopsWithItsCode) {
    // Opened first so that the failing loads have another archive they could wrongly close.
    ASSERT_EQ(gGame->openLevelArchive(2), 0);
    // This file is there but does not read as an archive, which gives -4; level 6 has no file at
    // all, which gives -3 and the added words in the error line.
    put("level04.bar", Bytes{1, 0, 0, 0, 0, 0});
    struct Case {
        int level, code;
        const char* line;
    } cases[] = {
        {6, -3, "level 6, mission 0: load step 0 failed (code -3) on the file \"level06.bar\" in \"%s\", which cannot be opened\n"},
        {4, -4, "level 4, mission 0: load step 0 failed (code -4) on the file \"level04.bar\" in \"%s\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        goTo(c.level, 0);
        step() = 0;
        // A failed step returns its negative code and leaves the counter where it was.
        EXPECT_EQ(loadLevelStep(gGame, false), c.code);
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(gGame->levelArchives[c.level], nullptr);
        EXPECT_NE(gGame->levelArchives[2], nullptr);  // the others stay until a level opens

        // Counted after the direct call, so that only the line from the screen's own attempt is
        // measured.
        const size_t before = hl::record().errorLines.size();
        LoadingScreen* s = openLoading(0, 0, 0);
        tick();
        EXPECT_EQ(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
        char line[600];
        std::snprintf(line, sizeof line, c.line, folder.path().c_str());
        ASSERT_EQ(hl::record().errorLines.size(), before + 1);
        EXPECT_EQ(hl::record().errorLines.back(), std::string("Morvane: ") + line);
        gGame->screenStack.pop(gGame);
        EXPECT_EQ(top<LoadingScreen>(), s);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(LoadingScreenTest, StepsOfANormalLevel) {
    // An archive of another level, open beforehand, to see that step 0 closes it once level 2 has
    // opened.
    ASSERT_EQ(gGame->openLevelArchive(3), 0);
    goTo(2, 1);
    step() = 0;
    runStepsUntil(1);
    EXPECT_NE(gGame->levelArchives[2], nullptr);
    EXPECT_EQ(gGame->levelArchives[3], nullptr);
    runStepsUntil(8);
    ASSERT_NE(level()->hero, nullptr);  // the hero stage
    EXPECT_NE(level()->cameraController, nullptr);
    // Steps 0 to 10 have run now. Step 11 is called by hand, after the level data has been swapped
    // for the items below.
    runStepsUntil(11);

    LevelDataFile data;
    // A kill zone is an item of type 4 with the bit 0x200 set, whatever its other bits. Items 0, 3
    // (0x201) and 4 qualify; item 1 lacks the bit, item 2 has the wrong type and item 5 has only
    // 0x400.
    const std::pair<int16_t, int16_t> items[] = {{4, 0x200}, {4, 0}, {3, 0x200}, {4, 0x201}, {4, 0x200}, {4, 0x400}};
    for (auto [type, flags] : items) {
        LevelDataFile::Item item;
        item.type = type;
        item.flags = flags;
        data.items.push_back(item);
    }
    const Bytes bytes = levelDataBytes(data);
    BoundedReader in(bytes.data(), bytes.size());
    ASSERT_EQ(level()->levelData.read(in), 0);
    // A stale count: the step must start the list afresh, giving 3 and not 12.
    level()->killZoneCount = 9;
    gGame->needFlagsA[65] = 0;
    EXPECT_EQ(loadLevelStep(gGame, false), 0);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(gGame->hud.hudIconBank, 65);
    EXPECT_EQ(gGame->hud.menuBank, 61);
    EXPECT_EQ(gGame->hud.messageBank, 63);
    EXPECT_EQ(level()->hudPaletteIndex, 4);
    EXPECT_EQ(gGame->needFlagsA[65], 1);
    ASSERT_EQ(level()->killZoneCount, 3);
    EXPECT_EQ(level()->killZones[0], 0);
    EXPECT_EQ(level()->killZones[1], 3);
    EXPECT_EQ(level()->killZones[2], 4);

    // Mission 1 holds both mini-games (its interrogation and uncover bytes are set).
    for (int b : {25, 29}) gGame->needFlagsA[b] = 1;
    bank(64)->lineSpacing = bank(62)->lineSpacing = 0;
    level()->inputLockFrames = 7;
    gGame->progress->unlockBits = 0;
    // Step 12 is the last. It returns 1 for a level that is ready, where 0 means that more steps
    // follow and a negative value is a failure.
    EXPECT_EQ(loadLevelStep(gGame, false), 1);
    for (int b : {18, 66}) EXPECT_TRUE(gGame->needFlagsA[b] && gGame->needFlagsB[b]) << b;
    for (int b : {4, 21, 22, 23, 24, 61, 62, 63, 64}) EXPECT_EQ(gGame->needFlagsA[b], 1) << b;
    for (int b : {25, 29}) EXPECT_EQ(gGame->needFlagsA[b], 0) << b;
    EXPECT_EQ(gGame->languageBank, 24);
    for (int b : {62, 64}) {
        EXPECT_EQ(bank(b)->lineSpacing, 3);
        EXPECT_EQ(bank(b)->charSpacing, 1);
    }
    EXPECT_EQ(level()->inputLockFrames, -1);
    EXPECT_EQ(level()->inputLockByte, 0);
    EXPECT_EQ(level()->inputLockWord, -1);
    EXPECT_EQ(level()->levelMusicPending, 1);
    EXPECT_EQ(level()->levelMusicTime, 0);
    EXPECT_NE(gGame->progress->unlockBits & 1u, 0u);  // the unlocks of level 2
}

TEST_F(LoadingScreenTest, KillZoneListHoldsThirty) {
    LevelDataFile data;
    // Five more than the list holds: the first thirty are kept in item order, and the rest are
    // dropped without failing the step.
    for (int i = 0; i < 35; i++) {
        LevelDataFile::Item item;
        item.type = 4;
        item.flags = 0x200;
        data.items.push_back(item);
    }
    const Bytes bytes = levelDataBytes(data);
    BoundedReader in(bytes.data(), bytes.size());
    ASSERT_EQ(level()->levelData.read(in), 0);
    // The step can be run alone, since the list is built from the level data just read.
    step() = 11;
    EXPECT_EQ(loadLevelStep(gGame, false), 0);
    ASSERT_EQ(level()->killZoneCount, 30);
    for (int i = 0; i < 30; i++) EXPECT_EQ(level()->killZones[i], i);
}

// Banks 61, 65 and 63 take the level's palette where they have it.
TEST_F(LoadingScreenTest, InLevelBanksTakeTheLevelsPalette) {
    // Step 11 normally sets this. It is skipped here, so the bank has to be named by hand before
    // step 12 uses it.
    gGame->hud.hudIconBank = 65;
    struct Case {
        int level;
        int bank61, bank65;  // palettes afterwards (61 and 63 have 2, 65 has 5)
    } cases[] = {{1, 0, 0}, {2, 1, 1}, {7, 1, 1}, {4, 0, 2}, {13, 0, 2}, {9, 0, 3}, {5, 0, 4}, {11, 0, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        goTo(c.level, 0);
        // Back to the first palette, so that no case passes on what the one before it left.
        for (int b : {61, 63, 65}) bank(b)->currentPalette = bank(b)->palettes[0];
        step() = 12;
        EXPECT_EQ(loadLevelStep(gGame, false), 1);
        EXPECT_EQ(bank(61)->currentPalette, bank(61)->palettes[c.bank61]);
        EXPECT_EQ(bank(63)->currentPalette, bank(63)->palettes[c.bank61]);
        EXPECT_EQ(bank(65)->currentPalette, bank(65)->palettes[c.bank65]);
    }
}

TEST_F(LoadingScreenTest, ReadyLevelHandsOverToTheGameplayScreen) {
    for (int layout : {2, 1}) {
        SCOPED_TRACE(layout);
        gGame->setLayoutMode(layout);
        goTo(2, 0);
        step() = 0;
        // Neither of the two values expected below, so the handover itself must have set the field
        // of view.
        gGame->renderer->setFieldOfView(45);
        LoadingScreen* s = openLoading(0, 0, 0);
        int ticks = 0;
        // The limit keeps a load that never finishes from looping for ever.
        while (top<LoadingScreen>() == s && ticks < 20) {
            tick();
            ticks++;
        }
        // Mode 0 runs its first step on the first tick, so steps 0 to 12 take thirteen ticks, and
        // the gameplay screen takes over within the last of them.
        EXPECT_EQ(ticks, 13);
        GameplayScreen* play = top<GameplayScreen>();
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->firstDraw, 1);
        EXPECT_EQ(play->levelUpdate, 1);
        EXPECT_EQ(play->zoneCount, 18u);
        const Renderer* r = gGame->renderer;
        // The renderer must draw into the game's frame buffer at the logical size of the layout
        // chosen above; the field of view follows the layout too, 40 for layout 1 and 30 for
        // layout 2.
        EXPECT_EQ(r->pixels, gGame->frameBuffer);
        EXPECT_EQ(r->viewWidth, gLogicalWidth);
        EXPECT_EQ(r->viewHeight, gLogicalHeight);
        EXPECT_EQ(r->fieldOfView, layout == 1 ? 40 : 30);
        EXPECT_EQ(frame().width, gLogicalWidth);
        gGame->screenStack.pop(gGame);
    }
}

}  // namespace
