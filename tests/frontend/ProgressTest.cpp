/*
 * Checks the player's progress record: its reset, what a level start stores and gives back, the
 * unlocks and shop prices that follow from it, and its form as bytes. beginLevel() works on one
 * slot for each mission, level * 5 + mission, and what it does there depends on the save buffer's
 * full-save byte and on the game's restart flags. A test therefore sets the block, the level and
 * the mission before it calls it. The last tests go through the level block, which carries the
 * record behind its header.
 */
#include "characters/hero/Hero.h"
#include "core/Memory.h"
#include "core/files/MemoryStream.h"
#include "frontend/Progress.h"
#include "level/Level.h"
#include "tests/frontend/FrontendFixture.h"
#include "tools/formats/LevelBlockWriter.h"

#include <vector>

namespace {

class ProgressTest : public FrontendFixture {
protected:
    void SetUp() override {
        FrontendFixture::SetUp();
        // With no files there is nothing to read in, so p starts with the fresh values that
        // GameInitBuildsAFreshRecord checks.
        startWith(noFiles());
        // This is the game's own record and not a copy, so changes made by the game show through
        // p.
        p = gGame->progress;
    }
    void TearDown() override {
        // The hero belongs to the test, so the level lets go of it before it is destroyed. The
        // check covers a setup that failed before there was a game or level.
        if (gGame && gGame->level) gGame->level->hero = nullptr;
        destroyZeroed(hero);
        FrontendFixture::TearDown();
    }
    void giveHero() {
        hero = createZeroed<Hero>();
        gGame->level->hero = hero;
    }
    // Sets the two numbers alone. No level is loaded, as beginLevel() and updateUnlocks() go by
    // these numbers.
    void at(int32_t level, int32_t mission) {
        gGame->currentLevel = level;
        gGame->currentMission = mission;
    }
    // A progress-only block (full-save byte clear) in the save buffer.
    void progressOnlyBlock() {
        LevelBlockImage block;
        block.level = 2;
        setBlock(levelBlockBytes(block));
    }
    Progress* p = nullptr;
    Hero* hero = nullptr;
};

// ---- Construction, reset and the mission records ------------------------------

TEST_F(ProgressTest, GameInitBuildsAFreshRecord) {
    EXPECT_EQ(p->highestLevel, -1);
    EXPECT_EQ(p->healthLevel, 5);
    EXPECT_EQ(p->interrogationConfig, 1);
    EXPECT_EQ(p->objectiveArrowFlag, 1);
    EXPECT_EQ(p->layoutMode, 1);
    EXPECT_EQ(p->language, 0);
    EXPECT_EQ(p->unlockBits, 0u);
    EXPECT_EQ(gGame->currentLevel, -1);
}

TEST_F(ProgressTest, ResetKeepsOnlyWhatItShould) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        // All fields are set again in each pass, because the reset of the first pass has cleared
        // most of them.
        p->unlockBits = kProgressGameCompleted | 0xFFFF;
        p->seenUnlockBits = 7;
        p->currency = 300;
        p->collectedTotal = 77;
        p->weaponUpgrade = 2;
        p->highestLevel = 6;
        p->highestMission = 2;
        p->allLevelsOpen = 1;
        p->changed = 1;
        p->healthLevel = 8;
        p->difficulty = 2;
        p->tutorialBits = 0xFF;
        // Slot 10 is level 2, mission 0. Slot 84, the last one, is level 16, mission 4.
        p->slotVisited[10] = 1;
        p->entrySnapshot.currency[10] = 9;
        p->startSnapshot.healthLevel[84] = 9;
        p->layoutMode = 2;
        p->language = 3;
        p->reset(full);
        // A full reset drops the completed bit too; the other kind keeps that bit and clears the
        // low 16.
        EXPECT_EQ(p->unlockBits, full ? 0u : kProgressGameCompleted);
        EXPECT_EQ(p->seenUnlockBits, 0u);
        EXPECT_EQ(p->currency, 0);
        EXPECT_EQ(p->weaponUpgrade, 0);
        EXPECT_EQ(p->highestLevel, -1);
        EXPECT_EQ(p->highestMission, 0);
        EXPECT_EQ(p->allLevelsOpen, 0);
        EXPECT_EQ(p->changed, 0);
        EXPECT_EQ(p->healthLevel, 5);
        EXPECT_EQ(p->difficulty, 0);
        EXPECT_EQ(p->tutorialBits, 0u);
        EXPECT_EQ(p->slotVisited[10], 0);
        EXPECT_EQ(p->entrySnapshot.currency[10], 0u);
        EXPECT_EQ(p->startSnapshot.healthLevel[84], 0);
        // These survive a reset.
        EXPECT_EQ(p->collectedTotal, 77);
        EXPECT_EQ(p->layoutMode, 2);
        EXPECT_EQ(p->language, 3);
    }
}

