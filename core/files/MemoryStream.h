// A stream over a fixed block of memory: every part of the game writes and
// reads its saved state through one.
#pragma once

#include <cstdint>

class MemoryStream {
public:
    // `capacity` bytes of room from `base` (not owned).
    MemoryStream(uint8_t* base, int32_t capacity) : base(base), capacity(capacity) {}
    virtual ~MemoryStream() = default;

    // Each access stays inside the room: one that would leave it moves
    // nothing (a read delivers zeros) and sets the error, which the save and
    // restore code checks. 0, or -1 for such an access.
    virtual int32_t skip(int32_t n);
    virtual int32_t read(void* destination, int32_t n);
    virtual int32_t write(const void* source, int32_t n);
    // Back to the start; clears the error, as every use begins here.
    virtual void rewind();
    virtual int32_t tell() const { return position; }

    bool failed() const { return error != 0; }

    // Little-endian numbers, as every saved record stores them; a read past
    // the room gives 0 and sets the error like read does.
    void writeU8(uint32_t v);
    void writeU16(uint32_t v);
    void writeI32(int32_t v);
    uint8_t readU8();
    uint16_t readU16();
    int16_t readI16() { return static_cast<int16_t>(readU16()); }
    int32_t readI32();

    uint8_t* base;
    int32_t position = 0;
    int32_t capacity;
    uint8_t error = 0;

private:
    bool fits(int32_t n) const {
        return n >= 0 && position >= 0 && static_cast<int64_t>(position) + n <= capacity;
    }
};
