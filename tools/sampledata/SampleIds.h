// Ids that more than one file of the sample set shares: the texts of level
// 1 mission 0 and the textures of the town.
#pragma once

#include <cstdint>

// Section 3 holds level 1 mission 0's texts.
constexpr int32_t kMissionSection = 3;
constexpr int32_t kMissionText = kMissionSection * 1024;
// The message the town's trigger script shows.
constexpr int32_t kNoticeText = kMissionText + 0;
// The message the hook's pull brings up as the crate comes down.
constexpr int32_t kCrateDownText = kMissionText + 9;
// The notice by the hanging rope: how to catch it, climb it and let go.
constexpr int32_t kRopeText = kMissionText + 16;
// Frames the notice stays up.
constexpr int16_t kNoticeFrames = 90;
// Where level 1's sword guard stands (world units).
constexpr int16_t kSampleGuardX = 3200, kSampleGuardY = 2500;
// Where level 1's beam leaves the terrace's east edge, its top 1 m up, to
// run 6 m along +x to the pillar; and the top step of the steps that climb
// east onto the terrace's west end in its line.
constexpr int16_t kSampleBeamX = 2200, kSampleBeamY = 2500, kSampleBeamZ = 100, kSampleBeamLength = 600;
constexpr int16_t kSampleBeamStepsTopX = 1575;
// The steps' foot, where their first riser stands on the square, and how
// far they reach either side of the beam's line; the painted way runs
// the last 3 m up to their foot, this far either side of it.
constexpr int16_t kSampleBeamStepsFootX = 1400, kSampleBeamStepsHalfWidth = 70;
constexpr int16_t kSampleWayHalfWidth = 45, kSampleWayLeadIn = 300;

// The hero's texture: material 1 of model 0, his variant's filter.
constexpr uint16_t kHeroTexture = 1;
// Textures of the town's scenery, of ids no figure wears (the scenery marks
// its own textures when it loads).
constexpr uint16_t kCobbleTexture = 201;
constexpr uint16_t kPlasterTexture = 202;
constexpr uint16_t kTimberTexture = 203;
constexpr uint16_t kRoofTexture = 204;
constexpr uint16_t kStoneTexture = 205;
// The steel of the swords and the markers.
constexpr uint16_t kSteelTexture = 206;
// The sky round the town, from the hills on the horizon up.
constexpr uint16_t kSkyTexture = 207;
// The soft dark blob under the characters (a texture with alpha).
constexpr uint16_t kShadowTexture = 208;
// The town's second plaster and the outskirts' slate roofs.
constexpr uint16_t kOchreTexture = 209;
constexpr uint16_t kSlateTexture = 210;
// The canal along the south wall.
constexpr uint16_t kWaterTexture = 211;
// Hemp rope: the lashing that binds the hanging rope to its gallows.
constexpr uint16_t kRopeTexture = 223;
// The doors in the north wall: painted planks with iron straps and the
// plate of the handle.
constexpr uint16_t kDoorTexture = 213;
// The way painted from the steps to the beam: stone with white arrowheads
// pointing along it.
constexpr uint16_t kWayTexture = 214;
// The goals' mark and the arrow at the screen's edge that points toward
// it: textures of their own, worn by nothing else.
constexpr uint16_t kMarkTexture = 230;
constexpr uint16_t kEdgeArrowTexture = 231;

// The chest of level 1 and the marker over it.
constexpr uint16_t kSampleChestModel = 160;
constexpr uint16_t kSampleChestMarkerModel = 164;