TEST_F(ProgressTest, RecordReached) {
    struct Case {
        int first[2], then[2];
        int level, mission;
        // changed is set even where the record stays as it was, so it does not mean that a new
        // highest level was reached.
        bool changed, allOpen;
    };
    // 99, 99 opens all levels and leaves the record alone. Once they are open, 12, 3 is ignored
    // too and the highest level stays -1.
    const Case cases[] = {
        {{5, 2}, {3, 1}, 5, 2, true, false},   // a lower level keeps the record
        {{5, 2}, {5, 1}, 5, 2, true, false},   // a lower mission too
        {{5, 2}, {5, 3}, 5, 3, true, false},
        {{5, 2}, {6, 0}, 6, 0, true, false},   // a higher level takes its mission
        {{5, 2}, {99, 99}, 5, 2, false, true},  // all open: nothing else changes
        {{99, 99}, {12, 3}, -1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first[0] << "," << c.first[1] << " then " << c.then[0] << "," << c.then[1]);
        p->reset(true);
        p->recordReached(c.first[0], c.first[1]);
        // The first call may have set the mark; cleared here, it shows what the second call does.
        p->changed = 0;
        p->recordReached(c.then[0], c.then[1]);
        EXPECT_EQ(p->highestLevel, c.level);
        EXPECT_EQ(p->highestMission, c.mission);
        EXPECT_EQ(p->changed != 0, c.changed);
        EXPECT_EQ(p->allLevelsOpen != 0, c.allOpen);
    }
}

// ---- Level starts and their snapshots -----------------------------------------------

TEST_F(ProgressTest, LaterStartOfASlotGivesThePurchasesBack) {
    // With the full-save byte clear, beginLevel() uses the entry snapshot: the first start of a
    // slot fills it and a later one gives it back.
    progressOnlyBlock();
    at(2, 1);
    // Slot 11, for level 2, mission 1.
    const int slot = 2 * 5 + 1;
    p->weaponUpgrade = 1;
    p->currency = 50;
    p->collectedTotal = 60;
    p->healthLevel = 6;
    p->unlockBits = kProgressGameCompleted | 0x0303;
    p->beginLevel();
    EXPECT_EQ(p->slotVisited[slot], 1);
    EXPECT_EQ(p->entrySnapshot.weaponUpgrade[slot], 1);
    // The snapshot keeps one byte of the unlock bits, so 0x0303 is stored as 0x03.
    EXPECT_EQ(p->entrySnapshot.unlockBits[slot], 0x03);
    EXPECT_EQ(p->entrySnapshot.healthLevel[slot], 6);
    EXPECT_EQ(p->entrySnapshot.collectedTotal[slot], 60u);
    EXPECT_EQ(p->entrySnapshot.currency[slot], 50u);
    EXPECT_EQ(p->startSnapshot.currency[slot], 50u);

    // Purchases in the shop, then the same mission starts again.
    p->weaponUpgrade = 2;
    p->currency = 10;
    p->healthLevel = 7;
    p->collectedTotal = 61;
    // The slot counts as visited now, so this start restores instead of storing: currency goes
    // from 10 back to 50 and the health level from 7 to 6.
    p->beginLevel();
    EXPECT_EQ(p->weaponUpgrade, 1);
    EXPECT_EQ(p->currency, 50);
    EXPECT_EQ(p->healthLevel, 6);
    EXPECT_EQ(p->collectedTotal, 60);
    // Bits 8 to 15 are lost; the completed bit stays.
    EXPECT_EQ(p->unlockBits, kProgressGameCompleted | 0x03);
}

