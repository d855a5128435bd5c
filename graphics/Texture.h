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
    // The destructor gives the pool blocks back: a copy would give them
    // back twice.
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // The texture to sample for a triangle; a plain texture gives itself.
    virtual Texture* frame(uint32_t modeBefore, uint32_t newBits);
    virtual Texture* select(int32_t flag);
    virtual void* spriteInfo();

    // Reads one unpacked texture stream: 0, or -100, -101, -102 or -1.
    // A texture that fails takes no pool room and is left empty. Blocks it
    // held before stay taken: textures above them may still use them.
    int32_t load(const uint8_t* data, uint32_t size);
    // The placeholder: 8 x 8 texels of 0, four palettes of four black colours.
    int32_t makeDefault();
    // Gives the pool blocks back and clears every field.
    void reset();

    // Pool room of a texel block (rounded up to 4) and of a palette block
    // (rounded up to 16), and the blocks this texture holds.
    static uint32_t texelBlockSize(uint32_t texelCount) { return (texelCount + 3) & ~3u; }
    static uint32_t paletteBlockSize(uint32_t bytes) { return (bytes + 15) & ~15u; }
    uint32_t texelBlock() const { return texelBlockSize(1u << (log2Width + log2Height)); }
    uint32_t paletteBlock() const { return paletteBlockSize(static_cast<uint32_t>(paletteCount) * paletteStride); }

    uint8_t log2Width = 0;
    uint8_t log2Height = 0;
    uint8_t* texels = nullptr;
    uint16_t* currentPalette = nullptr;
    uint16_t* paletteBase = nullptr;
    uint16_t flags = 0;
    uint8_t paletteCount = 0;
    uint16_t paletteStride = 0;  // bytes per palette
    uint16_t currentRow = 0;
    uint8_t loaded = 0;
    uint8_t format = 0;

    // Where the blocks lie in the pools.
    int32_t texelOffset = 0;
    int32_t paletteOffset = 0;

private:
    void clearFields();
};
