// Between the threads of the common layer and a backend that keeps the
// game's threads on a clock of its own (the headless one): what it learns of
// each thread the game starts and joins. Without a watch the threads run
// as the system runs them.
#pragma once

#include <atomic>
#include <thread>

namespace platform::internal {

struct ThreadWatch {
    // On the new thread, before its entry runs, and after it has returned.
    void (*begun)();
    void (*ended)();
    // On the starting thread once the thread exists: may wait for it.
    void (*started)(std::thread::id thread);
    // On the joining thread, before it waits for the thread and after.
    void (*joining)(std::thread::id thread);
    void (*joined)(std::thread::id thread);
};

extern std::atomic<const ThreadWatch*> gThreadWatch;

}  // namespace platform::internal
