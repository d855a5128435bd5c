/*
 * Builds level files in memory, reads them into a LevelData and checks what comes out. Most tests
 * start from fullFile, change one thing in it, turn it into bytes with levelDataBytes and pass
 * those to readData, which returns 0 or -1. The checks cover field values, the layout of the
 * single block that holds the pools, refusal of bad tags and counts, and bounds after damaged
 * input. The last group tests how a script is chosen, and for that it needs a global Game whose
 * random seed it sets and compares.
 */
#include "core/files/BoundedReader.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "level/Level.h"
#include "level/data/LevelData.h"
#include "tools/formats/LevelDataWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace {

// The reader only sees the given bytes, so their size is the limit that the truncation test moves.
// A temporary passed as bytes lives until the calling expression ends, which is long enough for
// the read.
int32_t readData(LevelData& data, const Bytes& bytes) {
    BoundedReader in(bytes.data(), bytes.size());
    return data.read(in);
}

class LevelDataTest : public ::testing::Test {
protected:
    // The allocation failure counter is global, so it is disarmed on both sides of each test.
    // NoMemoryGivesMinusOneAndNoBlock arms it and leaves the disarming to TearDown.
    void SetUp() override { setAllocationFailureAfter(-1); }
    void TearDown() override { setAllocationFailureAfter(-1); }
    LevelData data;
};

// One of everything, with odd pool totals so that every pool is padded.
LevelDataFile fullFile() {
    // Totals to keep in mind when changing this: list A 3, list B 1 + 2 = 3, waypoints 3, values
    // 3, text bytes 5, commands 3, arguments 3 + 0 + 2 = 5, events 2, event arguments 3. The pool
    // and refusal tests depend on them.
    LevelDataFile f;
    LevelDataFile::Item first;
    first.id = 7;
    first.script = 12;
    first.type = 4;
    first.x = 1000;
    first.y = 2000;
    first.z = 30;
    first.flags = -2;  // sign-extended into the flags word
    first.shape = 2;
    first.size1 = 150;
    first.size2 = 80;
    first.listA = {5, -6, 7};
    first.listB = {1};
    // Each waypoint is given as flags, x, y, z. The first has flags 2 and offset 10, -5 from the
    // item at 1000, 2000, so it reads back as 1010, 1995 with z 40.
    first.waypoints = {{2, 10, -5, 40}, {0, -1000, 0, 41}, {0, 0, 0, 42}};
    LevelDataFile::Item second;
    second.id = 8;
    second.type = 6;
    second.x = -3;
    second.y = 4;
    second.listB = {0, 0};
    f.items = {first, second};
    f.valueEntries = {{-300, 99, {1, 2, 3}}};
    f.texts = {{11, "abc"}, {-12, "de"}};
    // The order is id, weight, kind, owner, commands; the shorter script lists in the choice tests
    // below follow it too. Owner -1 means that no one owns the script.
    LevelDataFile::Script script{21, 5, 3, -1, {{101, {1, 2, 3}}, {0, {}}}};
    f.scripts = {script, {22, 0, 1, 4, {{102, {9, 8}}}}};
    LevelDataFile::Cutscene cutscene;
    cutscene.firstWord = 31;
    cutscene.secondWord = -32;
    cutscene.bindings = {{1, 0, 7, -1}};
    // The order is kind, category, id, waitsFor, frameLimit, arguments. The category is wider than
    // a byte so that the round trip shows the cut: 0x1F2 keeps 0xF2, which is -14 as a signed
    // byte.
    cutscene.mainEvents = {{40, 0x1F2, 3, -1, 90, {7, 8, 9}}};
    cutscene.endEvents = {{5, 6, 4, 3, 0, {}}};
    f.cutscenes = {cutscene};
    return f;
}

