// Ids that more than one file of the sample set shares: the texts of level
// 1 mission 0 and the textures of the town.
#pragma once

#include <cstdint>

// Section 3 holds level 1 mission 0's texts.
constexpr int32_t kMissionSection = 3;
constexpr int32_t kMissionText = kMissionSection * 1024;
// The message the town's trigger script shows.
constexpr int32_t kNoticeText = kMissionText + 0;
// Frames the notice stays up.
constexpr int16_t kNoticeFrames = 90;

// Textures of the town's scenery (the fixed set the spawner marks holds
// them, so they load with every level).
constexpr uint16_t kHeroTexture = 1;
constexpr uint16_t kCobbleTexture = 2;
constexpr uint16_t kPlasterTexture = 3;
constexpr uint16_t kTimberTexture = 4;
constexpr uint16_t kRoofTexture = 5;
constexpr uint16_t kStoneTexture = 6;
// The steel of the swords and the markers.
constexpr uint16_t kSteelTexture = 8;

// The chest of level 1 and the marker over it.
constexpr uint16_t kSampleChestModel = 160;
constexpr uint16_t kSampleChestMarkerModel = 164;
