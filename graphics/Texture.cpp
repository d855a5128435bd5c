/*
 * Unpacks a texture from a byte buffer into two pools owned by the global game object, one for
 * texels and one for palettes, and keeps pointers and offsets into them. Loading validates
 * everything first, then writes one byte per texel and advances both pool tops; a failed load
 * leaves the object cleared and the tops unmoved. The pools work as stacks, so textures should be
 * released in the reverse order of loading. The built-in default texture takes its blocks the same
 * way but needs no input data.
 */
#include "graphics/Texture.h"

#include "core/Game.h"
#include "core/files/BoundedReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Packed texel bytes in one stream at most.
constexpr uint32_t kMaxPackedTexels = 66560;

// Rounds up when v is not a power of two; validSize limits load to 8 through 1024, giving 3
// through 10.
int32_t log2Of(uint32_t v) {
    int32_t n = 0;
    while ((1u << n) < v) n++;
    return n;
}

bool validSize(uint32_t v) { return v >= 8 && v <= 1024 && (v & (v - 1)) == 0; }

}  // namespace

Texture::Texture() = default;

Texture::~Texture() { reset(); }

Texture* Texture::frame(uint32_t, uint32_t) { return this; }

Texture* Texture::select(int32_t flag) { return flag == 0 ? this : nullptr; }

void* Texture::spriteInfo() { return nullptr; }

void Texture::clearFields() {
    log2Width = log2Height = 0;
    texels = nullptr;
    currentPalette = paletteBase = nullptr;
    flags = 0;
    paletteCount = 0;
    paletteStride = 0;
    currentRow = 0;
    loaded = 0;
    format = 0;
    texelOffset = paletteOffset = 0;
}

void Texture::reset() {
    if (loaded && gGame) {
        // Dropping a top to this block also gives up every block above it. The comparison keeps a
        // late reset from raising a top that has already fallen lower.
        if (texelOffset < gGame->texelPoolTop) gGame->texelPoolTop = texelOffset;
        if (paletteOffset < gGame->palettePoolTop) gGame->palettePoolTop = paletteOffset;
    }
    clearFields();
}

int32_t Texture::load(const uint8_t* data, uint32_t size) {
    // Only the fields are cleared: giving the old blocks back would lower
    // the pool tops below the textures loaded after this one.
    clearFields();
    if (!gGame || !data || size < 7) return kTextureBadData;
    BoundedReader header(data, 4);
    const uint32_t width = header.u16(), height = header.u16();
    if (!validSize(width)) return kTextureBadWidth;
    if (!validSize(height)) return kTextureBadHeight;
    const uint8_t formatByte = data[4];
    // The top bit is a flag and the low six bits are the format: 0x83 gives the colour key flag
    // with format 3.
    const uint16_t textureFlags = (formatByte & 0x80) ? kTextureColourKey : 0;
    const uint8_t textureFormat = formatByte & 0x3F;
    // The count is stored in one byte, so 0 stands for 256 entries.
    const uint32_t entries = data[5] == 0 ? 256 : data[5];
    if (entries & 1) return kTextureBadPalette;
    const uint32_t palettes = data[6];
    const uint32_t stride = entries * 2;

    const uint32_t count = width * height;
    // Format 2 packs four texels per byte, format 3 two, and others one. A 512 by 256 texture in
    // format 3 needs 65536 bytes and passes the limit; in a one-byte format it needs 131072 and is
    // refused.
    const uint32_t packed = textureFormat == 2 ? count / 4 : (textureFormat == 3 ? count / 2 : count);
    if (packed > kMaxPackedTexels) return kTextureBadData;
    const uint32_t paletteBytes = palettes * stride;
    if (7 + paletteBytes + packed > size) return kTextureBadData;

    // Room in both pools is checked before either block is taken.
    const uint32_t texelBlock = texelBlockSize(count);
    const uint32_t paletteBlock = paletteBlockSize(paletteBytes);
    // Negative tops are ruled out first because the unsigned casts below would turn them into huge
    // values.
    if (gGame->texelPoolTop < 0 || gGame->palettePoolTop < 0 ||
        static_cast<uint32_t>(gGame->texelPoolTop) + texelBlock > static_cast<uint32_t>(kTexelPoolSize) ||
        static_cast<uint32_t>(gGame->palettePoolTop) + paletteBlock > static_cast<uint32_t>(kPalettePoolSize))
        return kTextureBadData;

    // A texel may index past its palette: it reads on into the next palette,
    // or into the padding behind the pool, never outside the game.
    const uint8_t* source = data + 7 + paletteBytes;
    uint8_t* out = gGame->texelPool + gGame->texelPoolTop;
    if (textureFormat == 2) {
        for (uint32_t i = 0; i < packed; i++)
            for (int k = 0; k < 4; k++) out[4 * i + k] = static_cast<uint8_t>((source[i] >> (2 * k)) & 3);
    } else if (textureFormat == 3) {
        for (uint32_t i = 0; i < packed; i++) {
            out[2 * i] = static_cast<uint8_t>(source[i] & 15);
            out[2 * i + 1] = static_cast<uint8_t>(source[i] >> 4);
        }
    } else {
        std::memcpy(out, source, count);
    }

    // No failure return follows, so the tops move only for a complete texture.
    texelOffset = gGame->texelPoolTop;
    paletteOffset = gGame->palettePoolTop;
    gGame->texelPoolTop += static_cast<int32_t>(texelBlock);
    gGame->palettePoolTop += static_cast<int32_t>(paletteBlock);
    texels = out;
    paletteBase = reinterpret_cast<uint16_t*>(gGame->palettePool + paletteOffset);
    BoundedReader colours(data + 7, paletteBytes);
    for (uint32_t i = 0; i < palettes * entries; i++) paletteBase[i] = colours.u16();
    currentPalette = paletteBase;
    log2Width = static_cast<uint8_t>(log2Of(width));
    log2Height = static_cast<uint8_t>(log2Of(height));
    flags = textureFlags;
    format = textureFormat;
    paletteCount = static_cast<uint8_t>(palettes);
    paletteStride = static_cast<uint16_t>(stride);
    currentRow = 0;
    loaded = 1;
    return 0;
}

int32_t Texture::makeDefault() {
    clearFields();
    if (!gGame) return kTextureBadData;
    if (gGame->texelPoolTop < 0 || gGame->palettePoolTop < 0 || gGame->texelPoolTop + 64 > kTexelPoolSize ||
        gGame->palettePoolTop + 32 > kPalettePoolSize)
        return kTextureBadData;
    texelOffset = gGame->texelPoolTop;
    paletteOffset = gGame->palettePoolTop;
    gGame->texelPoolTop += 64;
    gGame->palettePoolTop += 32;
    texels = gGame->texelPool + texelOffset;
    std::memset(texels, 0, 64);
    paletteBase = reinterpret_cast<uint16_t*>(gGame->palettePool + paletteOffset);
    std::memset(paletteBase, 0, 32);
    currentPalette = paletteBase;
    // The sizes agree with the blocks taken: 8 by 8 is 64 texels, and four palettes of 8 bytes
    // fill 32.
    format = 2;
    log2Width = log2Height = 3;
    paletteCount = 4;
    paletteStride = 8;
    flags = 0;
    currentRow = 0;
    loaded = 1;
    return 0;
}
