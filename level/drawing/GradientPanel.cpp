/*
 * Darkens a rectangle by blending side-by-side bands of stepped alpha over it.
 */
#include "level/drawing/GradientPanel.h"

#include "core/drawing/Surface.h"

namespace {

constexpr int32_t kBands = 15;

}  // namespace

void drawGradientPanel(Surface surface, int32_t x, int32_t w, int32_t y, int32_t h, int32_t, int32_t alphaStart,
                       int32_t alphaEnd) {
    // A width of 100 gives bands of 6 and a last one of 16.
    const int32_t bandWidth = w / kBands;
    for (int32_t i = 0; i < kBands; i++) {
        // From 0 to 150 the bands get 0, 10 and so on to 140.
        const int32_t alpha = alphaStart + (alphaEnd - alphaStart) * i / kBands;
        const int32_t left = x + i * bandWidth;
        // The last band takes what the division left over.
        const int32_t width = i == kBands - 1 ? x + w - left : bandWidth;
        surface.colour = static_cast<uint32_t>(alpha) << 24;
        surface.pixelColour = 0x8000;
        surface.blendRect(left, y, width, h);
    }
}