TEST_F(ProgressTest, FullSaveLeavesTheEntrySnapshotAlone) {
    LevelBlockImage block;
    block.level = 2;
    block.fullSave = 1;
    block.progressOnly = 0;
    setBlock(levelBlockBytes(block));
    at(2, 1);
    p->currency = 50;
    // With a full save in the buffer the slot is not even marked as visited; only the start
    // snapshot is taken.
    p->beginLevel();
    EXPECT_EQ(p->slotVisited[11], 0);
    EXPECT_EQ(p->entrySnapshot.currency[11], 0u);
    EXPECT_EQ(p->startSnapshot.currency[11], 50u);
}

TEST_F(ProgressTest, LevelSelectStartTakesTheStartSnapshot) {
    LevelBlockImage block;
    block.fullSave = 1;
    setBlock(levelBlockBytes(block));
    at(3, 0);
    p->currency = 40;
    p->weaponUpgrade = 1;
    p->healthLevel = 2;
    // Only the low byte, 0x0F, goes into the snapshot.
    p->unlockBits = 0x1F0F;
    p->beginLevel();  // a normal start: the start snapshot
    // The start raised the health level from 2 to 5; higher ones, such as the 6 and 7 in other
    // tests, stay.
    EXPECT_EQ(p->healthLevel, 5);

    p->currency = 5;
    p->weaponUpgrade = 3;
    p->unlockBits = kProgressGameCompleted | 0xFFFF;
    // Good for one start: beginLevel() clears the flag, so the next start is a normal one again.
    gGame->levelSelectStart = 1;
    p->beginLevel();
    EXPECT_EQ(gGame->levelSelectStart, 0);
    EXPECT_EQ(p->currency, 40);
    EXPECT_EQ(p->weaponUpgrade, 1);
    // The high unlock bits go with the snapshot; a completed game stays completed.
    EXPECT_EQ(p->unlockBits, kProgressGameCompleted | 0x0Fu);
    EXPECT_EQ(p->healthLevel, 5);
}

// The level select can start a mission never started (on level 2 its
// second cell starts mission 2): there is no snapshot to give back, so the
// start keeps what the player holds and takes it for the next time.
TEST_F(ProgressTest, LevelSelectStartOfANeverStartedMissionKeepsWhatThePlayerHolds) {
    for (int fullSave : {1, 0}) {
        SCOPED_TRACE(fullSave);
        // A full reset also clears the snapshots, so slot 12 is unused again in the second pass.
        p->reset(true);
        LevelBlockImage block;
        block.fullSave = static_cast<uint8_t>(fullSave);
        setBlock(levelBlockBytes(block));
        at(2, 2);
        p->currency = 40;
        p->weaponUpgrade = 2;
        p->healthLevel = 7;
        p->unlockBits = kProgressGameCompleted | 0x3;
        gGame->levelSelectStart = 1;
        p->beginLevel();
        EXPECT_EQ(gGame->levelSelectStart, 0);
        // Giving back a slot that was never filled would have set the currency to 0.
        EXPECT_EQ(p->currency, 40);
        EXPECT_EQ(p->weaponUpgrade, 2);
        EXPECT_EQ(p->healthLevel, 7);
        EXPECT_EQ(p->unlockBits, kProgressGameCompleted | 0x3u);
        EXPECT_EQ(p->startSnapshot.currency[12], 40u);
        EXPECT_EQ(p->startSnapshot.healthLevel[12], 7);

        // The next start from the level select gives that back.
        p->currency = 3;
        p->weaponUpgrade = 3;
        // Slot 12 is filled by now, so 40 and 2 come back in place of 3 and 3.
        gGame->levelSelectStart = 1;
        p->beginLevel();
        EXPECT_EQ(p->currency, 40);
        EXPECT_EQ(p->weaponUpgrade, 2);
    }
}

