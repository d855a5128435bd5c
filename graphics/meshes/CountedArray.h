// Count-prefixed arrays: the element count stands in a header in front of
// the first element, so that a destructor can release the array from the
// element pointer alone.
#pragma once

#include "core/Memory.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace counted {

// Room for the count, kept aligned for every element type.
constexpr size_t kHeaderSize = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

inline int32_t& countOf(void* elements) {
    return *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(elements) - kHeaderSize);
}

}  // namespace counted

// `count` elements built in zeroed memory, or null (out of memory, or a
// negative count).
template <class T>
T* allocCounted(int32_t count) {
    if (count < 0 || static_cast<size_t>(count) > (SIZE_MAX - counted::kHeaderSize) / sizeof(T)) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(allocZeroed(counted::kHeaderSize + sizeof(T) * static_cast<size_t>(count)));
    if (!block) return nullptr;
    T* elements = reinterpret_cast<T*>(block + counted::kHeaderSize);
    counted::countOf(elements) = count;
    for (int32_t i = 0; i < count; i++) new (&elements[i]) T();
    return elements;
}

template <class T>
int32_t countedSize(const T* elements) {
    return elements ? counted::countOf(const_cast<T*>(elements)) : 0;
}

// Destroys the elements, last first, and frees the array; null is ignored.
template <class T>
void freeCounted(T* elements) {
    if (!elements) return;
    for (int32_t i = counted::countOf(elements) - 1; i >= 0; i--) elements[i].~T();
    freeBlock(reinterpret_cast<uint8_t*>(elements) - counted::kHeaderSize);
}
