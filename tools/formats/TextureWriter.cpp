/*
 * Produces texture streams and joins them into a library. solidTexture fills a TextureImage,
 * writeTexture turns it into header, palettes and packed texels, and writeTextureLibrary places
 * finished streams behind a directory of offsets. The entry byte, not the length of a palette
 * vector, sets how many colours are written for each palette.
 */
#include "tools/formats/TextureWriter.h"

#include "tools/formats/BarWriter.h"
#include "tools/formats/Bytes.h"

#include <cstddef>
#include <utility>

std::vector<uint8_t> writeTexture(const TextureImage& image) {
    ByteWriter w;
    w.u16(image.width).u16(image.height);
    w.u8(image.format | (image.colourKey ? 0x80 : 0)).u8(image.entryByte).u8(static_cast<uint32_t>(image.palettes.size()));
    const uint32_t entries = paletteEntries(image);
    for (const std::vector<uint16_t>& palette : image.palettes)
        for (uint32_t i = 0; i < entries; i++) w.u16(i < palette.size() ? palette[i] : 0);
    std::vector<uint8_t> out = w.take();
    const size_t count = static_cast<size_t>(image.width) * image.height;
    // Reads past the end give 0, which the packing loops rely on when the texel count is no
    // multiple of 4 or 2: five texels in format 2 make two bytes, the second padded.
    auto texel = [&](size_t i) -> uint8_t { return i < image.texels.size() ? image.texels[i] : 0; };
    // Bit 6 is dropped for this choice only; a format of 0x42 packs as 2 but keeps its bit in the
    // header.
    const uint8_t format = image.format & 0x3F;  // how the loader packs
    if (format == 2) {
        // Texels 1, 2, 3, 0 pack to 0x39. Packing runs on across row ends, without aligning each
        // row to a byte.
        for (size_t i = 0; i < count; i += 4)
            out.push_back(static_cast<uint8_t>((texel(i) & 3) | (texel(i + 1) & 3) << 2 | (texel(i + 2) & 3) << 4 |
                                               (texel(i + 3) & 3) << 6));
    } else if (format == 3) {
        for (size_t i = 0; i < count; i += 2) out.push_back(static_cast<uint8_t>((texel(i) & 15) | (texel(i + 1) & 15) << 4));
    } else {
        for (size_t i = 0; i < count; i++) out.push_back(texel(i));
    }
    return out;
}

TextureImage solidTexture(uint16_t width, uint16_t height, uint8_t format, std::vector<uint16_t> palette, uint8_t fill) {
    TextureImage t;
    t.width = width;
    t.height = height;
    t.format = format;
    // Odd counts round up, so 3 colours store 4 and writeTexture adds a 0 entry. With 255 the sum
    // of 256 wraps to 0, which again means 256 entries, as does an empty palette.
    t.entryByte = static_cast<uint8_t>(palette.size() >= 256 ? 0 : palette.size() + (palette.size() & 1));
    t.palettes.push_back(std::move(palette));
    t.texels.assign(static_cast<size_t>(width) * height, fill);
    return t;
}

std::vector<uint8_t> writeTextureLibrary(const std::vector<LibraryEntry>& entries, bool packed) {
    std::vector<std::vector<uint8_t>> stored;
    for (const LibraryEntry& e : entries) stored.push_back(packed ? packEntry(e.bytes) : e.bytes);
    ByteWriter w;
    w.u16(static_cast<uint32_t>(entries.size()) + 1);
    uint32_t offset = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        w.u32(offset).u16(entries[i].id);
        // Offsets advance by the stored size, packed or not: entries of 10 and 20 stored bytes
        // start at 0 and 10, and the closing row holds 30.
        offset += static_cast<uint32_t>(stored[i].size());
    }
    w.u32(offset).u16(65535);
    for (const std::vector<uint8_t>& e : stored) w.append(e);
    return w.take();
}
