// The sample fonts' glyph pictures: rows of '#' and '.' for the printable
// characters '!' to '~'.
#pragma once

// Rows from the top of the capitals down to the baseline, and the rows of
// the tails below it (g, j, p, q, y and the commas).
constexpr int kGlyphCapRows = 7;
constexpr int kGlyphArtRows = 9;

// The rows of c, kGlyphArtRows of them, a null row empty; null for the
// space and for characters outside '!'..'~'.
const char* const* glyphArt(char c);
