// Controls of the headless backend: a virtual clock that sleeps advance,
// a scripted message queue, a settable screen and backlight, and a record of
// what the game showed. Only tests use this header.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

// Back to a fresh machine: clock at start, no window, empty queue, 800 x 480.
void reset(uint32_t startTick = 100000);

void advanceClock(uint32_t ms);
void setTickCount(uint32_t tick);
// The sleeps of the game's thread, in order: the last sleepRecordRoom of
// them.
std::vector<uint32_t> sleeps();
void clearSleeps();

void setScreenSize(int width, int height);
void setLandscapeRequestResult(bool succeeds);
void setBacklight(bool on);
void setBacklightReadFails(bool fails);
void setOtherInstanceRunning(bool running);
bool otherInstanceRaised();
void setWindowCreationFails(bool fails);
void setModuleFileName(const char* path);
// While set, syncFile (or syncFolder) fails after it is recorded.
void setFileSyncFails(bool fails);
void setFolderSyncFails(bool fails);
// While set, saveFolder takes the data folder for one the game may not
// write to.
void setDataFolderReadOnly(bool readOnly);

// Appends a message to the window's queue.
void postMessage(const Message& message);
size_t pendingMessages();
// Called after each sleep of the game's thread (lets a test act between passes).
void setSleepHook(void (*hook)(void* context), void* context);

// What the game's handler does with SIGINT or SIGTERM (the tests' process
// keeps the system's own handling of its signals).
void sendQuitSignal(int signal);
// While held, an error message's box waits, sleeping on the virtual clock,
// until pressErrorMessageOk or a quit signal; otherwise it is closed at once.
void setErrorMessageHeld(bool held);
bool errorMessageShowing();
void pressErrorMessageOk();

// Threads other than the game's (the sound worker), as reset leaves them on
// the clock: a sleep of a thread the game started lasts until the game's
// thread has slept or advanced the clock past its end, and the game's
// thread then lets it run to its next sleep before it goes on, so that a
// seed plays the same run on any machine at any load (a thread the game
// did not start runs free). Stepped, every other thread stops in each
// sleep until stepOtherThread lets one run on to its next sleep; it waits
// for a stopped thread and then for its next sleep, and answers false after
// timeoutMs of real time. Free running, they sleep 200 us of real time and
// go on, and leaving stepping for it lets every stopped thread go on.
// Unless they run free, a new thread runs to its first sleep before
// startThread returns; in every mode a thread being joined sleeps no more.
// On the clock a zero sleep yields: it ends at the clock's next
// millisecond. A thread that keeps the game's thread waiting for it longer
// than the pass limit (a minute, unless a test sets another until the next
// reset) is let loose: one line on the standard error says so, and it runs
// free from then on. In a fork's child the clock knows only the forking
// thread.
enum class OtherThreads { OnTheClock, Stepped, FreeRunning };
void setOtherThreads(OtherThreads mode);
bool stepOtherThread(uint32_t timeoutMs = 5000);
// Waits until a thread is stopped in a sleep; false after timeoutMs.
bool waitForOtherThreadSleep(uint32_t timeoutMs = 5000);
void setOtherThreadPassLimit(uint32_t ms);
// The sleeps of the other threads, in order: the last sleepRecordRoom of
// them.
std::vector<uint32_t> otherThreadSleeps();
// How many sleeps each record of sleeps keeps.
size_t sleepRecordRoom();
void clearOtherThreadSleeps();

struct WarningRecord {
    int width = 0, height = 0, textTop = 0;
    std::string text;
};

// A file call of the game: "sync" (with the file's size at that moment),
// "rename" (from path to `to`) or "syncFolder".
struct FileCall {
    std::string call;
    std::string path;
    std::string to;
    long size = -1;
};

struct Record {
    bool windowCreated = false;
    bool windowDestroyed = false;
    bool windowShown = false;
    int fullScreenRequests = 0;
    int presents = 0;
    int presentX = 0, presentY = 0, presentWidth = 0, presentHeight = 0;
    int bitmapsCreated = 0;
    int bitmapsDestroyed = 0;
    int repaints = 0;
    int moves = 0;
    bool pointerConfined = false;
    std::vector<WarningRecord> warnings;
    std::vector<std::string> debugLines;
    std::vector<FileCall> fileCalls;
    std::vector<std::string> errorMessages;  // "title: text"
    int errorMessagesEndedByQuit = 0;        // boxes a quit signal took away
    std::vector<std::string> errorLines;     // the standard error's lines
};
// Called at each file call of the game, after it is recorded and before it
// is made (lets a test act in the middle of a save).
void setFileCallHook(void (*hook)(const FileCall& call, void* context), void* context);

const Record& record();
void clearDebugLines();
void clearFileCalls();

// Pixels of the live display bitmap (null when none) and its size.
const uint16_t* displayPixels();
int displayWidth();
int displayHeight();

}  // namespace platform::headless
