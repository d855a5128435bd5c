// 15-bit pixel arithmetic shared by the fillers and the sprite rectangles.
#pragma once

#include <cstdint>

// Spreads the three 5-bit channels apart so one multiply blends them all.
inline uint32_t spreadPixel(uint32_t p) { return (p | p << 16) & 0x03E07C1Fu; }

// Blends colour over the old pixel by a of 32.
inline uint16_t blendPixel(uint16_t oldPixel, uint32_t colour, uint32_t a) {
    const uint32_t o = spreadPixel(oldPixel), n = spreadPixel(colour);
    const uint32_t r = (o + (((n - o) * a) >> 5)) & 0x03E07C1Fu;
    return static_cast<uint16_t>((r & 0xFFFF) | (r >> 16));
}
