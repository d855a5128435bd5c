/*
 * Checks the reading of level archives through `gGame->openLevelArchive`. A test builds a file
 * from a layout or from raw blocks, writes it under the level's name into the fixture's folder,
 * opens it, and compares the return code, the record in `gGame->levelArchives` and the mission
 * tables in `gGame->level`. An opened record stays in its slot and answers later openings without
 * the file, so a test that wants the file read again must use another level or empty the slot
 * first. Expected numbers follow the simple layout's pattern, which grows with the mission index.
 */
#include "core/files/LevelArchive.h"

#include "core/Memory.h"
#include "level/Level.h"
#include "tests/core/FileFixture.h"
#include "tools/formats/LevelArchiveWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

class LevelArchiveTest : public FileFixture {
protected:
    // Pads the level to two digits: 3 gives level03.bar and 12 gives level12.bar.
    static std::string fileName(int level) {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.bar", level);
        return name;
    }
    void putLevel(int level, const Bytes& file) { put(fileName(level), file); }
    LevelArchive* archive(int level) { return gGame->levelArchives[level]; }
};

// Fills a few lists and adds three values to a two-mission file, then follows them into the
// record, the level's tables and the offsets of the packed missions.
TEST_F(LevelArchiveTest, ReadsBlocksMissionTableAndMissionBlocks) {
    LevelFileLayout layout = simpleLevelLayout(2);
    layout.setups[0].lists[0] = {5, 6};
    layout.setups[0].lists[3] = {9};
    layout.setups[1].lists[1] = {100, 200, 300};
    // The simple layout already holds twelve values for each of its two missions, so these three
    // land at indices 24, 25 and 26 and leave the missions' own values in place.
    layout.values.push_back(TypedValue::str("harbour"));
    layout.values.push_back(TypedValue::bare(9));
    layout.values.push_back(TypedValue::s8(-3));
    // Taken after the layout has its final contents, so that the sizes compared below are those of
    // the blocks in the file.
    std::array<Bytes, 5> blocks = levelBlocks(layout);
    putLevel(0, levelArchiveFile(layout));

    ASSERT_EQ(gGame->openLevelArchive(0), 0);
    LevelArchive* a = archive(0);
    ASSERT_NE(a, nullptr);
    // Five blocks behind a table of 2 + 4 x 6 = 26 bytes.
    uint32_t at = 26;
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(a->blockStart[k], at) << k;
        EXPECT_EQ(a->blockSize[k], blocks[k].size()) << k;
        at += static_cast<uint32_t>(blocks[k].size());
    }
    ASSERT_EQ(a->missionCount, 2);
    // The record is indexed by list first and mission second, the reverse of the layout: the 300
    // put at `setups[1].lists[1][2]` is found at `lists[1][1][2]`, and `setups[0].lists[3]` at
    // `lists[3][0]`.
    EXPECT_EQ(a->listCounts[0][0], 2);
    EXPECT_EQ(a->lists[0][0][1], 6);
    // List 0 of mission 1 was left unfilled, and a list without entries has a null pointer.
    EXPECT_EQ(a->lists[0][1], nullptr);
    EXPECT_EQ(a->listCounts[3][0], 1);
    EXPECT_EQ(a->lists[3][0][0], 9);
    EXPECT_EQ(a->listCounts[1][1], 3);
    EXPECT_EQ(a->lists[1][1][2], 300);

    EXPECT_EQ(a->fogColours[0], 0x102030);
    EXPECT_EQ(a->fogColours[1], 0x102031);
    // Words 0 to 4 are 100 times the mission plus 1 to 5. Word 5 stays 0 because level 0 has no
    // music of its own.
    const int32_t record0[6] = {1, 2, 3, 4, 5, 0};
    const int32_t record1[6] = {101, 102, 103, 104, 105, 0};
    EXPECT_EQ(0, std::memcmp(a->missionRecords[0].words, record0, sizeof record0));
    EXPECT_EQ(0, std::memcmp(a->missionRecords[1].words, record1, sizeof record1));
    ASSERT_EQ(a->valueCount, 27);
    EXPECT_EQ(a->valueTypes[24], 4);
    EXPECT_STREQ(a->values[24].text, "harbour");
    // A bare value reads back as the number 0, while the signed byte keeps its sign: -3, not 253.
    EXPECT_EQ(a->values[25].number, 0);
    EXPECT_EQ(a->values[26].number, -3);

    Level* level = gGame->level;
    ASSERT_EQ(level->missionTableCount, 2);
    // Mission word k is 10 times the mission plus k + 1, so mission 1 runs from 11 to 14.
    EXPECT_EQ(level->missionWords[1][0], 11);
    EXPECT_EQ(level->missionWords[1][3], 14);
    EXPECT_EQ(level->missionInterrogationFlags[0], 1);
    EXPECT_EQ(level->missionInterrogationFlags[1], 2);
    EXPECT_EQ(level->missionUncoverFlags[0], 0);
    EXPECT_EQ(level->missionUncoverFlags[1], 1);

    // Block 4: a table of 2 + 4 x 3 = 14 bytes, then the packed missions.
    Bytes first = packEntry(layout.missionBlocks[0]);
    Bytes second = packEntry(layout.missionBlocks[1]);
    EXPECT_EQ(a->missionBlockOffsets[0], a->blockStart[4] + 14);
    EXPECT_EQ(a->missionBlockSizes[0], first.size());
    // The offsets count from the start of the file, not of block 4, and the second mission begins
    // right where the first one's packed bytes end.
    EXPECT_EQ(a->missionBlockOffsets[1], a->blockStart[4] + 14 + first.size());
    EXPECT_EQ(a->missionBlockSizes[1], second.size());
}

