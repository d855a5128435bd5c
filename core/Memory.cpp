#include "core/Memory.h"

#include "core/Game.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/screens/ScreenStack.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// The sound worker allocates too.
std::atomic<int> gFailAfter{-1};

std::atomic<FreeObserver> gFreeObserver{nullptr};
std::atomic<void*> gFreeContext{nullptr};

bool injectedFailure() {
    int left = gFailAfter.load();
    while (left >= 0) {
        if (gFailAfter.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}
}  // namespace

void setAllocationFailureAfter(int count) { gFailAfter = count; }
bool allocationFailurePending() { return gFailAfter >= 0; }

void* allocPlain(size_t bytes) {
    if (injectedFailure()) return nullptr;
    // calloc rejects sizes whose use would overflow; one byte at least so that
    // an empty table is still a distinct block.
    return std::calloc(bytes ? bytes : 1, 1);
}

void* allocZeroed(size_t bytes) {
    void* p = allocPlain(bytes);
    if (p) return p;
    if (gGame && gGame->outOfMemoryScreen) gGame->screenStack.showOutOfMemory(gGame);
    return nullptr;
}

void setFreeObserver(FreeObserver observer, void* context) {
    gFreeObserver = nullptr;
    gFreeContext = context;
    gFreeObserver = observer;
}

void freeBlock(void* block) {
    if (!block) return;
    if (FreeObserver observer = gFreeObserver.load()) observer(block, gFreeContext.load());
    std::free(block);
}
