#include "../common/FileSync.h"
#include "../common/Folders.h"
#include "../common/QuitSignals.h"
#include "../common/ThreadWatch.h"
#include "HeadlessClock.h"
#include "platform/Headless.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace platform {

struct Window {
    int width = 0, height = 0;
};

struct DisplayBitmap {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
};

namespace {

// The most sleeps each record of sleeps keeps, the game thread's and the
// other threads': the oldest go first, so that a long run does not grow it.
constexpr size_t kSleepRecordRoom = 1 << 16;

void recordSleep(std::deque<uint32_t>& sleeps, uint32_t ms) {
    if (sleeps.size() == kSleepRecordRoom) sleeps.pop_front();
    sleeps.push_back(ms);
}

struct State {
    std::mutex mutex;  // the sound worker reads the clock and prints
    std::atomic<uint32_t> tick{100000};
    std::thread::id mainThread = std::this_thread::get_id();
    std::deque<uint32_t> sleeps;
    std::deque<Message> queue;
    int screenW = 800, screenH = 480;
    bool landscapeSucceeds = true;
    bool backlightOn = true;
    bool backlightFails = false;
    bool otherInstance = false;
    bool raised = false;
    bool windowFails = false;
    std::string moduleName = "/opt/morvane/morvane";
    bool fileSyncFails = false;
    bool folderSyncFails = false;
    bool dataFolderReadOnly = false;
    WindowProc proc = nullptr;
    Window window;
    bool haveWindow = false;
    DisplayBitmap* bitmap = nullptr;
    void (*sleepHook)(void*) = nullptr;
    void* sleepContext = nullptr;
    void (*fileCallHook)(const headless::FileCall&, void*) = nullptr;
    void* fileCallContext = nullptr;
    bool quitDelivered = false;
    bool errorMessageHeld = false;
    bool errorMessageShowing = false;
    headless::Record record;
};

// A held error box looks for its OK or a quit signal this often, on the
// virtual clock.
constexpr uint32_t kErrorMessageWaitMs = 50;

// The game's other threads (the sound worker). On the clock each sleep of
// a thread the game started lasts until the game's thread has slept or
// moved the clock past its end: the game's thread then lets the threads
// due run, one at a time in the order of their ends, each until it sleeps
// again, so that a run takes the same course at any load. Stepped, every
// other thread stops in each sleep until a test lets it run to its next;
// free running, each sleeps 200 us of real time and goes on.
struct OtherThread {
    std::thread::id id;
    bool started = false;  // by startThread: the clock waits for it
    bool parked = false;   // in a sleep
    bool go = false;       // let out of that sleep
    bool ended = false;
    bool joining = false;  // being joined: its sleeps neither stop nor last
    bool lost = false;     // let loose by the pass limit: it runs free
    uint64_t wake = 0;     // the end of its sleep on the clock
    uint64_t arrival = 0;  // the order of its arrival in that sleep
};

// Longer than any pass of a thread between two sleeps takes, under the
// sanitizers on a busy machine: a thread that does not come back within it
// is waiting for the game's thread, and runs free from then on rather than
// hold both for ever.
constexpr uint32_t kPassLimitMs = 60000;
// A free-running thread's sleep, in real time.
constexpr auto kFreeSleep = std::chrono::microseconds(200);

struct Stepping {
    std::mutex mutex;
    std::condition_variable changed;
    headless::OtherThreads mode = headless::OtherThreads::OnTheClock;
    uint64_t now = 0;  // the clock, in milliseconds the game's thread has passed
    uint64_t arrivals = 0;
    uint32_t passLimitMs = kPassLimitMs;
    std::list<OtherThread> threads;
    std::deque<uint32_t> sleeps;
    // In a fork's child, the record of the process it was forked from, which
    // no thread of the child uses: kept reachable, with the records before
    // it, so that a child or grandchild that exits is told of no leak.
    const Stepping* forkedFrom = nullptr;
};

// Never destroyed: a thread of the game may still wait on it while the
// program ends. A fork's child gets one of its own (forgetThreadsInChild).
Stepping*& steppingSlot() {
    static Stepping* s = new Stepping;
    return s;
}

Stepping& stepping() { return *steppingSlot(); }

OtherThread* findThread(Stepping& t, std::thread::id id) {
    for (OtherThread& o : t.threads)
        if (o.id == id) return &o;
    return nullptr;
}

OtherThread& threadRecord(Stepping& t, std::thread::id id) {
    if (OtherThread* o = findThread(t, id)) return *o;
    t.threads.push_back(OtherThread{});
    t.threads.back().id = id;
    return t.threads.back();
}

// A thread whose sleeps the clock no longer holds.
bool offTheClock(const OtherThread& o) { return o.joining || o.lost; }

// Whether a thread in a sleep may go on.
bool mayGoOn(const Stepping& t, const OtherThread& o) {
    if (o.go || offTheClock(o) || t.mode == headless::OtherThreads::FreeRunning) return true;
    return t.mode == headless::OtherThreads::OnTheClock && !o.started;
}

// A thread between two sleeps, which the clock waits for.
bool running(const OtherThread& o) { return o.started && !o.parked && !o.ended && !offTheClock(o); }

// What the game's thread waits for a thread to do, for the line that says
// it did not.
enum class Awaited { FirstSleep, SleepAfterRunning, SleepAfterItsTurn };

// Waits, the lock held, until `done`; a thread that keeps the game's thread
// waiting past the limit is let loose.
template <class Done>
void waitForThread(Stepping& t, std::unique_lock<std::mutex>& lock, OtherThread& o, Awaited awaited, Done done) {
    if (t.changed.wait_for(lock, std::chrono::milliseconds(t.passLimitMs), done)) return;
    o.lost = true;
    t.changed.notify_all();
    const char* what = awaited == Awaited::FirstSleep          ? "a new thread of the game did not come to its first sleep"
                       : awaited == Awaited::SleepAfterRunning ? "a thread of the game running when the game's thread slept "
                                                                 "did not come to a sleep"
                                                               : "a thread of the game let out of its sleep did not come "
                                                                 "back to a sleep";
    std::fprintf(stderr,
                 "headless: at tick %u %s within %u ms (is it waiting for the game's thread?); it runs free from now on, "
                 "sleeping %lld us of real time at each sleep, and this run no longer keeps to the clock\n",
                 platform::tickCount(), what, t.passLimitMs, static_cast<long long>(kFreeSleep.count()));
}

void sleepOtherThread(uint32_t ms) {
    Stepping& t = stepping();
    std::unique_lock<std::mutex> lock(t.mutex);
    recordSleep(t.sleeps, ms);
    OtherThread& me = threadRecord(t, std::this_thread::get_id());
    if (mayGoOn(t, me)) {
        const bool joining = me.joining;
        if (!me.started) t.threads.remove_if([&me](const OtherThread& o) { return &o == &me; });
        lock.unlock();
        // Real time, briefly, so they make progress without racing the game
        // thread's virtual time; a thread being joined is on its way out.
        if (!joining) std::this_thread::sleep_for(kFreeSleep);
        return;
    }
    me.parked = true;
    me.go = false;
    // A zero sleep yields: it ends at the clock's next millisecond, and the
    // game's thread passes its own sleeps meanwhile.
    me.wake = t.now + (ms > 0 ? ms : 1);
    me.arrival = ++t.arrivals;
    t.changed.notify_all();
    t.changed.wait(lock, [&t, &me] { return mayGoOn(t, me); });
    me.parked = false;
    me.go = false;
    t.changed.notify_all();
    if (!me.started) t.threads.remove_if([&me](const OtherThread& o) { return &o == &me; });
}

// The first thread in a sleep that is let out neither by the mode nor yet
// by a step, on the clock the first due by `until`.
OtherThread* nextParked(Stepping& t, bool onTheClock, uint64_t until) {
    OtherThread* next = nullptr;
    for (OtherThread& o : t.threads) {
        if (!o.parked || o.go || offTheClock(o) || (onTheClock && (!o.started || o.wake > until))) continue;
        const bool byWake = onTheClock && next && o.wake != next->wake;
        if (byWake ? o.wake < next->wake : !next || o.arrival < next->arrival) next = &o;
    }
    return next;
}

void passVirtualTime(uint32_t ms);

// The game's thread passes ms of the clock, letting the other threads due
// in it run in turn.
void advanceTime(uint32_t ms) {
    Stepping& t = stepping();
    std::unique_lock<std::mutex> lock(t.mutex);
    const uint64_t until = t.now + ms;
    while (t.mode == headless::OtherThreads::OnTheClock) {
        for (OtherThread& o : t.threads)
            if (running(o) && o.id != std::this_thread::get_id())
                waitForThread(t, lock, o, Awaited::SleepAfterRunning, [&o] { return !running(o); });
        OtherThread* next = nextParked(t, true, until);
        if (!next) break;
        // A sleep begun while the threads were stepped may have ended before
        // the clock came back to them.
        if (next->wake > t.now) {
            const uint64_t step = next->wake - t.now;
            t.now = next->wake;
            lock.unlock();
            passVirtualTime(static_cast<uint32_t>(step));
            lock.lock();
        }
        if (offTheClock(*next) || !next->parked) continue;
        next->go = true;
        t.changed.notify_all();
        OtherThread& o = *next;
        waitForThread(t, lock, o, Awaited::SleepAfterItsTurn,
                      [&o] { return (o.parked && !o.go) || o.ended || offTheClock(o); });
    }
    const uint64_t step = until - t.now;
    t.now = until;
    lock.unlock();
    passVirtualTime(static_cast<uint32_t>(step));
}

// What the game's threads learn of the threads started and joined.
void threadBegun() {
    std::lock_guard<std::mutex> lock(stepping().mutex);
    threadRecord(stepping(), std::this_thread::get_id()).started = true;
}

void threadEnded() {
    Stepping& t = stepping();
    std::lock_guard<std::mutex> lock(t.mutex);
    OtherThread& me = threadRecord(t, std::this_thread::get_id());
    me.ended = true;
    t.changed.notify_all();
}

// Unless the threads run free, a new thread runs to its first sleep before
// the game's thread goes on, as it would within the same instant.
void threadStarted(std::thread::id id) {
    Stepping& t = stepping();
    std::unique_lock<std::mutex> lock(t.mutex);
    OtherThread& o = threadRecord(t, id);
    o.started = true;
    if (t.mode == headless::OtherThreads::FreeRunning) return;
    waitForThread(t, lock, o, Awaited::FirstSleep, [&o] { return o.parked || o.ended || offTheClock(o); });
}

// A thread being joined is waited for: its sleeps no longer stop.
void threadJoining(std::thread::id id) {
    Stepping& t = stepping();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (OtherThread* o = findThread(t, id)) o->joining = true;
    t.changed.notify_all();
}

void threadJoined(std::thread::id id) {
    Stepping& t = stepping();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.threads.remove_if([id](const OtherThread& o) { return o.id == id; });
}

constexpr platform::internal::ThreadWatch kThreadWatch{threadBegun, threadEnded, threadStarted, threadJoining,
                                                       threadJoined};
[[maybe_unused]] const bool kThreadWatchSet = (platform::internal::gThreadWatch.store(&kThreadWatch), true);

// Never destroyed: a thread of the game may still print while the program
// ends.
State& state() {
    static State& s = *new State;
    return s;
}

// A fork copies only the forking thread. Its locks are taken across the
// fork, so that the child finds none held by a thread it does not have.
// The child's clock forgets those threads, which it would otherwise wait
// for at every pass: it takes a fresh record, as the old one's condition
// variable counts waiters the child has not got, and leaves the old one as
// it is, locked. The fresh one is copied in the parent under the lock,
// where the race checker still looks (in a child it looks no more).
Stepping* gChildsRecord = nullptr;

void lockForFork() {
    Stepping& old = stepping();
    old.mutex.lock();
    Stepping* fresh = new Stepping;
    fresh->mode = old.mode;
    fresh->now = old.now;
    fresh->arrivals = old.arrivals;
    fresh->passLimitMs = old.passLimitMs;
    fresh->sleeps = old.sleeps;
    for (const OtherThread& o : old.threads)
        if (o.id == std::this_thread::get_id()) fresh->threads.push_back(o);
    fresh->forkedFrom = &old;
    gChildsRecord = fresh;
    state().mutex.lock();
    headless::internal::lockVoices();
}

void unlockAfterFork() {
    headless::internal::unlockVoices();
    state().mutex.unlock();
    delete gChildsRecord;
    gChildsRecord = nullptr;
    stepping().mutex.unlock();
}

void forgetThreadsInChild() {
    headless::internal::unlockVoices();
    state().mutex.unlock();
    steppingSlot() = gChildsRecord;
    gChildsRecord = nullptr;
}

[[maybe_unused]] const bool kForkWatched = pthread_atfork(lockForFork, unlockAfterFork, forgetThreadsInChild) == 0;

void passVirtualTime(uint32_t ms) {
    if (ms == 0) return;
    state().tick += ms;
    headless::internal::advanceVoices(ms);
}

}  // namespace

