/*
 * Moves a position through a fixed block of memory for reading and writing. The number methods go
 * through read or write and drop the status, so the error flag is what tells of a failure; it
 * stays set until rewind clears it.
 */
#include "core/files/MemoryStream.h"

#include "core/files/ByteOrder.h"

#include <cstring>

// The sum is made in 64 bits so it cannot wrap. Landing exactly on capacity is allowed: from 10 in
// a room of 16, a skip of 6 works and 7 fails.
int32_t MemoryStream::skip(int32_t n) {
    int64_t to = static_cast<int64_t>(position) + n;
    if (to < 0 || to > capacity) {
        error = 1;
        return -1;
    }
    position = static_cast<int32_t>(to);
    return 0;
}

int32_t MemoryStream::read(void* destination, int32_t n) {
    if (!fits(n) || (n > 0 && (!destination || !base))) {
        // The number readers rely on these zeros, as some hand in unset bytes.
        if (destination && n > 0) std::memset(destination, 0, static_cast<size_t>(n));
        error = 1;
        return -1;
    }
    if (n > 0) std::memcpy(destination, base + position, static_cast<size_t>(n));
    position += n;
    return 0;
}

int32_t MemoryStream::write(const void* source, int32_t n) {
    if (!fits(n) || (n > 0 && (!source || !base))) {
        error = 1;
        return -1;
    }
    if (n > 0) std::memcpy(base + position, source, static_cast<size_t>(n));
    position += n;
    return 0;
}

void MemoryStream::rewind() {
    position = 0;
    error = 0;
}

void MemoryStream::writeU8(uint32_t v) {
    const uint8_t b = static_cast<uint8_t>(v);
    write(&b, 1);
}

void MemoryStream::writeU16(uint32_t v) {
    uint8_t b[2];
    storeU16(b, static_cast<uint16_t>(v));
    write(b, 2);
}

void MemoryStream::writeI32(int32_t v) {
    uint8_t b[4];
    storeU32(b, static_cast<uint32_t>(v));
    write(b, 4);
}

uint8_t MemoryStream::readU8() {
    uint8_t b = 0;
    read(&b, 1);
    return b;
}

uint16_t MemoryStream::readU16() {
    uint8_t b[2];
    read(b, 2);
    return loadU16(b);
}

int32_t MemoryStream::readI32() {
    uint8_t b[4];
    read(b, 4);
    return loadI32(b);
}
