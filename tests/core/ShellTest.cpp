#include "GameFixture.h"
#include "TestScreens.h"
#include "core/VectorLanes.h"
#include "core/screens/Input.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

namespace hl = platform::headless;

class ShellTest : public GameFixture {
protected:
    // Puts a screen on top whose update takes `ms` of the clock.
    RecordingScreen* pushWorkScreen(uint32_t ms) {
        RecordingScreen* s = makeScreen(log, "work");
        s->onUpdate = [ms] { hl::advanceClock(ms); };
        gGame->screenStack.push(gGame, s);
        return s;
    }
};

TEST_F(ShellTest, SecondInstanceRaisesTheFirstAndEnds) {
    hl::setOtherInstanceRunning(true);
    EXPECT_FALSE(startShell(nullptr));
    EXPECT_TRUE(hl::otherInstanceRaised());
    EXPECT_FALSE(hl::record().windowCreated);
    EXPECT_EQ(gGame, nullptr);
}

TEST_F(ShellTest, NoWindowEndsBeforeTheGameExists) {
    hl::setWindowCreationFails(true);
    EXPECT_FALSE(startShell(nullptr));
    EXPECT_EQ(gGame, nullptr);
}

TEST_F(ShellTest, FailedStartUpReleasesTheGame) {
    // The first allocation after the window is the game object's; the
    // next ones are its parts and then the frame buffer.
    for (int k : {0, 1, 3}) {
        setAllocationFailureAfter(k);
        EXPECT_FALSE(startShell(nullptr)) << k;
        setAllocationFailureAfter(-1);
        EXPECT_EQ(gGame, nullptr) << k;
        shutdownShell();
        platform::headless::reset();
        resetShellState();
    }
}

TEST_F(ShellTest, ProgramFolderFromTheModulePath) {
    struct Case {
        const char* path;
        size_t room;
        const char* folder;
        bool fits;
    } cases[] = {
        {"/opt/morvane/morvane", 256, "/opt/morvane/", true},
        {"morvane", 256, "", true},
        {"/morvane", 256, "/", true},
        {"", 256, "", true},
        {"/games/morvane/run", 16, "/games/morvane/", true},  // 15 bytes and the NUL
        {"/games/morvane/run", 15, "", false},                // one byte short
    };
    for (const Case& c : cases) {
        char folder[256] = "junk";
        EXPECT_EQ(programFolderFromPath(c.path, folder, c.room), c.fits) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
    }
}

// A program folder that does not fit whole ends the game with a message
// instead of reading some other folder.
TEST_F(ShellTest, FolderThatDoesNotFitEndsWithAMessage) {
    const std::string folder255 = std::string("/").append(253, 'a').append("/");  // 255 bytes and the NUL
    const std::string folder256 = std::string("/").append(254, 'a').append("/");
    struct Case {
        const char* name;
        std::string module;      // the executable's path, when no data folder is given
        std::string dataFolder;  // given on the command line
        bool starts;
        std::string folder;
    } cases[] = {
        {"module folder of 255", folder255 + "morvane", "", true, folder255},
        {"module folder of 256", folder256 + "morvane", "", false, ""},
        {"long name in a short folder", "/opt/" + std::string(300, 'm'), "", true, "/opt/"},
        {"module path that cannot be read whole", "/opt/" + std::string(5000, 'm'), "", false, ""},
        {"data folder of 254 and its slash", "", folder255.substr(0, 254), true, folder255},
        {"data folder of 255 with its slash", "", folder255, true, folder255},
        {"data folder of 255 and its slash", "", folder256.substr(0, 255), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::reset();
        resetShellState();
        hl::setModuleFileName(c.module.c_str());
        EXPECT_EQ(startShell(c.dataFolder.empty() ? nullptr : c.dataFolder.c_str()), c.starts);
        if (c.starts) {
            ASSERT_NE(gGame, nullptr);
            EXPECT_EQ(std::string(gGame->programFolder), c.folder);
            EXPECT_TRUE(hl::record().errorMessages.empty());
        } else {
            EXPECT_EQ(gGame, nullptr);
            ASSERT_EQ(hl::record().errorMessages.size(), 1u);
            EXPECT_EQ(hl::record().errorMessages[0], std::string("Morvane: ") + kFolderErrorText);
        }
        destroyGame();
        shutdownShell();
    }
}

// A data folder without the game's files, or no folder at all: the boot
// names the first file it cannot open, in its folder, and the main loop
// ends instead of showing a black window.
TEST_F(ShellTest, DataFolderWithoutTheGamesFilesEndsWithAMessage) {
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        TempDir folder;
        const std::string path = exists ? folder.path() : folder.file("missing/");
        ASSERT_TRUE(startShell(path.c_str()));
        int passes = 0;
        while (passes < 1000 && runLoopPass()) passes++;
        EXPECT_LT(passes, 1000);
        ASSERT_EQ(hl::record().errorMessages.size(), 1u);
        EXPECT_EQ(hl::record().errorMessages[0],
                  "Morvane: The game's file \"UK_Brenvik.bar\" cannot be opened in the folder \"" + path +
                      "\". Start the game with --data and the folder that holds its files.");
        shutdownShell();
        hl::reset();
        resetShellState();
    }
}

