// What the sample object library holds, for the level and the checks.
#pragma once

#include "tools/formats/Bytes.h"
#include "tools/formats/TextureWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The hero's body: model 0, the figures' model (SampleFigures.h), whose
// animations 0 to 460 are those he and the characters play.
constexpr uint16_t kHeroModel = 0;
constexpr int kHeroAnimationCount = 461;

// A 15-bit colour of 8-bit channels.
uint16_t rgb15(int r, int g, int b);
// A deterministic speckle of 0..3 for texel (x, y) and a seed.
int speckle(int x, int y, int seed);
// A square texture of one palette (of up to 256 entries) whose texel (x, y)
// `texel` gives, row by row from the top.
TextureImage paletteTexture(uint16_t side, uint8_t format, std::vector<uint16_t> palette, const std::function<uint8_t(int, int)>& texel);

// The normal of triangle a, b, c: the cross product of its edges from a.
std::array<int64_t, 3> triangleNormal(const std::array<int, 3>& a, const std::array<int, 3>& b, const std::array<int, 3>& c);
// How a face of normal n takes a light from above, ahead and the left:
// 0 (turned away) to 100 (facing it).
int64_t faceLight(const std::array<int64_t, 3>& n);

// The faces of a box, as its corner numbers (bit 0 x, bit 1 y, bit 2 z),
// each quad counter-clockwise seen from outside.
enum BoxFace : int { kBoxTop, kBoxBottom, kBoxPlusX, kBoxMinusX, kBoxBack, kBoxFront, kBoxFaceCount };
const std::array<std::array<int, 4>, kBoxFaceCount>& boxFaces();
// The two triangles of face quad q, as indices into q.
constexpr std::array<std::array<int, 3>, 2> kQuadTriangles = {{{0, 1, 2}, {0, 2, 3}}};

// A textured box of model units; `repeat` units make one texture repeat
// (`repeatHeight` upward, when not 0). Only the faces in `faces` (a bit per
// BoxFace) are drawn: a wall the camera may see from behind shows its
// inner side alone.
struct SampleBlock {
    int x0, y0, z0, x1, y1, z1;
    uint16_t texture;
    int repeat = 200;
    int repeatHeight = 0;
    uint8_t faces = 0x3F;
};

// A triangle of a model beside its boxes: its corners (model units),
// counter-clockwise seen from the side it shows, with their texture
// coordinates.
struct SampleFacet {
    std::array<std::array<int, 3>, 3> corners;
    std::array<std::array<int16_t, 2>, 3> uv;
    uint16_t texture;
};

// A static model of boxes and loose triangles (one animation of one frame).
Bytes sampleBlockModel(const std::vector<SampleBlock>& blocks, const std::vector<SampleFacet>& facets = {});
// Where frame k of animation a puts a corner of part p (model units).
using SamplePose = std::function<std::array<int, 3>(int animation, int frame, int part, std::array<int, 3> corner)>;
// A model of parts, each of boxes, with `animations` animations of `frames`
// frames posed by `pose`.
Bytes samplePartsModel(const std::vector<std::vector<SampleBlock>>& parts, int animations, int frames, const SamplePose& pose);
// The level objects' models by id: the chest and its marker, the
// pendulums' bobs and the lift's slab (SampleObjects.cpp).
std::map<uint16_t, Bytes> levelObjectModels();
// The town's scenery models by id (made with the town, SampleLevel.cpp).
std::map<uint16_t, Bytes> townModels();

// The ids the libraries hold, ascending.
std::vector<uint16_t> sampleModelIds();
std::vector<uint16_t> sampleTextureIds();
