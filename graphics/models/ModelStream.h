// Little-endian reads of one model stream, from the archive's open entry or
// from bytes in memory. A read past the end delivers zeros and marks the
// stream as failed; the readers then refuse the model.
#pragma once

#include <cstddef>
#include <cstdint>

struct Archive;

class ModelStream {
public:
    explicit ModelStream(Archive& archive);
    ModelStream(const uint8_t* bytes, size_t size);

    uint8_t u8();
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    void skip(int64_t n);
    // Reads up to and including a zero byte.
    void skipText();

    // Bytes taken since the stream was made.
    int64_t consumed() const { return position - start; }
    // The most bytes the stream can hold (the entry's size, or what the
    // rows of a split entry can hold at most).
    void setLimit(int64_t bytes) { limit = bytes; }
    // True when `count` items of at least `bytesEach` bytes can still
    // follow: a count that claims more than the entry holds is refused
    // before anything is allocated for it.
    bool fits(int64_t count, int64_t bytesEach) const {
        return count >= 0 && bytesEach >= 0 && (bytesEach == 0 || count <= (limit - consumed()) / bytesEach);
    }
    bool failed() const { return error; }
    void fail() { error = true; }
    Archive* archive() const { return source; }

private:
    bool take(void* destination, int32_t n);

    Archive* source = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    int64_t start = 0;
    int64_t position = 0;
    int64_t limit = 0;
    bool error = false;
};
