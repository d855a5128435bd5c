// Whole game frames in the busiest view of the sample data set: each a pass
// of the main loop, that is the tick (the gameplay screen's level update,
// the level's draw and the heads-up display) and the blit to the display.
// Every mission of the sample levels holds the same town and the same
// people, so level 1 mission 0 stands for them all. The hero stands in the
// crowd's zone by the square's south wall, looking north over the whole
// square: the three townsfolk gathered in front of him, gesturing and
// throwing, the guards on their patrol and the one down the beam, the
// thrower on the terrace coming at him, the archer on the north wall.
// Every run begins from the level's checkpoint, restored as the game
// restores it, with the hero put there and the crowd gathered.
//
//   GameFrameBench [benchmark options]
//   GameFrameBench --frames=N [--bmp=FILE]
//       plays N frames once in measuredGameFrames and ends, for instruction
//       counts (bench/README); FILE takes the display after the last one.
//   MORVANE_LANES=generic in the environment: on the generic lanes.
#include "tools/sampledata/SampleData.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/screens/ButtonMask.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "actors/controllers/AreaController.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "tools/sampledata/SampleCrowd.h"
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

// Frames a run: some four and a half seconds of play.
constexpr int32_t kFramesARun = 60;
// Frames the crowd is given to gather before a run, and the frames after
// that for their gestures to start.
constexpr int32_t kMaxGatherFrames = 300;
constexpr int32_t kSettleFrames = 6;
// The handheld's frame time.
constexpr uint32_t kFrameMs = 76;
// Virtual keys of the key map: the pad's up and the action key.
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
    AreaController* crowd = nullptr;
};

// The crowd's area controller, found by its item's place.
AreaController* squareCrowd() {
    Level& level = *gGame->level;
    for (int32_t i = 0; i < level.areaControllerCount; i++) {
        const LevelItem* it = level.areaControllers[i]->item();
        if (it && it->x == kCrowdAreaX && it->y == kCrowdAreaY) return level.areaControllers[i];
    }
    std::fprintf(stderr, "the square has no crowd\n");
    std::abort();
}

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

Session* gSession = nullptr;

Session& session() {
    if (!gSession) gSession = startSession();
    return *gSession;
}

// The shell shut down (its sound thread stopped) before the platform's
// state goes at exit, and the data folder removed.
void endSession() {
    if (!gSession) return;
    shutdownShell();
    delete gSession;
    gSession = nullptr;
}

// The level back at its checkpoint, as a restart from the checkpoint
// brings it back (his models kept), no key held, the generator at its start
// value; then the hero put in the crowd's zone with the scripts' own
// teleport, and frames played until the crowd has gathered round him.
void restartInTheCrowd(Session& s) {
    key(kActionKey, false);
    takeMessages();
    gGame->resetLevel(false, true);
    gGame->screenStack.replaceTop(gGame, createZeroed<LoadingScreen>(gGame, 0, 0, 1));
    playUntilGameplay();
    s.crowd = squareCrowd();
    gGame->randomSeed = 5000;
    int16_t at[3] = {kGatherZoneX, kGatherZoneY, 0};
    ScriptCommand teleport{kOpTeleportHero, 3, at};
    if (!runHeroCommand(*gGame->level, kOpTeleportHero, ScriptArgs{&teleport})) std::abort();
    for (int32_t f = 0; f < kMaxGatherFrames && s.crowd->mode != kAreaGatheredAll; f++) frame();
    if (s.crowd->mode != kAreaGatheredAll) {
        std::fprintf(stderr, "the crowd never gathered\n");
        std::abort();
    }
    for (int32_t f = 0; f < kSettleFrames; f++) frame();
    // What the headless platform records grows with every frame.
    hl::clearSleeps();
    hl::clearOtherThreadSleeps();
    hl::clearDebugLines();
}

// What the frames did: the triangles the renderer drew, the characters
// and props in play, and the frames the crowd stayed gathered.
struct FrameWork {
    int64_t triangles = 0;
    int64_t characters = 0;
    int64_t props = 0;
    int64_t gatheredFrames = 0;
};

// The frames alone, out of line so that an instruction count can be
// collected for them.
__attribute__((noinline)) void measuredGameFrames(const Session& s, int32_t frames, FrameWork& work) {
    for (int32_t f = 0; f < frames; f++) {
        frame();
        const Level& level = *gGame->level;
        work.triangles += gGame->renderer->trianglesDrawn;
        work.characters += level.listCounts[kListHero] + level.listCounts[kListNpcs];
        work.props += level.listCounts[kListProps];
        work.gatheredFrames += s.crowd->mode == kAreaGatheredAll ? 1 : 0;
    }
}

void BM_GameFrames(benchmark::State& state) {
    Session& s = session();
    FrameWork work;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restartInTheCrowd(s);
        state.ResumeTiming();
        measuredGameFrames(s, kFramesARun, work);
        frames += kFramesARun;
    }
    if (!playing()) state.SkipWithError("the game left the level");
    if (work.gatheredFrames * 2 < frames) state.SkipWithError("the crowd left in the first half of the frames");
    const auto perFrame = [&](int64_t v) { return static_cast<double>(v) / static_cast<double>(frames); };
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["seconds_a_frame"] = benchmark::Counter(static_cast<double>(frames),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["triangles_a_frame"] = perFrame(work.triangles);
    state.counters["characters"] = perFrame(work.characters);
    state.counters["props"] = perFrame(work.props);
    state.counters["gathered_share"] = perFrame(work.gatheredFrames);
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
        restartInTheCrowd(s);
        FrameWork work;
        measuredGameFrames(s, frames, work);
        std::printf("%d frames: %lld triangles, %lld characters and %lld props in play, the crowd gathered in %lld\n",
                    frames, static_cast<long long>(work.triangles), static_cast<long long>(work.characters),
                    static_cast<long long>(work.props), static_cast<long long>(work.gatheredFrames));
        if (picture && !writeFileBytes(picture, bmpFromRgb565(hl::displayPixels(), hl::displayWidth(), hl::displayHeight())))
            return 1;
        endSession();
        return 0;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    endSession();
    return 0;
}
