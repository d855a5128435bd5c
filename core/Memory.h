// Zero-filled allocation with the out-of-memory screen behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// A zero-filled block, or null. When the out-of-memory screen exists, a
// failure puts it on top of the screen stack (once) for the rest of the run.
void* allocZeroed(size_t bytes);
// A zero-filled block, or null, without the out-of-memory screen.
void* allocPlain(size_t bytes);
void freeBlock(void* block);

// Builds an object in allocZeroed memory; null when the memory is not there.
template <class T, class... Args>
T* createZeroed(Args&&... args) {
    void* p = allocZeroed(sizeof(T));
    if (!p) return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

// A zero-filled array of n plain records, or null (also for a size that
// does not fit); at least one byte is taken, so an empty table is a block.
template <class T>
T* allocZeroedArray(int64_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(allocZeroed(sizeof(T) * static_cast<size_t>(n)));
}

// Destroys an object made by createZeroed (through its virtual destructor
// when it has one) and frees its memory.
template <class T>
void destroyZeroed(T* object) {
    if (!object) return;
    object->~T();
    freeBlock(const_cast<void*>(static_cast<const void*>(object)));
}

// Fault injection for tests: the allocation after `count` more succeed
// fails (count < 0: never). Each failure re-arms to never.
void setAllocationFailureAfter(int count);
// True while an injected failure has not happened yet.
bool allocationFailurePending();

// Release tracing for tests: the observer sees every block freeBlock is
// given, on whichever thread frees it, just before it is freed. Null stops it.
using FreeObserver = void (*)(void* block, void* context);
void setFreeObserver(FreeObserver observer, void* context);