TEST_F(ProgressTest, CheckpointAndDeathRestartsKeepTheStartSnapshot) {
    LevelBlockImage block;
    block.fullSave = 1;
    setBlock(levelBlockBytes(block));
    at(3, 2);
    p->currency = 40;
    // A normal start that fills slot 17, level 3, mission 2, with a currency of 40.
    p->beginLevel();
    for (int path : {0, 1}) {
        SCOPED_TRACE(path);
        // Path 0 is a restart from the checkpoint, path 1 one after a death. In both the player
        // keeps the 99, and the snapshot keeps the 40 of the first start.
        p->currency = 99;
        if (path == 0) gGame->checkpointRestart = 1;
        if (path == 1) gGame->level->restartedAfterDeath = 1;
        p->beginLevel();
        EXPECT_EQ(gGame->checkpointRestart, 0);
        EXPECT_EQ(p->startSnapshot.currency[17], 40u);
        EXPECT_EQ(p->currency, 99);
        // Put back by the test itself; of the two flags, only checkpointRestart is checked to be
        // cleared by beginLevel().
        gGame->level->restartedAfterDeath = 0;
    }
}

TEST_F(ProgressTest, SlotOutsideTheTableLeavesTheSnapshotsAlone) {
    progressOnlyBlock();
    // 17, 0 and 16, 5 both come to slot 85, one past the end, and -1, 0 comes to -5. 0x40000000 *
    // 5 no longer fits 32 bits, so the range check has to hold for such a level as well.
    for (auto lm : {std::pair{17, 0}, std::pair{-1, 0}, std::pair{16, 5}, std::pair{0x40000000, 3}}) {
        at(lm.first, lm.second);
        p->currency = 30;
        p->healthLevel = 1;
        p->beginLevel();
        p->restoreLevelEntry();
        EXPECT_EQ(p->currency, 30);
        // The rise from 1 to 5 needs no slot, so it still happens here.
        EXPECT_EQ(p->healthLevel, 5);
    }
    for (uint8_t v : p->slotVisited) EXPECT_EQ(v, 0);
}

// ---- Unlocks and prices -------------------------------------------------------------------

TEST_F(ProgressTest, UpdateUnlocks) {
    struct Case {
        int level, mission;
        // The hero's grade before the call and after it. A start of -1 lets each grade that a rule
        // sets show.
        int startGrade, grade;
        uint32_t bits;
        int weapon;
    };
    // Grade n shows as bits 1 to n: grade 1 gives 0x02, grade 3 gives 0x0E and grade 5 gives 0x3E.
    // The remaining bits and the weapon upgrade come with the level and mission.
    const Case cases[] = {
        {9, 2, -1, 3, 0xFFCF, 0},  // bits 0-3 and 6-15
        {9, 4, -1, 4, 0xFFDF, 0},  // and bit 4
        {10, 1, -1, 5, 0xFFFF, 0},
        {12, 0, -1, 5, 0xFFFF, 3},
        {1, 2, -1, 1, 0x0002, 0},
        {1, 1, 2, 2, 0x0006, 0},  // no rule holds: the grade stays
        {2, 1, -1, 1, 0x0603, 0},
        {7, 1, -1, 2, 0x1EC7, 0},
    };
    giveHero();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << "," << c.mission);
        // Without this the bits of the case before would stay, as the call takes none away.
        p->unlockBits = 0;
        p->weaponUpgrade = 0;
        hero->abilityGrade = c.startGrade;
        at(c.level, c.mission);
        p->updateUnlocks();
        EXPECT_EQ(hero->abilityGrade, c.grade);
        EXPECT_EQ(p->unlockBits, c.bits);
        EXPECT_EQ(p->weaponUpgrade, c.weapon);
    }
    // Bits are only ever added.
    p->unlockBits = kProgressGameCompleted | 0x8000;
    // The hero still has grade 2 from the last case and keeps it at 0, 0. That adds bits 1 and 2,
    // so 0x8000 becomes 0x8006.
    at(0, 0);
    p->updateUnlocks();
    EXPECT_EQ(p->unlockBits, kProgressGameCompleted | 0x8006);
}

