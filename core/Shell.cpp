#include "core/Shell.h"

#include "core/Game.h"
#include "core/ShellBlitWide.h"
#include "core/VectorLanes.h"
#include "core/files/FileStream.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int32_t gLogicalWidth = 400;
int32_t gLogicalHeight = 240;
int32_t gDisplayScale = 2;
int32_t gWindowWidth = gLogicalWidth * gDisplayScale;
int32_t gWindowHeight = gLogicalHeight * gDisplayScale;
platform::Window* gWindow = nullptr;
platform::DisplayBitmap* gFrameDib = nullptr;
uint16_t* gFrameDibPixels = nullptr;
char gTitle[100];
char gWindowClass[100];
char gProgramFolder[256];
uint8_t gPortraitWarning = 0;
int32_t gBlitBusy = 0;
int32_t gFreeze = 0;
uint32_t gLastFrameTick = 0;
uint8_t gStartFailed = 0;

const char kPortraitWarningText[] =
    "This game cannot run in\nportrait mode.\nPlease switch your screen\nback to landscape mode.";
static_assert(sizeof kPortraitWarningText - 1 == kPortraitWarningLength);

const char kFolderErrorText[] =
    "The game's folder cannot be read, or its path is longer than 255 bytes. Move the game to a shorter path.";

namespace {

// The string table of the program.
const char kTitleString[] = "Morvane";
const char kWindowClassString[] = "MRVN";

// Room for the executable's path; its folder must then fit gProgramFolder.
constexpr size_t kModulePathSize = 4096;

// Copies at most size - 1 characters and always ends the string.
void copyString(char* to, size_t size, const char* from) {
    size_t i = 0;
    for (; i + 1 < size && from[i]; i++) to[i] = from[i];
    to[i] = 0;
}

// The data folder, with its '/' added, or the executable's folder: false
// when it cannot be had whole.
bool setProgramFolder(const char* dataFolder) {
    gProgramFolder[0] = 0;
    if (dataFolder && *dataFolder) {
        const size_t n = std::strlen(dataFolder);
        const bool slash = dataFolder[n - 1] == '/';
        if (n + (slash ? 0 : 1) + 1 > sizeof gProgramFolder) return false;
        std::memcpy(gProgramFolder, dataFolder, n);
        if (!slash) gProgramFolder[n] = '/';
        gProgramFolder[n + (slash ? 0 : 1)] = 0;
        return true;
    }
    char path[kModulePathSize];
    return platform::moduleFileName(path, sizeof path) &&
           programFolderFromPath(path, gProgramFolder, sizeof gProgramFolder);
}

}  // namespace

void resetShellState() {
    gLogicalWidth = 400;
    gLogicalHeight = 240;
    gDisplayScale = 2;
    gWindowWidth = gLogicalWidth * gDisplayScale;
    gWindowHeight = gLogicalHeight * gDisplayScale;
    gWindow = nullptr;
    gFrameDib = nullptr;
    gFrameDibPixels = nullptr;
    gTitle[0] = 0;
    gWindowClass[0] = 0;
    gProgramFolder[0] = 0;
    gPortraitWarning = 0;
    gBlitBusy = 0;
    gFreeze = 0;
    gLastFrameTick = 0;
    gStartFailed = 0;
}

bool programFolderFromPath(const char* path, char* folder, size_t size) {
    if (!folder || size == 0) return false;
    folder[0] = 0;
    const char* from = path ? path : "";
    const char* slash = std::strrchr(from, '/');
    const size_t n = slash ? static_cast<size_t>(slash - from) + 1 : 0;
    if (n + 1 > size) return false;
    std::memcpy(folder, from, n);
    folder[n] = 0;
    return true;
}

void endWithFileError() {
    const LastFileRecord& file = lastFileRecord();
    const char* folder = gGame ? gGame->programFolder : gProgramFolder;
    char text[700];
    if (!file.name[0])
        std::snprintf(text, sizeof text, "The game's files cannot be read in the folder \"%s\".", folder);
    else if (file.opened)
        std::snprintf(text, sizeof text, "The game's file \"%s\" in the folder \"%s\" is damaged and cannot be read.",
                      file.name, folder);
    else
        std::snprintf(text, sizeof text,
                      "The game's file \"%s\" cannot be opened in the folder \"%s\". Start the game with --data and "
                      "the folder that holds its files.",
                      file.name, folder);
    platform::showErrorMessage(gTitle, text);
    gStartFailed = 1;
    if (gGame) gGame->quitRequested = 1;
}

