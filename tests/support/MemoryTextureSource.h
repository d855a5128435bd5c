// "textureslib.bar" held in memory, for the library's reads without files.
#pragma once

#include "graphics/TextureLibrary.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

class MemoryTextureSource : public TextureArchiveSource {
public:
    explicit MemoryTextureSource(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    int32_t readRaw(uint32_t offset, void* d, uint32_t n) override {
        if (static_cast<uint64_t>(offset) + n > bytes.size()) return -1;
        std::memcpy(d, bytes.data() + offset, n);
        return 0;
    }
    // Entries are stored as they are (writeTextureLibrary with packed false).
    int32_t unpackEntry(uint32_t offset, uint32_t length, const uint8_t** data, uint32_t* size) override {
        if (static_cast<uint64_t>(offset) + length > bytes.size()) return -1;
        *data = bytes.data() + offset;
        *size = length;
        return 0;
    }
    std::vector<uint8_t> bytes;
};
