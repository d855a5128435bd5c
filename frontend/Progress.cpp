/*
 * Keeps the player's progress, turns it into a fixed-size byte record and back, and answers what a
 * saved game holds and what the next upgrade costs. Snapshots are indexed by a slot made from the
 * game's current level and mission: one set holds what the player had on first entering, the other
 * what a start began with. beginLevel picks between them, so the current level and mission must be
 * set before it runs. The saved-game queries read the header in the game's save buffer, and
 * hasSavedGame can also fill in the current level and mission.
 */
#include "frontend/Progress.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "core/text/LanguagePack.h"
#include "level/Level.h"

#include <algorithm>
#include <iterator>

namespace {

// Floor that beginLevel and restoreLevelEntry apply after a snapshot is loaded, since a stored
// level can be as low as 0.
constexpr int32_t kMinimumHealthLevel = 5;
constexpr uint8_t kMaxDifficulty = 2;
// nextUpgradePrice has no price beyond upgrade 1; updateUnlocks grants this value outright past
// level 11.
constexpr uint8_t kMaxWeaponUpgrade = 3;
constexpr uint8_t kMaxLayoutMode = 2;
// A saved health level comes from one stored byte.
constexpr int32_t kMaxHealthLevel = 255;

// Little-endian access to the record's bytes, in order.
class RecordCursor {
public:
    // The cursor borrows the bytes and checks no bounds: the caller's buffer must hold everything
    // put or got.
    explicit RecordCursor(uint8_t* bytes) : p_(bytes) {}

    void put8(uint32_t v) { *p_++ = static_cast<uint8_t>(v); }
    void put16(uint32_t v) {
        put8(v);
        put8(v >> 8);
    }
    void put32(uint32_t v) {
        put16(v);
        put16(v >> 16);
    }
    uint8_t get8() { return *p_++; }
    uint16_t get16() {
        // The low byte is taken in a statement of its own because C++ does not fix which operand
        // of | is evaluated first.
        uint16_t lo = get8();
        return static_cast<uint16_t>(lo | get8() << 8);
    }
    uint32_t get32() {
        uint32_t lo = get16();
        // Widened before the shift, so a high half of 0x8000 or more does not overflow a signed
        // int.
        return lo | static_cast<uint32_t>(get16()) << 16;
    }

private:
    uint8_t* p_;
};

// Each array goes out whole before the next one. getSnapshot must use the same order and widths,
// or every later field shifts.
void putSnapshot(RecordCursor& c, const ProgressSnapshot& s) {
    for (uint8_t v : s.weaponUpgrade) c.put8(v);
    for (uint8_t v : s.unlockBits) c.put8(v);
    for (int32_t v : s.healthLevel) c.put32(static_cast<uint32_t>(v));
    for (uint32_t v : s.collectedTotal) c.put32(v);
    for (uint32_t v : s.currency) c.put32(v);
}

// Saved values are outside input: each is kept to what its users can take.
void getSnapshot(RecordCursor& c, ProgressSnapshot& s) {
    for (uint8_t& v : s.weaponUpgrade) v = std::min(c.get8(), kMaxWeaponUpgrade);
    for (uint8_t& v : s.unlockBits) v = c.get8();
    // A stored value above INT32_MAX turns negative and becomes 0. The lower bound is 0 and not
    // the minimum level, because beginLevel reads 0 as a snapshot never taken.
    for (int32_t& v : s.healthLevel) v = std::clamp(static_cast<int32_t>(c.get32()), 0, kMaxHealthLevel);
    for (uint32_t& v : s.collectedTotal) v = c.get32();
    for (uint32_t& v : s.currency) v = c.get32();
}

// The first grade whose level and mission have been reached; `grade` when none.
int32_t gradeFor(int32_t level, int32_t mission, int32_t grade) {
    struct Threshold {
        int32_t grade, level, mission;
    };
    // Highest first, as the first match wins. Level 9, mission 2 misses 10/1 and 9/4, then passes
    // 7/3 because 9 > 7, giving grade 3.
    static const Threshold kGrades[] = {{5, 10, 1}, {4, 9, 4}, {3, 7, 3}, {2, 3, 3}, {1, 1, 2}};
    for (const Threshold& t : kGrades)
        if (level > t.level || (level == t.level && mission >= t.mission)) return t.grade;
    return grade;
}

SaveBuffer* saveBuffer() { return gGame ? gGame->saveBuffer : nullptr; }

}  // namespace

