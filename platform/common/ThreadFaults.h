// Between the threads of the common layer and the headless backend, which
// makes lock creation fail on request.
#pragma once

#include <atomic>

namespace platform::internal {

// While set, createMutex gives null.
extern std::atomic<bool> gMutexCreationFails;

}  // namespace platform::internal
