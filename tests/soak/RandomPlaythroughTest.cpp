// The sample game's missions in the game's own order, the mini-game levels
// after the mission whose doors lead to them, each played with random keys
// and pen strokes drawn from a seeded generator of the run's own for a
// number of frames (MORVANE_RANDOM_FRAMES, 20000 by default;
// MORVANE_RANDOM_SEED seeds it; RandomRunSettings.h says what the program's
// main takes). A question whose yes would end the stop's mission is
// answered no, so that each stop plays the mission it names until the game
// goes on from it, which it does only through the level's end into where a
// door of the mission or its end zone leads. Whatever the input does, the
// screen stack is never empty, the game never quits, no state that input
// cannot reach (a load, a save, a fade, a locked or ending level, a dying
// hero) lasts more than a minute of game time, and the memory in use stays
// flat once warmed up: within each mission the game plays in, from its
// warm-up to when it goes on into another or the stop ends. Each stop
// measures its own mission, or, when the game went on from it before its
// warm-up, the one it went on into. Past the game's end the input plays
// on in the menus, which may start any mission.
//
// The sound worker runs on the headless clock, so a seed plays the same
// run on any machine at any load: each stop prints a digest of the state
// it ends in, which same_seed_twice.sh compares between two runs at once.
//
// Every few hundred frames of play the level is saved, and so is every
// level the game saves itself (its checkpoints): each save is loaded into
// the level again through the loading steps, which must take it, and the
// restored level saved once more must give the same bytes, less those a
// restore is known to give back otherwise (SampleSaveFixture names them).
#include "tests/soak/RandomRunSettings.h"
#include "tests/tools/FigureAnimationRecorder.h"
#include "tests/tools/SampleSaveFixture.h"

#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "core/files/SaveBuffer.h"
#include "core/files/SaveFile.h"
#include "core/screens/ButtonMask.h"
#include "frontend/Progress.h"
#include "level/save/LevelSaveRecord.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/minigames/MiniGameScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/menus/WaitScreen.h"
#include "platform/HeadlessAudio.h"

#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the bytes allocated (its runtime has it;
// its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// The bytes the program holds from the allocator.
int64_t bytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<int64_t>(mallinfo2().uordblks);
#endif
}

// What the headless platform keeps of every sound played (a copy of its
// samples): the test's record, not the game's memory.
struct PlayRecords {
    int64_t bytes = 0, slack = 0;
};
PlayRecords playRecords() {
    const platform::headless::PlayRecordSize size = platform::headless::playRecordSize();
    const int64_t table = static_cast<int64_t>(size.plays * sizeof(platform::headless::VoicePlay));
    // The record's table grows by doubling.
    return PlayRecords{static_cast<int64_t>(size.sampleBytes) + table, table};
}

// The game's bytes: all in use but the sound records.
int64_t gameBytes(int64_t* slack = nullptr) {
    const int64_t all = bytesInUse();
    const PlayRecords r = playRecords();
    if (slack) *slack = r.slack;
    return all - r.bytes;
}

// The seed and the frames a stop, as the program's main read them.
RandomRunSettings gRun;

// Frames of play between two saves of the run's own.
constexpr int32_t kSavePeriod = 400;
// A minute of game time in ticks.
constexpr int32_t kMinuteTicks = 60000 / kFrameMs;
// What a mission may gain between its warm-up and its end, and the main
// menu between the first mission and the last.
constexpr int64_t kMissionGrowth = 256 * 1024;
constexpr int64_t kMenuGrowth = 512 * 1024;

// The keys the player can press: the pad, action, the soft keys, walk,
// and the digits (crouch, the item, context, attack, the unlock pages).
constexpr uint32_t kKeys[] = {0x25, 0x26, 0x27, 0x28, 0x0D, 0x70, 0x71, 0x10, 0x30, 0x31,
                              0x32, 0x36, 0x38, 0x39};
constexpr int32_t kKeyCount = static_cast<int32_t>(std::size(kKeys));

struct Stop {
    int32_t level, mission;
};

// One mission the game plays in during a stop, from the frame it went into
// it, measured in the frames it is played: from the first after its warm-up
// (a quarter of the stop's frames on from `from`) to the last before the
// game goes on into another or the stop ends.
struct Measure {
    int32_t level = 0, mission = 0, from = 0;
    int64_t warm = 0, last = 0;
    int32_t lastAt = -1;
    bool warmed = false;
};