TEST_F(LevelDataTest, RoundTripPutsEveryFieldInPlace) {
    ASSERT_EQ(readData(data, levelDataBytes(fullFile())), 0);
    ASSERT_EQ(data.itemCount, 2);
    const LevelItem& item = data.items[0];
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.script, 12);
    EXPECT_EQ(item.type, 4);
    EXPECT_EQ(item.x, 1000);
    EXPECT_EQ(item.y, 2000);
    EXPECT_EQ(item.z, 30);
    EXPECT_EQ(item.flags, 0xFFFFFFFEu);
    EXPECT_EQ(item.shape, 2);
    EXPECT_EQ(item.size1, 150);
    EXPECT_EQ(item.size2, 80);
    EXPECT_EQ(item.countdown, 0);
    ASSERT_EQ(item.countA, 3);
    // The first item's list starts exactly at the pool, and later lists are found by adding up the
    // counts before them.
    EXPECT_EQ(item.listA, data.listAPool);
    EXPECT_EQ(item.listA[1], -6);
    ASSERT_EQ(item.countB, 1);
    EXPECT_EQ(item.listB[0], 1);
    ASSERT_EQ(item.waypointCount, 3);
    EXPECT_EQ(item.waypoints, data.waypointPool);

    // Stored relative in x and y, absolute in z; owner and countdown start at 0.
    const Waypoint& w = item.waypoints[0];
    EXPECT_EQ(w.x, 1010);
    EXPECT_EQ(w.y, 1995);
    EXPECT_EQ(w.z, 40);
    EXPECT_EQ(w.flags, 2);
    EXPECT_EQ(w.owner, 0);
    EXPECT_EQ(w.countdown, 0);
    EXPECT_EQ(item.waypoints[1].x, 0);

    // The second item's lists follow the first's in their pools.
    const LevelItem& second = data.items[1];
    EXPECT_EQ(second.countA, 0);
    // An item with no list A still gets a pointer, to the place its values would take after the
    // first item's three. Test the count, not the pointer, to see whether a list is empty.
    EXPECT_EQ(second.listA, data.listAPool + 3);
    EXPECT_EQ(second.listB, data.listBPool + 1);
    EXPECT_EQ(second.waypoints, data.waypointPool + 3);
    EXPECT_EQ(second.waypointCount, 0);

    ASSERT_EQ(data.valueEntryCount, 1);
    // The number of values is stored once for the whole section, not in each entry.
    EXPECT_EQ(data.valuesPerEntry, 3);
    EXPECT_EQ(data.valueEntries[0].key, -300);
    EXPECT_EQ(data.valueEntries[0].values, data.valuePool);
    EXPECT_EQ(data.valueEntries[0].values[2], 3);

    ASSERT_EQ(data.textEntryCount, 2);
    EXPECT_EQ(data.textEntries[1].key, -12);
    EXPECT_EQ(data.textEntries[0].text, data.textPool);
    // Texts are packed without a terminator: "abc" takes bytes 0 to 2 and "de" starts at 3, so a
    // text can't be read as a C string from its pointer.
    EXPECT_EQ(data.textEntries[1].text, data.textPool + 3);
    EXPECT_EQ(std::string(data.textPool, 5), "abcde");

    ASSERT_EQ(data.scriptCount, 2);
    const LevelScript& script = data.scripts[0];
    EXPECT_EQ(script.id, 21);
    EXPECT_EQ(script.weight, 5);
    EXPECT_EQ(script.kind, 3);
    EXPECT_EQ(script.owner, -1);
    ASSERT_EQ(script.commandCount, 2);
    EXPECT_EQ(script.commands, data.commandPool);
    EXPECT_EQ(script.commands[0].opcode, 101);
    EXPECT_EQ(script.commands[0].argumentCount, 3);
    EXPECT_EQ(script.commands[0].arguments[2], 3);
    EXPECT_EQ(data.scripts[1].owner, 4);
    EXPECT_EQ(data.scripts[1].commands, data.commandPool + 2);
    // The first script's commands take three arguments and none, so the second script's first
    // argument is number 3 in the shared pool.
    EXPECT_EQ(data.scripts[1].commands[0].arguments, data.argumentPool + 3);

    ASSERT_EQ(data.cutsceneCount, 1);
    const CutsceneRecord& cutscene = data.cutscenes[0];
    EXPECT_EQ(cutscene.firstWord, 31);
    EXPECT_EQ(cutscene.secondWord, -32);
    EXPECT_EQ(cutscene.bindingCount, 1);
    EXPECT_EQ(cutscene.bindings[0].itemTag, 7);
    EXPECT_EQ(cutscene.bindings[0].waypointColumn, -1);
    ASSERT_EQ(cutscene.mainEventCount, 1);
    ASSERT_EQ(cutscene.endEventCount, 1);
    EXPECT_EQ(cutscene.mainEvents, data.eventPool);
    // Main and end events share one pool, with a cutscene's end events directly after its main
    // events.
    EXPECT_EQ(cutscene.endEvents, data.eventPool + 1);
    const CutsceneEvent& event = cutscene.mainEvents[0];
    EXPECT_EQ(event.kind, 40);
    EXPECT_EQ(event.category, static_cast<int8_t>(0xF2));  // one byte of the word
    EXPECT_EQ(event.id, 3);
    EXPECT_EQ(event.waitsFor, -1);
    EXPECT_EQ(event.frameLimit, 90);
    EXPECT_EQ(event.argumentCount, 3);
    EXPECT_EQ(event.arguments[0], 7);
    // State and counter are not given in the file description; the read has to leave them at zero.
    EXPECT_EQ(event.state, 0);
    EXPECT_EQ(event.counter, 0);
    EXPECT_EQ(cutscene.endEvents[0].waitsFor, 3);
    EXPECT_EQ(cutscene.endEvents[0].argumentCount, 0);
    EXPECT_EQ(cutscene.workingState1[0], 0);
    EXPECT_EQ(cutscene.workingState4[2], 0);
}

