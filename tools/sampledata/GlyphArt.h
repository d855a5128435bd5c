// The sample fonts' glyph pictures: seven rows of '#' and '.' for the
// printable characters '!' to '~'.
#pragma once

constexpr int kGlyphArtRows = 7;

// The rows of c; null for the space and for characters outside '!'..'~'.
const char* const* glyphArt(char c);
