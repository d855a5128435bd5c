// One sprite-bank module as a blit source, and the routines that copy an
// 8-bit palettised module into the blit target.
#pragma once

#include <cstdint>

struct SpriteBlit;

// (blit, sx, sy, w, h, dx, dy, flags): draws the w x h part of the module that
// starts at source pixel (sx, sy) with its top-left corner at (dx, dy).
using BlitRoutine = void (*)(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                             uint32_t flags);

// Draw flag bits shared by the blits and the sprite banks.
namespace DrawFlag {
constexpr uint32_t MirrorX = 0x01;
constexpr uint32_t MirrorY = 0x02;
constexpr uint32_t TurnClockwise = 0x04;
constexpr uint32_t TurnCounterClockwise = 0x08;
constexpr uint32_t Clipped = 0x20;
constexpr uint32_t Translucent = 0x800000;
constexpr uint32_t OwnTransparency = 0x80000000u;
constexpr uint32_t translucency(uint32_t level) { return Translucent | (level & 63) << 16; }
}  // namespace DrawFlag

void blitSpriteKeyed(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                     uint32_t flags);
void blitSpriteOpaque(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                      uint32_t flags);
void blitSpriteKeyedAlt(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                        uint32_t flags);
void blitSpriteTranslucent(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                           uint32_t flags);
void blitSpriteByKind(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                      uint32_t flags);

struct SpriteBlit {
    BlitRoutine routine = blitSpriteKeyed;
    const uint8_t* pixels = nullptr;    // width x height palette indexes (owned by the bank)
    const uint16_t* palette = nullptr;  // 256 colours for the current draw
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t hasTransparent = 0;  // some pixel has index 0

    // Stores the routine for the flags and sets the shared blit level.
    void select(uint32_t flags);
};