TEST_F(LevelDataTest, PoolsFollowEachOtherWithOddTotalsPadded) {
    ASSERT_EQ(readData(data, levelDataBytes(fullFile())), 0);
    // Measures in bytes, because neighbouring pools hold different types and their pointers can't
    // be subtracted directly.
    auto bytesBetween = [](const void* a, const void* b) {
        return static_cast<const uint8_t*>(b) - static_cast<const uint8_t*>(a);
    };
    // Three list-A values take four slots, one list-B value two.
    EXPECT_EQ(bytesBetween(data.listAPool, data.listBPool), 4 * 2);
    // List B has 1 + 2 = 3 values over both items, padded to four slots of two bytes.
    EXPECT_EQ(bytesBetween(data.listBPool, data.waypointPool), 4 * 2);
    // From here on several distances are lower bounds, which allows extra bytes between the padded
    // pool and the next region.
    EXPECT_GE(bytesBetween(data.waypointPool, data.valueEntries), static_cast<long>(4 * sizeof(Waypoint)));
    EXPECT_GE(bytesBetween(data.valuePool, data.textEntries), 4 * 2);
    // Five text bytes take eight.
    EXPECT_GE(bytesBetween(data.textPool, data.scripts), 8);
    // Five arguments are padded to six.
    EXPECT_GE(bytesBetween(data.argumentPool, data.cutscenes), 6 * 2);
    EXPECT_GE(bytesBetween(data.eventArgumentPool, data.blockEnd), 4 * 2);
    // The regions keep the file's order.
    const void* regions[] = {data.items,       data.listAPool,  data.listBPool,  data.waypointPool, data.valueEntries,
                             data.valuePool,   data.textEntries, data.textPool,  data.scripts,      data.commandPool,
                             data.argumentPool, data.cutscenes,  data.bindingPool, data.eventPool,   data.eventArgumentPool,
                             data.blockEnd};
    // Strictly rising addresses need every region to hold something, which is why fullFile has one
    // of everything.
    for (size_t i = 0; i + 1 < std::size(regions); i++) EXPECT_LT(regions[i], regions[i + 1]) << i;
    EXPECT_EQ(static_cast<const void*>(data.block), static_cast<const void*>(data.items));
}

