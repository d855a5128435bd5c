// The game's other threads on the headless clock: each sleep of theirs ends
// where the clock passes its end, one thread at a time in the order of the
// ends, however the system schedules them; a thread being joined is never
// held, in any mode. And the clock's edges: a zero sleep, a thread that
// does not come back (the pass limit), long records of sleeps, a program
// that ends while a thread sleeps, and a fork's children and grandchildren.
#include "platform/Headless.h"
#include "platform/WaveOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/futex.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hl = platform::headless;

namespace {

// A thread that notes the clock at each pass and sleeps its period, until
// told to stop.
struct Ticker {
    char name = '?';
    uint32_t period = 50;
    std::atomic<bool> run{true};
};

struct PassLog {
    std::mutex mutex;
    std::vector<std::string> passes;  // name and tick
};
PassLog gLog;

void tickerBody(void* context) {
    Ticker& t = *static_cast<Ticker*>(context);
    while (t.run.load()) {
        {
            std::lock_guard<std::mutex> lock(gLog.mutex);
            gLog.passes.push_back(t.name + std::to_string(platform::tickCount()));
        }
        platform::sleepMs(t.period);
    }
}

std::vector<std::string> passes() {
    std::lock_guard<std::mutex> lock(gLog.mutex);
    return gLog.passes;
}

// The passes of a thread of this name at every tick from `from` to `to`.
std::vector<std::string> passesAt(char name, uint32_t from, uint32_t to) {
    std::vector<std::string> at;
    for (uint32_t tick = from; tick <= to; tick++) at.push_back(name + std::to_string(tick));
    return at;
}

// Polls, a millisecond of real time apart, until `reached` or a minute has
// gone by: the time a wait for a sign gives up after.
template <class Reached>
bool waitFor(Reached reached) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!reached()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A forked copy of the test's process, which writes its lines into a pipe.
struct Child {
    pid_t pid = -1;
    int fd = -1;  // the pipe's end the test reads
    std::string text;

    // Runs `body` in the child, which ends with its result once it returns.
    template <class Body>
    static Child fork(Body body) {
        Child c;
        int ends[2];
        if (pipe(ends) != 0) return c;
        std::fflush(nullptr);
        c.pid = ::fork();
        if (c.pid == 0) {
            close(ends[0]);
            _exit(body(ends[1]));
        }
        close(ends[1]);
        c.fd = ends[0];
        return c;
    }
    static void say(int fd, const std::string& line) {
        const std::string text = line + "\n";
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
    }
    // Reads until `line` has come; false when the pipe closed first (the
    // child ended) or a minute has gone by.
    bool readUntil(const std::string& line) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (text.find(line + "\n") == std::string::npos)
            if (readMore(end) != Read::Some) return false;
        return true;
    }
    // Waits for the child's end, when its pipe closes; false, with the
    // child killed, when it has not ended within `limit`: far longer than
    // it takes on a busy machine (a program under the leak checker there
    // took up to 40 s).
    bool ended(int* status, std::chrono::minutes limit = std::chrono::minutes(1)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        Read r = Read::Some;
        while (r == Read::Some) r = readMore(end);
        if (r != Read::Closed) kill(pid, SIGKILL);
        waitpid(pid, status, 0);
        close(fd);
        return r == Read::Closed;
    }

private:
    enum class Read { Some, Closed, TimedOut };
    Read readMore(std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return Read::TimedOut;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return Read::Closed;
        text.append(buffer, static_cast<size_t>(n));
        return Read::Some;
    }
};

class OtherThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset(1000);
        std::lock_guard<std::mutex> lock(gLog.mutex);
        gLog.passes.clear();
    }
    void TearDown() override { hl::reset(); }
    static void stop(Ticker& t, platform::Thread* thread) {
        t.run = false;
        platform::joinThread(thread);
    }
};

}  // namespace

