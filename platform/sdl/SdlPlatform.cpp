// The real backend: an SDL2 window that scales the 800 x 480 display bitmap.
// The window's own size stands for the screen, so a window made taller than
// wide is a portrait screen.
#include "../common/FileSync.h"
#include "../common/Folders.h"
#include "../common/QuitSignals.h"
#include "SdlKeys.h"
#include "SdlWarningFont.h"
#include "platform/Platform.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

struct DisplayBitmap {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
};

namespace {

WindowProc gProc = nullptr;
Window gWindowRecord;
bool gHaveWindow = false;
std::deque<Message> gQueue;
bool gPenHeld = false;
int gLockFd = -1;
std::atomic<bool> gRaiseRequested{false};
// The close message that a quit signal stands for has been queued.
bool gQuitDelivered = false;

void onRaiseSignal(int) { gRaiseRequested = true; }

// The user's runtime folder holds the lock; without one, the folder for
// temporary files, TMPDIR or else /tmp, as other programs take it.
std::string lockFilePath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/morvane.lock";
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = temporary && temporary[0] == '/' ? temporary : "/tmp";
    return folder + "/morvane-" + std::to_string(static_cast<long>(getuid())) + ".lock";
}

// Why the last window could not be made.
std::string gWindowError;

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// No Wayland display is named and the default one cannot be looked for
// (no XDG_RUNTIME_DIR, as in a container): a Wayland connection can only
// fail, and its library says so on the standard error.
bool waylandUnreachable() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return !environmentSet("WAYLAND_DISPLAY") && !environmentSet("WAYLAND_SOCKET") && !(runtime && runtime[0] == '/');
}

// SDL's video drivers in its own order, without the one named.
std::string videoDriversWithout(const char* left) {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || std::strcmp(driver, left) == 0) continue;
        if (!list.empty()) list += ',';
        list += driver;
    }
    return list;
}

// With no display SDL falls back on a driver that shows nothing, and the
// game would run unseen: only a driver chosen on purpose (SDL_VIDEODRIVER,
// as the tests choose the dummy one) may be such a driver.
bool ensureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // The game's own line is then the only one that says there is no
    // display; a driver chosen on purpose is tried as chosen. (The hint
    // stays: the same environment would choose the same again.)
    if (!(chosen && *chosen) && waylandUnreachable())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriversWithout("wayland").c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        gWindowError = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (unseen && !(chosen && *chosen)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gWindowError = "no display was found (start the game on a desktop)";
        return false;
    }
    return true;
}

// Window pixels inside the 800 x 480 picture (SDL maps them through the
// renderer's logical size).
uint32_t mousePosition(int x, int y) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return packPosition(x, y);
}

void translateEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            gQueue.push_back(Message{MsgClose, 0, 0});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) gQueue.push_back(Message{MsgSetFocus, 0, 0});
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) gQueue.push_back(Message{MsgKillFocus, 0, 0});
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) gQueue.push_back(Message{MsgClose, 0, 0});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint32_t vk = sdl::virtualKeyFor(e.key.keysym.sym);
            if (vk == 0) break;
            gQueue.push_back(Message{e.type == SDL_KEYDOWN ? MsgKeyDown : MsgKeyUp, vk, 0});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                gPenHeld = true;
                gQueue.push_back(Message{MsgLButtonDown, 1, mousePosition(e.button.x, e.button.y)});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                gPenHeld = false;
                gQueue.push_back(Message{MsgLButtonUp, 0, mousePosition(e.button.x, e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            // A pen only moves while it touches the screen.
            if (gPenHeld) gQueue.push_back(Message{MsgMouseMove, 1, mousePosition(e.motion.x, e.motion.y)});
            break;
        default:
            break;
    }
}

}  // namespace

bool raiseRunningInstance(const char*, const char*) {
    std::string path = lockFilePath();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;  // no lock to be had: run anyway
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {0};
        ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (pid > 0) kill(static_cast<pid_t>(pid), SIGUSR1);
        return true;
    }
    std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd, 0) == 0) {
        ssize_t written = write(fd, pid.data(), pid.size());
        (void)written;
    }
    gLockFd = fd;  // held until the process ends
    std::signal(SIGUSR1, onRaiseSignal);
    return false;
}

void registerWindowClass(const char*, WindowProc proc) { gProc = proc; }

Window* createWindow(const char*, const char* title, int width, int height) {
    if (!ensureVideo()) return nullptr;
    Window& w = gWindowRecord;
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!w.window) {
        gWindowError = SDL_GetError();
        return nullptr;
    }
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        gWindowError = SDL_GetError();
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
        return nullptr;
    }
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    w.width = width;
    w.height = height;
    if (gProc) gProc(&w, Message{MsgCreate, 0, 0});
    gHaveWindow = true;
    return &w;
}

