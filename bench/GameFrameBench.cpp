// Whole game frames in level 1 of the sample data set: each a pass of the
// main loop, that is the tick (the gameplay screen's level update, the
// level's draw and the heads-up display) and the blit to the display, with
// the hero running up the town from his start. Every run begins from the
// level's checkpoint, restored as the game restores it.
//
//   GameFrameBench [benchmark options]
//   GameFrameBench --frames=N [--bmp=FILE]
//       plays N frames once in measuredGameFrames and ends, for instruction
//       counts (bench/README); FILE takes the display after the last one.
//   MORVANE_LANES=generic in the environment: on the generic lanes.
#include "tools/sampledata/SampleData.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/screens/ButtonMask.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "level/Level.h"
#include "platform/Headless.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"
#include "tools/formats/BmpWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace hl = platform::headless;

namespace {

// Frames a run: the hero's way from his start up the town to the far wall
// takes a little longer.
constexpr int32_t kFramesARun = 60;
// The handheld's frame time.
constexpr uint32_t kFrameMs = 76;
// Virtual keys of the key map: the pad's up and the action key.
constexpr uint32_t kPadUpKey = 0x26;
constexpr uint32_t kActionKey = 0x0D;
// Passes allowed to reach the gameplay screen from a start or a restart.
constexpr int32_t kMaxPasses = 3000;
constexpr int32_t kMenuKeyPeriod = 10;

void key(uint32_t code, bool down) {
    hl::postMessage(platform::Message{down ? platform::MsgKeyDown : platform::MsgKeyUp, code, 0});
}

// Passes that only take the posted messages: none of them ticks.
void takeMessages() {
    while (hl::pendingMessages() > 0)
        if (!runLoopPass()) std::abort();
}

// One whole frame as the main loop runs it, kFrameMs of the clock apart.
void frame() {
    hl::advanceClock(kFrameMs);
    if (!runLoopPass()) std::abort();
}

bool playing() { return gGame && dynamic_cast<GameplayScreen*>(gGame->screenStack.top()) != nullptr; }

// Frames until the gameplay screen is on top, pressing the action key now
// and then for the menus on the way; aborts when it never comes.
void playUntilGameplay() {
    for (int32_t pass = 0; !playing(); pass++) {
        if (pass == kMaxPasses) {
            std::fprintf(stderr, "the gameplay screen never came\n");
            std::abort();
        }
        if (pass % kMenuKeyPeriod == kMenuKeyPeriod - 1) {
            key(kActionKey, true);
            key(kActionKey, false);
            takeMessages();
        }
        frame();
    }
    // The gameplay screen's first draw writes the mission's checkpoint.
    frame();
}

struct Session {
    TempDir folder;
    Hero* hero = nullptr;
};

// The shell over a folder holding the sample data set, through the start-up
// screens and the menus to the first frames of level 1.
Session* startSession() {
    Session* s = new Session;
    hl::reset();
    resetShellState();
    if (writeSampleDataSet(s->folder.path()) != 0 || !startShell(s->folder.path().c_str())) std::abort();
    playUntilGameplay();
    if (gGame->currentLevel != 1 || !gGame->level || !gGame->level->hero) std::abort();
    return s;
}

Session& session() {
    static Session* s = startSession();
    return *s;
}

// The level back at its checkpoint, as a restart from the checkpoint
// brings it back (his models kept), the generator at its start value, the
// pad's up held and nothing else.
void restartAtCheckpoint(Session& s) {
    key(kPadUpKey, false);
    key(kActionKey, false);
    takeMessages();
    gGame->resetLevel(false, true);
    gGame->screenStack.replaceTop(gGame, createZeroed<LoadingScreen>(gGame, 0, 0, 1));
    playUntilGameplay();
    s.hero = gGame->level->hero;
    gGame->randomSeed = 5000;
    // What the headless platform records grows with every frame.
    hl::clearSleeps();
    hl::clearOtherThreadSleeps();
    hl::clearDebugLines();
    key(kPadUpKey, true);
    takeMessages();
}

struct Motion {
    int64_t moved = 0;  // 16.16 metres along the ground
    int64_t runningFrames = 0;
};

// The frames alone, out of line so that an instruction count can be
// collected for them.
__attribute__((noinline)) void measuredGameFrames(Hero& hero, int32_t frames, Motion& motion) {
    for (int32_t f = 0; f < frames; f++) {
        const Vec3 before = hero.physPosition;
        frame();
        motion.moved += std::llabs(static_cast<int64_t>(hero.physPosition.x) - before.x) +
                        std::llabs(static_cast<int64_t>(hero.physPosition.y) - before.y);
        motion.runningFrames += hero.state == HeroRun ? 1 : 0;
    }
}

void BM_GameFrames(benchmark::State& state) {
    Session& s = session();
    Motion motion;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restartAtCheckpoint(s);
        state.ResumeTiming();
        measuredGameFrames(*s.hero, kFramesARun, motion);
        frames += kFramesARun;
    }
    if (!playing()) state.SkipWithError("the game left the level");
    if (motion.runningFrames * 2 < frames) state.SkipWithError("the hero ran in fewer than half of the frames");
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["seconds_a_frame"] = benchmark::Counter(static_cast<double>(frames),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["running_share"] = static_cast<double>(motion.runningFrames) / static_cast<double>(frames);
    state.counters["metres_a_run"] = static_cast<double>(motion.moved) / 65536.0 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_GameFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Before the game makes its renderer: MORVANE_LANES=generic measures
    // the generic fillers and blit.
    chooseLanesFromEnvironment();
    std::vector<char*> rest;
    int frames = 0;
    const char* picture = nullptr;
    for (int i = 0; i < argc; i++) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--bmp=", 6) == 0) picture = argv[i] + 6;
        else rest.push_back(argv[i]);
    }
    if (frames > 0) {
        Session& s = session();
        restartAtCheckpoint(s);
        Motion motion;
        measuredGameFrames(*s.hero, frames, motion);
        std::printf("%d frames, the hero running in %lld of them over %.1f m\n", frames,
                    static_cast<long long>(motion.runningFrames), static_cast<double>(motion.moved) / 65536.0);
        if (picture && !writeFileBytes(picture, bmpFromRgb565(hl::displayPixels(), hl::displayWidth(), hl::displayHeight())))
            return 1;
        return 0;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
