// Rows of the frame blit on sixteen 16-bit lanes (AVX2), for processors
// that have them (wideLanes): the same conversion to 5-6-5 and the same
// columns as the generic rows, sixteen pixels a step.
#pragma once

#include <cstdint>

// The first n - n % 16 of n frame pixels converted, each written twice,
// into out and, when there is one, the row below; gives how many were
// done, the rest being the caller's.
int32_t convertRowTwiceWide(const uint16_t* line, uint16_t* out, uint16_t* below, int32_t n);
// The first n - n % 16 of n frame pixels converted; gives how many.
int32_t convertRowWide(const uint16_t* line, uint16_t* out, int32_t n);

// A bitmap row taken column by column from a converted frame row, sixteen
// columns a step: each half of a step takes its columns from a window of
// eight frame pixels.
struct ColumnWindows {
    static constexpr int32_t kMaxSteps = 128;  // 2,048 columns
    int32_t steps = 0;                // whole steps of sixteen columns
    uint16_t first[kMaxSteps][2];     // each half's first frame column
    uint8_t pick[kMaxSteps][32];      // the window bytes each bitmap column takes
};

// Plans the whole steps of a row of bitmapWidth columns from their frame
// columns (columns[c] for column c); false when a half's columns do not
// lie within eight frame pixels (the blit then maps them itself).
bool planColumnWindows(const uint16_t* columns, int32_t bitmapWidth, ColumnWindows& windows);
// The planned steps of one row; the converted row must hold eight pixels
// past the last column any window starts at.
void takeColumnWindows(const uint16_t* converted, const ColumnWindows& windows, uint16_t* out);
