#include "tests/support/LevelArchiveWriter.h"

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

std::vector<TypedValue> missionValues(int32_t fog, const std::array<int32_t, 4>& words, int32_t bankByte,
                                      const std::array<int32_t, 5>& record, int32_t progressByte) {
    std::vector<TypedValue> v{TypedValue::s32(fog)};
    for (int32_t w : words) v.push_back(TypedValue::s32(w));
    v.push_back(TypedValue::s8(bankByte));
    for (int32_t r : record) v.push_back(TypedValue::s16(r));
    v.push_back(TypedValue::s8(progressByte));
    return v;
}

Bytes missionTableBytes(const LevelArchiveSpec& spec) {
    ByteWriter w;
    w.append(spec.innerDirectory);
    w.i16(spec.missionCount >= 0 ? spec.missionCount : static_cast<int32_t>(spec.setups.size()));
    for (const MissionSetup& setup : spec.setups)
        for (const std::vector<uint16_t>& list : setup.lists) {
            w.u16(static_cast<uint32_t>(list.size()));
            for (uint16_t id : list) w.u16(id);
        }
    w.u32(0);
    w.i16(spec.valueCount >= 0 ? spec.valueCount : static_cast<int32_t>(spec.values.size()));
    for (const TypedValue& value : spec.values) writeTypedValue(w, value);
    return w.take();
}

Bytes rawBlockBytes(const std::vector<Bytes>& entries) { return barFile(entries); }

Bytes missionBlockArea(const std::vector<Bytes>& missionBlocks, const LzmaParams& params) {
    std::vector<Bytes> packed;
    for (const Bytes& block : missionBlocks) packed.push_back(packEntry(block, params));
    return barFile(packed);
}

std::array<Bytes, 5> levelBlocks(const LevelArchiveSpec& spec) {
    return {packEntry(missionTableBytes(spec), spec.params), spec.block1, rawBlockBytes(spec.rawBlocks), spec.block3,
            missionBlockArea(spec.missionBlocks, spec.params)};
}

Bytes levelArchiveFile(const LevelArchiveSpec& spec) {
    std::array<Bytes, 5> blocks = levelBlocks(spec);
    return barFile(std::vector<Bytes>(blocks.begin(), blocks.end()));
}

LevelArchiveSpec simpleLevelSpec(int missions) {
    LevelArchiveSpec spec;
    for (int j = 0; j < missions; j++) {
        spec.setups.push_back(MissionSetup{});
        std::vector<TypedValue> v =
            missionValues(0x102030 + j, {10 * j + 1, 10 * j + 2, 10 * j + 3, 10 * j + 4}, j + 1,
                          {100 * j + 1, 100 * j + 2, 100 * j + 3, 100 * j + 4, 100 * j + 5}, j & 1);
        spec.values.insert(spec.values.end(), v.begin(), v.end());
        // A mission block starts with its three-entry directory.
        ByteWriter block;
        block.append(barFile({Bytes{1}, Bytes{2, 2}, Bytes{static_cast<uint8_t>(j)}}));
        spec.missionBlocks.push_back(block.take());
    }
    spec.rawBlocks = {Bytes{0xA0, 0xA1}, Bytes{0xB0}};
    return spec;
}