// The game's order: level 1 mission 0 on through the end zones; a
// mission's doors lead into their levels after it.
std::vector<Stop> gameOrder() {
    std::vector<Stop> stops;
    SampleNextMission at{1, 0};
    while (at.level != kGameOverLevel && stops.size() < 64) {
        stops.push_back({at.level, at.mission});
        for (const SampleMiniGameDoor& door : sampleMiniGameDoors(at.level, at.mission)) stops.push_back({door.level, 0});
        at = sampleNextMission(at.level, at.mission);
    }
    return stops;
}

class RandomPlaythroughTest : public SampleSaveFixture {
protected:
    // One frame of random input: keys go down and up, the pen taps or
    // strokes; a question whose yes would end the stop's mission (quit the
    // game, or leave for the main menu) is always answered no.
    void randomInput() {
        if (onTop<QuitQuestionScreen>() || onTop<MainMenuQuestionScreen>()) {
            answerNo();
            return;
        }
        const int32_t draw = pick(0, 99);
        if (draw < 30) {
            const int32_t k = pick(0, kKeyCount - 1);
            held[k] = !held[k];
            held[k] ? keyDown(kKeys[k]) : keyUp(kKeys[k]);
        } else if (draw < 40) {
            // A key tapped while held goes up with the tap; were it still
            // counted held, its later key-up would be a press of its own
            // where it is a soft key.
            const int32_t k = pick(0, kKeyCount - 1);
            held[k] = false;
            keyDown(kKeys[k]);
            keyUp(kKeys[k]);
        } else if (draw < 50) {
            const uint32_t at = platform::packPosition(pick(0, platform::headless::displayWidth() - 1),
                                                       pick(0, platform::headless::displayHeight() - 1));
            const uint32_t message = penDown ? (pick(0, 3) == 0 ? platform::MsgLButtonUp : platform::MsgMouseMove)
                                             : platform::MsgLButtonDown;
            platform::headless::postMessage(platform::Message{message, message == platform::MsgLButtonUp ? 0u : 1u, at});
            penDown = message != platform::MsgLButtonUp;
        }
    }
    // The back key pressed as a player presses it: everything the random
    // input holds let go of first, and the key pressed anew only once the
    // game has seen it go up. A key still held, or taken by the press that
    // closed something, is not pressed by another key-down; and a down and
    // up given every frame would never let it go up, each frame's up
    // pairing with the next one's down.
    void answerNo() {
        releaseAll();
        if ((gGame->heldButtons | gGame->takenButtons) & Button::RightSoftKey) return;
        keyDown(kRightSoftKey);
        keyUp(kRightSoftKey);
    }
    void releaseAll() {
        for (int32_t k = 0; k < kKeyCount; k++)
            if (held[k]) keyUp(kKeys[k]);
        for (bool& h : held) h = false;
        if (penDown) platform::headless::postMessage(platform::Message{platform::MsgLButtonUp, 0, 0});
        penDown = false;
    }
    // A state the player's input cannot reach, which must pass of itself.
    bool outOfReach() {
        Screen* s = top();
        if (dynamic_cast<LoadingScreen*>(s) || dynamic_cast<SaveScreen*>(s) || dynamic_cast<WaitScreen*>(s)) return true;
        if (!dynamic_cast<GameplayScreen*>(s)) return false;
        const Level& l = level();
        // A level end held by a new unlock waits for a tap on the unlocks
        // button, which the pen reaches.
        const bool ending = l.levelEndCode != 0 && !l.newUnlockPending;
        return l.inputLockFrames > 0 || ending || l.cutscenePlayer.running || gGame->fade.direction != 0 ||
               (l.hero && isDyingOrAfter(l.hero->state));
    }
    // What holds the game, for the report.
    std::string heldState() {
        Screen* s = top();
        if (!dynamic_cast<GameplayScreen*>(s)) return typeid(*s).name();
        const Level& l = level();
        return "input lock " + std::to_string(l.inputLockFrames) + ", level end " + std::to_string(l.levelEndCode) +
               ", cutscene " + std::to_string(l.cutscenePlayer.running) + ", fade " + std::to_string(gGame->fade.direction) +
               ", hero state " + std::to_string(l.hero ? l.hero->state : -1) + " after " +
               std::to_string(l.hero ? l.hero->previousState : -1) + ", animation " +
               std::to_string(l.hero ? l.hero->currentAnimationId() : -1) + ", tutorial event " +
               std::to_string(l.tutorialEvent);
    }
    // One frame: the input, the tick, the checks.
    void randomFrame() {
        // The platform's records of sleeps (the game's and the sound
        // worker's), debug lines and file calls are the test's, and would
        // grow with the run.
        platform::headless::clearSleeps();
        platform::headless::clearDebugLines();
        platform::headless::clearFileCalls();
        platform::headless::clearOtherThreadSleeps();
        randomInput();
        while (platform::headless::pendingMessages() > 0) ASSERT_TRUE(runLoopPass()) << "the game quit";
        platform::headless::advanceClock(kFrameMs);
        ASSERT_TRUE(runLoopPass()) << "the game quit";
        ASSERT_FALSE(gGame->screenStack.empty());
        ASSERT_NE(top(), nullptr);
        if (top() == lastTop && outOfReach())
            heldTicks++;
        else
            heldTicks = 0;
        lastTop = top();
        ASSERT_LT(heldTicks, kMinuteTicks) << "a state held a minute out of the input's reach: " << heldState();
    }
    // Back to the main menu as the pause menu's main menu row leaves, and
    // into the stop's mission as the level select starts one.
    void startStop(const Stop& stop) {
        releaseAll();
        while (platform::headless::pendingMessages() > 0) ASSERT_TRUE(runLoopPass());
        gGame->leaveLevel();
        ASSERT_NE(MainMenuScreen::returnTo(gGame), nullptr);
        run(3, kFrameMs);
        int64_t slack = 0;
        menuBytes.push_back(gameBytes(&slack));
        menuSlack = std::max(menuSlack, slack);
        gGame->level->restartedAfterDeath = 0;
        gGame->resetLevel(false, false);
        startMission(stop.level, stop.mission);
    }

