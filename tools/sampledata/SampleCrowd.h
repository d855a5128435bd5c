// The crowd of level 1's square: three townsfolk on their own spots in its
// south, listed by an area item whose spots lie between them and a trigger
// zone further south. Stepping into that zone gathers them: they
// run to the spots and gesture at the hero. A second zone to the west
// disperses them, and they walk back to where they stood.
#pragma once

#include "tools/formats/LevelDataWriter.h"

#include <cstdint>

// The townsfolk (civilians of type 2 with their looks' variants) and where
// each stands: south of the crates, out of the way of the hero's first
// steps.
constexpr int16_t kCrowdType = 2;
constexpr int16_t kCrowdVariants[] = {1, 19, 24};
constexpr int16_t kCrowdX[] = {2250, 2420, 2590};
constexpr int16_t kCrowdY[] = {600, 640, 600};
// The area item and its spots (relative to it), 2 m south of them.
constexpr int16_t kCrowdAreaX = 2420, kCrowdAreaY = 400;
constexpr int16_t kCrowdSpotDx[] = {-170, 0, 170};
constexpr int16_t kCrowdSpotDy[] = {0, 30, 0};
// The zones that gather and disperse the crowd: circles of this radius by
// the south wall, the first 2.5 m south of the spots.
constexpr int16_t kGatherZoneX = 2420, kGatherZoneY = 150;
constexpr int16_t kDisperseZoneX = 1700, kDisperseZoneY = 200;
constexpr int16_t kCrowdZoneRadius = 100;

// Adds the townsfolk, the area item, the two zones and their scripts.
void addSquareCrowd(LevelDataFile& data);
