// The game's other threads on the headless clock: each sleep of theirs ends
// where the clock passes its end, one thread at a time in the order of the
// ends, however the system schedules them; a thread being joined is never
// held, in any mode.
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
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