TEST_F(ProgressTest, UpdateUnlocksWithoutAHeroTakesTheGradeOfTheLevel) {
    at(9, 2);
    // The same level and mission as the first case above, and the same bits: the grade counts even
    // with no hero to hold it.
    p->updateUnlocks();
    EXPECT_EQ(p->unlockBits, 0xFFCFu);
}

TEST_F(ProgressTest, ShopPrices) {
    EXPECT_EQ(healthUpgradePrice(), -1);  // no hero
    giveHero();
    struct Case {
        int difficulty, healthLevel, price;
    };
    // The price is 100 for each health level above 4: 100 at 5, 200 at 6 and 300 at 7. At 4 and at
    // 8 there is no price, which is -1.
    const Case health[] = {{1, 7, 300}, {1, 8, -1}, {0, 5, 100}, {2, 6, 200}, {0, 4, -1}};
    for (const Case& c : health) {
        p->difficulty = static_cast<uint8_t>(c.difficulty);
        p->healthLevel = c.healthLevel;
        EXPECT_EQ(healthUpgradePrice(), c.price) << c.difficulty << " " << c.healthLevel;
    }
    p->difficulty = 1;
    p->healthLevel = 7;
    EXPECT_EQ(hero->maxHealth(), 280);
    // Only the steps from 0 and from 1 have a price; at 2 and 3 the answer is -1.
    const int weapon[] = {100, 200, -1, -1};
    for (int w = 0; w < 4; w++) {
        p->weaponUpgrade = static_cast<uint8_t>(w);
        EXPECT_EQ(nextUpgradePrice(), weapon[w]) << w;
    }
}

// ---- The saved form ---------------------------------------------------------------------------

ProgressImage sampleImage() {
    // Most fields get values of their own, so that two swapped offsets show. Slots 0 and 84 pin
    // both ends of the snapshot arrays. 70000 and 0xDEADBEEF need more than 16 bits, and the
    // latter also uses the top bit of 32.
    ProgressImage image;
    image.healthLevel = 7;
    image.highestLevel = 9;
    image.highestMission = 3;
    image.puzzleIndex = 4;
    image.interrogationConfig = 6;
    image.collectedTotal = 1234;
    image.currency = 567;
    image.levelSpawnCount = 11;
    image.weaponUpgrade = 2;
    image.unlockBits = 0x1000ABCD;
    image.seenUnlockBits = 0x00001234;
    image.interrogationTutorialDone = 1;
    image.difficulty = 1;
    image.layoutMode = 2;
    image.language = 4;
    image.slotVisited[0] = 1;
    image.slotVisited[84] = 1;
    image.entry.weaponUpgrade[3] = 1;
    image.entry.unlockBits[3] = 0xCD;
    image.entry.healthLevel[3] = 6;
    image.entry.collectedTotal[84] = 70000;
    image.entry.currency[0] = 12;
    image.start.weaponUpgrade[84] = 3;
    image.start.unlockBits[40] = 0x7F;
    image.start.healthLevel[1] = 8;
    image.start.collectedTotal[2] = 99;
    image.start.currency[83] = 0xDEADBEEF;
    image.tutorialBits = 0x80000001;
    return image;
}