Progress::~Progress() {}

// A reset that is not full carries over just the game-completed bit. The chosen language and
// layout mode are left alone either way.
void Progress::reset(bool full) {
    const bool completed = (unlockBits & kProgressGameCompleted) != 0;
    currency = 0;
    levelSpawnCount = 0;
    weaponUpgrade = 0;
    unlockBits = !full && completed ? kProgressGameCompleted : 0;
    seenUnlockBits = 0;
    // Below any real level, so recordReached accepts even level 0 as progress.
    highestLevel = -1;
    highestMission = 0;
    allLevelsOpen = 0;
    changed = 0;
    interrogationTutorialDone = 0;
    std::fill(std::begin(slotVisited), std::end(slotVisited), 0);
    entrySnapshot = ProgressSnapshot{};
    startSnapshot = ProgressSnapshot{};
    healthLevel = kMinimumHealthLevel;
    interrogationConfig = 1;
    objectiveArrowFlag = 1;
    puzzleIndex = 0;
    difficulty = 0;
    tutorialBits = 0;
}

// Fields have no tags, so their order here is the format: a change needs the same change in read
// and in kProgressRecordSize, which also sizes the local array.
int32_t Progress::write(MemoryStream* stream) {
    if (!stream) return 0;
    if (gGame) layoutMode = static_cast<uint8_t>(gGame->layoutMode);
    uint8_t record[kProgressRecordSize];
    RecordCursor c(record);
    // Only the low byte is kept: 255 survives, 300 would come back as 44.
    c.put8(static_cast<uint32_t>(healthLevel));
    c.put8(objectiveArrowFlag);
    c.put32(static_cast<uint32_t>(highestLevel));
    c.put32(static_cast<uint32_t>(highestMission));
    c.put8(puzzleIndex);
    c.put8(interrogationConfig);
    c.put16(collectedTotal);
    c.put16(currency);
    c.put8(levelSpawnCount);
    c.put8(weaponUpgrade);
    c.put32(unlockBits);
    c.put32(seenUnlockBits);
    c.put8(interrogationTutorialDone);
    c.put8(difficulty);
    c.put8(layoutMode);
    c.put8(language);
    for (uint8_t v : slotVisited) c.put8(v);
    putSnapshot(c, entrySnapshot);
    putSnapshot(c, startSnapshot);
    c.put32(tutorialBits);
    // The stream reports success as 0; callers of this method get 1.
    return stream->write(record, kProgressRecordSize) == 0 ? 1 : 0;
}

int32_t Progress::read(MemoryStream* stream, bool withDifficulty) {
    // The whole record is taken first, so a short one changes nothing.
    uint8_t record[kProgressRecordSize];
    if (!stream || stream->read(record, kProgressRecordSize) != 0) return 0;
    RecordCursor c(record);
    healthLevel = c.get8();
    // The stored arrow flag is read only to keep the cursor in step; loading always turns the
    // arrow on.
    c.get8();
    objectiveArrowFlag = 1;
    highestLevel = static_cast<int32_t>(c.get32());
    highestMission = static_cast<int32_t>(c.get32());
    puzzleIndex = c.get8();
    interrogationConfig = c.get8();
    collectedTotal = c.get16();
    currency = c.get16();
    levelSpawnCount = c.get8();
    weaponUpgrade = std::min(c.get8(), kMaxWeaponUpgrade);
    unlockBits = c.get32();
    seenUnlockBits = c.get32();
    interrogationTutorialDone = c.get8();
    const uint8_t storedDifficulty = c.get8();
    // The byte is consumed either way; without withDifficulty the current difficulty stays.
    if (withDifficulty) difficulty = std::min(storedDifficulty, kMaxDifficulty);
    const uint8_t storedLayout = c.get8();
    layoutMode = storedLayout <= kMaxLayoutMode ? storedLayout : kMaxLayoutMode;
    if (gGame) {
        // The layout is only requested here; gGame->layoutMode itself is not changed.
        gGame->requestedLayoutMode = layoutMode;
        gGame->layoutChangePending = 1;
    }
    const uint8_t storedLanguage = c.get8();
    language = storedLanguage < kLanguageCount ? storedLanguage : kNoLanguageChosen;
    for (uint8_t& v : slotVisited) v = c.get8();
    getSnapshot(c, entrySnapshot);
    getSnapshot(c, startSnapshot);
    tutorialBits = c.get32();
    return 1;
}

