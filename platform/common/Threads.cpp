/*
 * Builds the game's threads, events and mutexes on the standard library. The create and start
 * calls hand out heap objects, or null on failure, and the caller gives each back once, a thread
 * through joinThread(). Null handles are accepted throughout and do nothing.
 */
#include "platform/Platform.h"

#include "ThreadFaults.h"
#include "ThreadWatch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace platform {

struct Thread {
    std::thread thread;
};

struct Event {
    std::mutex mutex;
    std::condition_variable signal;
    bool set = false;
};

namespace internal {
constinit std::atomic<const ThreadWatch*> gThreadWatch{nullptr};
}

namespace {

// Takes the watch as an argument, so that begun and ended go to the same one even if the global
// changes meanwhile.
void runWatched(const internal::ThreadWatch* watch, void (*entry)(void*), void* argument) {
    if (watch) watch->begun();
    entry(argument);
    if (watch) watch->ended();
}

}  // namespace

Thread* startThread(void (*entry)(void*), void* argument) {
    Thread* t = new (std::nothrow) Thread;
    if (!t) return nullptr;
    const internal::ThreadWatch* watch = internal::gThreadWatch.load();
    // No thread to be had is a null result; the game never sees an exception.
    try {
        t->thread = std::thread(runWatched, watch, entry, argument);
    } catch (const std::system_error&) {
        delete t;
        return nullptr;
    }
    if (watch) watch->started(t->thread.get_id());
    return t;
}

void joinThread(Thread* thread) {
    if (!thread) return;
    if (thread->thread.joinable()) {
        const internal::ThreadWatch* watch = internal::gThreadWatch.load();
        // Taken before the join, after which the thread object no longer has its id.
        const std::thread::id id = thread->thread.get_id();
        if (watch) watch->joining(id);
        thread->thread.join();
        if (watch) watch->joined(id);
    }
    delete thread;
}

Event* createEvent() { return new (std::nothrow) Event; }

// An event set while nobody waits stays set for the next wait; two sets before a wait count as
// one.
void setEvent(Event* event) {
    if (!event) return;
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->set = true;
    }
    event->signal.notify_one();
}

bool waitEvent(Event* event, uint32_t timeoutMs) {
    if (!event) return false;
    std::unique_lock<std::mutex> lock(event->mutex);
    // The predicate guards against spurious wakes and returns at once if the event is already set.
    bool got = event->signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [event] { return event->set; });
    // Taking the event clears it, so one set lets one waiter through.
    if (got) event->set = false;
    return got;
}

void destroyEvent(Event* event) { delete event; }

struct Mutex {
    std::mutex mutex;
};

namespace internal {
std::atomic<bool> gMutexCreationFails{false};
}

Mutex* createMutex() {
    if (internal::gMutexCreationFails.load()) return nullptr;
    return new (std::nothrow) Mutex;
}
void lockMutex(Mutex* mutex) {
    if (mutex) mutex->mutex.lock();
}
void unlockMutex(Mutex* mutex) {
    if (mutex) mutex->mutex.unlock();
}
void destroyMutex(Mutex* mutex) { delete mutex; }

}  // namespace platform
