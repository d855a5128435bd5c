/*
 * Assembles a level file from the inside out. wholeLevelLayout turns mission contents into
 * unpacked mission blocks and a shared list of table values; levelBlocks later packs these with
 * the layout's parameters, and levelArchiveFile puts the five blocks behind one directory. A
 * layout can therefore still be changed between the two stages, and counts set in it replace the
 * written number without changing the data that follows. The last functions supply small models to
 * go with such levels.
 */
#include "tools/formats/LevelArchiveWriter.h"

#include "tools/formats/ModelWriter.h"

#include <algorithm>

// The type byte goes first and fixes the width of what follows: 1, 2 or 4 bytes, or a 16-bit
// length and the text.
void writeTypedValue(ByteWriter& w, const TypedValue& value) {
    w.u8(value.type);
    switch (value.type) {
        case 1: w.u8(static_cast<uint32_t>(value.number)); break;
        case 2: w.i16(value.number); break;
        case 3: w.i32(value.number); break;
        case 4: w.u16(static_cast<uint32_t>(value.text.size())).text(value.text); break;
        default: break;
    }
}

// The values carry no names, so their order identifies them: 1 + 4 + 1 + 5 + 1 = 12 for a mission.
std::vector<TypedValue> missionValues(int32_t fog, const std::array<int32_t, 4>& words, int32_t interrogationByte,
                                      const std::array<int32_t, 5>& record, int32_t uncoverByte) {
    std::vector<TypedValue> v{TypedValue::s32(fog)};
    for (int32_t w : words) v.push_back(TypedValue::s32(w));
    v.push_back(TypedValue::s8(interrogationByte));
    for (int32_t r : record) v.push_back(TypedValue::s16(r));
    v.push_back(TypedValue::s8(uncoverByte));
    return v;
}

Bytes missionTableBytes(const LevelFileLayout& layout) {
    ByteWriter w;
    w.append(layout.innerDirectory);
    w.i16(layout.missionCount >= 0 ? layout.missionCount : static_cast<int32_t>(layout.setups.size()));
    // An empty list still writes its zero count, so a setup with four empty lists takes 8 bytes
    // and the next setup stays in step.
    for (const MissionSetup& setup : layout.setups)
        for (const std::vector<uint16_t>& list : setup.lists) {
            w.u16(static_cast<uint32_t>(list.size()));
            for (uint16_t id : list) w.u16(id);
        }
    w.u32(0);
    // This counts the values of the whole level together, not of one mission: two missions of
    // twelve values give 24.
    w.i16(layout.valueCount >= 0 ? layout.valueCount : static_cast<int32_t>(layout.values.size()));
    for (const TypedValue& value : layout.values) writeTypedValue(w, value);
    return w.take();
}

Bytes rawBlockBytes(const std::vector<Bytes>& entries) { return barFile(entries); }

Bytes missionBlockArea(const std::vector<Bytes>& missionBlocks, const LzmaParams& params) {
    std::vector<Bytes> packed;
    // Blocks are packed separately before barFile joins them, so the directory in front describes
    // packed entries.
    for (const Bytes& block : missionBlocks) packed.push_back(packEntry(block, params));
    return barFile(packed);
}

std::array<Bytes, 5> levelBlocks(const LevelFileLayout& layout) {
    return {packEntry(missionTableBytes(layout), layout.params), layout.block1, rawBlockBytes(layout.rawBlocks), layout.block3,
            missionBlockArea(layout.missionBlocks, layout.params)};
}

Bytes levelArchiveFile(const LevelFileLayout& layout) {
    std::array<Bytes, 5> blocks = levelBlocks(layout);
    return barFile(std::vector<Bytes>(blocks.begin(), blocks.end()));
}

LevelFileLayout wholeLevelLayout(const std::vector<MissionContent>& missions) {
    LevelFileLayout layout;
    for (size_t m = 0; m < missions.size(); m++) {
        const int32_t j = static_cast<int32_t>(m);
        layout.setups.push_back(MissionSetup{});
        std::vector<TypedValue> v =
            missionValues(0x102030 + j, {10 * j + 1, 10 * j + 2, 10 * j + 3, 10 * j + 4}, j + 1,
                          {100 * j + 1, 100 * j + 2, 100 * j + 3, 100 * j + 4, 100 * j + 5}, j & 1);
        // Values of successive missions run on in one list. Mission 2, for example, adds fog
        // 0x102032, words 21 to 24, byte 3, record words 201 to 205 and uncover byte 0.
        layout.values.insert(layout.values.end(), v.begin(), v.end());
        layout.missionBlocks.push_back(missionBlockBytes(missions[m]));
    }
    layout.rawBlocks = {Bytes{0xA0, 0xA1}, Bytes{0xB0}};
    return layout;
}

LevelFileLayout simpleLevelLayout(int missions) {
    // The number must not be negative: the cast to size_t would turn -1 into an enormous vector
    // size.
    return wholeLevelLayout(std::vector<MissionContent>(static_cast<size_t>(missions)));
}

Bytes missionBlockBytes(const MissionContent& mission) {
    ByteWriter placements;
    placements.u16(static_cast<uint32_t>(mission.placementCount ? *mission.placementCount
                                                                : static_cast<int32_t>(mission.placements.size())));
    for (const ScenePlacement& p : mission.placements) {
        placements.u16(p.model).i16(p.x).i16(p.y).i16(p.z);
        for (int16_t q : p.rotation) placements.i16(q);
    }
    // The sections are built before anything is written, because the directory stands in front of
    // them and is made from them. A placement takes 16 bytes, so n of them make a section of 2 +
    // 16n.
    const Bytes sections[3] = {collisionBlockBytes(mission.collision), placements.take(), levelDataBytes(mission.data)};
    ByteWriter w;
    w.append(mission.directory ? *mission.directory : directoryFor({sections[0], sections[1], sections[2]}));
    for (const Bytes& section : sections) w.append(section);
    return w.take();
}

// Frames differ in their first number, which is the frame's index: frame 3 starts with 3.
// Animations are copies of one another, and the part has a single default face.
Bytes keyframeModelStream(int32_t frames, int32_t animations) {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.faces.push_back(KeyframeFaceLayout{});
    layout.parts.push_back(part);
    for (int32_t a = 0; a < animations; a++) {
        KeyframeAnimationLayout animation;
        for (int32_t f = 0; f < frames; f++)
            animation.frames.push_back({static_cast<int16_t>(f), 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0});
        layout.animations.push_back(animation);
    }
    return writeKeyframeModel(layout);
}

std::vector<ObjectLibraryItem> levelLoadModels() {
    std::vector<ObjectLibraryItem> items;
    // The shadow, the checkpoint markers, the objective arrow, the overhead
    // icons, the hit and weapon effects, and the falling bombs and their blasts.
    for (uint16_t id : {22, 36, 167, 168, 169, 65, 67, 68, 87, 88, 89, 90, 91, 149, 163, 170, 55, 54, 52, 29})
        items.push_back(ObjectLibraryItem{id, keyframeModelStream(1)});
    // The hero is made at the first load step: his body and attachments.
    for (uint16_t id : heroModelIds()) items.push_back(ObjectLibraryItem{id, stillKeyframeModel()});
    // Neither source list can be relied on for id order, the first one being out of order as
    // written, so they are sorted together. Duplicates would remain.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return items;
}