TEST_F(LevelArchiveTest, OpenedLevelIsNotReadAgain) {
    putLevel(3, levelArchiveFile(simpleLevelLayout(1)));
    ASSERT_EQ(gGame->openLevelArchive(3), 0);
    LevelArchive* first = archive(3);
    // With the file gone a second read would fail with -3, so a return of 0 and the same pointer
    // show that the kept record was used.
    std::filesystem::remove(folder.file(fileName(3)));
    EXPECT_EQ(gGame->openLevelArchive(3), 0);
    EXPECT_EQ(archive(3), first);
}

// Each case takes a level of its own, because a filled slot would answer instead of the new file.
// All levels get the same bytes, so a difference between records comes from the level number
// alone.
TEST_F(LevelArchiveTest, LevelMusicReplacesRecordWordsZeroAndFive) {
    const struct {
        int level;
        int32_t music;  // 0: the file's values stand
    } cases[] = {{0, 0}, {1, 37}, {12, 37}, {7, 38}, {3, 38}, {13, 39}, {4, 39}, {10, 40}, {5, 40}, {14, 0}, {15, 0}};
    Bytes file = levelArchiveFile(simpleLevelLayout(3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        putLevel(c.level, file);
        ASSERT_EQ(gGame->openLevelArchive(c.level), 0);
        for (int j = 0; j < 3; j++) {
            const MissionRecord& r = archive(c.level)->missionRecords[j];
            // Without music the file's value stands, 201 for mission 2; with music every mission
            // of the level carries the same number here. Word 1 shows that the neighbouring words
            // are left alone.
            EXPECT_EQ(r.words[0], c.music ? c.music : 100 * j + 1);
            EXPECT_EQ(r.words[1], 100 * j + 2);
            EXPECT_EQ(r.words[5], c.music);
        }
    }
}

// Pins both sides of the limit. The six-mission file goes to another level, since level 1's slot
// is filled by then and would return 0 without reading it.
TEST_F(LevelArchiveTest, FiveMissionsFitAndSixAreRefused) {
    putLevel(1, levelArchiveFile(simpleLevelLayout(5)));
    EXPECT_EQ(gGame->openLevelArchive(1), 0);
    EXPECT_EQ(archive(1)->missionCount, 5);
    putLevel(2, levelArchiveFile(simpleLevelLayout(6)));
    EXPECT_EQ(gGame->openLevelArchive(2), -6);
    EXPECT_EQ(archive(2), nullptr);
}

// A file whose five-block directory is given by hand.
Bytes withBlockTable(const std::vector<uint32_t>& stored, const Bytes& rest) {
    // Nothing is checked or corrected here, so the offsets may contradict the data behind them.
    // Five blocks take six offsets, counted from the end of the table; the sixth is the end of the
    // last block.
    ByteWriter w;
    w.append(directoryBytes(stored)).append(rest);
    return w.take();
}

struct FailureCase {
    const char* name;
    Bytes file;  // empty: no file at all
    int32_t code;
};

// Each case starts from good data for two missions and spoils one thing, so the code can be put
// down to that one fault. The codes tell how far the opening came: -3 for the file, -4 for its
// directory, -5 and -6 for the level data, -103 and -104 for block 4.
std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases;
    auto layout = [] { return simpleLevelLayout(2); };
    auto file = [](const LevelFileLayout& s) { return levelArchiveFile(s); };

    cases.push_back({"no file", {}, -3});
    {
        std::array<Bytes, 5> b = levelBlocks(layout());
        cases.push_back({"four blocks", barFile({b[0], b[1], b[2], b[3]}), -4});
        cases.push_back({"six blocks", barFile({b[0], b[1], b[2], b[3], b[4], Bytes{1}}), -4});
        // The second block would run from 40 back to 20, a size below zero.
        cases.push_back({"blocks descending", withBlockTable({0, 40, 20, 60, 80, 100}, Bytes(100, 0)), -4});
        // The last block claims to end at 5000 although only 100 bytes follow the table.
        cases.push_back({"block past the end", withBlockTable({0, 10, 20, 30, 40, 5000}, Bytes(100, 0)), -4});
        // Four bytes in all, where the table of a five-block file takes 26.
        cases.push_back({"directory cut short", Bytes{6, 0, 0, 0}, -4});
    }
    // Equal offsets do not descend and 8 is still within the 8 bytes of data, so the directory
    // passes and the failure comes only at block 0, which has nothing to read.
    cases.push_back({"block 0 at the end of the file", withBlockTable({8, 8, 8, 8, 8, 8}, Bytes(8, 0)), -5});
    {
        LevelFileLayout s = layout();
        s.innerDirectory = directoryBytes({});
        cases.push_back({"inner directory empty", file(s), -6});
    }
    {
        LevelFileLayout s = layout();
        s.missionCount = 0;
        cases.push_back({"no missions", file(s), -6});
    }
    {
        LevelFileLayout s = layout();
        // Leaves 23 values where two missions need 24.
        s.values.pop_back();
        cases.push_back({"eleven values for the last mission", file(s), -6});
    }
    {
        LevelFileLayout s = layout();
        // Index 12 is the first of mission 1's twelve values, its fog colour. The type itself is
        // checked: a 16-bit value is refused even though its number would fit.
        s.values[12] = TypedValue::s16(0x1234);
        cases.push_back({"fog colour not an s32", file(s), -6});
    }
    {
        LevelFileLayout s = layout();
        // Announces 25 values while 24 are stored.
        s.valueCount = static_cast<int32_t>(s.values.size()) + 1;
        cases.push_back({"values cut short", file(s), -6});
    }
    {
        LevelFileLayout s = layout();
        s.setups[1].lists[2] = {1, 2, 3};
        s.missionCount = 3;
        cases.push_back({"setups cut short", file(s), -6});
    }
    {
        std::array<Bytes, 5> b = levelBlocks(layout());
        // An empty block 4 starts at the end of the file and gives -103. The single byte of the
        // next case gets past that, but cannot hold the two-byte count, hence -104.
        cases.push_back({"block 4 at the end of the file", barFile({b[0], b[1], b[2], b[3], Bytes{}}), -103});
        cases.push_back({"block 4 directory cut short", barFile({b[0], b[1], b[2], b[3], Bytes{0}}), -104});
    }
    {
        LevelFileLayout s = layout();
        s.missionBlocks.pop_back();
        cases.push_back({"one mission block too few", file(s), -104});
    }
    {
        LevelFileLayout s = layout();
        std::array<Bytes, 5> b = levelBlocks(s);
        // Block 4 says its second mission reaches past the block's end.
        b[4] = barFile({packEntry(s.missionBlocks[0]), packEntry(s.missionBlocks[1])});
        // Behind the two-byte count the offsets lie at 2, 6 and 10. Byte 10 is the low byte of the
        // third, the end of the second mission, which now lies one byte too far.
        b[4][2 + 8] = static_cast<uint8_t>(b[4][2 + 8] + 1);
        cases.push_back({"mission block past block 4", barFile({b[0], b[1], b[2], b[3], b[4]}), -104});
    }
    return cases;
}

