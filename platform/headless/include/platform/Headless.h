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
// Every sleep of the game's thread, in order.
const std::vector<uint32_t>& sleeps();
void clearSleeps();

void setScreenSize(int width, int height);
void setLandscapeRequestResult(bool succeeds);
void setBacklight(bool on);
void setBacklightReadFails(bool fails);
void setOtherInstanceRunning(bool running);
bool otherInstanceRaised();
void setWindowCreationFails(bool fails);
void setModuleFileName(const char* path);

// Appends a message to the window's queue.
void postMessage(const Message& message);
size_t pendingMessages();
// Called after each sleep of the game's thread (lets a test act between passes).
void setSleepHook(void (*hook)(void* context), void* context);

struct WarningRecord {
    int width = 0, height = 0, textTop = 0;
    std::string text;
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
};
const Record& record();
void clearDebugLines();

// Pixels of the live display bitmap (null when none) and its size.
const uint16_t* displayPixels();
int displayWidth();
int displayHeight();

}  // namespace platform::headless
