/*
 * Loads the index data of one level file into a LevelArchive record and keeps it in the game's
 * slot for that level. Opening reads the five-block directory first, then block 0 through an
 * Archive, and last the directory inside block 4, whose entry count must match the missions that
 * block 0 gave. All three steps overwrite the shared game->directory, so each takes what it needs
 * before the next runs. A failed step destroys the record and returns its negative code;
 * missionMusic later reads from the finished record.
 */
#include "core/files/LevelArchive.h"

#include "core/files/Archive.h"
#include "core/files/FileStream.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "level/Level.h"

LevelArchive::~LevelArchive() {
    for (int k = 0; k < kMissionSetupListCount; k++) {
        // missionCount stays 0 until all the list arrays exist, so a record whose set-up broke off
        // early skips the inner loop and frees just the arrays it got.
        if (lists[k])
            for (int32_t j = 0; j < missionCount; j++) freeBlock(lists[k][j]);
        freeBlock(lists[k]);
        freeBlock(listCounts[k]);
        lists[k] = nullptr;
        listCounts[k] = nullptr;
    }
    // The texts go before the array that holds their pointers. valueCount is set only once both
    // arrays exist, so it never counts past them.
    if (values && valueTypes)
        for (int32_t i = 0; i < valueCount; i++) freeBlock(values[i].text);
    freeBlock(values);
    freeBlock(valueTypes);
    freeBlock(fogColours);
    freeBlock(missionBlockOffsets);
    freeBlock(missionBlockSizes);
    values = nullptr;
    valueTypes = nullptr;
    fogColours = nullptr;
    missionBlockOffsets = nullptr;
    missionBlockSizes = nullptr;
}

// A result of 0 means that the level has no fixed music and its missions keep the number from the
// file; level 12, for one, gives 37 for all its missions.
int32_t levelMusicOverride(int32_t level) {
    switch (level) {
        case 1: case 12: return 37;
        case 2: case 3: case 7: return 38;
        case 4: case 8: case 9: case 13: return 39;
        case 5: case 6: case 10: case 11: return 40;
        default: return 0;
    }
}

