// The u16-counted offset table of a ".bar" file or of an unpacked entry.
#pragma once

#include <cstdint>

struct ArchiveDirectory {
    uint32_t offsets[1024] = {};
    int32_t count = 0;
};
