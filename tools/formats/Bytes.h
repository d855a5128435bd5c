// Byte buffers for building file images: little-endian writers and file
// helpers shared by every format writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class ByteWriter {
public:
    ByteWriter& u8(uint32_t v);
    ByteWriter& u16(uint32_t v);
    ByteWriter& i16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
    ByteWriter& u32(uint32_t v);
    ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ByteWriter& append(const Bytes& more);
    ByteWriter& text(const std::string& s);
    // Overwrites four bytes at `at` with v.
    ByteWriter& patchU32(size_t at, uint32_t v);

    size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Deterministic filler that packs moderately well: words from a small
// vocabulary picked by a linear congruential sequence.
Bytes patternBytes(size_t size, uint32_t seed = 1);

// False when the file could not be written whole.
bool writeFileBytes(const std::string& path, const Bytes& bytes);
Bytes readFileBytes(const std::string& path);
bool fileExists(const std::string& path);