// The process's status tells a launcher whether the game could start: each
// way it ends at start-up fails with a line on the standard error, while a
// game the player closes, or a copy that hands over to the running one, ends
// with 0.
TEST_F(ShellTest, ExitStatusTellsAFailedStartFromAClosedGame) {
    const std::string longFolder = std::string("/").append(300, 'a');
    struct Case {
        const char* name;
        void (*setUp)();
        bool emptyFolder;  // else longFolder
        bool closed;       // the player closes the window at once
        int status;
        const char* line;  // the start of the standard error's line, if any
    } cases[] = {
        {"closed by the player", [] {}, true, true, 0, nullptr},
        {"ended by SIGTERM before it failed", [] { hl::sendQuitSignal(SIGTERM); }, true, false, 0, nullptr},
        {"another copy runs", [] { hl::setOtherInstanceRunning(true); }, true, false, 0,
         "Morvane: the game is already running"},
        {"no window", [] { hl::setWindowCreationFails(true); }, true, false, 1, "Morvane: no window can be shown: "},
        {"no memory", [] { setAllocationFailureAfter(0); }, true, false, 1, "Morvane: not enough memory to start"},
        {"folder too long", [] {}, false, false, 1, nullptr},
        {"folder without the game's files", [] {}, true, false, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::reset();
        resetShellState();
        TempDir folder;
        c.setUp();
        if (c.closed) hl::postMessage(platform::Message{platform::MsgClose, 0, 0});
        const int status = runShell(c.emptyFolder ? folder.path().c_str() : longFolder.c_str());
        setAllocationFailureAfter(-1);
        EXPECT_EQ(status, c.status);
        const std::vector<std::string>& lines = hl::record().errorLines;
        if (c.line) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
            EXPECT_EQ(lines[0].back(), '\n');
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // The failures that show a message to the player say it there.
        EXPECT_EQ(hl::record().errorMessages.size(), c.status != 0 && !c.line ? 1u : 0u);
        EXPECT_EQ(gGame, nullptr);
        if (gWindow) shutdownShell();
    }
}

namespace {

// Sends a quit signal once the error box has shown for a second, and
// presses its OK after a minute should the signal not end it.
struct BoxQuit {
    int signal = 0;
    uint32_t shownAt = 0, sentAt = 0;
    bool shown = false, sent = false;
};

void quitWhileTheBoxShows(void* context) {
    BoxQuit& q = *static_cast<BoxQuit*>(context);
    if (!hl::errorMessageShowing()) return;
    const uint32_t now = platform::tickCount();
    if (!q.shown) {
        q.shown = true;
        q.shownAt = now;
    }
    if (!q.sent && now - q.shownAt >= 1000) {
        q.sent = true;
        q.sentAt = now;
        hl::sendQuitSignal(q.signal);
    }
    if (now - q.shownAt >= 60000) hl::pressErrorMessageOk();
}

}  // namespace

// The error box of a game that cannot start holds it until the player
// presses OK; SIGINT or SIGTERM takes the box away at once, and the game
// ends as one that could not start, released as after the OK.
TEST_F(ShellTest, QuitSignalWhileTheErrorBoxShowsEndsTheGame) {
    const std::string longFolder = std::string("/").append(300, 'a');
    for (int signal : {SIGINT, SIGTERM})
        for (bool boot : {true, false}) {  // a boot file missing, else the folder too long
            SCOPED_TRACE(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + (boot ? ", boot" : ", folder"));
            hl::reset();
            resetShellState();
            TempDir folder;
            BoxQuit quit;
            quit.signal = signal;
            hl::setErrorMessageHeld(true);
            hl::setSleepHook(quitWhileTheBoxShows, &quit);
            EXPECT_EQ(runShell(boot ? folder.path().c_str() : longFolder.c_str()), 1);
            ASSERT_TRUE(quit.sent);
            EXPECT_EQ(hl::record().errorMessagesEndedByQuit, 1);
            EXPECT_LE(platform::tickCount() - quit.sentAt, 100u);
            EXPECT_EQ(hl::record().errorMessages.size(), 1u);
            EXPECT_EQ(gGame, nullptr);
            EXPECT_EQ(hl::record().windowDestroyed, boot);
            if (gWindow) shutdownShell();
        }
}

TEST_F(ShellTest, StartUpCopiesTheFolderIntoTheGame) {
    hl::setModuleFileName("/home/player/games/morvane");
    start();
    EXPECT_STREQ(gGame->programFolder, "/home/player/games/");
    EXPECT_NE(gGame->frameBuffer, nullptr);
    EXPECT_TRUE(hl::record().windowShown);
    EXPECT_EQ(hl::displayWidth(), 800);
    EXPECT_EQ(hl::displayHeight(), 480);
}

TEST_F(ShellTest, DataFolderOptionGetsItsSlash) {
    ASSERT_TRUE(startShell("/srv/data"));
    EXPECT_STREQ(gGame->programFolder, "/srv/data/");
}

TEST_F(ShellTest, FullScreenOnlyWhenLandscapeSucceeds) {
    hl::setLandscapeRequestResult(false);
    start();
    EXPECT_EQ(hl::record().fullScreenRequests, 0);
}

// e is the time since the end of the previous pass, read after the first
// 1 ms sleep: below 76 the pass sleeps again, the larger of e and 76 - e,
// so a fast machine keeps the handheld's frame of 76 ms and a slower pass
// is followed by its own time again.
TEST_F(ShellTest, PacingKeepsFramesOfAtLeast76) {
    struct Case {
        uint32_t e;      // clock since the last mark, after the first sleep
        uint32_t frame;  // from that mark to the next
        std::vector<uint32_t> sleeps;
    } cases[] = {
        {1, 76, {1, 75}},   {30, 76, {1, 46}}, {38, 76, {1, 38}},  {50, 100, {1, 50}},
        {75, 150, {1, 75}}, {76, 76, {1}},     {501, 501, {1}},
    };
    start();
    RecordingScreen* s = pushWorkScreen(0);
    for (const Case& c : cases) {
        const uint32_t work = c.e - 1;  // the tick's own time
        s->onUpdate = [work] { hl::advanceClock(work); };
        hl::clearSleeps();
        const uint32_t mark = platform::tickCount();
        gLastFrameTick = mark;
        ASSERT_TRUE(runLoopPass());
        EXPECT_EQ(hl::sleeps(), c.sleeps) << "e " << c.e;
        EXPECT_EQ(gLastFrameTick, platform::tickCount());
        EXPECT_EQ(gLastFrameTick - mark, c.frame) << "e " << c.e;
    }
}

// The game's speed does not follow the machine's: ticks of no time at all
// still run about 13 to the second, across the tick count's wrap.
TEST_F(ShellTest, FastPassesRunAtTheHandheldsFrameRate) {
    hl::reset(0xFFFFFF00u);
    resetShellState();
    start();
    pushWorkScreen(0);
    const int32_t frames = gGame->frameCounter;
    const uint32_t begin = platform::tickCount();
    for (int i = 0; i < 100; i++) ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gGame->frameCounter, frames + 100);
    EXPECT_EQ(platform::tickCount() - begin, 100u * 76u);
}

