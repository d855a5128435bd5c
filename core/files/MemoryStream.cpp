#include "core/files/MemoryStream.h"

#include <cstring>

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
