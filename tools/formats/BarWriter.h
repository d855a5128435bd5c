// Writers of the ".bar" container: offset directories, LZMA-packed entries
// behind their 13-byte header, whole files and split entries.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <vector>

// Unpacked bytes of each block of a split entry but the last.
constexpr uint32_t kSplitBlockBytes = 150000;

// A directory of the given stored offsets (each counted from the end of the
// table): u16 n, then n u32.
Bytes directoryBytes(const std::vector<uint32_t>& storedOffsets);
// The directory of entries laid back to back right after it: n = entries
// + 1 offsets, the first 0, the last the end of the last entry.
Bytes directoryFor(const std::vector<Bytes>& entries);
// That directory followed by the entries: a whole ".bar" file, or an
// unpacked entry that holds a directory and its items.
Bytes barFile(const std::vector<Bytes>& entries);

// LZMA parameters as the game's decoder takes them.
struct LzmaParams {
    uint32_t lc = 3;
    uint32_t lp = 0;
    uint32_t pb = 2;
    uint32_t dictionarySize = 16384;
};

// The properties byte: (pb x 5 + lp) x 9 + lc.
uint8_t lzmaProperties(uint32_t lc, uint32_t lp, uint32_t pb);
// The 13-byte entry header, every field as given.
Bytes packedEntryHeader(uint8_t properties, uint32_t dictionarySize, uint32_t sizeLow, uint32_t sizeHigh = 0);
// Raw LZMA1 data of `data` from liblzma's encoder, without an end marker
// (lc + lp at most 4, a dictionary of 4,096 to 16,384 bytes).
Bytes lzmaRaw(const Bytes& data, const LzmaParams& params = {});
// A whole entry: the header with the real unpacked size, then the data.
Bytes packEntry(const Bytes& data, const LzmaParams& params = {});
// The entries of a split entry: 150,000-byte blocks, the last shorter.
std::vector<Bytes> splitEntry(const Bytes& data, const LzmaParams& params = {});
// Absolute offsets of entries laid back to back from `start`, one more
// than there are entries (the end of the last).
std::vector<uint32_t> entryOffsets(const std::vector<Bytes>& entries, uint32_t start);
