/*
 * Builds the bytes of a whole level archive from a layout held in memory. levelArchiveFile gets
 * five blocks from levelBlocks and wraps them with barFile; the mission table and each mission
 * block are packed with the layout's parameters, while the other blocks go in without packing.
 * simpleLevelLayout fills a layout whose numbers differ from mission to mission.
 */
#include "tests/support/LevelArchiveWriter.h"

// The type byte comes first and decides the payload's width; a type outside 1 to 4 writes that
// byte alone.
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

// The order is fixed: five 32-bit values, one byte, five 16-bit values, one byte. That makes
// twelve values a mission, so three missions append 36.
std::vector<TypedValue> missionValues(int32_t fog, const std::array<int32_t, 4>& words, int32_t bankByte,
                                      const std::array<int32_t, 5>& record, int32_t progressByte) {
    std::vector<TypedValue> v{TypedValue::s32(fog)};
    for (int32_t w : words) v.push_back(TypedValue::s32(w));
    v.push_back(TypedValue::s8(bankByte));
    for (int32_t r : record) v.push_back(TypedValue::s16(r));
    v.push_back(TypedValue::s8(progressByte));
    return v;
}

Bytes missionTableBytes(const LevelFileLayout& layout) {
    ByteWriter w;
    w.append(layout.innerDirectory);
    // A negative count means the real number of setups; zero or more is written as given, so a
    // layout can state a count that differs from its contents. valueCount works the same way.
    w.i16(layout.missionCount >= 0 ? layout.missionCount : static_cast<int32_t>(layout.setups.size()));
    for (const MissionSetup& setup : layout.setups)
        for (const std::vector<uint16_t>& list : setup.lists) {
            w.u16(static_cast<uint32_t>(list.size()));
            for (uint16_t id : list) w.u16(id);
        }
    w.u32(0);
    w.i16(layout.valueCount >= 0 ? layout.valueCount : static_cast<int32_t>(layout.values.size()));
    for (const TypedValue& value : layout.values) writeTypedValue(w, value);
    return w.take();
}

Bytes rawBlockBytes(const std::vector<Bytes>& entries) { return barFile(entries); }

Bytes missionBlockArea(const std::vector<Bytes>& missionBlocks, const LzmaParams& params) {
    std::vector<Bytes> packed;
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

LevelFileLayout simpleLevelLayout(int missions) {
    LevelFileLayout layout;
    for (int j = 0; j < missions; j++) {
        layout.setups.push_back(MissionSetup{});
        // For j = 2 the words are 21 to 24, the bank byte 3, the record 201 to 205 and the
        // progress byte 0, so a value taken from another mission shows up.
        std::vector<TypedValue> v =
            missionValues(0x102030 + j, {10 * j + 1, 10 * j + 2, 10 * j + 3, 10 * j + 4}, j + 1,
                          {100 * j + 1, 100 * j + 2, 100 * j + 3, 100 * j + 4, 100 * j + 5}, j & 1);
        layout.values.insert(layout.values.end(), v.begin(), v.end());
        // A mission block starts with its three-entry directory.
        ByteWriter block;
        block.append(barFile({Bytes{1}, Bytes{2, 2}, Bytes{static_cast<uint8_t>(j)}}));
        layout.missionBlocks.push_back(block.take());
    }
    layout.rawBlocks = {Bytes{0xA0, 0xA1}, Bytes{0xB0}};
    return layout;
}
