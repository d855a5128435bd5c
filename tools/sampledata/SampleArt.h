// The art of what the level shows besides the town and the figures: the
// characters' overhead icons and the goals' other signs, coins and
// pickups, bombs and blasts, sparks and blood, the checkpoint's pieces,
// the props' paints, and the textures the game asks for by id for its
// trails, prints, dust, flashes and overlays.
#pragma once

#include "tools/formats/Bytes.h"
#include "tools/formats/TextureWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// Textures of ids of their own, worn by nothing but what names them.
constexpr uint16_t kBrassTexture = 232;       // gold paint: hilts, bands, stars
constexpr uint16_t kCoinTexture = 233;        // a coin's face
constexpr uint16_t kAlertTexture = 234;       // the alert's red paint
constexpr uint16_t kWatchSignTexture = 235;   // an open eye
constexpr uint16_t kTalkSignTexture = 236;    // a speech bubble
constexpr uint16_t kFetchSignTexture = 237;   // a key
constexpr uint16_t kTargetSignTexture = 238;  // a ring with a cross: a foe to beat
constexpr uint16_t kSearchSignTexture = 239;  // a magnifying glass
constexpr uint16_t kDoorSignTexture = 240;    // an open door: a way in
constexpr uint16_t kRubyTexture = 241;        // the health pickup's red stone
constexpr uint16_t kIronTexture = 242;        // bombs, the trap's blade
constexpr uint16_t kScalesTexture = 243;      // the snake
constexpr uint16_t kBottleTexture = 244;      // green glass
constexpr uint16_t kBullseyeTexture = 245;    // the knife target's rings
constexpr uint16_t kEmberTexture = 246;       // glowing red: fire in a stash

// The textures of this file by id: those above and the ones the game asks
// for by number (sparks 144, blood 145, prints 158, blast 159, flame 160,
// the checkpoint's band 161 and cap 162, the prompt's flash 180, the
// screen's flash 154 and its hurt edges 133, the trails 39 and 45, the
// dust of jumps and landings 80 to 84), ascending.
std::vector<uint16_t> artTextureIds();
// A paint with a dark rim round its edge and broad bands of shine across
// it, from its deep shade to its light one (32 texels a side).
TextureImage paintTexture(std::array<int, 3> rim, std::array<int, 3> deep, std::array<int, 3> light);
TextureImage artTexture(uint16_t id);

// The models of this file by id: the overhead icons, the coin, the pickup
// effects, the bombs and blasts, the hit sparks, the dazed stars, the
// checkpoint's pieces.
std::map<uint16_t, Bytes> artModels();

// A gem of six facets round the vertical axis between `z0` and `z1`,
// widest (`radius`) in the middle, that bobs `bob` units over four frames.
Bytes bobbingGemModel(int radius, int z0, int z1, uint16_t texture, int bob);
