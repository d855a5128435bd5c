// A palettised texture. Texels and palettes live in the game's two fixed
// pools, taken and given back as stacks.
#pragma once

#include <cstdint>

// Flag: texel 0 is transparent in the keyed spans.
constexpr uint16_t kTextureColourKey = 4;

// Result codes of Texture::load.
constexpr int32_t kTextureBadData = -1;
constexpr int32_t kTextureBadWidth = -100;
constexpr int32_t kTextureBadHeight = -101;
constexpr int32_t kTextureBadPalette = -102;

struct Texture {
    Texture();
    virtual ~Texture();
    // The texture to sample for a triangle; a plain texture gives itself.
    virtual Texture* frame(uint32_t modeBefore, uint32_t newBits);
    virtual Texture* select(int32_t flag);
    virtual void* spriteInfo();

    // Reads one unpacked texture stream: 0, or -100, -101, -102 or -1.
    // A texture that fails takes no pool room and is left empty.
    int32_t load(const uint8_t* data, uint32_t size);
    // The placeholder: 8 x 8 texels of 0, four palettes of four black colours.
    int32_t makeDefault();
    // Gives the pool blocks back and clears every field.
    void reset();

    uint8_t log2Width;
    uint8_t log2Height;
    uint8_t* texels;
    uint16_t* currentPalette;
    uint16_t* paletteBase;
    uint16_t flags;
    uint8_t paletteCount;
    uint16_t paletteStride;  // bytes per palette
    uint16_t currentRow;
    uint8_t loaded;
    uint8_t format;

    // Where the blocks lie in the pools.
    int32_t texelOffset;
    int32_t paletteOffset;

private:
    void clearFields();
};
