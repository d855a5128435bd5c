// A 24-bit ".bmp" picture of a 5-6-5 pixel buffer, for a person to look at
// what a test left on the display.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>

Bytes bmpFromRgb565(const uint16_t* pixels, int width, int height);