int32_t createFrameDib() {
    gFrameDib = platform::createDisplayBitmap(gWindowWidth, gWindowHeight, &gFrameDibPixels);
    return 1;
}

int32_t releaseFrameDib() {
    if (gFrameDib) {
        platform::destroyDisplayBitmap(gFrameDib);
        gFrameDib = nullptr;
        gFrameDibPixels = nullptr;
    }
    return 1;
}

void layoutWindow() {
    gWindowWidth = gLogicalWidth * gDisplayScale;
    gWindowHeight = gLogicalHeight * gDisplayScale;
    createFrameDib();
}

int32_t createMainWindow() {
    gWindow = platform::createWindow(gWindowClass, gTitle, gWindowWidth, gWindowHeight);
    if (platform::requestLandscape()) platform::requestFullScreen(gWindow);
    if (!gWindow) return 0;
    platform::showWindow(gWindow);
    return 1;
}

namespace {

// 5-5-5 with red low to the display's 5-6-5 with red high; green's low bit
// stays 0.
inline uint16_t displayPixel(uint32_t s) {
    return static_cast<uint16_t>(((s & 0x7C00u) >> 10) | (((s & 0x03E0u) | (s << 10)) << 1));
}

// Blocks of eight pixels of fixed size, which the compiler turns into
// vector code: n pixels converted, each written kCopies times over.
template <int kCopies>
void convertRow(const uint16_t* __restrict line, uint16_t* __restrict out, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int32_t k = 0; k < 8; k++) {
            const uint16_t c = displayPixel(line[i + k]);
            for (int32_t copy = 0; copy < kCopies; copy++) out[kCopies * (i + k) + copy] = c;
        }
    for (; i < n; i++) {
        const uint16_t c = displayPixel(line[i]);
        for (int32_t copy = 0; copy < kCopies; copy++) out[kCopies * i + copy] = c;
    }
}

// Each of n converted pixels four times over.
void quadruple(const uint16_t* __restrict converted, uint16_t* __restrict out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(converted + i));
        const __m128i low = _mm_unpacklo_epi16(c, c), high = _mm_unpackhi_epi16(c, c);
        __m128i* to = reinterpret_cast<__m128i*>(out + 4 * i);
        _mm_storeu_si128(to, _mm_unpacklo_epi32(low, low));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(low, low));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(high, high));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(high, high));
    }
#endif
    for (; i < n; i++)
        for (int32_t copy = 0; copy < 4; copy++) out[4 * i + copy] = converted[i];
}

}  // namespace