namespace {

// Little-endian reads from an unpacked entry; false when the entry ends.
bool readBytes(Archive* a, void* to, int32_t n) { return a->read(to, n) == 0; }

bool readU8(Archive* a, uint8_t* v) { return readBytes(a, v, 1); }

bool readU16(Archive* a, uint16_t* v) {
    uint8_t b[2];
    if (!readBytes(a, b, 2)) return false;
    *v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool readI16(Archive* a, int16_t* v) {
    uint16_t u;
    if (!readU16(a, &u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
}

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 would overflow a signed int.
bool readI32(Archive* a, int32_t* v) {
    uint8_t b[4];
    if (!readBytes(a, b, 4)) return false;
    *v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Reads one typed value; false when the entry ends (-6) or a text finds no
// memory (-7, through *code).
bool readValue(Archive* a, uint8_t type, LevelValue* value, int32_t* code) {
    *code = -6;
    // The type decides how many bytes follow. The code set above covers every short read, and only
    // a failed allocation replaces it.
    switch (type) {
        case 1: {
            uint8_t b;
            if (!readU8(a, &b)) return false;
            value->number = static_cast<int8_t>(b);
            return true;
        }
        case 2: {
            int16_t v;
            if (!readI16(a, &v)) return false;
            value->number = v;
            return true;
        }
        case 3: return readI32(a, &value->number);
        case 4: {
            uint16_t n;
            if (!readU16(a, &n)) return false;
            char* text = static_cast<char*>(allocZeroed(static_cast<size_t>(n) + 1));
            if (!text) {
                *code = -7;
                return false;
            }
            // The value owns the text before its characters are read, so a text cut short is freed
            // with the record.
            value->text = text;
            if (!readBytes(a, text, n)) return false;
            text[n] = 0;
            return true;
        }
        default: value->number = 0; return true;
    }
}

// The level's per-mission tables, made afresh for m missions.
bool allocLevelTables(Level* level, int32_t m) {
    // The old tables go first, so a failure here leaves the level without either set. The new
    // count is set last, once all three allocations have worked.
    level->freeMissionTables();
    level->missionWords = static_cast<int32_t(*)[4]>(allocZeroed(sizeof(int32_t[4]) * m));
    level->missionInterrogationFlags = static_cast<uint8_t*>(allocZeroed(m));
    level->missionUncoverFlags = static_cast<uint8_t*>(allocZeroed(m));
    if (!level->missionWords || !level->missionInterrogationFlags || !level->missionUncoverFlags) {
        level->freeMissionTables();
        return false;
    }
    level->missionTableCount = m;
    return true;
}

// Values 1 to 5 and 11 of each mission go to the level's tables.
void fillLevelTables(Level* level, const LevelArchive* record) {
    for (int32_t j = 0; j < record->missionCount && j < level->missionTableCount; j++) {
        // Mission 1's values start at index 12, so its words come from 13 to 16 and its flags from
        // 17 and 23.
        const LevelValue* value = record->values + kValuesPerMission * j;
        for (int w = 0; w < 4; w++) level->missionWords[j][w] = value[1 + w].number;
        level->missionInterrogationFlags[j] = static_cast<uint8_t>(value[5].number);
        level->missionUncoverFlags[j] = static_cast<uint8_t>(value[11].number);
    }
}

// Reads block 0, the mission table, into the record and the level's
// per-mission tables: 0 or the negative code.
int32_t readMissionTable(Game* game, int32_t levelIndex, LevelArchive* record, Archive* archive) {
    // After its directory, block 0 is read strictly in sequence: the mission count, four lists for
    // each mission, a 32-bit number that is passed over, the value count, then a type byte and its
    // value in turn. A step left out would shift everything after it.
    if (readArchiveDirectory(&game->directory, archive) != 0) return -6;

    int16_t missions;
    if (!readI16(archive, &missions)) return -6;
    // More would overflow the mission records.
    if (missions < 1 || missions > kMaxMissions) return -6;
    const int32_t m = missions;
    for (int k = 0; k < kMissionSetupListCount; k++) {
        record->lists[k] = static_cast<uint16_t**>(allocZeroed(sizeof(uint16_t*) * m));
        record->listCounts[k] = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * m));
        if (!record->lists[k] || !record->listCounts[k]) return -3;
    }
    record->missionCount = m;

    for (int32_t j = 0; j < m; j++) {
        for (int k = 0; k < kMissionSetupListCount; k++) {
            uint16_t count;
            if (!readU16(archive, &count)) return -6;
            record->listCounts[k][j] = count;
            if (count == 0) continue;
            uint16_t* list = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * count));
            if (!list) return k < 2 ? -6 : -7;
            record->lists[k][j] = list;
            for (uint16_t i = 0; i < count; i++)
                if (!readU16(archive, &list[i])) return -6;
        }
    }

    Level* level = game->level;
    if (!level) return -6;
    freeBlock(record->fogColours);
    record->fogColours = static_cast<int32_t*>(allocZeroed(sizeof(int32_t) * m));
    if (!allocLevelTables(level, m) || !record->fogColours) return -6;

    int32_t unused;
    int16_t valueCount;
    if (!readI32(archive, &unused) || !readI16(archive, &valueCount)) return -6;
    // Three missions need at least 36 values. Later code indexes twelve values per mission with no
    // check of its own, and a negative count fails here too.
    if (valueCount < kValuesPerMission * m) return -6;
    const int32_t v = valueCount;
    record->valueTypes = static_cast<uint8_t*>(allocZeroed(v));
    record->values = static_cast<LevelValue*>(allocZeroed(sizeof(LevelValue) * v));
    if (!record->valueTypes || !record->values) return -6;
    // From here on the destructor walks all v values; those not yet read are zeroed and hold a
    // null text.
    record->valueCount = v;
    for (int32_t i = 0; i < v; i++) {
        int32_t code;
        if (!readU8(archive, &record->valueTypes[i])) return -6;
        if (!readValue(archive, record->valueTypes[i], &record->values[i], &code)) return code;
    }

    int32_t music = levelMusicOverride(levelIndex);
    for (int32_t j = 0; j < m; j++) {
        const int32_t first = kValuesPerMission * j;
        const LevelValue* value = record->values + first;
        // The first value of each mission must be a 32-bit number; the types of the other eleven
        // are not checked.
        if (record->valueTypes[first] != 3) return -6;
        record->fogColours[j] = value[0].number;
        MissionRecord& mission = record->missionRecords[j];
        // Values 6 to 10 become words 0 to 4. With a level override, words 0 and 5 both take it:
        // level 4 puts 39 in place of value 6. Without one, word 5 stays 0.
        for (int w = 0; w < 5; w++) mission.words[w] = value[6 + w].number;
        mission.words[5] = 0;
        if (music) {
            mission.words[0] = music;
            mission.words[5] = music;
        }
    }
    fillLevelTables(level, record);
    return 0;
}

// Reads the file's five-block directory into the record: 0 or the code.
int32_t readBlockTable(Game* game, int32_t levelIndex, LevelArchive* record) {
    FileStream* stream = FileStream::create(game->levelFileNames[levelIndex], -1, 0);
    if (!stream) return -3;
    int32_t code = 0;
    if (readFileDirectory(&game->directory, stream, 0) != 0 || game->directory.entryCount != kLevelBlockCount) {
        code = -4;
    } else {
        // A block's size is the distance to the next offset, so the directory must carry one
        // offset more than it has blocks: offsets 100 and 160 make a block of 60 bytes.
        const uint32_t* offsets = game->directory.offsets;
        for (int k = 0; k < kLevelBlockCount && code == 0; k++) {
            // Blocks follow one another inside the file.
            if (offsets[k + 1] < offsets[k] || offsets[k + 1] > static_cast<uint32_t>(stream->size)) code = -4;
            record->blockStart[k] = offsets[k];
            record->blockSize[k] = offsets[k + 1] - offsets[k];
        }
    }
    FileStream::close(&stream);
    return code;
}

// Reads block 4's directory of mission blocks: 0 or the code.
int32_t readMissionBlocks(Game* game, int32_t levelIndex, LevelArchive* record) {
    const int32_t m = record->missionCount;
    record->missionBlockOffsets = static_cast<uint32_t*>(allocZeroed(sizeof(uint32_t) * m));
    record->missionBlockSizes = static_cast<uint32_t*>(allocZeroed(sizeof(uint32_t) * m));
    if (!record->missionBlockOffsets || !record->missionBlockSizes) return -100;
    const uint32_t start = record->blockStart[4];
    if (start > 0x7FFFFFFFu) return -103;
    FileStream* stream = FileStream::create(game->levelFileNames[levelIndex], -1, static_cast<int32_t>(start));
    if (!stream) return -103;
    int32_t code = -104;
    if (readFileDirectory(&game->directory, stream, start) == 0 && game->directory.entryCount == m) {
        const uint32_t* offsets = game->directory.offsets;
        const uint64_t end = static_cast<uint64_t>(start) + record->blockSize[4];
        code = 0;
        for (int32_t j = 0; j < m; j++) {
            // Mission entries ascend inside block 4.
            if (offsets[j] < start || offsets[j + 1] < offsets[j] || offsets[j + 1] > end) code = -104;
            record->missionBlockOffsets[j] = offsets[j];
            record->missionBlockSizes[j] = offsets[j + 1] - offsets[j];
        }
    }
    FileStream::close(&stream);
    return code;
}

}  // namespace

