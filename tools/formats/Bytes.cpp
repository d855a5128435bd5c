/*
 * Collects bytes in a growing buffer, low byte first, and moves them to and from disk. The wider
 * writers are built on the one-byte writer, and each returns the writer itself so that calls can
 * be chained.
 */
#include "tools/formats/Bytes.h"

#include <fstream>
#include <iterator>

ByteWriter& ByteWriter::u8(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
}

ByteWriter& ByteWriter::u16(uint32_t v) {
    // Higher bits are dropped, which lets negative values through: -2 is written as FE FF.
    u8(v & 0xFF);
    return u8((v >> 8) & 0xFF);
}

ByteWriter& ByteWriter::u32(uint32_t v) {
    u16(v & 0xFFFF);
    return u16(v >> 16);
}

ByteWriter& ByteWriter::append(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

ByteWriter& ByteWriter::text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}

ByteWriter& ByteWriter::patchU32(size_t at, uint32_t v) {
    // The checked access throws std::out_of_range when the four bytes are not all written already;
    // patching never grows the buffer.
    for (int i = 0; i < 4; i++) bytes_.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    return *this;
}

Bytes patternBytes(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"rooftop ", "guard ", "lantern ", "harbour ", "shadow ", "blade ",
                                         "market ", "tower ",  "rope ",    "alley ",   "bell ",   "gate "};
    Bytes out;
    out.reserve(size);
    uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        // Uses the upper bits because the low bits of this sequence repeat after short cycles.
        const char* w = kWords[(x >> 16) % 12];
        for (; *w && out.size() < size; w++) out.push_back(static_cast<uint8_t>(*w));
        // About one word in eight is followed by a raw byte, which breaks up the repetition.
        if (((x >> 8) & 7) == 0 && out.size() < size) out.push_back(static_cast<uint8_t>(x >> 24));
    }
    return out;
}

bool writeFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered data, so the check after it also catches a late write error.
    f.close();
    return !f.fail();
}

Bytes readFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that can't be opened reads as empty.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }
