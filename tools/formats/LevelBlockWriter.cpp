/*
 * Builds the save's level block from plain structs. progressRecordBytes starts with a zeroed
 * buffer of fixed size and places fields by offset, so its calls may come in any order, unlike the
 * sequential writes of levelBlockBytes, which puts the header before the record and the level
 * state after it. saveFileWithBlock then wraps the result as a save record and a file.
 */
#include "tools/formats/LevelBlockWriter.h"

#include "tools/formats/SaveFileWriter.h"

namespace {

// Offsets of the record's fields and arrays.
enum ProgressOffset : size_t {
    HealthLevel = 0,
    ObjectiveArrow = 1,
    HighestLevel = 2,
    HighestMission = 6,
    PuzzleIndex = 10,
    InterrogationConfig = 11,
    CollectedTotal = 12,
    Currency = 14,
    LevelSpawnCount = 16,
    WeaponUpgrade = 17,
    UnlockBits = 18,
    SeenUnlockBits = 22,
    InterrogationTutorial = 26,
    Difficulty = 27,
    LayoutMode = 28,
    Language = 29,
    SlotVisited = 30,
    // The regions adjoin: 30 + 85 slot bytes end at 115, a snapshot takes 850 + 4 * 85 = 1190
    // bytes, so the next starts at 1305 and the tutorial bits at 2495. A change to one size moves
    // the offsets after it.
    EntrySnapshot = 115,
    StartSnapshot = 1305,
    TutorialBits = 2495,
};
// Within a snapshot: weapon upgrades, unlock bytes, health levels, collected totals, currency.
constexpr size_t kSnapshotWeapon = 0, kSnapshotUnlock = 85, kSnapshotHealth = 170, kSnapshotCollected = 510,
                 kSnapshotCurrency = 850;

void put(Bytes& b, size_t at, uint32_t v, int width) {
    // Low byte first: 0x1234 with width 2 gives 0x34, 0x12. Bytes of v above the width are
    // dropped, and at() throws if an offset leaves the buffer.
    for (int i = 0; i < width; i++) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

void putSnapshot(Bytes& b, size_t at, const ProgressImage::Snapshot& s) {
    // A snapshot is five parallel arrays, not 85 structs, so one slot's values lie apart: the
    // health level of slot 2 in the entry snapshot is at 115 + 170 + 4 * 2 = 293.
    for (size_t i = 0; i < kProgressSlots; i++) {
        put(b, at + kSnapshotWeapon + i, s.weaponUpgrade[i], 1);
        put(b, at + kSnapshotUnlock + i, s.unlockBits[i], 1);
        put(b, at + kSnapshotHealth + 4 * i, static_cast<uint32_t>(s.healthLevel[i]), 4);
        put(b, at + kSnapshotCollected + 4 * i, s.collectedTotal[i], 4);
        put(b, at + kSnapshotCurrency + 4 * i, s.currency[i], 4);
    }
}

}  // namespace

Bytes progressRecordBytes(const ProgressImage& p) {
    Bytes b(kProgressImageSize, 0);
    put(b, HealthLevel, p.healthLevel, 1);
    put(b, ObjectiveArrow, p.objectiveArrowFlag, 1);
    // Highest level -1 passes through unsigned and is stored as four 0xFF bytes.
    put(b, HighestLevel, static_cast<uint32_t>(p.highestLevel), 4);
    put(b, HighestMission, static_cast<uint32_t>(p.highestMission), 4);
    put(b, PuzzleIndex, p.puzzleIndex, 1);
    put(b, InterrogationConfig, p.interrogationConfig, 1);
    put(b, CollectedTotal, p.collectedTotal, 2);
    put(b, Currency, p.currency, 2);
    put(b, LevelSpawnCount, p.levelSpawnCount, 1);
    put(b, WeaponUpgrade, p.weaponUpgrade, 1);
    put(b, UnlockBits, p.unlockBits, 4);
    put(b, SeenUnlockBits, p.seenUnlockBits, 4);
    put(b, InterrogationTutorial, p.interrogationTutorialDone, 1);
    put(b, Difficulty, p.difficulty, 1);
    put(b, LayoutMode, p.layoutMode, 1);
    put(b, Language, p.language, 1);
    for (size_t i = 0; i < kProgressSlots; i++) put(b, SlotVisited + i, p.slotVisited[i], 1);
    putSnapshot(b, EntrySnapshot, p.entry);
    putSnapshot(b, StartSnapshot, p.start);
    put(b, TutorialBits, p.tutorialBits, 4);
    return b;
}

Bytes levelBlockBytes(const LevelBlockImage& block) {
    ByteWriter w;
    w.u32(block.magic).u8(block.mission).u8(block.level).u8(block.fullSave).u8(block.progressOnly);
    // The record has a fixed size, so the level state starts at 8 + 2499 = 2507 in the block.
    w.append(progressRecordBytes(block.progress)).append(block.levelState);
    // The middle word is a constant equal to the default magic; it does not follow a changed
    // block.magic.
    if (block.trailer) w.u32(0x11111111).u32(0x11223345).u32(0x22222222);
    return w.take();
}

Bytes saveFileWithBlock(const LevelBlockImage& block) { return saveFileBytes(saveRecord(levelBlockBytes(block))); }
