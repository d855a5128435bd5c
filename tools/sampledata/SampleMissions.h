// The missions of the sample levels 1 and 2: three each, every one a
// variant of the town whose end zone leads on to the next; the last one
// of level 2 ends the game.
#pragma once

#include "tools/formats/LevelArchiveWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Where a level's town lies: level 1's square from the origin, level 2's
// tens of metres off in x and y, so that the game meets a level whose
// geometry does not surround the origin.
struct SampleOffset {
    int16_t x, y;
};
SampleOffset sampleLevelOffset(int32_t level);

// Level 1 mission 0's town (SampleLevel.cpp): its collision, its scenery
// and its items, every one of them moved by `shift`.
MissionContent sampleTownMission(SampleOffset shift = {0, 0});

constexpr int32_t kSampleLevelMissions = 3;
// The level that follows the last mission: the game is over.
constexpr int16_t kGameOverLevel = 255;

// A mission's end zone: a circle by the square's north wall, west of the
// terrace in odd missions and east of it in even ones, clear of the hero's
// way north from his start; where the level's town lies.
struct SampleEndZone {
    int16_t x, y, radius;
};
SampleEndZone sampleEndZone(int32_t level, int32_t mission);
// Where a mission's end leads: the level and mission started next.
struct SampleNextMission {
    int16_t level, mission;
};
SampleNextMission sampleNextMission(int32_t level, int32_t mission);

// The mini-game levels: nothing but rounds of the interrogation and of the
// uncover game.
constexpr int16_t kSampleInterrogationLevel = 14;
constexpr int16_t kSampleUncoverLevel = 15;
// Level 1 mission 2 has a door by the south wall into each mini-game
// level, whose rounds go on until the player leaves by the pause menu.
struct SampleMiniGameDoor {
    SampleEndZone zone;
    int16_t level;
};
std::vector<SampleMiniGameDoor> sampleMiniGameDoors(int32_t level, int32_t mission);

// The language section of a sample mission's own texts.
int32_t sampleMissionSection(int32_t level, int32_t mission);
// The texts of those sections, each mission's notice first, by id.
std::vector<std::pair<int32_t, std::string>> sampleMissionTexts();
