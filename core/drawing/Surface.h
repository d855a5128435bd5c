// A 2D drawing target with its clip rectangle, and the raster primitives that
// draw into it. Pixels are 15-bit (red in the low bits); the drawing colour
// carries bit 15.
#pragma once

#include <cstdint>

struct SpriteBlit;

struct Surface {
    uint16_t* pixels = nullptr;
    int32_t width = 0;  // also the row pitch
    int32_t height = 0;
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // right, bottom exclusive
    int32_t fullWidth = 0, fullHeight = 0;
    uint32_t colour = 0;       // 0xAARRGGBB
    uint16_t pixelColour = 0;  // the same colour in pixel format

    void setBuffer(uint16_t* buffer, int32_t w, int32_t h);
    // The clip rectangle becomes (x, y, w, h) cut to the surface, or the whole surface again.
    void setClip(int32_t x, int32_t y, int32_t w, int32_t h);
    void resetClip();
    // Sets both colour words from 0xAARRGGBB.
    void setColour(uint32_t argb);

    // Every pixel of the rectangle becomes pixelColour.
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Blends the rectangle toward colour by its alpha byte (bit 15 clear).
    void blendRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Line from (x0, y0) toward (x1, y1), the end point itself left out.
    void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Cuts the line to the logical screen; 0 when nothing is left.
    static int32_t clipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
    // Outline of (w + 1) x (h + 1) pixels.
    void drawRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void drawCircle(int32_t cx, int32_t cy, int32_t diameter);
    void plotCircleOctants(int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t odd);
    // Black wherever the 400 x 240 bit mask is set; rows are 240 pointers to
    // 50-byte rows, least significant bit first.
    void drawMask(const uint8_t* const* rows, int32_t y);

    // Fills from the first column (rows) or first row (columns) of a strip
    // module through its palette.
    void fillRowsFromStrip(int32_t x, int32_t y, int32_t w, int32_t h, const SpriteBlit* blit);
    // The 19 x 9 glyph cell of an 8-bit module (blitGlyphCell).
    void fillCellFromStrip(int32_t x, int32_t y, const SpriteBlit* blit);
    void fillColumnsFromStrip(int32_t x, int32_t y, int32_t w, int32_t h, const SpriteBlit* blit);
};

// The pixel form of a 0xAARRGGBB colour with bit 15 set.
inline uint16_t pixelFromArgb(uint32_t argb) {
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return static_cast<uint16_t>(0x8000 | (b >> 3) << 10 | (g >> 3) << 5 | (r >> 3));
}