bool raiseRunningInstance(const char*, const char*) {
    State& s = state();
    if (s.otherInstance) s.raised = true;
    return s.otherInstance;
}

void registerWindowClass(const char*, WindowProc proc) { state().proc = proc; }

Window* createWindow(const char*, const char*, int width, int height) {
    State& s = state();
    if (s.windowFails) return nullptr;
    s.window.width = width;
    s.window.height = height;
    if (s.proc) s.proc(&s.window, Message{MsgCreate, 0, 0});
    s.haveWindow = true;
    s.record.windowCreated = true;
    return &s.window;
}

const char* windowError() { return "the window cannot be made"; }

void showWindow(Window*) { state().record.windowShown = true; }

void destroyWindow(Window* window) {
    State& s = state();
    if (window && s.haveWindow) {
        if (s.proc) s.proc(window, Message{MsgDestroy, 0, 0});
        s.haveWindow = false;
        s.record.windowDestroyed = true;
    }
}

void moveWindow(Window* window, int, int, int width, int height) {
    if (!window) return;
    window->width = width;
    window->height = height;
    state().record.moves++;
}

void getClientSize(Window* window, int* width, int* height) {
    *width = window ? window->width : 0;
    *height = window ? window->height : 0;
}

void confinePointer(Window*, bool confine) { state().record.pointerConfined = confine; }