void scaleFrame(const uint16_t* frame, int32_t frameWidth, int32_t frameHeight, uint16_t* bitmap, int32_t bitmapWidth,
                int32_t bitmapHeight) {
    const int32_t stepX = (frameWidth * 256) / bitmapWidth;
    const int32_t stepY = (frameHeight * 256) / bitmapHeight;
    // Each source row is converted once, into the bitmap row itself when the
    // scale is two, else into this row from which the columns are taken.
    constexpr int32_t kRowRoom = 1024;
    uint16_t converted[kRowRoom];
    uint16_t columns[2 * kRowRoom];
    uint16_t quads[4 * kRowRoom];
    // A bitmap wider than the frame by up to four times shows each source
    // column in a run of one to four bitmap columns: a run is written as four
    // pixels at once, the next run starting over the surplus.
    uint8_t runs[kRowRoom];
    uint16_t runStart[kRowRoom];
    int32_t runCount = 0, wholeRuns = 0, tail = 0;
    const bool mapped = stepX != 128 && frameWidth <= kRowRoom && bitmapWidth <= 2 * kRowRoom;
    if (mapped) {
        int32_t accX = 0;
        for (int32_t col = 0; col < bitmapWidth; col++, accX += stepX) columns[col] = static_cast<uint16_t>(accX >> 8);
    }
    // On eight lanes the columns are taken sixteen at a time from windows
    // of the converted row, whose eight pixels past its end are cleared.
    const bool wide = wideLanes();
    ColumnWindows windows;
    const bool windowed = wide && mapped && frameWidth + 8 <= kRowRoom && planColumnWindows(columns, bitmapWidth, windows);
    if (windowed)
        for (int32_t i = 0; i < 8; i++) converted[frameWidth + i] = 0;
    const bool inRuns = mapped && !windowed && stepX >= 64 && stepX < 256;
    if (inRuns && bitmapWidth > 0) {
        runCount = columns[bitmapWidth - 1] + 1;
        for (int32_t k = 0; k < runCount; k++) runs[k] = 0;
        for (int32_t col = 0; col < bitmapWidth; col++) runs[columns[col]]++;
        // Runs whose four pixels stay inside the row; the rest by the map.
        while (wholeRuns < runCount && tail + 4 <= bitmapWidth) {
            runStart[wholeRuns] = static_cast<uint16_t>(tail);
            tail += runs[wholeRuns++];
        }
    }
    int32_t accY = 0, previous = -1;
    for (int32_t row = 0; row < bitmapHeight; row++, accY += stepY) {
        uint16_t* out = bitmap + static_cast<ptrdiff_t>(row) * bitmapWidth;
        const int32_t sourceRow = accY >> 8;
        // A source row shown again is a copy of the bitmap row above.
        if (sourceRow == previous) {
            std::memcpy(out, out - bitmapWidth, sizeof(uint16_t) * static_cast<size_t>(bitmapWidth));
            continue;
        }
        previous = sourceRow;
        const uint16_t* line = frame + static_cast<ptrdiff_t>(sourceRow) * frameWidth;
        if (stepX == 128) {
            // On eight lanes the row below is written at once when it
            // shows the same frame row.
            uint16_t* below = nullptr;
            if (wide && row + 1 < bitmapHeight && ((accY + stepY) >> 8) == sourceRow) below = out + bitmapWidth;
            const int32_t done = wide ? convertRowTwiceWide(line, out, below, bitmapWidth >> 1) : 0;
            convertRow<2>(line + done, out + 2 * done, (bitmapWidth >> 1) - done);
            if (bitmapWidth & 1) out[bitmapWidth - 1] = displayPixel(line[((bitmapWidth - 1) * 128) >> 8]);
            if (below) {
                if (2 * done < bitmapWidth)
                    std::memcpy(below + 2 * done, out + 2 * done, sizeof(uint16_t) * static_cast<size_t>(bitmapWidth - 2 * done));
                row++;
                accY += stepY;
            }
            continue;
        }
        if (inRuns) {
            convertRow<1>(line, converted, runCount);
            quadruple(converted, quads, runCount);
            auto put = [&](int32_t k) { std::memcpy(out + runStart[k], quads + 4 * k, 4 * sizeof(uint16_t)); };
            int32_t k = 0;
            for (; k + 4 <= wholeRuns; k += 4) put(k), put(k + 1), put(k + 2), put(k + 3);
            for (; k < wholeRuns; k++) put(k);
            for (int32_t col = tail; col < bitmapWidth; col++) out[col] = quads[4 * columns[col]];
            continue;
        }
        if (windowed) {
            const int32_t done = convertRowWide(line, converted, frameWidth);
            convertRow<1>(line + done, converted + done, frameWidth - done);
            takeColumnWindows(converted, windows, out);
            for (int32_t col = 16 * windows.steps; col < bitmapWidth; col++) out[col] = converted[columns[col]];
            continue;
        }
        if (mapped) {
            convertRow<1>(line, converted, frameWidth);
            int32_t col = 0;
            for (; col + 4 <= bitmapWidth; col += 4) {
                out[col] = converted[columns[col]];
                out[col + 1] = converted[columns[col + 1]];
                out[col + 2] = converted[columns[col + 2]];
                out[col + 3] = converted[columns[col + 3]];
            }
            for (; col < bitmapWidth; col++) out[col] = converted[columns[col]];
        } else {
            int32_t accX = 0;
            for (int32_t col = 0; col < bitmapWidth; col++, accX += stepX) out[col] = displayPixel(line[accX >> 8]);
        }
    }
}

void blitFrame() {
    if (!gGame || !gGame->frameBuffer || gBlitBusy || !gFrameDibPixels) return;
    gBlitBusy = 1;
    scaleFrame(gGame->frameBuffer, gLogicalWidth, gLogicalHeight, gFrameDibPixels, gWindowWidth, gWindowHeight);
    int32_t clientW = 0, clientH = 0;
    platform::getClientSize(gWindow, &clientW, &clientH);
    platform::presentDisplay(gWindow, gFrameDib, (clientW - gWindowWidth) >> 1, (clientH - gWindowHeight) >> 1,
                             gWindowWidth, gWindowHeight);
    gBlitBusy = 0;
}