int32_t Game::openLevelArchive(int32_t levelIndex) {
    if (levelIndex < 0 || levelIndex >= kLevelCount) return -3;
    if (levelArchives[levelIndex]) {
        // The level's tables follow the archive being opened, also when it
        // was read before for another visit. Without room for them the
        // level simply has no tables; the record itself stays good.
        LevelArchive* open = levelArchives[levelIndex];
        // Tables of the right size are reused and just refilled; another mission count has them
        // made afresh.
        if (level && (level->missionTableCount == open->missionCount || allocLevelTables(level, open->missionCount)))
            fillLevelTables(level, open);
        return 0;
    }
    LevelArchive* record = createZeroed<LevelArchive>();
    if (!record) return -2;
    // Stored before loading, because fail finds the record to destroy through this slot.
    levelArchives[levelIndex] = record;

    // A record that fails to load does not stay behind half filled.
    auto fail = [this, levelIndex](int32_t code) {
        destroyZeroed(levelArchives[levelIndex]);
        levelArchives[levelIndex] = nullptr;
        return code;
    };

    int32_t code = readBlockTable(this, levelIndex, record);
    if (code != 0) return fail(code);

    // Archive::open is given signed 32-bit numbers, so a larger start or size would turn negative
    // in the casts below.
    if (record->blockStart[0] > 0x7FFFFFFFu || record->blockSize[0] > 0x7FFFFFFFu) return fail(-5);
    Archive* archive = Archive::open(levelFileNames[levelIndex], static_cast<int32_t>(record->blockSize[0]),
                                     static_cast<int32_t>(record->blockStart[0]));
    if (!archive) return fail(-5);
    archive->openEntry(record->blockSize[0], 0, nullptr, 1);
    code = readMissionTable(this, levelIndex, record, archive);
    archive->setRaw();
    archive->position = 0;
    Archive::close(&archive);
    if (code != 0) return fail(code);

    // Needs the start of block 4 from the block table and the mission count from block 0, so it
    // comes last.
    code = readMissionBlocks(this, levelIndex, record);
    if (code != 0) return fail(code);
    return 0;
}

// Each missing piece becomes -1 or null on the way, so the single test before the return covers no
// game, no level, no open archive and a mission out of range.
int32_t missionMusic(const Game* game) {
    const int32_t index = game ? game->levelIndex() : -1;
    const LevelArchive* archive = index >= 0 ? game->levelArchives[index] : nullptr;
    const int32_t mission = game ? game->currentMission : -1;
    if (!archive || mission < 0 || mission >= archive->missionCount || mission >= kMaxMissions) return kNoMusic;
    return archive->missionRecords[mission].words[0];
}
