/*
 * Reads little-endian values from either an archive or a memory block, with take as the common
 * path for the number readers. Errors are sticky: once set, the flag stays, so a reader can take
 * many values and check failed() once.
 */
#include "graphics/models/ModelStream.h"

#include "core/files/Archive.h"

#include <cstring>

ModelStream::ModelStream(Archive& archive)
    : source(&archive), start(archive.position), position(archive.position), limit(archive.available) {}

// Null data counts as length 0, so the first read fails instead of touching the pointer.
ModelStream::ModelStream(const uint8_t* data, size_t length)
    : bytes(data), size(data ? length : 0), limit(static_cast<int64_t>(size)) {}

bool ModelStream::take(void* destination, int32_t n) {
    bool ok;
    if (source) {
        ok = source->read(destination, n) == 0;
    } else {
        ok = position >= 0 && static_cast<uint64_t>(position) + static_cast<uint64_t>(n) <= size;
        if (ok) std::memcpy(destination, bytes + position, static_cast<size_t>(n));
        else std::memset(destination, 0, static_cast<size_t>(n));
    }
    // The position advances even after a failed read, so consumed() counts the bytes asked for.
    position += n;
    if (!ok) error = true;
    return ok;
}

uint8_t ModelStream::u8() {
    uint8_t b[1];
    take(b, 1);
    return b[0];
}

uint16_t ModelStream::u16() {
    uint8_t b[2];
    take(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t ModelStream::u32() {
    uint8_t b[4];
    take(b, 4);
    // Each byte is widened to unsigned first, since shifting a byte of 0x80 or more by 24 would
    // overflow an int.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void ModelStream::skip(int64_t n) {
    if (n < 0 || n > 0x7FFFFFFF) {
        error = true;
        return;
    }
    if (source) {
        if (source->skip(static_cast<int32_t>(n)) != 0) error = true;
    } else if (static_cast<uint64_t>(position) + static_cast<uint64_t>(n) > size) {
        error = true;
    }
    position += n;
}

void ModelStream::skipText() {
    // A text runs at most to the end of the entry.
    while (!error && u8() != 0) {
    }
}