TEST_F(LevelDataTest, ZeroCountsGiveEmptySections) {
    ASSERT_EQ(readData(data, levelDataBytes(LevelDataFile{})), 0);
    EXPECT_NE(data.block, nullptr);
    EXPECT_EQ(data.itemCount, 0);
    EXPECT_EQ(data.scriptCount, 0);
    EXPECT_EQ(data.cutsceneCount, 0);
    // Index 0 is already past the end of an empty script table.
    EXPECT_EQ(data.findScript(0, 0), nullptr);
}

TEST_F(LevelDataTest, AWrongTagIsRefused) {
    for (int tag = 0; tag < 6; tag++) {
        LevelDataFile f = fullFile();
        f.tags[tag] = "zz";
        // A fresh object for each tag, so that a null block can only be the result of this read.
        LevelData d;
        EXPECT_EQ(readData(d, levelDataBytes(f)), -1) << tag;
        // A wrong file tag allocates nothing; a later one keeps the partly filled block.
        EXPECT_EQ(d.block == nullptr, tag == 0) << tag;
    }
}

TEST_F(LevelDataTest, CountsThatDoNotFitTheirPoolsAreRefused) {
    // Each case spoils the description before it becomes bytes. The header totals in counts and
    // the counts in the records can be set apart from the real lists, which is how the two are
    // made to disagree.
    struct Case {
        const char* name;
        std::function<void(LevelDataFile&)> spoil;
    };
    // For example, a list A total of 2 stands against three values, a list B of 1 + 3 = 4 against
    // a total of 3, and one entry of four values against a total of 3. Negative counts have their
    // own cases, since a check for the upper limit alone would let them through.
    const Case cases[] = {
        {"list A past its total", [](LevelDataFile& f) { f.counts[1] = 2; }},
        {"negative list A", [](LevelDataFile& f) { f.items[1].countA = -1; }},
        {"list B past its total", [](LevelDataFile& f) { f.items[1].countB = 3; }},
        {"waypoints past their total", [](LevelDataFile& f) { f.counts[3] = 1; }},
        {"negative waypoint count", [](LevelDataFile& f) { f.items[0].waypointCount = -2; }},
        {"ca values past their total", [](LevelDataFile& f) { f.counts[6] = 2; }},
        {"more values per entry", [](LevelDataFile& f) { f.counts[5] = 4; }},
        {"text past its total", [](LevelDataFile& f) { f.texts[1].length = 30; }},
        {"negative text length", [](LevelDataFile& f) { f.texts[0].length = -1; }},
        {"commands past their total", [](LevelDataFile& f) { f.scripts[1].commandCount = 9; }},
        {"negative command count", [](LevelDataFile& f) { f.scripts[0].commandCount = -1; }},
        {"arguments past their total", [](LevelDataFile& f) { f.counts[11] = 4; }},
        {"negative argument count", [](LevelDataFile& f) { f.scripts[0].commands[1].argumentCount = -5; }},
        {"bindings past their total", [](LevelDataFile& f) { f.counts[13] = 0; }},
        {"events past their total", [](LevelDataFile& f) { f.counts[14] = 1; }},
        {"event arguments past their total", [](LevelDataFile& f) { f.counts[15] = 2; }},
        {"negative event arguments", [](LevelDataFile& f) { f.cutscenes[0].mainEvents[0].argumentCount = -1; }},
        {"block size below the layout", [](LevelDataFile& f) {
             // One byte less than the layout needs, the smallest shortage there can be.
             f.blockSize = levelDataBlockSize(levelDataCounts(f)) - 1;
         }},
    };
    for (const Case& c : cases) {
        LevelDataFile f = fullFile();
        c.spoil(f);
        LevelData d;
        EXPECT_EQ(readData(d, levelDataBytes(f)), -1) << c.name;
    }
    LevelDataFile roomy = fullFile();
    // Exactly the size needed is accepted, so together with the case above this fixes the limit to
    // the byte.
    roomy.blockSize = levelDataBlockSize(levelDataCounts(roomy));
    EXPECT_EQ(readData(data, levelDataBytes(roomy)), 0);
}

