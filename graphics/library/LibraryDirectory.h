// The directory at the start of "objectslib.bar" and "textureslib.bar":
// u16 row count N, then per row a u32 offset counted from the end of the
// directory and a u16 id, ids ascending. Rows 0 to N - 2 are items; the
// last row only ends the item before it.
#pragma once

#include <cstdint>

struct LibraryDirectory {
    static constexpr uint32_t kRowBytes = 6;

    // Absolute offset of a stored row offset: false when it passes 32 bits.
    static bool absoluteOffset(uint32_t stored, uint32_t rows, uint32_t& out) {
        const uint64_t v = static_cast<uint64_t>(stored) + 2 + kRowBytes * static_cast<uint64_t>(rows);
        if (v > UINT32_MAX) return false;
        out = static_cast<uint32_t>(v);
        return true;
    }
    // The row of an id among the first `entries` rows, or -1.
    static int32_t search(const uint16_t* ids, int32_t entries, uint16_t id) {
        int32_t low = 0, high = entries - 1;
        while (high >= low) {
            const int32_t middle = (low + high) >> 1;
            if (ids[middle] < id) low = middle + 1;
            else if (ids[middle] > id) high = middle - 1;
            else return middle;
        }
        return -1;
    }
};