TEST_F(ShellTest, NoTickWhileMessagesWait) {
    start();
    for (int i = 0; i < 3; i++) hl::postMessage(platform::Message{0x400, 0, 0});
    int32_t frames = gGame->frameCounter;
    hl::clearSleeps();
    for (int i = 0; i < 3; i++) ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gGame->frameCounter, frames);
    EXPECT_TRUE(hl::sleeps().empty());
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gGame->frameCounter, frames + 1);
}

TEST_F(ShellTest, BackspaceFreezesTickAndBlit) {
    start();
    hl::postMessage(platform::Message{platform::MsgKeyDown, 0x08, 0});
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gFreeze, 1);
    int32_t frames = gGame->frameCounter;
    int presents = hl::record().presents;
    hl::clearSleeps();
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gGame->frameCounter, frames);
    EXPECT_EQ(hl::record().presents, presents);
    EXPECT_FALSE(hl::sleeps().empty());  // pacing goes on

    hl::postMessage(platform::Message{platform::MsgKeyDown, 0x08, 0});
    ASSERT_TRUE(runLoopPass());
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gFreeze, 0);
    EXPECT_EQ(gGame->frameCounter, frames + 1);
    EXPECT_EQ(hl::record().presents, presents + 1);
}

TEST_F(ShellTest, QuitRequestEndsTheLoopEvenWhileFrozen) {
    start();
    gFreeze = 1;
    gGame->quitRequested = 1;
    EXPECT_FALSE(runLoopPass());
}