// Every record's lists lie inside their pools, whatever the read gave.
void expectRecordsInsideTheirPools(const LevelData& d) {
    // Runs after refused reads as well, so the counts and pointers that a failed read leaves
    // behind must still agree. Empty lists are skipped.
    for (int32_t i = 0; i < d.itemCount; i++) {
        const LevelItem& item = d.items[i];
        if (item.countA > 0) {
            EXPECT_GE(item.listA, d.listAPool);
            // The end of a list is compared with the start of the next region, so a pool's padding
            // counts as inside. The casts let pointers of different types be compared.
            EXPECT_LE(reinterpret_cast<const uint8_t*>(item.listA + item.countA), reinterpret_cast<const uint8_t*>(d.listBPool));
        }
        if (item.waypointCount > 0) {
            EXPECT_GE(item.waypoints, d.waypointPool);
            EXPECT_LE(reinterpret_cast<const uint8_t*>(item.waypoints + item.waypointCount),
                      reinterpret_cast<const uint8_t*>(d.valueEntries));
        }
    }
    for (int32_t i = 0; i < d.scriptCount; i++)
        for (int32_t k = 0; k < d.scripts[i].commandCount; k++) {
            const ScriptCommand& c = d.scripts[i].commands[k];
            if (c.argumentCount > 0) {
                EXPECT_LE(reinterpret_cast<const uint8_t*>(c.arguments + c.argumentCount),
                          reinterpret_cast<const uint8_t*>(d.cutscenes));
            }
        }
    for (int32_t i = 0; i < d.cutsceneCount; i++)
        for (int32_t k = 0; k < d.cutscenes[i].mainEventCount; k++) {
            const CutsceneEvent& e = d.cutscenes[i].mainEvents[k];
            if (e.argumentCount > 0) {
                // Event arguments are the last pool, so the end of the block is their limit.
                EXPECT_LE(reinterpret_cast<const uint8_t*>(e.arguments + e.argumentCount), d.blockEnd);
            }
        }
}

