// Little-endian writes into a block of bytes that never step past its end:
// a write beyond the end stores nothing and marks the writer as failed.
#pragma once

#include <cstddef>
#include <cstdint>

struct BoundedWriter {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    BoundedWriter() = default;
    BoundedWriter(uint8_t* bytes, size_t length) : data(bytes), size(bytes ? length : 0) {}

    // The next n bytes to fill, or null (and failed) when they are not there.
    uint8_t* take(size_t n) {
        if (failed || n > size - pos) {
            failed = true;
            return nullptr;
        }
        uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    void u8(uint32_t v) {
        if (uint8_t* p = take(1)) p[0] = static_cast<uint8_t>(v);
    }
    void u16(uint32_t v) {
        if (uint8_t* p = take(2)) {
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    void i16(int32_t v) { u16(static_cast<uint32_t>(v)); }
    void u32(uint32_t v) {
        if (uint8_t* p = take(4)) {
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = static_cast<uint8_t>(v >> 24);
        }
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
};