// All cases share level 6, which works only because a failed opening leaves the slot empty; a
// record left behind would make the next case return 0.
TEST_F(LevelArchiveTest, FailuresGiveTheirCodesAndLeaveNoRecord) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        // Clears away the previous case's file, so that the case without a file really meets none.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(folder.file(fileName(6)));
        if (!c.file.empty()) putLevel(6, c.file);
        EXPECT_EQ(gGame->openLevelArchive(6), c.code);
        EXPECT_EQ(archive(6), nullptr);
    }
    // The slot is free for a good file afterwards.
    putLevel(6, levelArchiveFile(simpleLevelLayout(2)));
    EXPECT_EQ(gGame->openLevelArchive(6), 0);
}

TEST_F(LevelArchiveTest, NoMemoryForTheRecord) {
    putLevel(8, levelArchiveFile(simpleLevelLayout(1)));
    // Zero lets no allocation succeed first, so the very first one fails, the one for the record.
    setAllocationFailureAfter(0);
    EXPECT_EQ(gGame->openLevelArchive(8), -2);
    EXPECT_EQ(archive(8), nullptr);
}

// The slots run from 0 to 15, and a level on either side of them gives the same code as a missing
// file.
TEST_F(LevelArchiveTest, LevelOutsideTheTableIsRefused) {
    EXPECT_EQ(gGame->openLevelArchive(16), -3);
    EXPECT_EQ(gGame->openLevelArchive(-1), -3);
}

}  // namespace