TEST_F(LevelDataTest, AFileThatEndsEarlyOrIsSpoiledStaysInBounds) {
    const Bytes full = levelDataBytes(fullFile());
    // Every length from 0 to one byte short must be refused, so even the last byte of the file is
    // required. The same object is read into each time, which also replaces one partly filled
    // state with another.
    for (size_t cut = 0; cut < full.size(); cut++) {
        const Bytes shorter(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_EQ(readData(data, shorter), -1) << cut;
        expectRecordsInsideTheirPools(data);
    }
    // Every byte after the header turned to 0x80 or 0xFF in turn.
    for (size_t at = kLevelDataHeaderSize; at < full.size(); at++) {
        // 0x80 in the high byte of a word makes it a large negative number, and 0xFF makes a large
        // or negative one. As each byte is visited in turn, each count after the header gets such
        // a value.
        for (uint8_t value : {uint8_t{0x80}, uint8_t{0xFF}}) {
            Bytes spoiled = full;
            spoiled[at] = value;
            const int32_t result = readData(data, spoiled);
            // Both results are allowed: a changed coordinate is still a valid file, while a
            // changed count or tag may not be. What must hold either way is the bounds check
            // below.
            EXPECT_TRUE(result == 0 || result == -1) << at;
            expectRecordsInsideTheirPools(data);
        }
    }
}

TEST_F(LevelDataTest, NoMemoryGivesMinusOneAndNoBlock) {
    setAllocationFailureAfter(0);
    EXPECT_EQ(readData(data, levelDataBytes(fullFile())), -1);
    EXPECT_EQ(data.block, nullptr);
    EXPECT_EQ(data.itemCount, 0);
}

TEST_F(LevelDataTest, ReadAgainAndReleaseReplaceTheBlock) {
    ASSERT_EQ(readData(data, levelDataBytes(fullFile())), 0);
    // The second read must drop the first file's contents: three items here, where fullFile has
    // two.
    ASSERT_EQ(readData(data, levelDataBytes(sampleLevelData(3))), 0);
    EXPECT_EQ(data.itemCount, 3);
    data.release();
    EXPECT_EQ(data.block, nullptr);
    EXPECT_EQ(data.items, nullptr);
    EXPECT_EQ(data.scriptCount, 0);
    // Releasing an object that is already empty must do no harm.
    data.release();
}

TEST_F(LevelDataTest, ResetWaypointCounters) {
    ASSERT_EQ(readData(data, levelDataBytes(fullFile())), 0);
    LevelItem& item = data.items[0];  // first list-A value 5
    // The countdown becomes twice the item's first list A value, 5 * 2 = 10. A waypoint index
    // touches that waypoint alone, while -1 below resets the item and all its waypoints.
    data.resetWaypointCounters(0, 1);
    EXPECT_EQ(item.waypoints[1].countdown, 10);
    EXPECT_EQ(item.waypoints[0].countdown, 0);
    EXPECT_EQ(item.countdown, 0);
    data.resetWaypointCounters(0, -1);
    EXPECT_EQ(item.countdown, 10);
    for (int w = 0; w < 3; w++) EXPECT_EQ(item.waypoints[w].countdown, 10);
    // Outside the item's waypoints or the items: nothing.
    data.resetWaypointCounters(0, 3);
    // Item 2 is the first index past the two items, as waypoint 3 above is past the three
    // waypoints.
    data.resetWaypointCounters(2, 0);
    data.resetWaypointCounters(-1, 0);
    // An item without list A waits 0.
    data.items[1].countdown = 9;
    data.resetWaypointCounters(1, -1);
    EXPECT_EQ(data.items[1].countdown, 0);
}

// A zero-filled game object for its generator.
// The scripts of a level, which draws from its game's generator.
class LevelDataFindScriptTest : public LevelDataTest {
protected:
    void SetUp() override {
        LevelDataTest::SetUp();
        // The weighted choice draws from gGame, so a Game must exist before findScript is called
        // with index -1. It is constructed in a plain block, which is why TearDown calls the
        // destructor and frees the block itself instead of using delete.
        void* memory = allocPlain(sizeof(Game));
        ASSERT_NE(memory, nullptr);
        gGame = new (memory) Game;
        owner = createZeroed<Level>();
        ASSERT_NE(owner, nullptr);
        data.owner = owner;
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so gGame is still there while the level is
        // destroyed.
        destroyZeroed(owner);
        gGame->~Game();
        freeBlock(gGame);
        gGame = nullptr;
        LevelDataTest::TearDown();
    }
    Level* owner = nullptr;
    // Returns nothing because ASSERT_EQ needs a void function to leave from.
    void load(const std::vector<LevelDataFile::Script>& scripts) {
        LevelDataFile f;
        f.scripts = scripts;
        ASSERT_EQ(readData(data, levelDataBytes(f)), 0);
    }
    // Turns a result into its place in the table, which the tests compare instead of the script's
    // id; -1 stands for no script.
    int32_t indexOf(const LevelScript* s) const { return s ? static_cast<int32_t>(s - data.scripts) : -1; }
};

TEST_F(LevelDataFindScriptTest, ByIndexWithinTheScripts) {
    load({{1, 0, 0, 5, {}}, {2, 0, 0, 5, {}}});
    gGame->randomSeed = 77;
    // With an index of 0 or more the kind is ignored: both scripts are of kind 0 and owned by 5,
    // yet asking for kind 9 finds them. The unchanged seed shows that nothing was drawn.
    EXPECT_EQ(indexOf(data.findScript(9, 0)), 0);
    EXPECT_EQ(indexOf(data.findScript(9, 1)), 1);
    EXPECT_EQ(data.findScript(9, 2), nullptr);
    EXPECT_EQ(data.findScript(9, 30000), nullptr);
    EXPECT_EQ(gGame->randomSeed, 77u);
}

// One weighted choice. The chosen value is a place in the loaded table, and draws tells whether
// the seed must move on by one step or stay as it was.
struct ChoiceCase {
    const char* name;
    uint32_t seed;
    std::vector<LevelDataFile::Script> scripts;
    int32_t kind;
    int32_t chosen;  // -1: none
    bool draws;
};

TEST_F(LevelDataFindScriptTest, WeightedChoiceWithTheGamesGenerator) {
    // From seed 5000 the next seed is 746594631 and r = 11392.
    const ChoiceCase cases[] = {
        // W = 10, d = 11392 mod 11 = 7: ranges [0,3) [3,8) [8,10) give the second.
        {"weights 3 5 2", 5000, {{0, 3, 1, -1, {}}, {1, 5, 1, -1, {}}, {2, 2, 1, -1, {}}}, 1, 1, true},
        // Scripts of another kind or with an owner are not candidates.
        {"skips owned and other kinds", 5000,
         {{0, 3, 1, 2, {}}, {1, 9, 4, -1, {}}, {2, 3, 1, -1, {}}, {3, 5, 1, -1, {}}, {4, 2, 1, -1, {}}}, 1, 3, true},
        // W = 4: d = 11392 mod 5 = 2, inside the one range [0, 4).
        {"single", 5000, {{0, 4, 2, -1, {}}}, 2, 0, true},
        // W = 0: d = 0 and no range holds it: script 0 of the table.
        {"no positive weight", 5000, {{0, 9, 7, -1, {}}, {1, 0, 2, -1, {}}}, 2, 0, true},
        // W = -3: d = -3 + 11392 mod 4 = -3.
        {"negative weights", 5000, {{0, 9, 7, -1, {}}, {1, -3, 2, -1, {}}}, 2, 0, true},
        {"no candidate", 5000, {{0, 9, 7, -1, {}}, {1, 4, 2, 3, {}}}, 2, -1, false},
    };
    for (const ChoiceCase& c : cases) {
        load(c.scripts);
        // Seeded for each case, so a draw in one doesn't shift the next.
        gGame->randomSeed = c.seed;
        EXPECT_EQ(indexOf(data.findScript(c.kind, -1)), c.chosen) << c.name;
        // 746594631 / 65536 is 11392 rounded down, the r used in the cases. Matching this seed
        // also shows that exactly one number was drawn, and none when there was no candidate.
        EXPECT_EQ(gGame->randomSeed, c.draws ? 746594631u : c.seed) << c.name;
    }
}

TEST_F(LevelDataFindScriptTest, OnlyTheFirstFiftyCandidatesCount) {
    // Fifty of weight 1, then one that would take nearly every draw.
    std::vector<LevelDataFile::Script> scripts;
    // If the script added after these were counted, the weights would sum to 30050 instead of 50
    // and nearly every draw would land on index 50.
    for (int i = 0; i < 50; i++) scripts.push_back({static_cast<int16_t>(i), 1, 0, -1, {}});
    scripts.push_back({50, 30000, 0, -1, {}});
    load(scripts);
    // Seeded once before the loop, so the 200 draws run through the generator's sequence instead
    // of repeating one number.
    gGame->randomSeed = 1;
    for (int draw = 0; draw < 200; draw++) EXPECT_LT(indexOf(data.findScript(0, -1)), 50);
}

}  // namespace