const char* windowError() { return gWindowError.empty() ? "the window cannot be made" : gWindowError.c_str(); }

void showWindow(Window* window) {
    if (window && window->window) SDL_ShowWindow(window->window);
}

void destroyWindow(Window* window) {
    if (!window || !gHaveWindow) return;
    if (gProc) gProc(window, Message{MsgDestroy, 0, 0});
    if (window->texture) SDL_DestroyTexture(window->texture);
    if (window->renderer) SDL_DestroyRenderer(window->renderer);
    if (window->window) SDL_DestroyWindow(window->window);
    window->texture = nullptr;
    window->renderer = nullptr;
    window->window = nullptr;
    gHaveWindow = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void moveWindow(Window*, int, int, int, int) {
    // The player places and sizes the window; the game keeps its picture scaled.
}

void getClientSize(Window* window, int* width, int* height) {
    // The client area is the logical 800 x 480 picture; SDL scales it.
    *width = window ? window->width : 0;
    *height = window ? window->height : 0;
}

void confinePointer(Window* window, bool confine) {
    if (window && window->window) SDL_SetWindowGrab(window->window, confine ? SDL_TRUE : SDL_FALSE);
}

bool peekMessage(Message* out) {
    if (gRaiseRequested.exchange(false) && gHaveWindow && gWindowRecord.window) SDL_RaiseWindow(gWindowRecord.window);
    if (!gQuitDelivered && internal::quitSignalled()) {
        gQuitDelivered = true;
        gQueue.push_back(Message{MsgClose, 0, 0});
    }
    if (gQueue.empty() && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (gQueue.empty() && SDL_PollEvent(&e)) translateEvent(e);
    }
    if (gQueue.empty()) return false;
    *out = gQueue.front();
    gQueue.pop_front();
    return true;
}

void translateMessage(const Message&) {}

int32_t dispatchMessage(const Message& message) {
    if (!gProc) return 0;
    return gProc(gHaveWindow ? &gWindowRecord : nullptr, message);
}

void postQuitMessage(int code) { gQueue.push_back(Message{MsgQuit, static_cast<uint32_t>(code), 0}); }

void watchQuitSignals() {
    // SDL would turn them into its own quit event, which its message box
    // does not look at.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    internal::watchQuitSignals(true);
}

bool quitSignalled() { return internal::quitSignalled(); }

bool requestLandscape() { return true; }

void requestFullScreen(Window*) {}

int screenWidth() {
    int w = 800, h = 480;
    if (gHaveWindow && gWindowRecord.window) SDL_GetWindowSize(gWindowRecord.window, &w, &h);
    return w;
}

int screenHeight() {
    int w = 800, h = 480;
    if (gHaveWindow && gWindowRecord.window) SDL_GetWindowSize(gWindowRecord.window, &w, &h);
    return h;
}

DisplayBitmap* createDisplayBitmap(int width, int height, uint16_t** pixels) {
    DisplayBitmap* b = new (std::nothrow) DisplayBitmap;
    if (!b) {
        *pixels = nullptr;
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    *pixels = b->pixels.data();
    return b;
}

void destroyDisplayBitmap(DisplayBitmap* bitmap) { delete bitmap; }

void presentDisplay(Window* window, DisplayBitmap* bitmap, int, int, int width, int height) {
    if (!window || !window->renderer || !window->texture || !bitmap) return;
    if (width > bitmap->width) width = bitmap->width;
    if (height > bitmap->height) height = bitmap->height;
    SDL_Rect area{0, 0, width, height};
    SDL_UpdateTexture(window->texture, &area, bitmap->pixels.data(), bitmap->width * 2);
    SDL_SetRenderDrawColor(window->renderer, 0, 0, 0, 255);
    SDL_RenderClear(window->renderer);
    SDL_RenderCopy(window->renderer, window->texture, &area, &area);
    SDL_RenderPresent(window->renderer);
}

void drawWarning(Window* window, int, int, const char* text, int length, int) {
    if (!window || !window->renderer) return;
    SDL_Renderer* r = window->renderer;
    // Drawn in the 800 x 480 picture, which SDL fits into the portrait window.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, 255, 0, 0, 255);
    const int scale = 3, advance = 6 * scale, lineHeight = 10 * scale;
    int lines = 1;
    for (int i = 0; i < length; i++) lines += text[i] == '\n';
    int y = (window->height - lines * lineHeight) / 2;
    int start = 0;
    for (int i = 0; i <= length; i++) {
        if (i < length && text[i] != '\n') continue;
        int count = i - start;
        int x = (window->width - count * advance) / 2;
        for (int k = 0; k < count; k++) {
            const uint8_t* g = sdl::warningGlyph(text[start + k]);
            for (int row = 0; g && row < 7; row++)
                for (int col = 0; col < 5; col++)
                    if (g[row] & (0x10 >> col)) {
                        SDL_Rect dot{x + k * advance + col * scale, y + row * scale, scale, scale};
                        SDL_RenderFillRect(r, &dot);
                    }
        }
        y += lineHeight;
        start = i + 1;
    }
    SDL_RenderPresent(r);
}

void repaintScreen() {}

bool readBacklight(bool* on) {
    // A minimised window is a dark screen.
    *on = !(gHaveWindow && gWindowRecord.window && (SDL_GetWindowFlags(gWindowRecord.window) & SDL_WINDOW_MINIMIZED));
    return true;
}

uint32_t tickCount() { return SDL_GetTicks(); }

void sleepMs(uint32_t ms) { SDL_Delay(ms); }

bool moduleFileName(char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    // readlink cuts a long link without a word: a link that fills the whole
    // buffer may have been cut.
    ssize_t n = readlink("/proc/self/exe", buffer, size);
    if (n <= 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = 0;
        return false;
    }
    buffer[n] = 0;
    return true;
}

namespace {

// SDL shows its message box from a child process and waits for it to end:
// a quit signal ends that process, and with it SDL's wait. The child's pid
// comes through this pipe, written by the fork hook below.
std::atomic<int> gBoxPidWrite{-1};
pid_t gGamePid = 0;

// Runs in the child of a fork made while a box is being shown. The child
// ends with the game (even one killed outright), takes the signals' default
// ends (Ctrl+C reaches the whole process group) and tells its pid. Only
// async-signal-safe calls: the other threads' locks are not ours here.
void onForkChild() {
    const int fd = gBoxPidWrite.load();
    if (fd < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gGamePid) _exit(1);
    const pid_t self = getpid();
    const ssize_t written = write(fd, &self, sizeof self);
    (void)written;
}

struct BoxWatch {
    std::atomic<bool> closed{false};
    int pids = -1;  // the read end of the pid pipe
};

// Waits beside the box for a quit signal, and then ends the box's process.
void watchBox(BoxWatch* box) {
    while (!box->closed.load()) {
        if (!internal::quitSignalled()) {
            internal::waitForWake(1000);
            continue;
        }
        // The child tells its pid as soon as it exists.
        pid_t pid = 0;
        pollfd ready{box->pids, POLLIN, 0};
        const bool told = poll(&ready, 1, 1000) > 0 && read(box->pids, &pid, sizeof pid) == sizeof pid && pid > 0;
        if (box->closed.load()) return;
        if (told) {
            kill(pid, SIGKILL);
            return;
        }
        // A box of this process's own cannot be taken away. The game's
        // thread is held in it, so nothing is being saved: the game ends
        // here, as one that could not start.
        _exit(1);
    }
}

}  // namespace

void showErrorMessage(const char* title, const char* text) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    if (internal::quitSignalled()) return;
    // The box shows the text in lines of about 60 characters, broken at
    // spaces; the standard error keeps it on one line.
    std::string lines = text ? text : "";
    size_t lineStart = 0;
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == ' ' && i - lineStart >= 60) {
            lines[i] = '\n';
            lineStart = i + 1;
        }
    SDL_Window* parent = gHaveWindow ? gWindowRecord.window : nullptr;
    // The box stays on this thread, as SDL wants it; a watcher waits beside
    // it. Without pipe or thread the box only ends with its OK.
    static const bool hooked = pthread_atfork(nullptr, nullptr, onForkChild) == 0;
    int pids[2] = {-1, -1};
    BoxWatch box;
    std::thread watcher;
    if (hooked && pipe2(pids, O_CLOEXEC | O_NONBLOCK) == 0) {
        gGamePid = getpid();
        box.pids = pids[0];
        gBoxPidWrite = pids[1];
        try {
            watcher = std::thread(watchBox, &box);
        } catch (const std::system_error&) {
        }
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, lines.c_str(), parent);
    gBoxPidWrite = -1;
    box.closed = true;
    internal::wake();
    if (watcher.joinable()) watcher.join();
    for (int fd : pids)
        if (fd >= 0) close(fd);
}

bool syncFile(const char* path) { return internal::syncFileToStorage(path); }
bool renameFile(const char* from, const char* to) { return internal::renameFileInPlace(from, to); }
bool syncFolder(const char* path) { return internal::syncFolderToStorage(path); }

bool saveFolder(const char* dataFolder, char* out, size_t size) {
    return internal::chooseSaveFolder(dataFolder, internal::folderIsWritable(dataFolder), out, size);
}

void debugPrint(const char* format, ...) {
    static const bool enabled = std::getenv("MORVANE_DEBUG") != nullptr;
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void errorPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace platform