TEST_F(ProgressTest, WriteLaysTheRecordOutAtItsOffsets) {
    const ProgressImage image = sampleImage();
    uint8_t room[kProgressRecordSize + 8] = {};
    // The stream works on room itself, which is why the record can be copied in after the stream
    // is made.
    MemoryStream reader(room, sizeof room);
    std::memcpy(room, progressRecordBytes(image).data(), kProgressRecordSize);
    // The record is filled by reading it, so the bytes written later must equal these but for the
    // layout mode.
    ASSERT_EQ(p->read(&reader, true), 1);

    gGame->layoutMode = 0;  // the layout byte is the game's layout at the moment of writing
    uint8_t out[kProgressRecordSize] = {};
    MemoryStream writer(out, sizeof out);
    EXPECT_EQ(p->write(&writer), 1);
    EXPECT_EQ(writer.tell(), kProgressRecordSize);
    ProgressImage expected = image;
    expected.layoutMode = 0;
    EXPECT_EQ(Bytes(out, out + kProgressRecordSize), progressRecordBytes(expected));
    // write() also updates the record: read() had left a 2 here, and the game's 0 has replaced it.
    EXPECT_EQ(p->layoutMode, 0);

    // Room for one byte less than a record makes write() report failure.
    MemoryStream tooSmall(out, kProgressRecordSize - 1);
    EXPECT_EQ(p->write(&tooSmall), 0);
}

TEST_F(ProgressTest, ReadFillsTheRecord) {
    for (bool withDifficulty : {true, false}) {
        SCOPED_TRACE(withDifficulty);
        p->reset(true);
        // Differs from the stored 1, so the pass without the difficulty can show that this 2
        // stays.
        p->difficulty = 2;
        p->objectiveArrowFlag = 0;
        // Each read sets this, so it is cleared for the second pass to show it again.
        gGame->layoutChangePending = 0;
        ProgressImage image = sampleImage();
        image.objectiveArrowFlag = 0;
        Bytes bytes = progressRecordBytes(image);
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(p->read(&s, withDifficulty), 1);
        EXPECT_EQ(s.tell(), kProgressRecordSize);
        EXPECT_EQ(p->difficulty, withDifficulty ? 1 : 2);
        // Cleared above and stored as 0, yet 1 after the read: the stored flag is not taken over.
        EXPECT_EQ(p->objectiveArrowFlag, 1);
        EXPECT_EQ(p->healthLevel, 7);
        EXPECT_EQ(p->highestLevel, 9);
        EXPECT_EQ(p->highestMission, 3);
        EXPECT_EQ(p->puzzleIndex, 4);
        EXPECT_EQ(p->interrogationConfig, 6);
        EXPECT_EQ(p->collectedTotal, 1234);
        EXPECT_EQ(p->currency, 567);
        EXPECT_EQ(p->levelSpawnCount, 11);
        EXPECT_EQ(p->weaponUpgrade, 2);
        EXPECT_EQ(p->unlockBits, 0x1000ABCDu);
        EXPECT_EQ(p->seenUnlockBits, 0x1234u);
        EXPECT_EQ(p->interrogationTutorialDone, 1);
        EXPECT_EQ(p->language, 4);
        EXPECT_EQ(p->slotVisited[84], 1);
        EXPECT_EQ(p->entrySnapshot.collectedTotal[84], 70000u);
        EXPECT_EQ(p->startSnapshot.currency[83], 0xDEADBEEFu);
        EXPECT_EQ(p->startSnapshot.healthLevel[1], 8);
        EXPECT_EQ(p->tutorialBits, 0x80000001u);
        // The stored layout is applied by the next tick.
        EXPECT_EQ(p->layoutMode, 2);
        EXPECT_EQ(gGame->requestedLayoutMode, 2);
        EXPECT_EQ(gGame->layoutChangePending, 1);
    }
}

TEST_F(ProgressTest, ShortRecordChangesNothing) {
    Bytes bytes = progressRecordBytes(sampleImage());
    MemoryStream s(bytes.data(), kProgressRecordSize - 1);
    // Not even the fields that are there in full are taken over: the sample's level 9 and currency
    // 567 do not show up.
    EXPECT_EQ(p->read(&s, true), 0);
    EXPECT_EQ(p->highestLevel, -1);
    EXPECT_EQ(p->currency, 0);
    EXPECT_EQ(gGame->layoutChangePending, 0);
}

