// Writers of the three model streams of "objectslib.bar" and of the
// library itself, for fixtures. Counts the readers check are derived from
// the contents unless a test sets them on purpose.
#pragma once

#include "tools/formats/Bytes.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- Keyframe model (kind bytes 0, 0) ----

struct KeyframeFaceLayout {
    int16_t a = 0, b = 1, c = 2;
    uint16_t texture = 0;
    uint8_t paletteRow = 0;            // run mode with face flag 0x08 only
    std::array<int16_t, 6> uv{};       // u, v of a, b, c
    std::array<uint32_t, 3> colours{};  // u32 colours, or u16 packed ones in run mode
    int16_t extra = 0;
};

struct KeyframePartLayout {
    int16_t vertexCount = 3;
    int16_t extraCount = 0;
    std::string name = "part";
    uint8_t flags = 0x01;
    std::vector<KeyframeFaceLayout> faces;
    // Run headers (length, flags) in the order the reader takes them; empty
    // in run mode: one run over all faces with the part flags' low bits.
    std::vector<std::pair<int16_t, uint8_t>> runs;
};

struct KeyframeAnimationLayout {
    std::string name = "anim";
    // Each frame: the root vector, the parts' vertices and extra points
    // (3 values each), then 7 values per tag.
    std::vector<std::vector<int16_t>> frames;
    // Packing run headers (length, mode) of every frame when the last part
    // has run mode; empty: one int16 run over all vectors.
    std::vector<std::pair<int16_t, uint8_t>> runs;
};

struct KeyframeModelLayout {
    std::vector<KeyframePartLayout> parts;
    std::vector<KeyframeAnimationLayout> animations;
    int8_t tagCount = 0;
    // -1: the sum over the parts.
    int32_t vertexTotal = -1;
    int32_t faceTotal = -1;
    int32_t extraTotal = -1;
};

Bytes writeKeyframeModel(const KeyframeModelLayout& layout);

// ---- Faces and tracks of the skeletal and version-2 formats ----

struct ModelFaceLayout {
    int16_t a = 0, b = 1, c = 2;
    int16_t material = 0;
    std::array<int16_t, 6> uv{};
    std::array<uint32_t, 3> colours{};
};

struct TrackKeyLayout {
    uint32_t time = 0;
    std::array<int32_t, 3> value{};  // alpha; u, v; the colour in value[0]
};

struct TrackLayout {
    int16_t material = 0;  // alpha tracks
    std::vector<TrackKeyLayout> keys;
};

struct PartTracksLayout {
    int32_t alphaKeys = -1;  // the header's alpha key total; -1: the keys given
    std::vector<TrackLayout> alpha;
    std::vector<int16_t> texCoordCorners;  // three per face
    std::vector<TrackLayout> texCoord;
    std::vector<int16_t> colourCorners;
    std::vector<TrackLayout> colour;
};

// ---- Skeletal model (0x66, 0, version 1) ----

struct InfluenceLayout {
    int16_t bone = 0;
    int16_t weight = 8192;  // as stored: a byte in compact form, times 64 when read
    int16_t x = 0, y = 0, z = 0;
};

struct SkeletalTagLayout {
    int16_t bone = 0;  // skinned parts only
    int16_t x = 0, y = 0, z = 0;
    std::array<int16_t, 4> rotation{0, 0, 0, 4096};  // oriented tags
    int16_t keyCount = 0;  // keys written as zeros
};