// Level counts before mission: from 4/3, reaching 5/0 gives 5/0, while 3/4 leaves the pair as it
// is. The pair 99/99 opens all levels, and from then on nothing more is recorded.
void Progress::recordReached(int32_t level, int32_t mission) {
    if ((level == 99 && mission == 99) || allLevelsOpen) {
        allLevelsOpen = 1;
        return;
    }
    if (level > highestLevel) {
        highestLevel = level;
        highestMission = mission;
    } else if (level == highestLevel) {
        highestMission = std::max(highestMission, mission);
    }
    changed = 1;
}

int32_t Progress::currentSlot() const {
    if (!gGame) return -1;
    // Five slots per level: level 2, mission 3 is slot 13. The 64-bit product cannot overflow, and
    // a result outside the arrays becomes -1.
    const int64_t slot = static_cast<int64_t>(gGame->currentLevel) * 5 + gGame->currentMission;
    return slot >= 0 && slot < kProgressSlotCount ? static_cast<int32_t>(slot) : -1;
}

// The slot is used unchecked, here and in loadSnapshot; callers must rule out -1 first.
void Progress::takeSnapshot(ProgressSnapshot& s, int32_t slot) const {
    s.weaponUpgrade[slot] = weaponUpgrade;
    s.unlockBits[slot] = static_cast<uint8_t>(unlockBits);
    s.healthLevel[slot] = healthLevel;
    s.collectedTotal[slot] = collectedTotal;
    s.currency[slot] = currency;
}

void Progress::loadSnapshot(const ProgressSnapshot& s, int32_t slot) {
    weaponUpgrade = s.weaponUpgrade[slot];
    // Replaces the whole word, so bits 8 and up come back as zero.
    unlockBits = s.unlockBits[slot];
    healthLevel = s.healthLevel[slot];
    // Stored in 32 bits but held in 16: a record's 70000 would become 4464.
    collectedTotal = static_cast<uint16_t>(s.collectedTotal[slot]);
    currency = static_cast<uint16_t>(s.currency[slot]);
}

void Progress::beginLevel() {
    const int32_t slot = currentSlot();
    // The snapshots keep only the low unlock bits: a completed game stays
    // completed whichever of them the start gives back.
    const bool completed = (unlockBits & kProgressGameCompleted) != 0;
    // Without a full level save, the first entry to a slot records what the player holds, and
    // later entries go back to that. This runs before the start snapshot is taken, which therefore
    // sees the restored values.
    if (!hasFullLevelSave()) {
        if (slot >= 0 && !slotVisited[slot]) {
            slotVisited[slot] = 1;
            takeSnapshot(entrySnapshot, slot);
        } else {
            restoreLevelEntry();
        }
    }
    Level* level = gGame ? gGame->level : nullptr;
    if (gGame && gGame->levelSelectStart) {
        gGame->levelSelectStart = 0;
        // The level select can start a mission that was never started, whose
        // snapshot was never taken (a taken one never holds health level 0):
        // that start keeps what the player holds and takes it as a normal
        // start does.
        if (slot >= 0 && startSnapshot.healthLevel[slot] != 0)
            loadSnapshot(startSnapshot, slot);
        else if (slot >= 0)
            takeSnapshot(startSnapshot, slot);
    } else if (gGame && (gGame->checkpointRestart || (level && level->restartedAfterDeath))) {
        // A restart neither loads nor retakes the start snapshot, so the one from the earlier
        // start survives.
        gGame->checkpointRestart = 0;
    } else if (slot >= 0) {
        takeSnapshot(startSnapshot, slot);
    }
    if (completed) unlockBits |= kProgressGameCompleted;
    healthLevel = std::max(healthLevel, kMinimumHealthLevel);
}

