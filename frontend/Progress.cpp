#include "frontend/Progress.h"

Progress::~Progress() {}

void Progress::reset(bool clearAll) {
    uint32_t keep = clearAll ? 0 : (flags & kProgressGameCompleted);
    flags = keep;
    highestLevel = -1;
    healthLevel = 5;
    interrogationConfig = 1;
}