struct OwnTrackFrameLayout {
    int32_t t[3] = {0, 0, 0};
    int16_t rotation[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
};

struct SkeletalPartLayout {
    bool skinned = true;
    int16_t flags = 0x001;
    std::vector<ModelFaceLayout> faces;
    // Skinned: the influences of each vertex.
    std::vector<std::vector<InfluenceLayout>> skin;
    int32_t influenceTotal = -1;  // -1: the sum
    // Rigid.
    std::vector<std::array<int16_t, 3>> vertices;
    int16_t link = 0;  // > 0 a part, 0 a bone, < 0 the root (no index)
    int16_t linkIndex = 0;
    std::array<int16_t, 3> translation{};
    std::array<int16_t, 4> rotation{0, 0, 0, 4096};
    int16_t ownTrackFlag = 0;
    int16_t ownTrackFrameCount = -1;  // -1: the frames given
    std::vector<OwnTrackFrameLayout> ownTrack;
    uint32_t secondFormLength = 0;  // flag 0x200: the skipped bytes
    std::vector<SkeletalTagLayout> pointTags, orientedTags;
    PartTracksLayout tracks;
};

struct SkeletalBoneLayout {
    int16_t rotationParent = 0, translationParent = 0;
    int16_t x = 0, y = 0, z = 0;
};

struct QuaternionLayout {
    int16_t x = 0, y = 0, z = 0, w = 4096;
};

struct SkeletalAnimationLayout {
    uint32_t start = 0, end = 0;
    int16_t firstKey = 0, keyCount = 0;
    int32_t wideCount = -1;  // -1: the wide entries written
    // Per key k > 0 its mask (key 0 is all ones).
    std::vector<uint32_t> masks;
    // Per key, per bone 1 .. bones - 1: written wide or as four bytes.
    std::vector<std::vector<QuaternionLayout>> entries;
};

struct SkeletalKeyLayout {
    std::array<int16_t, 3> translation{};
    QuaternionLayout rotation;
};

struct SkeletalModelLayout {
    int16_t bones = 1;
    std::vector<SkeletalBoneLayout> boneTable;  // bones 1 .. bones - 1
    std::vector<SkeletalAnimationLayout> animations;
    std::vector<SkeletalKeyLayout> keys;
    std::vector<SkeletalPartLayout> parts;
    bool compactWeights = false;  // influences in the 8-byte form
    int32_t pointTagTotal = -1, orientedTagTotal = -1;
    // A box table after the parts (an int16, then the boxes).
    bool withBoxes = false;
    std::vector<std::array<int16_t, 6>> boxes;
    // Pads the stream with zeros up to this size.
    size_t padTo = 0;
};

Bytes writeSkeletalModel(const SkeletalModelLayout& layout);

// ---- Keyframe model version 2 (0x66, 0, version 2) ----

struct KeyframeV2PartLayout {
    int16_t flags = 0x001;
    int16_t vertexCount = 3;
    int16_t extraCount = 0;
    int16_t tagCount = 0;
    std::vector<ModelFaceLayout> faces;
    // Each frame: 3 values per vertex, then per extra point, then 7 per tag.
    std::vector<std::vector<int16_t>> frames;
    PartTracksLayout tracks;
};

struct KeyframeV2AnimationLayout {
    uint32_t start = 0, end = 0;
    int16_t firstFrame = 0, frameCount = 0;
};

struct KeyframeModelV2Layout {
    std::vector<KeyframeV2AnimationLayout> animations;
    std::vector<SkeletalKeyLayout> keys;
    std::vector<KeyframeV2PartLayout> parts;
};

Bytes writeKeyframeModelV2(const KeyframeModelV2Layout& layout);

// ---- "objectslib.bar" ----

struct ObjectLibraryItem {
    uint16_t id;
    Bytes stream;  // the unpacked model stream ("X" for an empty item)
};

// The library directory and the packed items; an item above 150,000 bytes
// is split into blocks on consecutive rows (each further row taking the
// next id, which must stay below the following item's). A last row with id
// 65535 ends the last entry.
Bytes writeObjectLibrary(const std::vector<ObjectLibraryItem>& items);

// A one-triangle keyframe model with one animation of one frame: a still
// model, which an entity bakes and draws without a player.
Bytes stillKeyframeModel();
// A keyframe model of `parts` one-triangle parts and `animations`
// animations of `frames` frames; every part spans -half..half on x and y and
// 0..height up, so that its box is that. One frame of one animation makes
// it a still model.
Bytes boxPartsModel(int32_t parts, int32_t animations, int32_t frames, int16_t half, int16_t height);
// "objectslib.bar" with a still model under each id.
Bytes stillModelLibrary(std::vector<uint16_t> ids);
// The models the level's hero is made of: his body and his attachments.
std::vector<uint16_t> heroModelIds();
