// The game's view of the operating system: one window with a message queue,
// the display bitmap, the screen, power, time, threads, folders and a debug
// print. Two backends implement it: the SDL one (the real game) and the
// headless one (tests). Nothing else in the game talks to the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Message codes, as the window procedure knows them.
enum MessageCode : uint32_t {
    MsgCreate = 0x01,
    MsgDestroy = 0x02,
    MsgSetFocus = 0x07,
    MsgKillFocus = 0x08,
    MsgClose = 0x10,
    MsgQuit = 0x12,
    MsgKeyDown = 0x100,
    MsgKeyUp = 0x101,
    MsgMouseMove = 0x200,
    MsgLButtonDown = 0x201,
    MsgLButtonUp = 0x202,
};

// Key messages carry the virtual key in wParam; pen messages carry the
// window position in lParam (x in the low 16 bits, y in the high 16).
struct Message {
    uint32_t code = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

inline uint32_t packPosition(int x, int y) {
    return (static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16);
}

struct Window;
struct DisplayBitmap;
struct Thread;
struct Event;
struct Mutex;

using WindowProc = int32_t (*)(Window* window, const Message& message);

// --- single instance and window -------------------------------------------

// When another instance of the game runs, bring its window to the front and
// answer true. Otherwise this process becomes the running instance.
bool raiseRunningInstance(const char* windowClass, const char* title);

void registerWindowClass(const char* windowClass, WindowProc proc);

// Creates the window; MsgCreate reaches the procedure before this returns.
// Returns null when no window could be made: also when there is no display
// to show one on, unless a video driver was chosen on purpose.
Window* createWindow(const char* windowClass, const char* title, int width, int height);
// Why the last createWindow made no window, in a few words.
const char* windowError();
void showWindow(Window* window);
void destroyWindow(Window* window);
void moveWindow(Window* window, int x, int y, int width, int height);
void getClientSize(Window* window, int* width, int* height);
// Keeps the pointer inside the client area while the pen is down.
void confinePointer(Window* window, bool confine);

// Takes and removes the next message; false when the queue is empty. After
// a quit signal (watchQuitSignals) it yields one close message, as if the
// player had closed the window.
bool peekMessage(Message* out);
void translateMessage(const Message& message);
int32_t dispatchMessage(const Message& message);
void postQuitMessage(int code);

// --- ending on request ---------------------------------------------------

// From here on SIGINT and SIGTERM no longer end the process at once: each
// asks the game to end, which it does between two of its steps, so that a
// save under way is finished. Later calls change nothing.
void watchQuitSignals();
// True once SIGINT or SIGTERM has asked the game to end.
bool quitSignalled();

// --- display -----------------------------------------------------------------

// Turns the display to landscape; true on success.
bool requestLandscape();
// Hides the system's bars over the window.
void requestFullScreen(Window* window);
int screenWidth();
int screenHeight();

// A top-down 16-bit 5-6-5 bitmap of width x height pixels.
DisplayBitmap* createDisplayBitmap(int width, int height, uint16_t** pixels);
void destroyDisplayBitmap(DisplayBitmap* bitmap);
// Copies the bitmap to the window with its top-left corner at (x, y).
void presentDisplay(Window* window, DisplayBitmap* bitmap, int x, int y, int width, int height);
// Fills (0, 0, width, height) black and draws length characters of text in
// red, each line ('\n' ends one) centred, the first at textTop.
void drawWarning(Window* window, int width, int height, const char* text, int length, int textTop);
// Asks the whole screen to repaint.
void repaintScreen();

// --- power and time -------------------------------------------------------

// Reads the backlight; false when the state cannot be read.
bool readBacklight(bool* on);
// Milliseconds since an arbitrary start, wrapping at 32 bits.
uint32_t tickCount();
void sleepMs(uint32_t ms);

// --- threads and events ---------------------------------------------------

Thread* startThread(void (*entry)(void*), void* argument);
void joinThread(Thread* thread);
// Auto-reset event: a wait consumes the signal.
Event* createEvent();
void setEvent(Event* event);
bool waitEvent(Event* event, uint32_t timeoutMs);
void destroyEvent(Event* event);
// A plain lock shared by two threads; not recursive.
Mutex* createMutex();
void lockMutex(Mutex* mutex);
void unlockMutex(Mutex* mutex);
void destroyMutex(Mutex* mutex);

// --- files ------------------------------------------------------------------

// Writes a closed file's data through to storage; false when that fails.
bool syncFile(const char* path);
// Puts a file in the place of another in one step; false when that fails.
bool renameFile(const char* from, const char* to);
// Writes a folder's entries (a rename into it) through to storage; false
// when that fails. An empty path is the current folder.
bool syncFolder(const char* path);

// --- folders and logging --------------------------------------------------

// The folder "data.sav" is read from and written to, with its trailing '/',
// into out (size bytes): the data folder when the game may write there,
// else the player's data folder ($XDG_DATA_HOME/morvane/, or
// ~/.local/share/morvane/), made when missing. False when none can be had.
bool saveFolder(const char* dataFolder, char* out, size_t size);

// Full path of the executable, NUL-terminated, in at most size bytes; false
// when it cannot be read or does not fit whole.
bool moduleFileName(char* buffer, size_t size);
// Tells the player why the game cannot run (before it ends), in a box that
// holds the game until he closes it; the same line goes to the standard
// error. A quit signal takes the box away (or, when it comes first, none is
// shown).
void showErrorMessage(const char* title, const char* text);
// Folder for the player's documents, with a trailing '/'.
const char* documentsFolder();
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line on the standard error whatever the debug setting: what failed,
// for the player and whoever helps him.
void errorPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
