// Builds the unpacked bytes of a sprite bank entry, and font banks made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SpriteBankContents {
    struct Module {
        uint8_t width = 0, height = 0;
        std::vector<uint8_t> pixels;  // written as they stand (their count is the byte size)
    };
    struct FrameModule {
        uint16_t index = 0;  // 10 bits
        int16_t x = 0, y = 0;
        uint8_t flags = 0;  // bits 0-4; the index's high bits are added
    };
    struct Frame {
        uint8_t parts = 0;
        uint16_t first = 0;
        uint8_t box[4] = {};
    };
    struct AnimationFrame {
        uint16_t frame = 0;  // 10 bits
        uint8_t flags = 0;   // bits 0-3
    };
    struct Animation {
        int16_t frames = 0;
        int16_t first = 0;
    };

    std::vector<Module> modules;
    std::vector<FrameModule> frameModules;
    std::vector<Frame> frames;
    std::vector<AnimationFrame> animationFrames;
    std::vector<Animation> animations;
    uint16_t colourFormat = 0x8888;
    // 0xAARRGGBB colours; every palette has the first one's size. Format
    // 0x4444 writes each as 0xARGB from the high nibbles; other formats
    // write no colour bytes.
    std::vector<std::vector<uint32_t>> palettes;
};

std::vector<uint8_t> writeSpriteBank(const SpriteBankContents& spec);

// A module of w x h pixels, all of one index.
SpriteBankContents::Module solidModule(uint8_t w, uint8_t h, uint8_t index);

// A colour that a palette turns into exactly the 15-bit pixel value v.
uint32_t argbForPixel(uint16_t v);

// A palette of 256 colours in which index i is the pixel value i.
std::vector<uint32_t> identityPalette();

// A font of glyphCount glyphs: glyph g is module g, widths[g] wide (the last
// width repeats) and `height` high, every pixel of index (g % 255) + 1, at x
// offset 0; frame 0 lists the glyphs; one identity palette.
SpriteBankContents fontSpec(int glyphCount, std::vector<uint8_t> widths, uint8_t height);

// One 1 x 1 module in one palette: the least bank that loads.
SpriteBankContents minimalSpriteBank();

// A "sprites.bar" image: a raw directory, then each unpacked bank as a packed
// entry, back to back. Banks left empty in `banks` are written as the
// minimal bank; the entry count is banks.size().
std::vector<uint8_t> spritesBarFile(const std::vector<std::vector<uint8_t>>& banks);
