// The 25,600-byte save record.
#pragma once

#include <cstdint>

constexpr int kSaveBufferSize = 25600;

struct SaveBuffer {
    uint8_t record[kSaveBufferSize] = {};

    SaveBuffer() = default;
    virtual ~SaveBuffer();
    // 0 when ready.
    int32_t init();
};
