#include "QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform::internal {

namespace {

// Read by the handler on whichever thread the signal reaches.
std::atomic<int> gQuitFlag{0};
std::atomic<int> gWakeRead{-1};
std::atomic<int> gWakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

void drainWakes() {
    const int fd = gWakeRead.load();
    char bytes[64];
    while (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void watchQuitSignals(bool catchSignals) {
    static bool watching = false;
    if (watching) return;
    watching = true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        gWakeRead = fds[0];
        gWakeWrite = fds[1];
    }
    if (!catchSignals) return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls the signal breaks into go on where they were.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void onQuitSignal(int) {
    gQuitFlag = 1;
    wake();
}

bool quitSignalled() { return gQuitFlag.load() != 0; }

void wake() {
    const int saved = errno;
    const int fd = gWakeWrite.load();
    // A full pipe already wakes the waiter.
    if (fd >= 0) {
        const ssize_t written = write(fd, "!", 1);
        (void)written;
    }
    errno = saved;
}

bool waitForWake(uint32_t timeoutMs) {
    const int fd = gWakeRead.load();
    if (fd < 0) {
        // No pipe to be had: the flag is looked at after each short wait.
        usleep(static_cast<useconds_t>(timeoutMs < 50 ? timeoutMs : 50) * 1000);
        return quitSignalled();
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(timeoutMs));
    drainWakes();
    return ready > 0;
}

void clearQuitSignal() {
    gQuitFlag = 0;
    drainWakes();
}

}  // namespace platform::internal