TEST_F(OtherThreadsTest, OnTheClockEachPassSeesTheClockAtTheEndOfItsSleep) {
    Ticker t;
    t.name = 'a';
    platform::Thread* thread = platform::startThread(tickerBody, &t);
    ASSERT_NE(thread, nullptr);
    // Its first pass comes before the game's thread goes on.
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000"}));
    platform::sleepMs(76);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "a1050"}));
    platform::sleepMs(1);
    hl::advanceClock(100);  // to 1177
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "a1050", "a1100", "a1150"}));
    platform::sleepMs(23);  // a sleep that ends where the clock stops runs
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "a1050", "a1100", "a1150", "a1200"}));
    EXPECT_EQ(platform::tickCount(), 1200u);
    EXPECT_EQ(hl::sleeps(), (std::vector<uint32_t>{76, 1, 23}));
    stop(t, thread);
    EXPECT_EQ(passes().size(), 5u) << "joined, it made no pass the clock had not come to";
    EXPECT_EQ(hl::otherThreadSleeps(), (std::vector<uint32_t>{50, 50, 50, 50, 50}));
}

TEST_F(OtherThreadsTest, OnTheClockThreadsTakeTheirTurnsInTheOrderTheirSleepsEnd) {
    Ticker a, b;
    a.name = 'a';
    a.period = 30;
    b.name = 'b';
    b.period = 50;
    platform::Thread* first = platform::startThread(tickerBody, &a);
    platform::Thread* second = platform::startThread(tickerBody, &b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    platform::sleepMs(100);
    // At 1150 b's sleep ends before a's, which began after it.
    platform::sleepMs(50);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "b1000", "a1030", "b1050", "a1060", "a1090", "b1100",
                                                  "a1120", "b1150", "a1150"}));
    stop(a, first);
    stop(b, second);
}

// Held by steps while the clock went on, a thread back on the clock makes
// its pass where the clock stands, and the clock goes on from there.
TEST_F(OtherThreadsTest, AThreadHeldByStepsRejoinsTheClockWhereItStands) {
    hl::setOtherThreads(hl::OtherThreads::Stepped);
    Ticker t;
    t.name = 'a';
    platform::Thread* thread = platform::startThread(tickerBody, &t);
    ASSERT_NE(thread, nullptr);
    platform::sleepMs(200);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000"}));
    hl::setOtherThreads(hl::OtherThreads::OnTheClock);
    platform::sleepMs(10);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "a1200"}));
    EXPECT_EQ(platform::tickCount(), 1210u);
    platform::sleepMs(40);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "a1200", "a1250"}));
    stop(t, thread);
}

// However a test holds the other threads, joining one lets it out of its
// sleep to end; so does a thread that ends without a sleep, and one the
// game did not start runs on the clock's free run.
TEST_F(OtherThreadsTest, AJoinIsNeverHeldByASleep) {
    const hl::OtherThreads modes[] = {hl::OtherThreads::OnTheClock, hl::OtherThreads::Stepped,
                                      hl::OtherThreads::FreeRunning};
    for (hl::OtherThreads mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        hl::setOtherThreads(mode);
        Ticker t;
        platform::Thread* thread = platform::startThread(tickerBody, &t);
        ASSERT_NE(thread, nullptr);
        if (mode == hl::OtherThreads::Stepped) {
            ASSERT_TRUE(hl::waitForOtherThreadSleep());
        }
        stop(t, thread);

        platform::Thread* brief = platform::startThread([](void*) {}, nullptr);
        ASSERT_NE(brief, nullptr);
        platform::joinThread(brief);
    }
    hl::setOtherThreads(hl::OtherThreads::OnTheClock);
    hl::clearOtherThreadSleeps();
    std::thread own([] {
        for (int i = 0; i < 3; i++) platform::sleepMs(10);
    });
    own.join();
    EXPECT_EQ(hl::otherThreadSleeps(), (std::vector<uint32_t>{10, 10, 10}));
    EXPECT_EQ(platform::tickCount(), 1000u) << "its sleeps are not the game's";
}

namespace {

// A thread that sleeps no time at all between its passes. Were it let run
// at one instant for ever, it stops after a good many, so that the test
// fails where it would hang.
struct Spinner {
    std::atomic<bool> run{true};
    int sameTick = 0;
};

void spinnerBody(void* context) {
    Spinner& s = *static_cast<Spinner*>(context);
    uint32_t last = 0;
    while (s.run.load() && s.sameTick < 100) {
        const uint32_t now = platform::tickCount();
        s.sameTick = now == last ? s.sameTick + 1 : 0;
        last = now;
        {
            std::lock_guard<std::mutex> lock(gLog.mutex);
            gLog.passes.push_back('z' + std::to_string(now));
        }
        platform::sleepMs(0);
    }
}

}  // namespace

