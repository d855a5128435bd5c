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

// The walls round a level's square (world units): each shows only its
// inner face, which looks along (nx, ny), so that a camera beyond that face
// sees the wall from behind and it hides nothing.
struct SampleWall {
    int16_t x0, y0, x1, y1, height;
    int8_t nx, ny;
};
std::vector<SampleWall> sampleTownWalls(int32_t level);

constexpr int32_t kSampleLevelMissions = 3;
// The level that follows the last mission: the game is over.
constexpr int16_t kGameOverLevel = 255;

// A mission's end zone: a circle north of the terrace against the north
// wall, west of the way ahead in odd missions and east of it in even ones,
// where the camera behind him sees him; where the level's town lies.
struct SampleEndZone {
    int16_t x, y, radius;
};
constexpr int16_t kSampleWestEndX = 1200, kSampleEastEndX = 2800, kSampleEndY = 3800;
SampleEndZone sampleEndZone(int32_t level, int32_t mission);

// A point on the ground or on what stands there (world units).
struct SamplePoint {
    int16_t x, y, z;
};

// The coins that lead to level 1's beam and along it, in the level's town
// before its offset: at the foot of the steps in its line, on the way over
// the terrace before the landing at the beam's end and on the pillar at its
// far end. None stands over the beam itself, where it would come between
// the camera and a hero on the square just beyond it.
std::vector<SamplePoint> sampleBeamCoins();

// The grappling hook's two anchors in the square north of the terrace,
// rings on two gallows: one to swing from (its script -1) and one on a
// crate hung from the other, which the hook pulls down. `stand` is where
// the hero stands to throw at it, facing `face` (degrees, 180 north, 90
// east).
struct SampleHookAnchor {
    SamplePoint ring;
    bool pull;
    SamplePoint stand;
    int16_t face;
};
std::vector<SampleHookAnchor> sampleHookAnchors(int32_t level);
// The place round the pull ring's stand that its mark stands over.
constexpr int16_t kSamplePullStandRadius = 100;

// What a mission sends the hero to, in its order: the goal's place (its
// zone or the anchor's ring) and the route a player takes there, from
// where he stands when the goal is marked (the start, or the goal before)
// to the goal, around what stands between. Every goal is marked while it
// is the goal: mission 0 first marks the place to pull the crate's ring
// from and, once the crate is down, its end zone; level 2's last mission
// marks its two doors and its end zone at once; the other missions their
// end zone.
struct SampleGoal {
    SampleEndZone zone;
    int16_t z;  // the height of the ground the mark stands over
    std::vector<SamplePoint> route;
};
std::vector<SampleGoal> sampleGoals(int32_t level, int32_t mission);
// The icon the marks show over a goal: the entry of the level's overhead
// icons that no character shows over its head (1 and 2 are the guards'
// alert and combat icons).
constexpr int16_t kSampleGoalIcon = 6;
// Where a mission's end leads: the level and mission started next.
struct SampleNextMission {
    int16_t level, mission;
};
SampleNextMission sampleNextMission(int32_t level, int32_t mission);

// The height of what the hero stands on at (x, y) of level 1's square:
// the ground or the top of a step, the terrace or another block up to
// 1 m high; -1 inside anything taller (a wall, a post, the houses).
int16_t sampleTownGround(int16_t x, int16_t y);

// The coins a mission places, in rows along the way its goals lead
// (sampleGoals) from its start to its end zone, each on the ground: the
// first health level and the sword's first upgrade cost 100 coins each,
// and a player who follows the missions' way finds enough for the first
// by the end of level 1 and for the second in level 2. The rows to level
// 2's last doors are the doors' own.
std::vector<SamplePoint> sampleCoins(int32_t level, int32_t mission);

// The mini-game levels: nothing but rounds of the interrogation and of the
// uncover game.
constexpr int16_t kSampleInterrogationLevel = 14;
constexpr int16_t kSampleUncoverLevel = 15;
// The town's two doors, in the north wall west of the way ahead, between
// the ledge wall and the pull's gallows (their middles' x, town units),
// the first nearer the west wall; the doors' model, a leaf of painted
// planks with its handle in a timber frame under a slate lintel.
constexpr int16_t kSampleDoorX[] = {1100, 1400};
constexpr uint16_t kSampleDoorModel = 319;
// In level 2's last mission the doors lead one into each mini-game level,
// whose rounds go on until the player leaves by the pause menu: each has
// a zone in front of it.
struct SampleMiniGameDoor {
    SampleEndZone zone;
    int16_t level;
};
std::vector<SampleMiniGameDoor> sampleMiniGameDoors(int32_t level, int32_t mission);

// The language section of a sample mission's own texts.
int32_t sampleMissionSection(int32_t level, int32_t mission);
// The texts of those sections, each mission's notice first, by id.
std::vector<std::pair<int32_t, std::string>> sampleMissionTexts();
