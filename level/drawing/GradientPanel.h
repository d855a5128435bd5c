// A panel darkened in fifteen vertical bands, the alpha running from the
// left band's to the right band's.
#pragma once

#include <cstdint>

struct Surface;

// The bands blend toward black; alphas 0..255. The surface is a copy, so
// the caller's colour is left alone.
void drawGradientPanel(Surface surface, int32_t x, int32_t w, int32_t y, int32_t h, int32_t spare,
                       int32_t alphaStart, int32_t alphaEnd);