void checkPortraitMode(platform::Window* window) {
    int32_t w = platform::screenWidth(), h = platform::screenHeight();
    if (gGame && gGame->focusLost) return;
    if (w < h) {
        if (gPortraitWarning) return;
        gPortraitWarning = 1;
        if (gGame) gGame->pause();
        platform::moveWindow(window, 0, 0, w, h);
        platform::drawWarning(window, w, h, kPortraitWarningText, kPortraitWarningLength, h / 2 - 30);
        return;
    }
    if (gPortraitWarning) {
        if (gGame) gGame->resume();
        platform::requestFullScreen(gWindow);
    }
    gPortraitWarning = 0;
}

int32_t mainWindowProc(platform::Window*, const platform::Message& m) {
    switch (m.code) {
        case platform::MsgCreate:
            gBlitBusy = 1;
            releaseFrameDib();
            layoutWindow();
            gBlitBusy = 0;
            return 0;
        case platform::MsgDestroy:
        case platform::MsgClose:
            platform::postQuitMessage(0);
            return 0;
        case platform::MsgSetFocus:
            platform::requestFullScreen(gWindow);
            if (gGame) {
                gGame->resume();
                gGame->focusLost = 0;
            }
            return 0;
        case platform::MsgKillFocus:
            if (gGame) {
                gGame->pause();
                gGame->focusLost = 1;
            }
            return 0;
        case platform::MsgKeyDown: handleKeyDown(m.wParam); return 0;
        case platform::MsgKeyUp: handleKeyUp(m.wParam); return 0;
        case platform::MsgMouseMove:
        case platform::MsgLButtonDown: handlePenDownOrMove(m.lParam); return 0;
        case platform::MsgLButtonUp: handlePenUp(); return 0;
        default: return 0;
    }
}

bool startShell(const char* dataFolder) {
    // From the start, SIGINT and SIGTERM end the game as closing its window
    // does, between two of its steps, so that a save under way is finished.
    // Taken before the lock is written: a copy its lock names takes them.
    platform::watchQuitSignals();
    copyString(gTitle, sizeof gTitle, kTitleString);
    copyString(gWindowClass, sizeof gWindowClass, kWindowClassString);
    platform::registerWindowClass(gWindowClass, mainWindowProc);
    if (platform::raiseRunningInstance(gWindowClass, gTitle)) {
        platform::errorPrint("%s: the game is already running: its window is brought to the front\n", gTitle);
        return false;
    }
    if (!createMainWindow()) {
        platform::errorPrint("%s: no window can be shown: %s\n", gTitle, platform::windowError());
        gStartFailed = 1;
        return false;
    }

    // A folder cut short would be some other folder: the game ends instead.
    if (!setProgramFolder(dataFolder)) {
        platform::showErrorMessage(gTitle, kFolderErrorText);
        gStartFailed = 1;
        return false;
    }

    // On a failure the program ends, but the game object is released first
    // so that the sound worker is not left running into the process exit.
    if (createGame() != 0 || !gGame->createFrameBuffer()) {
        destroyGame();
        platform::errorPrint("%s: not enough memory to start\n", gTitle);
        gStartFailed = 1;
        return false;
    }
    gLastFrameTick = platform::tickCount();
    return true;
}

bool runLoopPass() {
    platform::Message m;
    if (platform::peekMessage(&m)) {
        if (m.code == platform::MsgQuit) return false;
        platform::translateMessage(m);
        platform::dispatchMessage(m);
        return true;
    }
    if (!gFreeze) gGame->tick();
    bool quit = gGame->quitRequested != 0;
    if (!gFreeze) {
        checkPortraitMode(gWindow);
        if (!gPortraitWarning) blitFrame();
    }
    platform::sleepMs(1);
    const int32_t e = static_cast<int32_t>(platform::tickCount() - gLastFrameTick);
    // Every tick moves the game one fixed step, made for the handheld's
    // frames of about 76 ms: a pass faster than half a frame waits out the
    // rest of it, a slower one is followed by its own time again. A clock
    // that stepped back gives no second sleep rather than an endless one.
    if (e >= 0 && e < kFrameMs) platform::sleepMs(static_cast<uint32_t>(std::max(e, kFrameMs - e)));
    gLastFrameTick = platform::tickCount();
    return !quit;
}

void shutdownShell() {
    stopAllSounds();
    destroyGame();
    gBlitBusy = 1;
    releaseFrameDib();
    platform::destroyWindow(gWindow);
    gWindow = nullptr;
    platform::repaintScreen();
}

int runShell(const char* dataFolder) {
    if (!startShell(dataFolder)) return gStartFailed ? 1 : 0;
    platform::debugPrint("%s: started, the main loop runs\n", gTitle);
    while (runLoopPass()) {
    }
    shutdownShell();
    return gStartFailed ? 1 : 0;
}
