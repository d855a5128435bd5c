// OtherThreadsTest's own program, which the test runs as a process of its
// own: how the headless clock ends with a program, and in a fork's child and
// grandchild that end as programs do (under the leak checker, where the
// build has one). Not a test program: it runs only when the test starts it.
//
//   clock_probe asleep-at-exit FD
//     returns from main while a thread of the game sleeps on the clock,
//     once it has written "asleep" to FD;
//   clock_probe fork-chain [drop-blocks]
//     beside a thread of the game asleep on the clock, forks a child that
//     forks a grandchild; each sleeps on the clock, prints, and ends with
//     exit, and the one above says on the standard output how it ended
//     ("grandchild: exit 0", "child: exit 0"). With drop-blocks the
//     grandchild loses blocks before its exit, which the leak checker is
//     to report.
#include "platform/Headless.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace hl = platform::headless;

namespace {

struct Ticker {
    std::atomic<bool> run{true};
};

void tickerBody(void* context) {
    Ticker& t = *static_cast<Ticker*>(context);
    while (t.run.load()) platform::sleepMs(50);
}

// How a child ended, as the test reads it.
std::string ending(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "lost";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// A pass of the game's thread in a fork's child: the clock, the record and
// the devices are its own.
void passOnTheClock(const char* who) {
    platform::sleepMs(20);
    hl::advanceClock(10);
    platform::debugPrint("%s at tick %u", who, platform::tickCount());
}

// A hundred, each in turn in the one place that holds it: a stale copy of
// the last one's address on the stack may still keep that one in reach.
[[gnu::noinline]] void dropBlocks() {
    static char* volatile block = nullptr;
    for (int i = 0; i < 100; i++) {
        block = new char[64];
        block[0] = 1;
    }
    block = nullptr;
}

int forkChain(bool dropping) {
    // Held where the children's leak checker finds them.
    static Ticker ticker;
    static platform::Thread* thread = platform::startThread(tickerBody, &ticker);
    if (!thread) return 2;
    platform::sleepMs(120);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return 3;
    if (child == 0) {
        passOnTheClock("child");
        std::fflush(nullptr);
        const pid_t grandchild = fork();
        if (grandchild < 0) std::exit(3);
        if (grandchild == 0) {
            passOnTheClock("grandchild");
            if (dropping) dropBlocks();
            std::exit(0);
        }
        std::printf("grandchild: %s\n", ending(grandchild).c_str());
        std::exit(0);
    }
    std::printf("child: %s\n", ending(child).c_str());
    ticker.run = false;
    platform::joinThread(thread);
    return 0;
}

int asleepAtExit(int fd) {
    static Ticker ticker;
    static platform::Thread* thread = platform::startThread(tickerBody, &ticker);
    if (!thread) return 2;
    const char line[] = "asleep\n";
    if (write(fd, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1)) return 3;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    hl::reset(1000);
    if (argc == 3 && std::strcmp(argv[1], "asleep-at-exit") == 0) return asleepAtExit(std::atoi(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "fork-chain") == 0)
        return forkChain(argc == 3 && std::strcmp(argv[2], "drop-blocks") == 0);
    std::fprintf(stderr, "usage: clock_probe asleep-at-exit FD | fork-chain [drop-blocks]\n");
    return 64;
}
