#include "core/Memory.h"

#include "core/Game.h"
#include "core/OutOfMemoryScreen.h"
#include "core/ScreenStack.h"

#include <cstdlib>
#include <cstring>

namespace {
int gFailAfter = -1;

bool injectedFailure() {
    if (gFailAfter < 0) return false;
    if (gFailAfter == 0) {
        gFailAfter = -1;
        return true;
    }
    gFailAfter--;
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

void freeBlock(void* block) { std::free(block); }