    // ---- Saves loaded again ----

    // A block with the state of the level being played.
    bool holdsThisLevel(const Bytes& block) {
        return block.size() > kLevelSaveHeaderSize && block[4] == static_cast<uint8_t>(gGame->currentMission) &&
               block[5] == static_cast<uint8_t>(gGame->currentLevel) && block[6] == 1 && block[7] == 0;
    }
    // The level plays on the gameplay screen, and the game would save it.
    bool playing() {
        if (!onTop<GameplayScreen>()) return false;
        const Level& l = level();
        return l.hero && l.loadedLevel == gGame->currentLevel && l.loadedMission == gGame->currentMission &&
               !l.cutscenePlayer.running && !isDyingOrAfter(l.hero->state) && l.levelEndCode == 0;
    }
    // The level cleared and loaded again from the save buffer through the
    // loading steps, as the loading screen runs them; then saved again and
    // compared with what it was loaded from. The block is taken as a copy:
    // the caller's may be lastBlock, which the new save replaces.
    void loadAgainAndCompare(const Bytes saved, const char* what) {
        SCOPED_TRACE(what);
        const size_t linesBefore = platform::headless::record().debugLines.size();
        const bool afterDeath = level().restartedAfterDeath != 0;
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string>& lines = platform::headless::record().debugLines;
        for (size_t i = linesBefore; i < lines.size(); i++)
            ASSERT_EQ(lines[i].find("does not fit"), std::string::npos) << "the level refused the save: " << lines[i];
        ASSERT_EQ(level().saveGame(false, true), 1);
        lastBlock = committedBlock();
        expectTheLevelStateBack(saved, lastBlock, afterDeath);
        saves++;
    }
    // After a frame: a level the game saved itself is loaded again; every
    // kSavePeriod frames of play the run saves it and loads it again.
    void checkSaves(int32_t played) {
        const Bytes now = committedBlock();
        if (now != lastBlock) {
            lastBlock = now;
            if (holdsThisLevel(now) && onTop<GameplayScreen>()) loadAgainAndCompare(now, "the game's own save");
        }
        if (HasFatalFailure() || played % kSavePeriod != 0 || !playing()) return;
        ASSERT_EQ(level().saveGame(false, true), 1);
        lastBlock = committedBlock();
        if (holdsThisLevel(lastBlock)) loadAgainAndCompare(lastBlock, "the run's save");
    }