void Progress::restoreLevelEntry() {
    const int32_t slot = currentSlot();
    if (slot < 0) return;
    loadSnapshot(entrySnapshot, slot);
    healthLevel = std::max(healthLevel, kMinimumHealthLevel);
}

// Unlock bits are only ever added, while the hero's grade follows the current level. Level 2,
// mission 1 gives grade 1 and sets bits 0, 1, 9 and 10. Each position in the table is a bit
// number, so entries must not be reordered.
void Progress::updateUnlocks() {
    if (!gGame) return;
    const int32_t l = gGame->currentLevel, m = gGame->currentMission;
    Hero* hero = gGame->level ? gGame->level->hero : nullptr;
    const int32_t grade = gradeFor(l, m, hero ? hero->abilityGrade : -1);
    if (hero) hero->abilityGrade = grade;
    if (l > 11) weaponUpgrade = kMaxWeaponUpgrade;
    const bool reached[16] = {
        l > 1,      grade >= 1, grade >= 2, grade >= 3,
        grade >= 4, grade >= 5, l >= 5,     l >= 6,
        l >= 9,     l > 2 || (l == 2 && m >= 1), l > 1, l >= 3,
        l > 7 || (l == 7 && m >= 1), l >= 9, l > 9 || (l == 9 && m >= 2), l > 9 || (l == 9 && m >= 2),
    };
    for (uint32_t bit = 0; bit < 16; bit++)
        if (reached[bit]) unlockBits |= 1u << bit;
}

int32_t Progress::hasSavedGame() {
    uint8_t head[kLevelSaveHeaderSize];
    if (peekLevelSaveHeader(saveBuffer(), head) < 6 || !hasLevelSaveMagic(head)) return 0;
    const uint8_t mission = head[4], level = head[5];
    // A level byte that names no level file is no saved game.
    const bool named = level < kLevelCount;
    // While no level is current (-1 or 255), the saved mission and level are adopted. A saved 255
    // is copied too, though the answer is then 0.
    if ((named || level == 255) && gGame && (gGame->currentLevel == -1 || gGame->currentLevel == 255)) {
        gGame->currentMission = mission;
        gGame->currentLevel = level;
    }
    return named ? 1 : 0;
}

int32_t Progress::hasFullLevelSave() {
    uint8_t head[kLevelSaveHeaderSize];
    // Byte 6 marks the full save, hence seven bytes where hasSavedGame needs six.
    return peekLevelSaveHeader(saveBuffer(), head) >= 7 && hasLevelSaveMagic(head) && head[6] != 0 ? 1 : 0;
}

int32_t Progress::savedLevel() {
    const bool saved = hasSavedGame() != 0;
    uint8_t head[kLevelSaveHeaderSize];
    if (peekLevelSaveHeader(saveBuffer(), head) < 6) return 1;
    const uint8_t level = head[5];
    if (saved) return level;
    // With no valid saved game, the level byte still counts from 2 up to the last level; anything
    // else gives 1.
    return level >= 2 && level < kLevelCount ? level : 1;
}

int32_t Progress::savedMission() {
    // Called for its effect on the current level and mission; the result is not needed.
    hasSavedGame();
    uint8_t head[kLevelSaveHeaderSize];
    return peekLevelSaveHeader(saveBuffer(), head) >= 5 ? head[4] : 0;
}

int32_t healthUpgradePrice() {
    const Hero* hero = gGame && gGame->level ? gGame->level->hero : nullptr;
    if (!hero || !gGame->progress) return -1;
    // Dividing by the health one level is worth gives the number of levels held. At 20 per level,
    // 120 is level 6 and costs 200; from level 8 on, -1 means nothing is for sale.
    switch (hero->maxHealth() / healthPerLevel(gGame->progress->difficulty)) {
        case 5: return 100;
        case 6: return 200;
        case 7: return 300;
        default: return -1;
    }
}

int32_t nextUpgradePrice() {
    const Progress* p = gGame ? gGame->progress : nullptr;
    if (!p) return -1;
    if (p->weaponUpgrade == 0) return 100;
    if (p->weaponUpgrade == 1) return 200;
    return -1;
}
