// Writer of "level%02d.bar": a five-block directory; block 0 the packed
// mission table; block 2 raw entries behind their directory; block 4 the
// packed mission blocks behind theirs. Blocks 1 and 3 are filler. A mission
// block is its three-entry directory, the collision block, the scene
// placements and the level data file, so that a whole level loads step by
// step as the loading screen loads it.
#pragma once

#include "tools/formats/BarWriter.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelDataWriter.h"
#include "tools/formats/ModelWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A typed value of the mission table: 1 s8, 2 s16, 3 s32, 4 text; any other
// type carries nothing.
struct TypedValue {
    uint8_t type = 3;
    int32_t number = 0;
    std::string text;

    static TypedValue s8(int32_t v) { return {1, v, {}}; }
    static TypedValue s16(int32_t v) { return {2, v, {}}; }
    static TypedValue s32(int32_t v) { return {3, v, {}}; }
    static TypedValue str(const std::string& s) { return {4, 0, s}; }
    static TypedValue bare(uint8_t type) { return {type, 0, {}}; }
};
void writeTypedValue(ByteWriter& w, const TypedValue& value);

// Lists 1 to 4 of one mission's setup.
struct MissionSetup {
    std::array<std::vector<uint16_t>, 4> lists;
};

// The twelve values of one mission: fog colour (s32), the four words, the
// interrogation byte, the five record words, the uncover byte.
std::vector<TypedValue> missionValues(int32_t fog, const std::array<int32_t, 4>& words, int32_t interrogationByte,
                                      const std::array<int32_t, 5>& record, int32_t uncoverByte);

struct LevelFileLayout {
    // The unused directory at the start of block 0 (n = 1: no entries).
    Bytes innerDirectory = directoryBytes({0});
    std::vector<MissionSetup> setups;
    // The mission count as written; -1 writes setups.size().
    int32_t missionCount = -1;
    std::vector<TypedValue> values;
    // The value count as written; -1 writes values.size().
    int32_t valueCount = -1;
    Bytes block1 = Bytes(16, 0x11);
    std::vector<Bytes> rawBlocks;
    Bytes block3 = Bytes(16, 0x33);
    // Unpacked content of each mission block; each is packed into block 4.
    std::vector<Bytes> missionBlocks;
    LzmaParams params;
};

// Unpacked content of block 0.
Bytes missionTableBytes(const LevelFileLayout& layout);
// Block 2: raw directory and entries.
Bytes rawBlockBytes(const std::vector<Bytes>& entries);
// Block 4: directory and packed mission entries.
Bytes missionBlockArea(const std::vector<Bytes>& missionBlocks, const LzmaParams& params);
// The five blocks of the file, in order.
std::array<Bytes, 5> levelBlocks(const LevelFileLayout& layout);
// The whole file.
Bytes levelArchiveFile(const LevelFileLayout& layout);
// A layout of `missions` missions that opens cleanly: mission j has fog
// 0x102030 + j, words 10j+1..10j+4, interrogation byte j+1, record words 100j+1..
// 100j+5, uncover byte j & 1, and one mission block each.
LevelFileLayout simpleLevelLayout(int missions);

// A placed model of the scenery: model id, position (world units) and the
// rotation quaternion x, y, z, w (0x4000 = 1.0).
struct ScenePlacement {
    uint16_t model = 0;
    int16_t x = 0, y = 0, z = 0;
    std::array<int16_t, 4> rotation{0, 0, 0, 0x4000};
};

// What one mission block holds.
struct MissionContent {
    // The block's directory as written; unset writes the table of its three
    // sections (collision block, placements, level data).
    std::optional<Bytes> directory{};
    CollisionBlock collision;
    std::vector<ScenePlacement> placements;
    // The placement count as written; unset writes placements.size().
    std::optional<int32_t> placementCount{};
    LevelDataFile data;
};

Bytes missionBlockBytes(const MissionContent& mission);
// A level of these missions, each with simpleLevelLayout's values.
LevelFileLayout wholeLevelLayout(const std::vector<MissionContent>& missions);

// A keyframe model of one triangle part and `animations` animations of
// `frames` frames each.
Bytes keyframeModelStream(int32_t frames, int32_t animations = 1);
// The models that every level load asks for (the shadow, the markers, the
// effects and the hero's), still ones.
std::vector<ObjectLibraryItem> levelLoadModels();