// Saved values are outside input: each is kept to what its users can take.
TEST_F(ProgressTest, ReadKeepsSavedValuesInRange) {
    struct Case {
        uint8_t difficulty, weapon, layout, language;
        uint8_t wantDifficulty, wantWeapon, wantLayout, wantLanguage;
    };
    // Difficulty, weapon upgrade and layout are cut to their highest value, so 3, 4 and 3 become
    // 2, 3 and 2. A language above 5 is not cut to 5 but becomes 127, and a stored 127 stays.
    const Case cases[] = {
        {2, 3, 2, 5, 2, 3, 2, 5},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 127, 1, 1, 1, 127},
        {3, 4, 3, 6, 2, 3, 2, 127},
        {255, 255, 255, 255, 2, 3, 2, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.difficulty) << " " << int(c.weapon) << " " << int(c.layout) << " "
                                        << int(c.language));
        ProgressImage image;
        image.difficulty = c.difficulty;
        image.weaponUpgrade = c.weapon;
        image.layoutMode = c.layout;
        image.language = c.language;
        // The snapshots need the same limit, since a level start copies their weapon upgrade back
        // into the record.
        image.entry.weaponUpgrade[5] = c.weapon;
        image.start.weaponUpgrade[6] = c.weapon;
        Bytes bytes = progressRecordBytes(image);
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(p->read(&s, true), 1);
        EXPECT_EQ(p->difficulty, c.wantDifficulty);
        EXPECT_EQ(p->weaponUpgrade, c.wantWeapon);
        EXPECT_EQ(p->entrySnapshot.weaponUpgrade[5], c.wantWeapon);
        EXPECT_EQ(p->startSnapshot.weaponUpgrade[6], c.wantWeapon);
        EXPECT_EQ(p->layoutMode, c.wantLayout);
        EXPECT_EQ(gGame->requestedLayoutMode, c.wantLayout);
        EXPECT_EQ(p->language, c.wantLanguage);
    }
}

// A snapshot's health level comes from the one-byte field: a larger one
// would only overflow the hero's maximum health.
TEST_F(ProgressTest, SnapshotHealthLevelsStayWithinAByte) {
    ProgressImage image;
    // One value past each end: the largest 32-bit number is cut to 255 and the negative one raised
    // to 0.
    image.entry.healthLevel[11] = 0x7FFFFFFF;
    image.start.healthLevel[11] = -4;
    Bytes bytes = progressRecordBytes(image);
    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(p->read(&s, true), 1);
    EXPECT_EQ(p->entrySnapshot.healthLevel[11], 255);
    EXPECT_EQ(p->startSnapshot.healthLevel[11], 0);
}

// ---- Questions about the save buffer ------------------------------------------------------------