bool peekMessage(Message* out) {
    State& s = state();
    if (!s.quitDelivered && internal::quitSignalled()) {
        s.quitDelivered = true;
        s.queue.push_back(Message{MsgClose, 0, 0});
    }
    if (s.queue.empty()) return false;
    *out = s.queue.front();
    s.queue.pop_front();
    return true;
}

void translateMessage(const Message&) {}

int32_t dispatchMessage(const Message& message) {
    State& s = state();
    if (!s.proc) return 0;
    return s.proc(s.haveWindow ? &s.window : nullptr, message);
}

void postQuitMessage(int code) { state().queue.push_back(Message{MsgQuit, static_cast<uint32_t>(code), 0}); }

// The tests' process keeps the system's signals: a test sends the game's
// through headless::sendQuitSignal.
void watchQuitSignals() { internal::watchQuitSignals(false); }

bool quitSignalled() { return internal::quitSignalled(); }

bool requestLandscape() { return state().landscapeSucceeds; }

void requestFullScreen(Window*) { state().record.fullScreenRequests++; }

int screenWidth() { return state().screenW; }
int screenHeight() { return state().screenH; }

DisplayBitmap* createDisplayBitmap(int width, int height, uint16_t** pixels) {
    State& s = state();
    DisplayBitmap* b = new (std::nothrow) DisplayBitmap;
    if (!b) {
        *pixels = nullptr;
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    *pixels = b->pixels.data();
    s.bitmap = b;
    s.record.bitmapsCreated++;
    return b;
}

void destroyDisplayBitmap(DisplayBitmap* bitmap) {
    State& s = state();
    if (!bitmap) return;
    if (s.bitmap == bitmap) s.bitmap = nullptr;
    delete bitmap;
    s.record.bitmapsDestroyed++;
}

void presentDisplay(Window*, DisplayBitmap*, int x, int y, int width, int height) {
    headless::Record& r = state().record;
    r.presents++;
    r.presentX = x;
    r.presentY = y;
    r.presentWidth = width;
    r.presentHeight = height;
}

void drawWarning(Window*, int width, int height, const char* text, int length, int textTop) {
    headless::WarningRecord w;
    w.width = width;
    w.height = height;
    w.textTop = textTop;
    w.text.assign(text, static_cast<size_t>(length));
    state().record.warnings.push_back(w);
}

void repaintScreen() { state().record.repaints++; }

bool readBacklight(bool* on) {
    State& s = state();
    if (s.backlightFails) return false;
    *on = s.backlightOn;
    return true;
}

uint32_t tickCount() { return state().tick.load(); }

void sleepMs(uint32_t ms) {
    State& s = state();
    if (std::this_thread::get_id() != s.mainThread) {
        sleepOtherThread(ms);
        return;
    }
    recordSleep(s.sleeps, ms);
    advanceTime(ms);
    if (s.sleepHook) s.sleepHook(s.sleepContext);
}

namespace {

// A printed line kept in one of the record's lists.
void recordLine(std::vector<std::string> headless::Record::*lines, const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    (s.record.*lines).emplace_back(line);
}

}  // namespace

void debugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    recordLine(&headless::Record::debugLines, format, args);
    va_end(args);
}

void errorPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    recordLine(&headless::Record::errorLines, format, args);
    va_end(args);
}

namespace headless {

void reset(uint32_t startTick) {
    State& s = state();
    s.tick = startTick;
    s.mainThread = std::this_thread::get_id();
    s.sleeps.clear();
    s.queue.clear();
    s.screenW = 800;
    s.screenH = 480;
    s.landscapeSucceeds = true;
    s.backlightOn = true;
    s.backlightFails = false;
    s.otherInstance = false;
    s.raised = false;
    s.windowFails = false;
    s.moduleName = "/opt/morvane/morvane";
    s.fileSyncFails = false;
    s.folderSyncFails = false;
    s.dataFolderReadOnly = false;
    s.haveWindow = false;
    s.sleepHook = nullptr;
    s.sleepContext = nullptr;
    s.fileCallHook = nullptr;
    s.fileCallContext = nullptr;
    s.quitDelivered = false;
    s.errorMessageHeld = false;
    s.errorMessageShowing = false;
    platform::internal::clearQuitSignal();
    setOtherThreads(OtherThreads::OnTheClock);
    setOtherThreadPassLimit(kPassLimitMs);
    clearOtherThreadSleeps();
    internal::resetVoices();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.record = Record{};
}

void advanceClock(uint32_t ms) { advanceTime(ms); }

void setOtherThreads(OtherThreads mode) {
    Stepping& t = stepping();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.mode = mode;
    t.changed.notify_all();
}

bool stepOtherThread(uint32_t timeoutMs) {
    Stepping& t = stepping();
    std::unique_lock<std::mutex> lock(t.mutex);
    auto timeout = std::chrono::milliseconds(timeoutMs);
    if (!t.changed.wait_for(lock, timeout, [&t] { return nextParked(t, false, 0) != nullptr; })) return false;
    const uint64_t before = t.arrivals;
    nextParked(t, false, 0)->go = true;
    t.changed.notify_all();
    return t.changed.wait_for(lock, timeout, [&t, before] { return t.arrivals > before; });
}

bool waitForOtherThreadSleep(uint32_t timeoutMs) {
    Stepping& t = stepping();
    std::unique_lock<std::mutex> lock(t.mutex);
    return t.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&t] { return nextParked(t, false, 0) != nullptr; });
}