    // The level or mini-game being played, maybe under a screen over it
    // (not a menu, a load or a save, and not its level cleared).
    bool inPlay() {
        const ScreenStack& stack = gGame->screenStack;
        for (int32_t i = 0; i <= stack.topIndex; i++)
            if (dynamic_cast<GameplayScreen*>(stack.screens[i]) || dynamic_cast<MiniGameScreen*>(stack.screens[i]))
                return true;
        return false;
    }
    // After frame f of the mission measured: its bytes in use while it is
    // played, the first after its warm-up and the last.
    void measure(Measure& m, int32_t f) {
        if (!inPlay()) return;
        int64_t slack = 0;
        m.last = gameBytes(&slack);
        m.lastAt = f;
        measuredSlack = std::max(measuredSlack, slack);
        if (f - m.from >= warmUp && !m.warmed) {
            m.warm = m.last;
            m.warmed = true;
        }
    }
    // The growth of the mission measured, from its warm-up to the last
    // frame it was played; `to` is the first frame past it.
    void checkGrowth(const Measure& m, int32_t to) {
        char line[192];
        if (m.warmed)
            std::snprintf(line, sizeof line, "  level %d mission %d from frame %d to %d: %lld bytes in use after the "
                          "warm-up, %lld at frame %d, the last it was played\n", m.level, m.mission, m.from, to,
                          static_cast<long long>(m.warm), static_cast<long long>(m.last), m.lastAt);
        else
            std::snprintf(line, sizeof line, "  level %d mission %d from frame %d to %d: left before its warm-up\n",
                          m.level, m.mission, m.from, to);
        measures += line;
        if (!m.warmed) return;
        EXPECT_LT(m.last - m.warm, kMissionGrowth + measuredSlack)
            << "level " << m.level << " mission " << m.mission << " from frame " << int64_t{m.from} + warmUp << " to " << m.lastAt;
        measured++;
    }

    // ---- Where the game goes on ----

    // The level's end as the game reports it, while it runs its course:
    // the leave-level command of a zone's script sets the level's end code
    // and the level and mission it names, which the game starts once the
    // end is over. The sample missions' only such zones are their doors'
    // and their end zones'.
    struct Ending {
        int32_t level, mission;
    };
    std::optional<Ending> levelsEnd() {
        const Level& l = level();
        if (l.levelEndCode == 0) return std::nullopt;
        return Ending{l.nextLevel, l.nextEntry};
    }
    // The game has gone on from mission `left` into the one it plays now:
    // by the level's end last seen in it, which named this one, and which
    // is where one of its doors or its end zone leads.
    void expectWentOnThroughADoorOrTheEndZone(const Measure& left, const std::optional<Ending>& ending) {
        const int32_t now = gGame->currentLevel, nowMission = gGame->currentMission;
        const std::string went = "level " + std::to_string(left.level) + " mission " + std::to_string(left.mission) +
                                 " went on into level " + std::to_string(now) + " mission " + std::to_string(nowMission);
        if (!ending) {
            ADD_FAILURE() << went << " with no end of the level";
            return;
        }
        EXPECT_TRUE(ending->level == now && ending->mission == nowMission)
            << went << " where its end led to level " << ending->level << " mission " << ending->mission;
        const SampleNextMission endZone = sampleNextMission(left.level, left.mission);
        bool door = false;
        for (const SampleMiniGameDoor& d : sampleMiniGameDoors(left.level, left.mission)) door = door || (d.level == now && nowMission == 0);
        EXPECT_TRUE(door || (endZone.level == now && endZone.mission == nowMission))
            << went << ", where neither a door of it nor its end zone leads (its end zone leads to level " << endZone.level
            << " mission " << endZone.mission << ")";
    }