namespace {

// The level update starts the next level; the loading screen then opens the
// current level's archive, whose records carry that level's music.
TEST_F(LevelArchiveTest, StartedLevelOpensWithItsMusic) {
    putLevel(7, levelArchiveFile(simpleLevelLayout(2)));
    EXPECT_EQ(gGame->startLevel(7, 1), 0);  // a new level with an intro text
    EXPECT_EQ(gGame->currentLevel, 7);
    EXPECT_EQ(gGame->currentMission, 1);
    ASSERT_EQ(gGame->openLevelArchive(gGame->currentLevel), 0);
    const MissionRecord& r = archive(7)->missionRecords[gGame->currentMission];
    // The file itself has 101 here for mission 1; level 7's music replaces it.
    EXPECT_EQ(r.words[0], 38);
    EXPECT_EQ(r.words[5], 38);
    EXPECT_EQ(gGame->startLevel(7, 0), 1);  // the same level again
    EXPECT_EQ(gGame->startLevel(3, 0), 1);  // a new level without an intro
}

}  // namespace

namespace {

// Damaged files of every kind give a code and never read out of bounds
// (the sanitizer builds watch the latter).
TEST_F(LevelArchiveTest, DamagedBytesGiveACodeAndNoRecord) {
    LevelFileLayout layout = simpleLevelLayout(3);
    layout.values.push_back(TypedValue::str("tower"));
    Bytes good = levelArchiveFile(layout);
    // 0 belongs in the set: a flipped bit may only change a value that is still valid, and two
    // flips of the same bit cancel out.
    const std::set<int32_t> codes{0, -4, -5, -6, -7, -103, -104};
    // A fixed seed makes every run damage the same bits, so a round number in a failure message
    // can be reproduced.
    uint32_t x = 12345;
    for (int round = 0; round < 300; round++) {
        Bytes bad = good;
        // Flips one to four bits, depending on the round.
        for (int k = 0; k < 1 + round % 4; k++) {
            x = x * 1103515245u + 12345u;
            size_t at = (x >> 8) % bad.size();
            bad[at] = static_cast<uint8_t>(bad[at] ^ (1u << ((x >> 4) % 8)));
        }
        putLevel(9, bad);
        int32_t code = gGame->openLevelArchive(9);
        EXPECT_TRUE(codes.count(code)) << "round " << round << " code " << code;
        EXPECT_EQ(archive(9) != nullptr, code == 0) << "round " << round;
        if (archive(9)) {
            EXPECT_GE(archive(9)->missionCount, 1);
            EXPECT_LE(archive(9)->missionCount, kMaxMissions);
            // The slot must be emptied before the next round, or the kept record would answer and
            // the newly damaged file would not be read.
            destroyZeroed(gGame->levelArchives[9]);
            gGame->levelArchives[9] = nullptr;
        }
    }
}

}  // namespace

