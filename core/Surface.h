// A 2D drawing target with its clip rectangle.
#pragma once

#include <cstdint>

struct Surface {
    uint16_t* pixels = nullptr;
    int32_t width = 0;   // also the row pitch
    int32_t height = 0;
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // right, bottom exclusive
    int32_t fullWidth = 0, fullHeight = 0;
    uint32_t colour = 0;       // 0xAARRGGBB
    uint16_t pixelColour = 0;  // the same colour in pixel format

    void setBuffer(uint16_t* buffer, int32_t w, int32_t h);
    // Every pixel of the rectangle becomes pixelColour.
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Outline of (w + 1) x (h + 1) pixels.
    void drawRect(int32_t x, int32_t y, int32_t w, int32_t h);
};
