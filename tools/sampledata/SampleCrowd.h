// The crowd of level 1's square: three townsfolk on their own spots in its
// south-east, listed by an area item whose spots lie between them and a
// trigger zone further south. Stepping into that zone gathers them: they
// run to the spots and gesture at the hero. A second zone to the west
// disperses them, and they walk back to where they stood.
#pragma once

#include "tools/formats/LevelDataWriter.h"

#include <cstdint>

// The townsfolk (civilians of type 2 with their looks' variants) and where
// each stands.
constexpr int16_t kCrowdType = 2;
constexpr int16_t kCrowdVariants[] = {1, 19, 24};
constexpr int16_t kCrowdX[] = {2050, 2250, 2450};
constexpr int16_t kCrowdY[] = {1000, 1050, 1000};
// The area item and its spots (relative to it).
constexpr int16_t kCrowdAreaX = 2250, kCrowdAreaY = 600;
constexpr int16_t kCrowdSpotDx[] = {-200, 0, 200};
constexpr int16_t kCrowdSpotDy[] = {0, 50, 0};
// The zones that gather and disperse the crowd: circles of this radius.
constexpr int16_t kGatherZoneX = 2250, kGatherZoneY = 250;
constexpr int16_t kDisperseZoneX = 1500, kDisperseZoneY = 250;
constexpr int16_t kCrowdZoneRadius = 120;

// Adds the townsfolk, the area item, the two zones and their scripts.
void addSquareCrowd(LevelDataFile& data);
