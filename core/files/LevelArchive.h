// What the game keeps of one opened level file: where its blocks lie, the
// mission table of block 0 and the directory of the mission blocks.
#pragma once

#include <cstdint>

constexpr int32_t kLevelBlockCount = 5;
constexpr int32_t kMaxMissions = 5;
constexpr int32_t kMissionSetupListCount = 4;
constexpr int32_t kValuesPerMission = 12;

// Six words per mission; word 0 (and 5) the level's music.
struct MissionRecord {
    int32_t words[6]{};
};

// A typed value of block 0: a number, or an owned NUL-terminated text.
struct LevelValue {
    int32_t number = 0;
    char* text = nullptr;
};

struct LevelArchive {
    // Absolute offset and byte size of blocks 0 to 4 of the file.
    uint32_t blockStart[kLevelBlockCount]{};
    uint32_t blockSize[kLevelBlockCount]{};
    // Absolute offset and size of each mission's entry in block 4.
    uint32_t* missionBlockOffsets = nullptr;
    uint32_t* missionBlockSizes = nullptr;
    // Value 0 of each mission.
    int32_t* fogColours = nullptr;
    int32_t valueCount = 0;
    uint8_t* valueTypes = nullptr;
    LevelValue* values = nullptr;
    // Lists 1 to 4 of each mission's setup: one u16 list per mission (null
    // when empty) and one count per mission.
    uint16_t** lists[kMissionSetupListCount]{};
    uint16_t* listCounts[kMissionSetupListCount]{};
    int32_t missionCount = 0;
    MissionRecord missionRecords[kMaxMissions]{};

    // Frees what the record owns; the caller frees the record.
    ~LevelArchive();
};

struct Game;

// A mission that plays no music.
constexpr int32_t kNoMusic = -1;
// The current mission's music: word 0 of its record in the level's
// archive, or kNoMusic without an open archive or such a mission.
int32_t missionMusic(const Game* game);
