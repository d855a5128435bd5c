// A 5 x 7 capital font, enough for the portrait warning.
#pragma once

#include <cstdint>

namespace platform::sdl {

// Seven rows of five bits (bit 4 is the left column) for c, upper-cased;
// null for characters without a glyph (drawn as a space).
const uint8_t* warningGlyph(char c);

}  // namespace platform::sdl
