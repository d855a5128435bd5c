// A bank of 2D sprites and animations that also serves as a bitmap font.
#pragma once

#include <cstdint>

struct Game;
struct Surface;

struct SpriteBank {
    int32_t paletteCount = 0;
    int32_t paletteSize = 0;
    uint16_t** palettes = nullptr;
    uint16_t* currentPalette = nullptr;
    int32_t lineSpacing = 0;
    int32_t charSpacing = 0;
    uint8_t loaded = 0;
    Surface* target = nullptr;

    void drawFrame(int32_t frame, int32_t x, int32_t y, uint32_t flags);
    void drawMultilineText(const char* text, int32_t x, int32_t y, uint32_t flags);
    // Points the next draws at the first palette (when there is one).
    void useFirstPalette() {
        if (paletteCount > 0 && palettes) currentPalette = palettes[0];
    }
};

// Bank i when the game has it loaded, else null.
SpriteBank* loadedSpriteBank(Game* game, int32_t index);
