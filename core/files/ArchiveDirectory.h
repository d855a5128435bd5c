// The u16-counted offset table of a ".bar" file or of an unpacked entry.
#pragma once

#include <cstdint>

constexpr int32_t kDirectoryMaxOffsets = 1024;

struct ArchiveDirectory {
    // Offsets counted from the start of the data the table was read from.
    uint32_t offsets[kDirectoryMaxOffsets] = {};
    // Entries described: the number of stored offsets less one.
    int32_t entryCount = 0;

    // Length of entry i; 0 outside the entries or when the offsets descend.
    uint32_t entryLength(int32_t i) const {
        if (i < 0 || i >= entryCount || offsets[i + 1] < offsets[i]) return 0;
        return offsets[i + 1] - offsets[i];
    }
};