TEST_F(ProgressTest, SaveBufferQuestions) {
    struct Case {
        const char* name;
        uint32_t magic;
        uint8_t mission, level, full;
        // Mission, level and the full-save byte follow the four bytes of the magic in that order,
        // so 4, 5 and 6 each stop just before one of them.
        int committed;  // bytes of the block that count; -1 all
        // The expected answers. A level that cannot be used or read comes back as 1, and a mission
        // that cannot be read as 0.
        int saved, fullSave, savedLevel, savedMission;
        bool adopts;
    };
    // savedLevel() and savedMission() do not depend on the magic: level 7 is read with a wrong one
    // too. Level 255 stands for no level; it is taken over as the current level, yet does not
    // count as a saved game. Level 16 is neither taken over nor counted.
    const Case cases[] = {
        {"empty block", 0x11223345, 2, 3, 0, 0, 0, 0, 1, 0, false},
        {"magic only", 0x11223345, 2, 3, 1, 4, 0, 0, 1, 0, false},
        {"no level byte", 0x11223345, 2, 3, 1, 5, 0, 0, 1, 2, false},
        {"no full byte", 0x11223345, 2, 3, 1, 6, 1, 0, 3, 2, true},
        {"progress only", 0x11223345, 2, 3, 0, -1, 1, 0, 3, 2, true},
        {"full save", 0x11223345, 4, 15, 1, -1, 1, 1, 15, 4, true},
        {"no level", 0x11223345, 0, 255, 1, -1, 0, 1, 1, 0, true},
        {"level beyond the files", 0x11223345, 1, 16, 0, -1, 0, 0, 1, 1, false},
        {"wrong magic, level 0", 0x11223346, 0, 0, 1, -1, 0, 0, 1, 0, false},
        {"wrong magic, level 7", 0x11223346, 1, 7, 1, -1, 0, 0, 7, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBlockImage block;
        block.magic = c.magic;
        block.mission = c.mission;
        block.level = c.level;
        block.fullSave = c.full;
        setBlock(levelBlockBytes(block), c.committed);
        gGame->currentLevel = -1;
        gGame->currentMission = 0;
        EXPECT_EQ(p->hasFullLevelSave(), c.fullSave);
        EXPECT_EQ(gGame->currentLevel, -1);
        EXPECT_EQ(p->savedLevel(), c.savedLevel);
        EXPECT_EQ(p->savedMission(), c.savedMission);
        // Asked last, because this one may set the current level and mission, which
        // hasFullLevelSave() leaves alone.
        EXPECT_EQ(p->hasSavedGame(), c.saved);
        EXPECT_EQ(gGame->currentLevel, c.adopts ? c.level : -1);
        EXPECT_EQ(gGame->currentMission, c.adopts ? c.mission : 0);
        // The stream has to be back at the start of the block for whoever reads it next.
        EXPECT_EQ(gGame->saveBuffer->bodyStream->tell(), 0);
    }
}

TEST_F(ProgressTest, SavedGameIsAdoptedOnlyWithoutACurrentLevel) {
    LevelBlockImage block;
    block.level = 6;
    block.mission = 1;
    setBlock(levelBlockBytes(block));
    // -1 and 255 both count as no current level, so level 6, mission 1 is taken over. With 4 the
    // level and its mission 3 stay.
    for (int current : {-1, 255, 4}) {
        gGame->currentLevel = current;
        gGame->currentMission = 3;
        EXPECT_EQ(p->hasSavedGame(), 1);
        EXPECT_EQ(gGame->currentLevel, current == 4 ? 4 : 6);
        EXPECT_EQ(gGame->currentMission, current == 4 ? 3 : 1);
    }
}

// ---- Through the level block ---------------------------------------------------------------------

TEST_F(ProgressTest, ProgressOnlySaveWritesHeaderAndRecord) {
    at(4, 2);
    // Set on the game alone; the record's layout byte has to follow it when the block is written.
    gGame->layoutMode = 2;
    p->currency = 321;
    ASSERT_EQ(gGame->level->saveProgressOnly(), 1);
    LevelBlockImage expected;
    // Mission and level in the header come from the game's current ones, set by at() above.
    expected.mission = 2;
    expected.level = 4;
    expected.fullSave = 0;
    expected.progressOnly = 1;
    expected.progress.currency = 321;
    expected.progress.layoutMode = 2;
    const Bytes want = levelBlockBytes(expected);
    ASSERT_EQ(gGame->saveBuffer->blockLength(), static_cast<int16_t>(want.size()));
    const uint8_t* body = gGame->saveBuffer->record + kSaveRecordHeadSize;
    EXPECT_EQ(Bytes(body, body + want.size()), want);
}

TEST_F(ProgressTest, ReadSavedProgressNeedsTheWholeRecord) {
    LevelBlockImage block;
    block.level = 3;
    block.progress.currency = 88;
    block.progress.difficulty = 2;
    const Bytes bytes = levelBlockBytes(block);
    // The magic alone, a few bytes more, and all but the last byte of the record: each is refused
    // as a whole, so the currency stays 0 and does not become 88.
    for (int committed : {4, 8, kLevelSaveHeaderSize + kProgressRecordSize - 1}) {
        SCOPED_TRACE(committed);
        setBlock(bytes, committed);
        EXPECT_EQ(gGame->level->readSavedProgress(), 0);
        EXPECT_EQ(p->currency, 0);
    }
    setBlock(bytes);
    EXPECT_EQ(gGame->level->readSavedProgress(), 1);
    EXPECT_EQ(p->currency, 88);
    // The stored difficulty is taken over here too, as by read() with true.
    EXPECT_EQ(p->difficulty, 2);
}

}  // namespace
