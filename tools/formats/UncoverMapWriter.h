// Writer of "data.bar", the uncover game's puzzle maps: one packed entry
// that holds a directory of the maps and the maps back to back. A map is a
// grid of signed cell codes written column after column; the board shows
// it mirrored (map column c is board column 99 - c), so the helpers that
// place things take board cells and mirror them.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <vector>

namespace UncoverCode {
// A cell of the block or exit whose anchor came before it in the map.
constexpr int8_t Shape = 0;
// Codes that change nothing.
constexpr int8_t Empty = 1;
constexpr int8_t Nothing = 2;
// The exit's top-right cell.
constexpr int8_t Exit = 3;
// Block 0 anchored with its anchor cell solid; it never wanders (14 to 24).
constexpr int8_t FixedBlock = 14;
// Block b anchored with its wandering rule (0..5), turned or not.
constexpr int8_t block(int32_t b, int32_t type, bool rotated) {
    return static_cast<int8_t>(30 + 12 * b + type + (rotated ? 6 : 0));
}
}  // namespace UncoverCode

// The exit area in cells.
constexpr int32_t kUncoverExitWidth = 23;
constexpr int32_t kUncoverExitHeight = 22;

struct UncoverMap {
    int32_t columns = 100;
    int32_t rows = 60;
    // Map column c, row r at c * rows + r.
    std::vector<int8_t> codes;

    // Every cell Empty.
    explicit UncoverMap(int32_t columns = 100, int32_t rows = 60);
    int8_t& at(int32_t column, int32_t row) { return codes[static_cast<size_t>(column * rows + row)]; }
    // The map cell that shows at board cell (x, y); cells off the map are left alone.
    void setBoardCell(int32_t x, int32_t y, int8_t code);
    // A block whose top-left board cell is (x, y) and whose size in cells
    // (turned, when `rotated`) is w x h: the anchor code on its top-right
    // cell and a shape code on every other cell that `solid` marks (row by
    // row, w x h; empty: all of them). The anchor cell itself is solid only
    // for a FixedBlock anchor.
    void placeBlock(int8_t anchorCode, int32_t x, int32_t y, int32_t w, int32_t h,
                    const std::vector<uint8_t>& solid = {});
    // The exit area with its top-left board cell (x, y): the anchor on its
    // top-right cell and a shape code on every other cell `mask` marks (row
    // by row, 23 x 22; empty: all of them).
    void placeExit(int32_t x, int32_t y, const std::vector<uint8_t>& mask = {});
};

// The codes of a map, column after column.
Bytes uncoverMapBytes(const UncoverMap& map);
// The unpacked content of "data.bar": the directory of the maps and the
// maps. The game plays map k of the n - 1 maps a directory of n entries
// lists; its last entry ends the last map.
Bytes uncoverDataContent(const std::vector<Bytes>& maps);
// The whole "data.bar".
Bytes uncoverDataFile(const std::vector<UncoverMap>& maps);
