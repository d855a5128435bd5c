/*
 * Points a surface at a pixel buffer that it neither allocates nor frees, and draws filled
 * rectangles and outlines in pixelColour, cut to width and height and not to the clip rectangle.
 */
#include "core/Surface.h"

void Surface::setBuffer(uint16_t* buffer, int32_t w, int32_t h) {
    pixels = buffer;
    width = w;
    height = h;
    if (w > 0 && h > 0) {
        clipLeft = 0;
        clipTop = 0;
        clipRight = w;
        clipBottom = h;
        fullWidth = w;
        fullHeight = h;
    } else {
        // An empty size empties the clip too, while width and height keep what was passed.
        clipLeft = clipTop = clipRight = clipBottom = 0;
        fullWidth = fullHeight = 0;
    }
}

void Surface::fillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    // On a wide enough buffer, x = -3 with w = 10 fills columns 0 to 6.
    int32_t x1 = x + w > width ? width : x + w, y1 = y + h > height ? height : y + h;
    if (!pixels) return;
    for (int32_t row = y0; row < y1; row++)
        for (int32_t col = x0; col < x1; col++) pixels[row * width + col] = pixelColour;
}

void Surface::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!pixels) return;
    auto plot = [this](int32_t px, int32_t py) {
        if (px >= 0 && py >= 0 && px < width && py < height) pixels[py * width + px] = pixelColour;
    };
    for (int32_t i = 0; i <= w; i++) {
        plot(x + i, y);
        plot(x + i, y + h);
    }
    for (int32_t i = 0; i <= h; i++) {
        plot(x, y + i);
        plot(x + w, y + i);
    }
}
