// SIGINT and SIGTERM end a game that runs as closing its window does: with
// status 0, released, and with a save under way finished first.
#include "frontend/menus/SoundQuestionScreen.h"
#include "tests/frontend/FrontendFixture.h"
#include "tools/formats/SaveFileWriter.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace hl = platform::headless;

namespace {

using QuitSignalTest = FrontendFixture;

// A minute of the virtual clock after which a test closes the window
// itself, should the signal not end the game.
constexpr uint32_t kGiveUpMs = 60000;

struct Quit {
    int signal = SIGTERM;
    uint32_t startedAt = 0, sentAt = 0;
    bool sent = false, closed = false;
    // The file call at which the signal comes, or none: then it comes once
    // the sound question shows (the boot has read every file).
    const char* atCall = nullptr;
    bool syncFails = false;
};

void send(Quit& q) {
    q.sent = true;
    q.sentAt = platform::tickCount();
    hl::sendQuitSignal(q.signal);
}

void onSleep(void* context) {
    Quit& q = *static_cast<Quit*>(context);
    const uint32_t now = platform::tickCount();
    if (!q.sent && !q.atCall && gGame && dynamic_cast<SoundQuestionScreen*>(gGame->screenStack.top())) send(q);
    if (!q.closed && now - q.startedAt >= kGiveUpMs) {
        q.closed = true;
        hl::postMessage(platform::Message{platform::MsgClose, 0, 0});
    }
}

void onFileCall(const hl::FileCall& call, void* context) {
    Quit& q = *static_cast<Quit*>(context);
    if (q.sent || !q.atCall || call.call != q.atCall) return;
    send(q);
    if (q.syncFails) hl::setFileSyncFails(true);
}

int runUntilQuit(const std::string& folder, Quit& q) {
    q.startedAt = platform::tickCount();
    hl::setSleepHook(onSleep, &q);
    hl::setFileCallHook(onFileCall, &q);
    return runShell(folder.c_str());
}

std::vector<std::string> callNames() {
    std::vector<std::string> names;
    for (const hl::FileCall& call : hl::record().fileCalls) names.push_back(call.call);
    return names;
}

}  // namespace

// The game ends within the frame the signal came in, with status 0, its
// window and its parts released.
TEST_F(QuitSignalTest, SignalWhileTheGameRunsEndsItWithStatusZero) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        hl::reset();
        resetShellState();
        putFiles(FrontendFiles{});
        Quit q;
        q.signal = signal;
        EXPECT_EQ(runUntilQuit(folder.path(), q), 0);
        ASSERT_TRUE(q.sent);
        EXPECT_FALSE(q.closed);
        EXPECT_LE(platform::tickCount() - q.sentAt, static_cast<uint32_t>(kFrameMs));
        EXPECT_EQ(gGame, nullptr);
        EXPECT_TRUE(hl::record().windowDestroyed);
        EXPECT_TRUE(hl::record().errorLines.empty());
        EXPECT_TRUE(hl::record().errorMessages.empty());
    }
}

// The first start writes a fresh "data.sav" in place of a damaged one. A
// signal at any step of that write lets it finish before the game ends; a
// write that fails meanwhile leaves the old file as it was.
TEST_F(QuitSignalTest, SaveUnderWayFinishesBeforeTheGameEnds) {
    const Bytes damaged = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
    const Bytes fresh = saveFileBytes(saveRecord({}));
    const std::vector<std::string> wholeWrite = {"sync", "rename", "syncFolder"};
    struct Case {
        const char* atCall;
        bool syncFails;
    } cases[] = {{"sync", false}, {"rename", false}, {"syncFolder", false}, {"sync", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.atCall) + (c.syncFails ? ", failing" : ""));
        hl::reset();
        resetShellState();
        FrontendFiles files;
        files.save = damaged;
        putFiles(files);
        Quit q;
        q.atCall = c.atCall;
        q.syncFails = c.syncFails;
        EXPECT_EQ(runUntilQuit(folder.path(), q), 0);
        ASSERT_TRUE(q.sent);
        EXPECT_FALSE(q.closed);
        EXPECT_EQ(get("data.sav"), c.syncFails ? damaged : fresh);
        EXPECT_FALSE(std::filesystem::exists(folder.file("data.sav.new")));
        if (!c.syncFails) {
            EXPECT_EQ(callNames(), wholeWrite);
        }
        EXPECT_EQ(gGame, nullptr);
    }
}
