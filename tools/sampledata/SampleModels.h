// What the sample object library holds, for the level and the checks.
#pragma once

#include "tools/formats/Bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The hero's body: model 0, 76 parts, animations 0 to 460.
constexpr uint16_t kHeroModel = 0;
constexpr int kHeroPartCount = 76;
constexpr int kHeroAnimationCount = 461;

// A textured box of model units; `repeat` units make one texture repeat.
struct SampleBlock {
    int x0, y0, z0, x1, y1, z1;
    uint16_t texture;
    int repeat = 200;
};

// A static model of boxes (one animation of one frame).
Bytes sampleBlockModel(const std::vector<SampleBlock>& blocks);
// A model of boxes whose animation a moves each corner by motion (a,
// frame, corner) over `frames` frames; `animations` animations.
Bytes sampleAnimatedBlockModel(const std::vector<SampleBlock>& blocks, int frames, int animations,
                               const std::function<std::array<int, 3>(int, int, std::array<int, 3>)>& motion);
// The level objects' models by id: the chest and its marker, the
// pendulums' bobs (SampleObjects.cpp).
std::map<uint16_t, Bytes> levelObjectModels();
// The town's scenery models by id (made with the town, SampleLevel.cpp).
std::map<uint16_t, Bytes> townModels();

// The ids the libraries hold, ascending.
std::vector<uint16_t> sampleModelIds();
std::vector<uint16_t> sampleTextureIds();
