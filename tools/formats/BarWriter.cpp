/*
 * Builds container bytes from the inside out: raw LZMA data gets a 13-byte header to become a
 * packed entry, and entries are joined behind a directory of running offsets. Everything is
 * assembled in memory and returned by value. Only the encoder step throws errors of its own.
 */
#include "tools/formats/BarWriter.h"

#include <lzma.h>

#include <stdexcept>

Bytes directoryBytes(const std::vector<uint32_t>& storedOffsets) {
    ByteWriter w;
    // The count is stored in 16 bits, so at most 65,535 offsets can be described.
    w.u16(static_cast<uint32_t>(storedOffsets.size()));
    for (uint32_t v : storedOffsets) w.u32(v);
    return w.take();
}

Bytes directoryFor(const std::vector<Bytes>& entries) {
    std::vector<uint32_t> stored;
    uint32_t at = 0;
    // Entries of 10 and 20 bytes give 0, 10, 30; that table takes 2 + 3 x 4 = 14 bytes, so the
    // first entry begins at byte 14 of the file.
    stored.push_back(at);
    for (const Bytes& e : entries) {
        at += static_cast<uint32_t>(e.size());
        stored.push_back(at);
    }
    return directoryBytes(stored);
}

Bytes barFile(const std::vector<Bytes>& entries) {
    ByteWriter w;
    w.append(directoryFor(entries));
    for (const Bytes& e : entries) w.append(e);
    return w.take();
}

// The defaults lc 3, lp 0, pb 2 give (2 x 5 + 0) x 9 + 3 = 93.
uint8_t lzmaProperties(uint32_t lc, uint32_t lp, uint32_t pb) { return static_cast<uint8_t>((pb * 5 + lp) * 9 + lc); }

Bytes packedEntryHeader(uint8_t properties, uint32_t dictionarySize, uint32_t sizeLow, uint32_t sizeHigh) {
    ByteWriter w;
    w.u8(properties).u32(dictionarySize).u32(sizeLow).u32(sizeHigh);
    return w.take();
}

Bytes lzmaRaw(const Bytes& data, const LzmaParams& params) {
    lzma_options_lzma options;
    // The preset fills the encoder's search settings, so it must come before the fields
    // overwritten below; it returns true on failure.
    if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("lzma preset");
    options.lc = params.lc;
    options.lp = params.lp;
    options.pb = params.pb;
    options.dict_size = params.dictionarySize;
    options.ext_flags = 0;  // no end marker: the header carries the size
    options.ext_size_low = static_cast<uint32_t>(data.size());
    options.ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(data.size()) >> 32);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(lzma_stream_buffer_bound(data.size()) + 64);
    size_t outPos = 0;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &outPos, out.size());
    if (ret != LZMA_OK) throw std::runtime_error("lzma encode failed");
    out.resize(outPos);
    return out;
}

Bytes packEntry(const Bytes& data, const LzmaParams& params) {
    ByteWriter w;
    w.append(packedEntryHeader(lzmaProperties(params.lc, params.lp, params.pb), params.dictionarySize,
                               static_cast<uint32_t>(data.size())));
    w.append(lzmaRaw(data, params));
    return w.take();
}

std::vector<Bytes> splitEntry(const Bytes& data, const LzmaParams& params) {
    std::vector<Bytes> blocks;
    size_t at = 0;
    // The body runs once even for empty data, which yields one entry of size 0. 320,000 bytes give
    // blocks of 150,000, 150,000 and 20,000.
    do {
        size_t n = data.size() - at;
        if (n > kSplitBlockBytes) n = kSplitBlockBytes;
        blocks.push_back(packEntry(Bytes(data.begin() + at, data.begin() + at + n), params));
        at += n;
    } while (at < data.size());
    return blocks;
}

std::vector<uint32_t> entryOffsets(const std::vector<Bytes>& entries, uint32_t start) {
    std::vector<uint32_t> offsets{start};
    for (const Bytes& e : entries) offsets.push_back(offsets.back() + static_cast<uint32_t>(e.size()));
    return offsets;
}