std::vector<uint32_t> otherThreadSleeps() {
    Stepping& t = stepping();
    std::lock_guard<std::mutex> lock(t.mutex);
    return std::vector<uint32_t>(t.sleeps.begin(), t.sleeps.end());
}

size_t sleepRecordRoom() { return kSleepRecordRoom; }

void setOtherThreadPassLimit(uint32_t ms) {
    std::lock_guard<std::mutex> lock(stepping().mutex);
    stepping().passLimitMs = ms;
}

void clearOtherThreadSleeps() {
    std::lock_guard<std::mutex> lock(stepping().mutex);
    stepping().sleeps.clear();
}

void setTickCount(uint32_t tick) { state().tick = tick; }
std::vector<uint32_t> sleeps() {
    const State& s = state();
    return std::vector<uint32_t>(s.sleeps.begin(), s.sleeps.end());
}
void clearSleeps() { state().sleeps.clear(); }
void setScreenSize(int width, int height) {
    state().screenW = width;
    state().screenH = height;
}
void setLandscapeRequestResult(bool succeeds) { state().landscapeSucceeds = succeeds; }
void setBacklight(bool on) { state().backlightOn = on; }
void setBacklightReadFails(bool fails) { state().backlightFails = fails; }
void setOtherInstanceRunning(bool running) { state().otherInstance = running; }
bool otherInstanceRaised() { return state().raised; }
void setWindowCreationFails(bool fails) { state().windowFails = fails; }
void setModuleFileName(const char* path) { state().moduleName = path ? path : ""; }
void setFileSyncFails(bool fails) { state().fileSyncFails = fails; }
void setFolderSyncFails(bool fails) { state().folderSyncFails = fails; }
void setDataFolderReadOnly(bool readOnly) { state().dataFolderReadOnly = readOnly; }
void postMessage(const Message& message) { state().queue.push_back(message); }
size_t pendingMessages() { return state().queue.size(); }
void setSleepHook(void (*hook)(void*), void* context) {
    state().sleepHook = hook;
    state().sleepContext = context;
}
void setFileCallHook(void (*hook)(const FileCall& call, void* context), void* context) {
    state().fileCallHook = hook;
    state().fileCallContext = context;
}
void sendQuitSignal(int signal) { platform::internal::onQuitSignal(signal); }
void setErrorMessageHeld(bool held) { state().errorMessageHeld = held; }
bool errorMessageShowing() { return state().errorMessageShowing; }
void pressErrorMessageOk() { state().errorMessageShowing = false; }
const Record& record() { return state().record; }
void clearDebugLines() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().record.debugLines.clear();
}
void clearFileCalls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().record.fileCalls.clear();
}
const uint16_t* displayPixels() { return state().bitmap ? state().bitmap->pixels.data() : nullptr; }
int displayWidth() { return state().bitmap ? state().bitmap->width : 0; }
int displayHeight() { return state().bitmap ? state().bitmap->height : 0; }

}  // namespace headless

