// The models of the props that level 1's town places: jars, crates, the
// snake's basket, the health pickup, the item stashes, the shootable trap
// with its effect and the target beside it.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <map>

// Models the town's items name (the pickups, the stashes' 72 to 77 and the
// trap's effect 57 have the ids the game gives them).
constexpr uint16_t kSampleJarModel = 110;
constexpr uint16_t kSampleCrateModel = 111;
constexpr uint16_t kSampleTrapBaseModel = 112;
constexpr uint16_t kSampleTrapMechanismModel = 113;
constexpr uint16_t kSampleTargetModel = 114;
constexpr uint16_t kSampleSnakeModel = 16;
constexpr uint16_t kSampleHealthModel = 94;
constexpr uint16_t kSampleCoinModel = 92;

// Where the town places them (SampleLevel.cpp), for the play test: a lane
// north along x = 3000 with a jar in the way, a row of collectibles, a
// volume that pushes east and a checkpoint marker at its end.
constexpr int16_t kPropLane = 3000;
constexpr int16_t kLaneStartY = 900;
constexpr int16_t kLaneJarY = 1150;
constexpr int16_t kCollectibleRow[] = {1350, 1450, 1550, 1650};
constexpr int16_t kPushY = 1800;
constexpr int16_t kPushStrength = 10;  // hundredths of a metre a tick
constexpr int16_t kMarkerY = 2150;
constexpr int16_t kMarkerBand = 250;

// The prop kind of a placed coin (kSampleCoinModel, the model the pool's
// collectibles wear).
constexpr int32_t kSampleCoinKind = 0x100;

// Every prop model by id.
std::map<uint16_t, Bytes> samplePropModels();