// A zero sleep yields: the thread takes its next turn at the clock's next
// millisecond, and the game's sleeps beside it pass their time.
TEST_F(OtherThreadsTest, OnTheClockAZeroSleepEndsAtTheNextMillisecond) {
    Spinner s;
    platform::Thread* thread = platform::startThread(spinnerBody, &s);
    ASSERT_NE(thread, nullptr);
    platform::sleepMs(10);
    EXPECT_EQ(platform::tickCount(), 1010u);
    EXPECT_EQ(passes(), passesAt('z', 1000, 1010));
    hl::advanceClock(0);  // no time: no turn
    EXPECT_EQ(passes().size(), 11u);
    s.run = false;
    platform::joinThread(thread);
    EXPECT_EQ(hl::otherThreadSleeps(), std::vector<uint32_t>(11, 0));
}

namespace {

// A thread that, once it runs free, waits at a gate that the test opens.
struct Gated {
    std::atomic<bool> atGate{false};
    std::atomic<bool> run{true};
    platform::Event* open = platform::createEvent();
    ~Gated() { platform::destroyEvent(open); }
};

void gatedBody(void* context) {
    Gated& g = *static_cast<Gated*>(context);
    platform::sleepMs(10);
    g.atGate = true;
    platform::waitEvent(g.open, 60000);
    while (g.run.load()) {
        {
            std::lock_guard<std::mutex> lock(gLog.mutex);
            gLog.passes.push_back('g' + std::to_string(platform::tickCount()));
        }
        platform::sleepMs(10);
    }
}

}  // namespace

// A thread of the game that is between two sleeps when the game's thread
// sleeps (here one that ran free and was put on the clock while it waits
// at its gate) holds the clock where it stands: the game's thread waits
// for it to come to a sleep, up to the pass limit, and then lets it loose
// and says so.
TEST_F(OtherThreadsTest, AThreadBetweenTwoSleepsHoldsTheClockUpToThePassLimit) {
    hl::setOtherThreads(hl::OtherThreads::FreeRunning);
    Gated g;
    platform::Thread* thread = platform::startThread(gatedBody, &g);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitFor([&g] { return g.atGate.load(); }));
    hl::setOtherThreads(hl::OtherThreads::OnTheClock);
    hl::setOtherThreadPassLimit(100);
    testing::internal::CaptureStderr();
    platform::sleepMs(20);
    const std::string said = testing::internal::GetCapturedStderr();
    const bool letLoose = said.find("at tick 1000 a thread of the game running when the game's thread slept did not "
                                    "come to a sleep within 100 ms") != std::string::npos;
    EXPECT_TRUE(letLoose) << said;
    EXPECT_NE(said.find("it runs free from now on"), std::string::npos) << said;
    EXPECT_EQ(platform::tickCount(), 1020u);
    // Loose, its passes no longer hold the clock or wait for it.
    platform::setEvent(g.open);
    if (letLoose) {
        ASSERT_TRUE(waitFor([] { return passes().size() >= 3; }));
        for (const std::string& pass : passes()) EXPECT_EQ(pass, "g1020");
        platform::sleepMs(30);
        EXPECT_EQ(platform::tickCount(), 1050u);
    }
    g.run = false;
    platform::joinThread(thread);
}

namespace {

// A thread that takes a lock at each pass and times its sleeps in real
// time once asked to.
struct Locker {
    std::mutex lock;
    std::atomic<bool> run{true};
    std::atomic<bool> timing{false};
    std::mutex timesLock;
    std::vector<std::chrono::steady_clock::duration> times;
    size_t timed() {
        std::lock_guard<std::mutex> hold(timesLock);
        return times.size();
    }
};

void lockerBody(void* context) {
    Locker& l = *static_cast<Locker*>(context);
    while (l.run.load()) {
        { std::lock_guard<std::mutex> hold(l.lock); }
        const bool timing = l.timing.load();
        const auto before = std::chrono::steady_clock::now();
        platform::sleepMs(5);
        if (!timing) continue;
        std::lock_guard<std::mutex> hold(l.timesLock);
        l.times.push_back(std::chrono::steady_clock::now() - before);
    }
}

}  // namespace