namespace {

// Playing level 1, then level 2, then level 1 again: the level's tables
// hold level 1's missions again although its file is not read a second time.
TEST_F(LevelArchiveTest, ReopenedLevelRefillsTheLevelTables) {
    LevelFileLayout three = simpleLevelLayout(3);
    LevelFileLayout one = simpleLevelLayout(1);
    // Values unlike those of level 1, whose first mission has word 0 equal to 1 and flag 1, so
    // that tables left over from the other level would show.
    one.values = missionValues(0x0, {-1, -2, -3, -4}, 77, {0, 0, 0, 0, 0}, 1);
    putLevel(1, levelArchiveFile(three));
    putLevel(2, levelArchiveFile(one));
    Level* level = gGame->level;
    ASSERT_EQ(gGame->openLevelArchive(1), 0);
    ASSERT_EQ(gGame->openLevelArchive(2), 0);
    EXPECT_EQ(level->missionTableCount, 1);
    EXPECT_EQ(level->missionWords[0][0], -1);
    EXPECT_EQ(level->missionInterrogationFlags[0], 77);
    // The tables can now come only from the kept record.
    std::filesystem::remove(folder.file(fileName(1)));
    ASSERT_EQ(gGame->openLevelArchive(1), 0);
    ASSERT_EQ(level->missionTableCount, 3);
    EXPECT_EQ(level->missionWords[2][3], 24);
    EXPECT_EQ(level->missionInterrogationFlags[2], 3);
    EXPECT_EQ(level->missionUncoverFlags[1], 1);
}

}  // namespace