TEST_F(ShellTest, CloseAndDestroyEndTheLoop) {
    for (uint32_t code : {platform::MsgClose, platform::MsgDestroy}) {
        start();
        hl::postMessage(platform::Message{code, 0, 0});
        ASSERT_TRUE(runLoopPass());  // the message is handled
        EXPECT_FALSE(runLoopPass()) << code;  // the quit it posted ends the loop
        shutdownShell();
        hl::reset();
        resetShellState();
    }
}

TEST_F(ShellTest, FocusPausesAndResumes) {
    start();
    mainWindowProc(gWindow, platform::Message{platform::MsgKillFocus, 0, 0});
    EXPECT_EQ(gGame->paused, 1);
    EXPECT_EQ(gGame->focusLost, 1);
    int before = hl::record().fullScreenRequests;
    mainWindowProc(gWindow, platform::Message{platform::MsgSetFocus, 0, 0});
    EXPECT_EQ(gGame->paused, 0);
    EXPECT_EQ(gGame->focusLost, 0);
    EXPECT_EQ(hl::record().fullScreenRequests, before + 1);
}

TEST_F(ShellTest, PortraitPausesWithOneWarningAndLandscapeResumes) {
    start();
    hl::setScreenSize(480, 800);
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gPortraitWarning, 1);
    EXPECT_EQ(gGame->paused, 1);
    ASSERT_EQ(hl::record().warnings.size(), 1u);
    const hl::WarningRecord& w = hl::record().warnings[0];
    EXPECT_EQ(w.text.size(), 88u);
    EXPECT_EQ(w.text, std::string(kPortraitWarningText));
    EXPECT_EQ(w.width, 480);
    EXPECT_EQ(w.height, 800);
    EXPECT_EQ(w.textTop, 370);
    EXPECT_EQ(hl::record().moves, 1);  // the window is moved over the screen
    int presents = hl::record().presents;
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(hl::record().warnings.size(), 1u);  // drawn once
    EXPECT_EQ(hl::record().presents, presents);    // no blit over it

    int fullScreen = hl::record().fullScreenRequests;
    hl::setScreenSize(800, 480);
    ASSERT_TRUE(runLoopPass());
    EXPECT_EQ(gPortraitWarning, 0);
    EXPECT_EQ(gGame->paused, 0);
    EXPECT_EQ(hl::record().fullScreenRequests, fullScreen + 1);
}

