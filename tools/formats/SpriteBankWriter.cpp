/*
 * Serialises a SpriteBankContents in one pass: the module, frame and animation tables, then the
 * palettes, then the pixels of each module. The tables refer to one another by index, and those
 * links are written without a check, so order in the vectors is what gives an index its meaning.
 * The builders below fill such a spec for writeSpriteBank, and spritesBarFile packs the resulting
 * bytes into an archive.
 */
#include "tools/formats/SpriteBankWriter.h"

#include "tools/formats/BarWriter.h"


std::vector<uint8_t> writeSpriteBank(const SpriteBankContents& spec) {
    ByteWriter b;
    b.u16(0);
    b.u32(0);
    b.u16(static_cast<uint32_t>(spec.modules.size()));
    for (const auto& m : spec.modules) {
        b.u8(m.width);
        b.u8(m.height);
    }
    b.u16(static_cast<uint32_t>(spec.frameModules.size()));
    for (const auto& fm : spec.frameModules) {
        b.u8(fm.index & 0xFF);
        b.u16(static_cast<uint16_t>(fm.x));
        b.u16(static_cast<uint16_t>(fm.y));
        // The index is split over two bytes: 0x2A5 puts 0xA5 in the first byte of the entry and
        // its top bits, 2, in bits 6-7 here, adding 0x80. The 0x3F mask keeps the flags out of
        // those two bits.
        b.u8((fm.flags & 0x3F) | ((fm.index >> 8) & 3) << 6);
    }
    b.u16(static_cast<uint32_t>(spec.frames.size()));
    for (const auto& f : spec.frames) {
        b.u8(f.parts);
        b.u8(0);
        b.u16(f.first);
    }
    // The boxes follow as a run of their own with no count, so a reader has to reuse the frame
    // count.
    for (const auto& f : spec.frames)
        for (uint8_t v : f.box) b.u8(v);
    b.u16(static_cast<uint32_t>(spec.animationFrames.size()));
    for (const auto& af : spec.animationFrames) {
        b.u8(af.frame & 0xFF);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        b.u8((af.flags & 15) | ((af.frame >> 8) & 3) << 6);
    }
    b.u16(static_cast<uint32_t>(spec.animations.size()));
    for (const auto& a : spec.animations) {
        b.u16(static_cast<uint16_t>(a.frames));
        b.u16(static_cast<uint16_t>(a.first));
    }
    b.u16(spec.colourFormat);
    b.u8(static_cast<uint32_t>(spec.palettes.size()));
    size_t colours = spec.palettes.empty() ? 0 : spec.palettes[0].size();
    // 256 does not fit in a byte and is stored as 0; a spec with no palettes stores 0 too, beside
    // a palette count of 0.
    b.u8(colours == 256 ? 0 : static_cast<uint32_t>(colours));
    for (const auto& palette : spec.palettes) {
        for (size_t i = 0; i < colours; i++) {
            // Shorter palettes are filled up with 0 and longer ones cut, because the single size
            // byte above holds for all of them.
            uint32_t c = i < palette.size() ? palette[i] : 0;
            if (spec.colourFormat == 0x8888) {
                b.u32(c);
            } else if (spec.colourFormat == 0x4444) {
                // Keeps the high nibble of each channel: 0xFF8040C0 becomes 0xF84C.
                b.u16((c >> 28 & 15) << 12 | (c >> 20 & 15) << 8 | (c >> 12 & 15) << 4 | (c >> 4 & 15));
            }
        }
    }
    b.u16(0);
    for (const auto& m : spec.modules) {
        // The length comes from the pixel vector, not from width x height, so the two can be made
        // to disagree.
        b.u16(static_cast<uint32_t>(m.pixels.size()));
        b.append(m.pixels);
    }
    return b.take();
}

SpriteBankContents::Module solidModule(uint8_t w, uint8_t h, uint8_t index) {
    SpriteBankContents::Module m;
    m.width = w;
    m.height = h;
    m.pixels.assign(static_cast<size_t>(w) * h, index);
    return m;
}

uint32_t argbForPixel(uint16_t v) {
    // The lowest five bits become red: v = 37 has red 5 and green 1, which gives 0xFF280800.
    uint32_t r = (v & 31u) << 3, g = (v >> 5 & 31u) << 3, b = (v >> 10 & 31u) << 3;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

std::vector<uint32_t> identityPalette() {
    std::vector<uint32_t> p(256);
    for (uint16_t i = 0; i < 256; i++) p[i] = argbForPixel(i);
    return p;
}

SpriteBankContents fontSpec(int glyphCount, std::vector<uint8_t> widths, uint8_t height) {
    SpriteBankContents spec;
    for (int g = 0; g < glyphCount; g++) {
        uint8_t w = widths.empty() ? 1 : widths[g < static_cast<int>(widths.size()) ? g : widths.size() - 1];
        // The index stays within 1 to 255 and skips 0: glyph 254 gets 255 and glyph 255 starts
        // again at 1.
        spec.modules.push_back(solidModule(w, height, static_cast<uint8_t>(g % 255 + 1)));
        SpriteBankContents::FrameModule fm;
        fm.index = static_cast<uint16_t>(g);
        spec.frameModules.push_back(fm);
    }
    SpriteBankContents::Frame f;
    // The part count is one byte, so with 300 glyphs frame 0 lists the first 255, while all 300
    // modules and frame modules are still written.
    f.parts = static_cast<uint8_t>(glyphCount > 255 ? 255 : glyphCount);
    spec.frames.push_back(f);
    spec.palettes.push_back(identityPalette());
    return spec;
}

SpriteBankContents minimalSpriteBank() {
    SpriteBankContents spec;
    spec.modules.push_back(solidModule(1, 1, 1));
    spec.palettes.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
    return spec;
}

std::vector<uint8_t> spritesBarFile(const std::vector<std::vector<uint8_t>>& banks) {
    const std::vector<uint8_t> fallback = writeSpriteBank(minimalSpriteBank());
    std::vector<Bytes> entries;
    for (const auto& bank : banks) entries.push_back(packEntry(bank.empty() ? fallback : bank));
    return barFile(entries);
}