namespace {

// Each allocation of an opening, failed in turn, gives the code of what it
// was for. One mission with all four lists filled and one text value.
TEST_F(LevelArchiveTest, EachFailedAllocationGivesItsCode) {
    LevelFileLayout layout = simpleLevelLayout(1);
    // No list may be empty here, since the steps below expect one allocation for each of the four.
    layout.setups[0].lists = {std::vector<uint16_t>{1}, {2, 3}, {4}, {5, 6, 7}};
    layout.values.push_back(TypedValue::str("gate"));
    putLevel(5, levelArchiveFile(layout));
    // A first opening makes the archives' shared buffers, which are kept.
    ASSERT_EQ(gGame->openLevelArchive(5), 0);
    // Drops the record so that the next opening reads the file again, while the shared buffers
    // stay and do not count among the allocations below.
    destroyZeroed(gGame->levelArchives[5]);
    gGame->levelArchives[5] = nullptr;

    // The rows must stand in the order in which the opening allocates, and their counts add up to
    // 29. Indices 6 to 13, for example, fall on the eight list and count arrays and expect -3.
    const struct {
        const char* what;
        int allocations;
        int32_t code;
    } steps[] = {
        {"record", 1, -2},
        {"file stream for the block table and its buffer", 2, -3},
        {"block 0 archive, its stream and buffer", 3, -5},
        {"four list arrays and four count arrays", 8, -3},
        {"list of list 1", 1, -6},
        {"list of list 2", 1, -6},
        {"list of list 3", 1, -7},
        {"list of list 4", 1, -7},
        {"fog colours and the level's three per-mission tables", 4, -6},
        {"value types and values", 2, -6},
        {"text value", 1, -7},
        {"block-4 offsets and sizes", 2, -100},
        {"file stream at block 4 and its buffer", 2, -103},
    };
    // Runs on across the rows: it is the number of allocations that succeed before the one that
    // fails.
    int index = 0;
    for (const auto& step : steps) {
        for (int k = 0; k < step.allocations; k++, index++) {
            SCOPED_TRACE(testing::Message() << step.what << ", allocation " << index);
            setAllocationFailureAfter(index);
            EXPECT_EQ(gGame->openLevelArchive(5), step.code);
            // No longer pending means that the opening did reach this allocation, so the code
            // comes from the planned failure.
            EXPECT_FALSE(allocationFailurePending());
            // Switched off before the slot is looked at, so that the failure cannot reach into the
            // next round.
            setAllocationFailureAfter(-1);
            EXPECT_EQ(archive(5), nullptr);
        }
    }
    // Nothing more is allocated.
    setAllocationFailureAfter(index);
    EXPECT_EQ(gGame->openLevelArchive(5), 0);
    // Still pending after 29 allocations: the opening made no thirtieth. An allocation added to
    // the opening needs a row above.
    EXPECT_TRUE(allocationFailurePending());
    setAllocationFailureAfter(-1);
}

// Going back to an opened level without memory for the level's tables:
// the record stays and the level is left without tables until the next
// opening finds the memory.
TEST_F(LevelArchiveTest, ReopenWithoutMemoryForTheLevelTablesKeepsTheRecord) {
    putLevel(1, levelArchiveFile(simpleLevelLayout(3)));
    putLevel(2, levelArchiveFile(simpleLevelLayout(1)));
    Level* level = gGame->level;
    // Refilling the level makes three tables, and each round fails another of them.
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        ASSERT_EQ(gGame->openLevelArchive(1), 0);
        // Opening level 2 puts its tables into the level, so that going back to level 1 has to
        // build them anew.
        ASSERT_EQ(gGame->openLevelArchive(2), 0);
        LevelArchive* first = archive(1);
        setAllocationFailureAfter(k);
        EXPECT_EQ(gGame->openLevelArchive(1), 0);
        EXPECT_FALSE(allocationFailurePending());
        setAllocationFailureAfter(-1);
        EXPECT_EQ(archive(1), first);
        EXPECT_EQ(first->missionCount, 3);
        // The outcome is the same whichever table failed: in the last round two were already made,
        // and they are gone as well.
        EXPECT_EQ(level->missionTableCount, 0);
        EXPECT_EQ(level->missionWords, nullptr);
        EXPECT_EQ(level->missionInterrogationFlags, nullptr);
        EXPECT_EQ(level->missionUncoverFlags, nullptr);
        ASSERT_EQ(gGame->openLevelArchive(1), 0);
        ASSERT_EQ(level->missionTableCount, 3);
        EXPECT_EQ(level->missionWords[2][0], 21);
    }
}

}  // namespace
