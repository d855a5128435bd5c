// Writer of the level block in the save buffer: the 8-byte header, the
// progress record placed field by field at its stored offsets, then any level
// state and the optional trailer.
#pragma once

#include "tools/formats/Bytes.h"

#include <array>
#include <cstdint>

constexpr size_t kProgressImageSize = 2499;
constexpr size_t kProgressSlots = 85;

struct ProgressImage {
    struct Snapshot {
        std::array<uint8_t, kProgressSlots> weaponUpgrade{};
        std::array<uint8_t, kProgressSlots> unlockBits{};
        std::array<int32_t, kProgressSlots> healthLevel{};
        std::array<uint32_t, kProgressSlots> collectedTotal{};
        std::array<uint32_t, kProgressSlots> currency{};
    };

    uint8_t healthLevel = 5;
    uint8_t objectiveArrowFlag = 1;
    int32_t highestLevel = -1;
    int32_t highestMission = 0;
    uint8_t puzzleIndex = 0;
    uint8_t interrogationConfig = 1;
    uint16_t collectedTotal = 0;
    uint16_t currency = 0;
    uint8_t levelSpawnCount = 0;
    uint8_t weaponUpgrade = 0;
    uint32_t unlockBits = 0;
    uint32_t seenUnlockBits = 0;
    uint8_t interrogationTutorialDone = 0;
    uint8_t difficulty = 0;
    uint8_t layoutMode = 2;
    uint8_t language = 0;
    std::array<uint8_t, kProgressSlots> slotVisited{};
    Snapshot entry;
    Snapshot start;
    uint32_t tutorialBits = 0;
};

// The 2,499 bytes of the record.
Bytes progressRecordBytes(const ProgressImage& p);

struct LevelBlockImage {
    uint32_t magic = 0x11223345;
    uint8_t mission = 0;
    uint8_t level = 255;
    uint8_t fullSave = 0;
    uint8_t progressOnly = 1;
    ProgressImage progress;
    Bytes levelState;  // written after the record as it stands
    bool trailer = false;
};

Bytes levelBlockBytes(const LevelBlockImage& block);
// A whole "data.sav" around the block.
Bytes saveFileWithBlock(const LevelBlockImage& block);