    // The state the run has come to, folded into one number: the game's
    // generator, clock and frame, the screens, the hero, the picture shown,
    // the last checkpoint and every sound played.
    uint32_t stateDigest() {
        Bytes bytes;
        const auto put = [&bytes](int64_t v) {
            for (int i = 0; i < 8; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(gGame->randomSeed);
        put(gGame->frameCounter);
        put(platform::tickCount());
        put(gGame->currentLevel);
        put(gGame->currentMission);
        for (int32_t i = 0; i <= gGame->screenStack.topIndex; i++)
            for (const char* c = typeid(*gGame->screenStack.screens[i]).name(); *c; c++)
                bytes.push_back(static_cast<uint8_t>(*c));
        if (const Hero* hero = level().hero) {
            put(hero->physPosition.x);
            put(hero->physPosition.y);
            put(hero->physPosition.z);
            put(hero->state);
            put(hero->health);
        }
        const uint16_t* pixels = platform::headless::displayPixels();
        const size_t n = static_cast<size_t>(platform::headless::displayWidth() * platform::headless::displayHeight());
        for (size_t i = 0; pixels && i < n; i++) put(pixels[i]);
        const Bytes block = committedBlock();
        bytes.insert(bytes.end(), block.begin(), block.end());
        for (const platform::headless::VoicePlay& p : platform::headless::voicePlays()) {
            put(static_cast<int64_t>(p.data.size()));
            put(p.playedMs);
            put(p.finished);
            put(p.wasReset);
        }
        return crc32(bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    // A number from a to b, both included, from the run's own generator
    // (a SplitMix64). The game's generator is the game's: each level load
    // seeds it again from the clock, and the game's own draws move it on.
    int32_t pick(int32_t a, int32_t b) {
        uint64_t z = (draws += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        return a + static_cast<int32_t>(z % static_cast<uint64_t>(b - a + 1));
    }

    uint64_t draws = 0;
    int32_t warmUp = 0;  // frames of a mission before it is measured
    bool held[kKeyCount] = {};
    int32_t measured = 0;
    int64_t measuredSlack = 0;  // the play records' most slack while measured
    std::string measures;       // the stop's report of them
    bool penDown = false;
    Bytes lastBlock;
    int32_t saves = 0;
    Screen* lastTop = nullptr;
    int32_t heldTicks = 0;
    std::vector<int64_t> menuBytes;
    int64_t menuSlack = 0;
};

TEST_F(RandomPlaythroughTest, EveryMissionTakesRandomInput) {
    const FigureAnimationRecorder animations;
    const int32_t frames = gRun.frames;
    draws = gRun.seed;
    warmUp = frames / 4;
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<Stop> stops = gameOrder();
    for (const Stop& stop : stops) {
        SCOPED_TRACE(testing::Message() << "level " << stop.level << " mission " << stop.mission);
        startStop(stop);
        ASSERT_FALSE(HasFatalFailure());
        // When the input ends the mission and the game goes on into
        // another, the one measured ends there and the next warms up afresh.
        Measure m{gGame->currentLevel, gGame->currentMission, 0};
        measured = 0;
        measuredSlack = 0;
        measures.clear();
        int32_t played = 0;
        // The level's end seen after the last frame, if it was ending; and
        // whether one led past the game's end, from where the menus start
        // whichever mission the input chooses, until one is played.
        std::optional<Ending> ending;
        bool pastTheEnd = false;
        // The stop's own mission is measured; when the game went on from
        // it before its warm-up, the mission it went on into is.
        int32_t missions = 1;
        bool ownLeftEarly = false;
        const auto expectMeasured = [&](const Measure& done) {
            if (missions == 1) ownLeftEarly = !done.warmed;
            if (missions != 2 || !ownLeftEarly) return;
            EXPECT_TRUE(done.warmed) << "the game went on from the stop's mission before its warm-up into level " << done.level
                                     << " mission " << done.mission << ", which was not measured either: it ended before its own";
        };
        for (int32_t f = 0; f < frames && !HasFatalFailure(); f++) {
            // Until the mission has loaded no input is given.
            if (f < 100 && onTop<LoadingScreen>()) {
                run(1, kFrameMs);
                continue;
            }
            randomFrame();
            played++;
            if (!HasFatalFailure()) checkSaves(played);
            if (gGame->currentLevel != m.level || gGame->currentMission != m.mission) {
                if (!pastTheEnd) expectWentOnThroughADoorOrTheEndZone(m, ending);
                pastTheEnd = false;
                expectMeasured(m);
                checkGrowth(m, f);
                m = Measure{gGame->currentLevel, gGame->currentMission, f};
                missions++;
            }
            ending = levelsEnd();
            if (ending && ending->level == kGameOverLevel) pastTheEnd = true;
            if (!ending && onTop<GameplayScreen>()) pastTheEnd = false;
            measure(m, f);
        }
        ASSERT_FALSE(HasFatalFailure());
        expectMeasured(m);
        checkGrowth(m, frames);
        std::printf("level %d mission %d: %d frames, %d saves loaded again, digest %08x\n%s", stop.level, stop.mission,
                    played, saves, stateDigest(), measures.c_str());
        EXPECT_GT(measured, 0) << "no mission the stop played in lasted past its warm-up";
        saves = 0;
    }
    ASSERT_GE(menuBytes.size(), 2u);
    for (size_t i = 0; i < menuBytes.size(); i++)
        std::printf("main menu before stop %zu: %lld bytes in use\n", i, static_cast<long long>(menuBytes[i]));
    // The first mission warms up what stays for the run.
    for (size_t i = 2; i < menuBytes.size(); i++) EXPECT_LT(menuBytes[i] - menuBytes[1], kMenuGrowth + menuSlack) << i;
    animations.expectEveryOneHasAMotion();
}

}  // namespace

// The run's settings come first: a seed or a count of frames it refuses
// ends the program before any test, with a failing status.
int main(int argc, char** argv) {
    std::string refused;
    if (!readRandomRunSettings(std::getenv, gRun, refused)) {
        std::fprintf(stderr, "random_playthrough: %s\n", refused.c_str());
        return EXIT_FAILURE;
    }
    std::printf("seed %" PRIu64 ", %d frames a stop\n", gRun.seed, gRun.frames);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