namespace {

void recordFileCall(const char* call, const char* path, const char* to, long size) {
    State& s = state();
    const headless::FileCall made{call, path ? path : "", to ? to : "", size};
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.record.fileCalls.push_back(made);
    }
    if (s.fileCallHook) s.fileCallHook(made, s.fileCallContext);
}

}  // namespace

// The real calls, recorded in order; a sync can be made to fail.
bool syncFile(const char* path) {
    struct stat info {};
    long size = path && stat(path, &info) == 0 ? static_cast<long>(info.st_size) : -1;
    recordFileCall("sync", path, nullptr, size);
    if (state().fileSyncFails) return false;
    return internal::syncFileToStorage(path);
}

bool renameFile(const char* from, const char* to) {
    recordFileCall("rename", from, to, -1);
    return internal::renameFileInPlace(from, to);
}

bool syncFolder(const char* path) {
    recordFileCall("syncFolder", path, nullptr, -1);
    if (state().folderSyncFails) return false;
    return internal::syncFolderToStorage(path);
}

// A test can make the data folder read-only, as a game installed where
// the player may not write (the tests run with rights that pass access()).
bool saveFolder(const char* dataFolder, char* out, size_t size) {
    const bool writable = !state().dataFolderReadOnly && internal::folderIsWritable(dataFolder);
    return internal::chooseSaveFolder(dataFolder, writable, out, size);
}

bool moduleFileName(char* buffer, size_t size) {
    State& s = state();
    if (!buffer || size == 0) return false;
    buffer[0] = 0;
    if (s.moduleName.size() + 1 > size) return false;
    std::memcpy(buffer, s.moduleName.c_str(), s.moduleName.size() + 1);
    return true;
}

void showErrorMessage(const char* title, const char* text) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.record.errorMessages.push_back(std::string(title ? title : "") + ": " + (text ? text : ""));
    }
    if (!s.errorMessageHeld || internal::quitSignalled()) return;
    // The player reads a held box on the virtual clock; the sleep hook lets
    // a test press its OK or send a quit signal meanwhile.
    s.errorMessageShowing = true;
    while (s.errorMessageShowing) {
        if (internal::quitSignalled()) {
            s.errorMessageShowing = false;
            s.record.errorMessagesEndedByQuit++;
            break;
        }
        sleepMs(kErrorMessageWaitMs);
    }
}

}  // namespace platform
