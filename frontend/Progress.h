// The player's progress record: how far the game has been played, the shop's
// goods, the unlocked extras, the settings and the per-mission snapshots. It
// travels in every level block of the save buffer, behind the block header.
#pragma once

#include <cstdint>

class MemoryStream;

// level x 5 + mission, for levels 0 to 16 with missions 0 to 4.
constexpr int32_t kProgressSlotCount = 85;
// Bytes of the record inside a level block.
constexpr int32_t kProgressRecordSize = 2499;
// Offsets in the record of the three settings, which the options patch
// into a stored block.
constexpr int32_t kProgressDifficultyOffset = 27;
constexpr int32_t kProgressLayoutOffset = 28;
constexpr int32_t kProgressLanguageOffset = 29;
// The game has been completed once (opens the hardest difficulty).
constexpr uint32_t kProgressGameCompleted = 0x10000000;
// Language byte of a save in which no language was chosen yet.
constexpr uint8_t kNoLanguageChosen = 127;

// The five values a slot snapshot keeps.
struct ProgressSnapshot {
    uint8_t weaponUpgrade[kProgressSlotCount] = {};
    uint8_t unlockBits[kProgressSlotCount] = {};  // bits 0..7 only
    int32_t healthLevel[kProgressSlotCount] = {};
    uint32_t collectedTotal[kProgressSlotCount] = {};
    uint32_t currency[kProgressSlotCount] = {};
};

struct Progress {
    Progress() = default;
    virtual ~Progress();

    // Starts the record afresh; without full a completed game stays completed.
    void reset(bool full);
    // The persisted form: 1 when written whole, else 0.
    int32_t write(MemoryStream* stream);
    // Reads the persisted form; withDifficulty 0 keeps the current
    // difficulty. 1, or 0 (record unchanged) when the stream ends early.
    int32_t read(MemoryStream* stream, bool withDifficulty);

    void recordReached(int32_t level, int32_t mission);
    // Once per level load: takes or restores the current slot's snapshots.
    void beginLevel();
    void restoreLevelEntry();
    // Ability grade and unlock bits from the current level and mission.
    void updateUnlocks();

    // Questions about the level block in the save buffer.
    int32_t hasSavedGame();
    int32_t hasFullLevelSave();
    int32_t savedLevel();
    int32_t savedMission();

    uint8_t allLevelsOpen = 0;
    int32_t highestLevel = 0;
    int32_t highestMission = 0;
    uint8_t changed = 0;
    uint16_t collectedTotal = 0;
    uint16_t currency = 0;
    uint8_t levelSpawnCount = 0;
    uint8_t weaponUpgrade = 0;
    uint32_t unlockBits = 0;
    uint32_t seenUnlockBits = 0;
    int32_t healthLevel = 0;
    uint8_t interrogationTutorialDone = 0;
    uint8_t slotVisited[kProgressSlotCount] = {};
    ProgressSnapshot entrySnapshot;
    ProgressSnapshot startSnapshot;
    uint8_t puzzleIndex = 0;
    uint8_t difficulty = 0;
    uint32_t tutorialBits = 0;
    uint8_t interrogationConfig = 0;
    uint8_t objectiveArrowFlag = 0;
    uint8_t layoutMode = 0;
    uint8_t language = 0;

private:
    // The ProgressSlot of the current level and mission, or -1 outside the table.
    int32_t currentSlot() const;
    void takeSnapshot(ProgressSnapshot& snapshot, int32_t slot) const;
    void loadSnapshot(const ProgressSnapshot& snapshot, int32_t slot);
};

// Shop prices: the next health level (-1 without a hero or when none is on
// sale) and the next weapon upgrade (-1 when none is left).
int32_t healthUpgradePrice();
int32_t nextUpgradePrice();