// A thread let out of its sleep that blocks on a lock the game's thread
// holds across a sleep of its own: once the pass limit is over it is let
// loose, the line on the standard error says so, and from then on it runs
// as a free-running thread does, each sleep 200 us of real time.
TEST_F(OtherThreadsTest, AThreadLetLooseByThePassLimitRunsFree) {
    Locker l;
    platform::Thread* thread = platform::startThread(lockerBody, &l);
    ASSERT_NE(thread, nullptr);
    hl::setOtherThreadPassLimit(100);
    testing::internal::CaptureStderr();
    {
        std::lock_guard<std::mutex> hold(l.lock);
        platform::sleepMs(100);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("at tick 1005 a thread of the game let out of its sleep did not come back to a sleep within "
                        "100 ms"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("it runs free from now on"), std::string::npos) << said;
    EXPECT_EQ(platform::tickCount(), 1100u);
    l.timing = true;
    ASSERT_TRUE(waitFor([&l] { return l.timed() >= 20; }));
    l.run = false;
    platform::joinThread(thread);
    std::lock_guard<std::mutex> hold(l.timesLock);
    for (const auto& took : l.times) EXPECT_GE(took, std::chrono::microseconds(200));
}

namespace {

// A thread that, told to stop, still makes `drain` sleeps on its way out.
struct Drainer {
    std::atomic<bool> run{true};
    uint32_t drain = 0;
};

void drainerBody(void* context) {
    Drainer& d = *static_cast<Drainer*>(context);
    while (d.run.load()) platform::sleepMs(50);
    for (uint32_t i = 0; i < d.drain; i++) platform::sleepMs(i % 7);
}

}  // namespace

// However many sleeps the other threads make, and the game's thread, each
// record keeps the latest of them, in their order, and no more.
TEST_F(OtherThreadsTest, EachRecordOfSleepsKeepsTheLatestOnly) {
    const size_t room = hl::sleepRecordRoom();
    ASSERT_GT(room, 1000u);
    const uint32_t made = static_cast<uint32_t>(2 * room + 3);
    auto expectLatest = [room, made](const std::vector<uint32_t>& sleeps) {
        ASSERT_EQ(sleeps.size(), room);
        for (size_t i = 0; i < room; i++) ASSERT_EQ(sleeps[i], (made - room + i) % 7) << i;
    };
    {
        SCOPED_TRACE("the other threads'");
        Drainer d;
        d.drain = made;
        platform::Thread* thread = platform::startThread(drainerBody, &d);
        ASSERT_NE(thread, nullptr);
        d.run = false;
        platform::joinThread(thread);  // joined, its sleeps last no time
        expectLatest(hl::otherThreadSleeps());
    }
    {
        SCOPED_TRACE("the game thread's");
        hl::clearSleeps();
        for (uint32_t i = 0; i < made; i++) platform::sleepMs(i % 7);
        expectLatest(hl::sleeps());
    }
}

// Starts the clock's own program with these arguments, its standard output
// and error into the pipe the test reads. The leak checker, where the build
// has one, runs in it and in its children whatever the tests' run asks.
template <class... Args>
Child startProbe(Args... args) {
    return Child::fork([args...](int out) {
        const char* asked = std::getenv("ASAN_OPTIONS");
        const std::string options = asked && *asked ? std::string(asked) + ":" : std::string();
        setenv("ASAN_OPTIONS", (options + "detect_leaks=1").c_str(), 1);
        if (dup2(out, 1) < 0 || dup2(out, 2) < 0) return 126;
        execl(MORVANE_CLOCK_PROBE, "clock_probe", args..., static_cast<char*>(nullptr));
        return 127;
    });
}

// A program that returns from its main while a thread of the game sleeps
// on the clock ends: the clock is still there for that thread while the
// program's statics go.
TEST_F(OtherThreadsTest, AProgramEndsWhileAThreadOfTheGameSleepsOnTheClock) {
    Child child = Child::fork([](int out) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet < 0 || dup2(quiet, 1) < 0) return 126;
        execl(MORVANE_CLOCK_PROBE, "clock_probe", "asleep-at-exit", std::to_string(out).c_str(),
              static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(child.readUntil("asleep")) << child.text;
    int status = 0;
    ASSERT_TRUE(child.ended(&status)) << "the program had not ended a minute after its main returned";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A fork copies only the forking thread: the child's clock does not wait
// for the threads of the game that it has not got.
TEST_F(OtherThreadsTest, AForksChildRunsWithoutTheThreadsItHasNot) {
    Ticker t;
    t.name = 'a';
    platform::Thread* thread = platform::startThread(tickerBody, &t);
    ASSERT_NE(thread, nullptr);
    // The child's standard error is the one captured here.
    testing::internal::CaptureStderr();
    Child child = Child::fork([](int out) {
        // A wait for a thread it has not got would soon be let go, and say so.
        hl::setOtherThreadPassLimit(100);
        platform::sleepMs(100);
        hl::advanceClock(20);
        Child::say(out, "tick " + std::to_string(platform::tickCount()));
        return 0;
    });
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(child.readUntil("tick 1120")) << child.text;
    int status = 0;
    EXPECT_TRUE(child.ended(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("headless:"), std::string::npos) << said;
    // The parent's thread goes on as before.
    platform::sleepMs(50);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a1000", "a1050"}));
    stop(t, thread);
}

namespace {

// Beside the forks, each in and out of a lock of the platform's that a fork
// holds: a thread of the game whose sleeps run free, so that each takes the
// clock's lock and writes its record of sleeps; one that writes the debug
// output with no pause between, and one that reads, with no pause either,
// what the devices played (a long buffer), so that the platform's lock and
// the devices' are held much of the time. Stopped and joined however the
// test ends.
class BesideTheForks {
public:
    BesideTheForks() {
        platform::WaveFormat format;
        format.formatTag = platform::kWaveFormatPcm;
        format.channels = 1;
        format.samplesPerSec = 22050;
        format.blockAlign = 2;
        format.avgBytesPerSec = 44100;
        format.bitsPerSample = 16;
        buffer_.data = samples_.data();
        buffer_.length = static_cast<uint32_t>(samples_.size());
        playing_ = platform::waveOutOpen(&device_, 0, format, nullptr) == platform::WaveOk &&
                   platform::waveOutPrepare(device_, &buffer_) == platform::WaveOk &&
                   platform::waveOutWrite(device_, &buffer_) == platform::WaveOk;
        hl::setOtherThreads(hl::OtherThreads::FreeRunning);
        start(sleeperBody, sleeper_);
        start(writerBody, writer_);
        start(listenerBody, listener_);
    }
    ~BesideTheForks() {
        for (Passes* p : {&sleeper_, &writer_, &listener_}) p->run = false;
        for (platform::Thread* thread : threads_) platform::joinThread(thread);
        platform::waveOutReset(device_);
        platform::waveOutUnprepare(device_, &buffer_);
        platform::waveOutClose(device_);
    }
    bool running() const { return playing_ && threads_.size() == 3; }
    // Waits until each has made a pass since the last call.
    bool movedOn() {
        const uint32_t slept = sleeper_.count, wrote = writer_.count, heard = listener_.count;
        return waitFor([&] { return sleeper_.count > slept && writer_.count > wrote && listener_.count > heard; });
    }

private:
    struct Passes {
        std::atomic<bool> run{true};
        std::atomic<uint32_t> count{0};
    };
    static void sleeperBody(void* context) {
        Passes& p = *static_cast<Passes*>(context);
        while (p.run.load()) {
            platform::sleepMs(5);
            p.count++;
        }
    }
    static void writerBody(void* context) {
        Passes& p = *static_cast<Passes*>(context);
        const std::string words(200, 'w');
        for (uint32_t n = 0; p.run.load(); n++) {
            platform::debugPrint("%u %s", n, words.c_str());
            if (n % 1024 == 1023) hl::clearDebugLines();
            p.count++;
        }
    }
    static void listenerBody(void* context) {
        Passes& p = *static_cast<Passes*>(context);
        while (p.run.load() && hl::voicePlays().size() == 1) p.count++;
    }
    void start(void (*body)(void*), Passes& passes) {
        if (platform::Thread* thread = platform::startThread(body, &passes)) threads_.push_back(thread);
    }

    std::vector<uint8_t> samples_ = std::vector<uint8_t>(16 * 1024, 0x40);
    platform::WaveBuffer buffer_;
    platform::WaveOut* device_ = nullptr;
    bool playing_ = false;
    Passes sleeper_, writer_, listener_;
    std::vector<platform::Thread*> threads_;
};

std::string procFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a process of one thread is blocked for good: in a wait on a lock
// with no timeout (a futex wait), which no thread of its own is left to
// end. The system says so at once, where a time limit would guess.
bool blockedForGood(pid_t pid, std::string* in) {
    if (procFile(pid, "status").find("\nThreads:\t1\n") == std::string::npos) return false;
    const std::string call = procFile(pid, "syscall");
    long number = -1;
    unsigned long long address = 0, op = 0, value = 0, timeout = 1;
    if (std::sscanf(call.c_str(), "%ld %llx %llx %llx %llx", &number, &address, &op, &value, &timeout) != 5) return false;
    const unsigned long long command = op & FUTEX_CMD_MASK;
    if (number != SYS_futex || (command != FUTEX_WAIT && command != FUTEX_WAIT_BITSET) || timeout != 0) return false;
    *in = call;
    return true;
}

// Waits for a forked child of one thread to end. A child blocked for good
// is killed and said so; so is one still going after a minute (one that
// spins), where its few milliseconds of work take far less on any machine.
std::string waitForChild(pid_t pid, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string in;
    for (;;) {
        if (waitpid(pid, status, WNOHANG) == pid) return "";
        std::string failed;
        if (blockedForGood(pid, &in))
            failed = "blocked for good (its call: " + in.substr(0, in.find('\n')) + ")";
        else if (std::chrono::steady_clock::now() > end)
            failed = "still going after a minute";
        if (!failed.empty()) {
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// A fork lands wherever the other threads are, here in and out of the
// clock's lock, the platform's and the devices': each child, on the clock,
// prints, passes time and plays on, and ends, however many are forked.
TEST_F(OtherThreadsTest, ForksChildrenEndBesideThreadsThatTakeTheClocksLocks) {
    BesideTheForks beside;
    ASSERT_TRUE(beside.running());
    constexpr int kForks = 40;
    std::string failed;  // a line for each child that did not end well
    int failures = 0;
    for (int i = 0; i < kForks; i++) {
        ASSERT_TRUE(beside.movedOn());
        const uint32_t tick = platform::tickCount();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            platform::debugPrint("child %d", i);
            hl::advanceClock(10);
            platform::sleepMs(10);
            _exit(platform::tickCount() == tick + 20 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        const std::string why = waitForChild(pid, &status);
        if (why.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
        failures++;
        failed += "child " + std::to_string(i) + ": " + (why.empty() ? "status " + std::to_string(status) : why) + "\n";
        if (why.find("a minute") != std::string::npos) break;  // no more minutes on it
    }
    EXPECT_EQ(failures, 0) << "of " << kForks << " children\n" << failed;
}

namespace {

// Three processes, each checked for leaks as it ends.
constexpr std::chrono::minutes kProbeLimit{5};

bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

}  // namespace

// A fork's child and its own child that end as programs do, with exit,
// beside a thread of the game asleep on the clock: the leak checker finds
// every record of the clock still held, theirs and those of the processes
// they were forked from. It runs in the grandchild: blocks it drops are
// reported.
TEST_F(OtherThreadsTest, AForksChildAndGrandchildThatExitLeakNothing) {
    Child probe = startProbe("fork-chain");
    ASSERT_GT(probe.pid, 0);
    int status = 0;
    ASSERT_TRUE(probe.ended(&status, kProbeLimit)) << probe.text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << probe.text;
    EXPECT_TRUE(hasLine(probe.text, "grandchild: exit 0")) << probe.text;
    EXPECT_TRUE(hasLine(probe.text, "child: exit 0")) << probe.text;
    EXPECT_EQ(probe.text.find("LeakSanitizer"), std::string::npos) << probe.text;
    if (!kLeakChecked) return;

    Child dropping = startProbe("fork-chain", "drop-blocks");
    ASSERT_GT(dropping.pid, 0);
    ASSERT_TRUE(dropping.ended(&status, kProbeLimit)) << dropping.text;
    EXPECT_FALSE(hasLine(dropping.text, "grandchild: exit 0")) << dropping.text;
    EXPECT_TRUE(hasLine(dropping.text, "child: exit 0")) << dropping.text;
    EXPECT_NE(dropping.text.find("LeakSanitizer: detected memory leaks"), std::string::npos) << dropping.text;
}
