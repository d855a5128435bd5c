// Writers of texture streams and of the texture library's directory and
// entries, for fixtures.
#pragma once

#include <cstdint>
#include <vector>

struct TextureImage {
    uint16_t width = 8;
    uint16_t height = 8;
    uint8_t format = 0;       // the format byte but bit 7: bits 0-5 the format, bit 6 written as given
    bool colourKey = false;   // bit 7
    uint8_t entryByte = 0;    // palette entries as stored (0 = 256)
    std::vector<std::vector<uint16_t>> palettes;  // each padded or cut to the entry count
    std::vector<uint8_t> texels;                  // unpacked, width x height (missing ones 0)
};

// Entry count as the stream means it.
inline uint32_t paletteEntries(const TextureImage& t) { return t.entryByte == 0 ? 256u : t.entryByte; }

// A texture stream, texels packed by the format (2: four a byte, first in
// the low bits; 3: two a byte; else one).
std::vector<uint8_t> writeTexture(const TextureImage& image);

// One image with one palette of the given colours and every texel `fill`.
TextureImage solidTexture(uint16_t width, uint16_t height, uint8_t format, std::vector<uint16_t> palette, uint8_t fill);

struct LibraryEntry {
    uint16_t id;
    std::vector<uint8_t> bytes;  // the texture stream, unpacked
};

// "textureslib.bar": the library directory (u16 rows, then per row u32
// offset and u16 id, the offset counted from the end of the directory)
// followed by the entries, each LZMA-packed behind its header; a last row
// with id 65535 ends the last entry. Entries must be in ascending id order.
// With packed false the entries are stored as they are.
std::vector<uint8_t> writeTextureLibrary(const std::vector<LibraryEntry>& entries, bool packed = true);
