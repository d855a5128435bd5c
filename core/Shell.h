// The process shell: single instance, the window and its display bitmap, the
// main loop with its pacing, the frame blit and the portrait check.
#pragma once

#include "platform/Platform.h"

#include <cstdint>

extern int32_t gLogicalWidth;
extern int32_t gLogicalHeight;
extern int32_t gDisplayScale;
extern int32_t gWindowWidth;
extern int32_t gWindowHeight;
extern platform::Window* gWindow;
extern platform::DisplayBitmap* gFrameDib;
extern uint16_t* gFrameDibPixels;
extern char gTitle[100];
extern char gWindowClass[100];
extern char gProgramFolder[256];
extern uint8_t gPortraitWarning;
extern int32_t gBlitBusy;
extern int32_t gFreeze;
extern uint32_t gLastFrameTick;
// Set once the game ends because it could not start: the process then
// ends with a failure status, so that a launcher can tell.
extern uint8_t gStartFailed;

// The handheld's frame: the main loop paces its passes to it.
constexpr int32_t kFrameMs = 76;

// 88 characters, drawn with exactly that count.
extern const char kPortraitWarningText[];
constexpr int kPortraitWarningLength = 88;
// Shown when the program folder cannot be had whole; the game then ends.
extern const char kFolderErrorText[];

// The process entry: start-up, the main loop and shutdown. A dataFolder
// (with or without its trailing '/') replaces the executable's folder.
// Answers the process's exit status: 0 when the player ended the game, or
// SIGINT or SIGTERM did (or a running copy was brought to the front), 1
// when it could not start, also when a signal ended its error message.
int runShell(const char* dataFolder);

// Start-up steps 1 to 8; false when the program must end at once (with
// gStartFailed set unless another copy took over).
bool startShell(const char* dataFolder);
// One turn of the main loop: false once the loop is over.
bool runLoopPass();
// The shutdown steps after the loop.
void shutdownShell();

int32_t createMainWindow();
void layoutWindow();
int32_t createFrameDib();
int32_t releaseFrameDib();
void blitFrame();
// The blit's scaling: nearest neighbour with 8 fraction bits a step on
// both axes, each pixel converted from 5-5-5 to 5-6-5.
void scaleFrame(const uint16_t* frame, int32_t frameWidth, int32_t frameHeight, uint16_t* bitmap, int32_t bitmapWidth,
                int32_t bitmapHeight);
void checkPortraitMode(platform::Window* window);
int32_t mainWindowProc(platform::Window* window, const platform::Message& message);

// The program folder from an executable path: everything up to and including
// the last '/', or empty; false (folder empty) when it does not fit in size
// bytes with its NUL.
bool programFolderFromPath(const char* path, char* folder, size_t size);

// Tells the player which of the game's files cannot be opened or read, and
// in which folder, with the error message (its line also goes to the
// standard error), and ends the game as one that could not start: the boot
// cannot go on without it.
void endWithFileError();

// Back to the state before start-up (tests run the shell many times).
void resetShellState();