TEST_F(ShellTest, PortraitCheckWaitsWhileFocusIsLost) {
    start();
    gGame->focusLost = 1;
    hl::setScreenSize(480, 800);
    checkPortraitMode(gWindow);
    EXPECT_EQ(gPortraitWarning, 0);
    EXPECT_TRUE(hl::record().warnings.empty());
}

TEST_F(ShellTest, BlitConvertsFifteenBitToFiveSixFive) {
    struct Case {
        uint16_t in, out;
    } cases[] = {
        {0x001F, 0xF800},  // red
        {0x03E0, 0x07C0},  // green, bit 5 stays clear
        {0x7C00, 0x001F},  // blue
        {0x8000, 0x0000},  // bit 15 is not a colour
        {0x7FFF, 0xFFDF},
        {0x0421, 0x0841},
    };
    start();
    for (const Case& c : cases) {
        gGame->frameBuffer[0] = c.in;
        blitFrame();
        EXPECT_EQ(hl::displayPixels()[0], c.out) << std::hex << c.in;
    }
}

// A few coloured frame pixels on black and where they land on the display.
struct BlitCase {
    int x, y;  // display pixel
    uint16_t expected;
};

TEST_F(ShellTest, BlitDoublesEachLandscapePixel) {
    start();
    uint16_t* fb = gGame->frameBuffer;
    std::fill(fb, fb + 400 * 240, 0);
    fb[0] = 0x001F;                // red at (0, 0)
    fb[1] = 0x03E0;                // green at (1, 0)
    fb[400] = 0x7C00;              // blue at (0, 1)
    fb[119 * 400 + 199] = 0x7FFF;  // white at (199, 119)
    fb[239 * 400 + 399] = 0x0421;  // the last pixel
    blitFrame();
    const uint16_t* px = hl::displayPixels();
    const BlitCase cases[] = {
        {0, 0, 0xF800},     {1, 0, 0xF800},     {0, 1, 0xF800},     {1, 1, 0xF800},  // each pixel twice each way
        {2, 0, 0x07C0},     {3, 1, 0x07C0},     {0, 2, 0x001F},     {1, 3, 0x001F},
        {398, 238, 0xFFDF}, {399, 239, 0xFFDF}, {400, 238, 0x0000}, {397, 238, 0x0000},
        {798, 478, 0x0841}, {799, 479, 0x0841}, {4, 0, 0x0000},     {2, 2, 0x0000},
    };
    for (const BlitCase& c : cases) EXPECT_EQ(px[c.y * 800 + c.x], c.expected) << c.x << "," << c.y;
    EXPECT_EQ(hl::record().presentX, 0);
    EXPECT_EQ(hl::record().presentY, 0);
    EXPECT_EQ(hl::record().presentWidth, 800);
}

TEST_F(ShellTest, PortraitLayoutStretchesWithSteps76And213) {
    start();
    gGame->setLayoutMode(1);
    ASSERT_EQ(gLogicalWidth, 240);
    ASSERT_EQ(gLogicalHeight, 400);
    gGame->frameSurface.setBuffer(gGame->frameBuffer, 240, 400);
    uint16_t* fb = gGame->frameBuffer;
    std::fill(fb, fb + 240 * 400, 0);
    fb[0] = 0x001F;                // (0, 0)
    fb[240 + 1] = 0x03E0;          // (1, 1)
    fb[398 * 240 + 237] = 0x7C00;  // (237, 398): the last one shown
    fb[399 * 240 + 239] = 0x7FFF;  // never reached
    blitFrame();
    const uint16_t* px = hl::displayPixels();
    const BlitCase cases[] = {
        {0, 0, 0xF800},
        {3, 1, 0xF800},      // 3 x 76 = 228 -> 0; 1 x 213 -> 0
        {4, 2, 0x07C0},      // 4 x 76 = 304 -> 1; 2 x 213 = 426 -> 1
        {4, 1, 0x0000},      // row 0, column 1
        {799, 479, 0x001F},  // 799 x 76 -> 237; 479 x 213 -> 398
        {798, 479, 0x0000},  // 798 x 76 = 60648 -> 236
    };
    for (const BlitCase& c : cases) EXPECT_EQ(px[c.y * 800 + c.x], c.expected) << c.x << "," << c.y;
}

