/*
 * Composes puzzle maps cell by cell and packs them into one archive entry. placeBlock and
 * placeExit write through setBoardCell, which alone does the mirroring and clipping, so a shape
 * may hang over the edge of the map.
 */
#include "tools/formats/UncoverMapWriter.h"

#include "tools/formats/BarWriter.h"

UncoverMap::UncoverMap(int32_t c, int32_t r)
    : columns(c), rows(r), codes(static_cast<size_t>(c > 0 && r > 0 ? c * r : 0), UncoverCode::Empty) {}

void UncoverMap::setBoardCell(int32_t x, int32_t y, int8_t code) {
    // Mirrors around 99 whatever the map's width: a map of 60 columns covers board x 40 to 99.
    const int32_t column = 99 - x;
    if (column < 0 || column >= columns || y < 0 || y >= rows) return;
    at(column, y) = code;
}

void UncoverMap::placeBlock(int8_t anchorCode, int32_t x, int32_t y, int32_t w, int32_t h,
                            const std::vector<uint8_t>& solid) {
    for (int32_t j = 0; j < h; j++)
        for (int32_t i = 0; i < w; i++)
            if (solid.empty() || solid[static_cast<size_t>(j * w + i)]) setBoardCell(x + i, y + j, UncoverCode::Shape);
    // Written last so that it replaces the Shape code the loop may have put there. Mirroring gives
    // the right edge the lowest map column, so the anchor precedes the block's other cells in the
    // map.
    setBoardCell(x + w - 1, y, anchorCode);
}

void UncoverMap::placeExit(int32_t x, int32_t y, const std::vector<uint8_t>& mask) {
    for (int32_t j = 0; j < kUncoverExitHeight; j++)
        for (int32_t i = 0; i < kUncoverExitWidth; i++)
            if (mask.empty() || mask[static_cast<size_t>(j * kUncoverExitWidth + i)])
                setBoardCell(x + i, y + j, UncoverCode::Shape);
    setBoardCell(x + kUncoverExitWidth - 1, y, UncoverCode::Exit);
}

Bytes uncoverMapBytes(const UncoverMap& map) {
    Bytes bytes;
    for (int8_t code : map.codes) bytes.push_back(static_cast<uint8_t>(code));
    return bytes;
}

Bytes uncoverDataContent(const std::vector<Bytes>& maps) { return barFile(maps); }

Bytes uncoverDataFile(const std::vector<UncoverMap>& maps) {
    std::vector<Bytes> bytes;
    for (const UncoverMap& map : maps) bytes.push_back(uncoverMapBytes(map));
    return packEntry(uncoverDataContent(bytes));
}
