// Little-endian reads over a block of bytes that never step past its end:
// a read beyond the end delivers zeros and marks the reader as failed.
#pragma once

#include "core/files/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct BoundedReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    BoundedReader() = default;
    BoundedReader(const uint8_t* bytes, size_t length) : data(bytes), size(bytes ? length : 0) {}

    size_t remaining() const { return size - pos; }
    bool has(size_t n) const { return !failed && n <= size - pos; }

    // The next n bytes in place, or null (and failed) when they are not there.
    const uint8_t* take(size_t n) {
        if (!has(n)) {
            failed = true;
            return nullptr;
        }
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    bool read(void* to, size_t n) {
        const uint8_t* p = take(n);
        if (!p) return false;
        if (n) std::memcpy(to, p, n);
        return true;
    }
    bool skip(size_t n) { return take(n) != nullptr; }
    uint8_t u8() {
        const uint8_t* p = take(1);
        return p ? p[0] : 0;
    }
    uint16_t u16() {
        const uint8_t* p = take(2);
        return p ? loadU16(p) : 0;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        const uint8_t* p = take(4);
        return p ? loadU32(p) : 0;
    }
};