// Every bitmap pixel of stretches in both layouts, others that show a
// frame column in runs of one to four bitmap columns, shrinks, and rows
// too wide for the blit's row buffers, against the scaling taken pixel by
// pixel, on the generic and (where the processor has them) the eight-lane
// rows.
TEST(ShellScaleFrameTest, StretchesMatchThePixelByPixelScaling) {
    struct Size {
        int32_t frameWidth, frameHeight, bitmapWidth, bitmapHeight;
    } sizes[] = {{240, 400, 800, 480}, {400, 240, 800, 480}, {401, 240, 802, 481}, {300, 200, 400, 300}, {100, 50, 399, 77},
                 {7, 3, 27, 5},       {9, 9, 10, 9},       {1000, 10, 1200, 20}, {1020, 4, 1100, 4},  {800, 20, 400, 10},
                 {200, 100, 217, 300}};
    for (bool wide : {false, true}) {
        useWideLanes(wide);
        for (const Size& z : sizes) {
            std::vector<uint16_t> frame(static_cast<size_t>(z.frameWidth) * z.frameHeight);
            uint32_t seed = 99;
            for (uint16_t& p : frame) p = static_cast<uint16_t>((seed = seed * 1103515245u + 12345u) >> 12);
            std::vector<uint16_t> bitmap(static_cast<size_t>(z.bitmapWidth) * z.bitmapHeight + 4, 0x1234);
            scaleFrame(frame.data(), z.frameWidth, z.frameHeight, bitmap.data(), z.bitmapWidth, z.bitmapHeight);
            const int32_t stepX = z.frameWidth * 256 / z.bitmapWidth, stepY = z.frameHeight * 256 / z.bitmapHeight;
            for (int32_t y = 0; y < z.bitmapHeight; y++)
                for (int32_t x = 0; x < z.bitmapWidth; x++) {
                    const uint32_t s = frame[static_cast<size_t>((y * stepY) >> 8) * z.frameWidth + ((x * stepX) >> 8)];
                    const uint16_t expected = static_cast<uint16_t>(((s & 0x7C00u) >> 10) | (((s & 0x03E0u) | (s << 10)) << 1));
                    ASSERT_EQ(bitmap[static_cast<size_t>(y) * z.bitmapWidth + x], expected)
                        << z.bitmapWidth << ": " << x << "," << y << (wide ? " on eight lanes" : "");
                }
            // Nothing past the bitmap is written.
            for (size_t i = bitmap.size() - 4; i < bitmap.size(); i++) EXPECT_EQ(bitmap[i], 0x1234);
        }
    }
    chooseLanesFromEnvironment();
}

TEST_F(ShellTest, BlitWithoutFrameBufferDrawsNothing) {
    start();
    uint16_t* fb = gGame->frameBuffer;
    gGame->frameBuffer = nullptr;
    blitFrame();
    EXPECT_EQ(hl::record().presents, 0);
    gGame->frameBuffer = fb;
}

TEST_F(ShellTest, ShutdownReleasesInOrder) {
    start();
    shutdownShell();
    EXPECT_EQ(gGame, nullptr);
    EXPECT_EQ(gFrameDib, nullptr);
    EXPECT_EQ(hl::record().bitmapsDestroyed, 1);
    EXPECT_TRUE(hl::record().windowDestroyed);
    EXPECT_EQ(hl::record().repaints, 1);
}
