// The level objects of level 1: a hanging rope, a lift on three path
// items, a harmless pendulum, a zone whose script drops a bomb, and a
// chest with a waypoint in front of it.
#pragma once

#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelDataWriter.h"

// Appends the objects' items and scripts to the level's data.
void addLevelObjects(LevelDataFile& data);
// Appends the lift's collision box.
void addLevelObjectBoxes(CollisionBlock& block);

// Where the objects stand (world units), for the play checks.
constexpr int16_t kSampleRopeX = 2600, kSampleRopeY = 1500, kSampleRopeZ = 450;
constexpr int16_t kSampleLiftX = 1300, kSampleLiftY = 2100;
constexpr int16_t kSamplePendulumX = 1200, kSamplePendulumY = 1500, kSamplePendulumZ = 350;
constexpr int16_t kSampleBombZoneX = 2300, kSampleBombZoneY = 1800;
constexpr int16_t kSampleChestX = 3000, kSampleChestY = 1900;
