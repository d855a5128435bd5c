// The level's per-frame update: its timers, noises, delayed script, prop
// movers, shake, music, blasts, and the frames that end the level, reload
// it after a failure or play a cutscene instead.
#include "actors/objects/Prop.h"
#include "core/SharedRuntime.h"
#include "core/screens/Screen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/EndOfGameScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "graphics/Camera.h"
#include "graphics/scene/ModelObject.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "platform/Headless.h"
#include "tests/level/LevelRuntimeFixture.h"

namespace hl = platform::headless;

namespace {

// The screen the level's end replaces.
class PlayScreen : public Screen {
public:
    explicit PlayScreen(Game* game) : Screen(game) {}
    // Does nothing, so the level advances only when a test calls its update, one frame per call.
    void update() override {}
};

// Gives each test a freshly loaded level 3 with one prop, one item and three scripts, and a
// PlayScreen on the screen stack. The scripts write distinct numbers to `scriptValue`, so a test
// can tell from 91 or 92 which one ran, and from -1 that neither has.
class LevelUpdateTest : public LevelRuntimeTest {
protected:
    // The models and the level's layout have to be written before `loadSteps` reads them. The play
    // screen is pushed last, onto a level that has loaded. If a load step fails, the assertion
    // leaves SetUp before the push and prints `failedAt`.
    void SetUp() override {
        LevelRuntimeTest::SetUp();
        writeLevelModels({{50, keyframeModelStream(2)}});
        MissionContent mission;
        ScenePlacement placement;
        placement.model = 50;
        mission.placements = {placement};
        mission.data.items = {itemOf(6, 0, 0, 0)};
        // Script 1 stores 91 and script 2 stores 92.
        mission.data.scripts = {scriptOf({Command{339, {}}}), scriptOf({Command{143, {91}}}),
                                scriptOf({Command{143, {92}}})};
        putLevel(3, wholeLevelLayout({mission}));
        ASSERT_EQ(loadSteps(), 0) << failedAt;
        gGame->screenStack.push(gGame, createZeroed<PlayScreen>(gGame));
    }
    // A test may leave a loading, intro or end screen on top, so the stack is popped until it is
    // empty. This comes before the base teardown, because popping still needs the game.
    void TearDown() override {
        while (gGame->screenStack.top()) gGame->screenStack.pop(gGame);
        LevelRuntimeTest::TearDown();
    }
    AlarmState& alarm() { return *level().alarm; }
};

// Four frames run past each limit, to show that the values stop there. The gauge goes 1, 2, 2, 2
// against its limit of 2, the alarm timer goes 1, 0, 0, 0, and the input lock stays at 0 instead
// of turning negative.
TEST_F(LevelUpdateTest, CountersAndTheAlarmTimer) {
    level().heroGaugeLimit = 2;
    level().inputLockFrames = 1;
    alarm().timer = 2;
    for (int frame = 1; frame <= 4; frame++) {
        // Set again before each update, so the 0 read afterwards is that frame's own work and not
        // left over from the one before.
        level().counterPrompt.visible = 1;
        level().update();
        EXPECT_EQ(level().frameCounter, frame);
        EXPECT_EQ(level().heroGauge, std::min(frame, 2));
        EXPECT_EQ(level().counterPrompt.visible, 0);
        EXPECT_EQ(alarm().timer, std::max(2 - frame, 0));
    }
    EXPECT_EQ(level().inputLockFrames, 0);
    EXPECT_EQ(level().activeTicks, 4);
}

TEST_F(LevelUpdateTest, NoisesLiveForOneFrameAndTheFiveHundredThirteenthIsDropped) {
    // k runs from 0 to 512, which makes 513 calls for 512 places. Slot 511 must still hold k =
    // 511, with kind 511 % 5 = 1; an x of 512 there would mean the extra noise had overwritten the
    // last one.
    for (int k = 0; k < 513; k++) alarm().addNoise(k % 5, k, 2 * k, 3);
    EXPECT_EQ(alarm().count, 512);
    EXPECT_EQ(alarm().noises[511].x, 511);
    EXPECT_EQ(alarm().noises[511].kind, 511 % 5);
    level().update();
    EXPECT_EQ(alarm().count, 0);
}

TEST_F(LevelUpdateTest, DelayedScriptWaitsForTheAlarm) {
    // While the alarm is off the countdown keeps its reload value.
    level().delayedScript = 1;
    level().delayedScriptReload = 3;
    // A countdown of 0 would be due at once if the alarm were up. With the alarm off, the frame
    // puts the reload value 3 back instead, and no script runs.
    level().delayedScriptCountdown = 0;
    level().update();
    EXPECT_EQ(level().delayedScriptCountdown, 3);
    EXPECT_EQ(level().scriptValue, -1);
    // Up, it counts down and runs at 0, once.
    alarm().timer = 240;
    // The countdown starts these two frames at 3, so it cannot reach 0 in them and the script's
    // value must stay at -1.
    for (int frame = 0; frame < 2; frame++) {
        level().update();
        EXPECT_EQ(level().scriptValue, -1) << frame;
    }
    // Covers a countdown that is already 0 when the frame begins: the script runs in that same
    // frame. `delayedScript` then drops to -1, which keeps it from running again.
    level().delayedScriptCountdown = 0;
    level().update();
    EXPECT_EQ(level().scriptValue, 91);
    EXPECT_EQ(level().delayedScript, -1);
}

// The alarm timer steps before the delayed script looks at it, so each start value is one above
// the value that counts. At 99 the countdown stays at 1. At 240 a single frame takes it from 1 to
// 0 and runs script 2, which stores 92.
TEST_F(LevelUpdateTest, DelayedScriptAtFullAlarmCountsOnlyAtTwoHundredForty) {
    level().delayedScript = 2;
    level().delayedScriptReload = 1;
    level().delayedScriptAtFullAlarm = 1;
    level().delayedScriptCountdown = 1;
    alarm().timer = 100;  // 99 after the frame's step: below full
    level().update();
    EXPECT_EQ(level().delayedScriptCountdown, 1);
    alarm().timer = 241;  // 240 after the step
    level().update();
    EXPECT_EQ(level().scriptValue, 92);
}

TEST_F(LevelUpdateTest, PropMoverTurnsInEvenStepsAndEndsWithAScript) {
    ModelObject* prop = level().levelProps[0];
    prop->heading = 100;
    // The heading starts at 100 and has 1001 to turn in 10 frames, which ends on the target 1101.
    // Whole steps of 1001 / 10 = 100 leave a remainder of 1, and the last frame takes it: nine
    // steps of 100, then 101.
    level().propMovers[0] = PropMover{1101, 1001, 1, 2, 0, 10};
    std::vector<int> steps;
    for (int frame = 0; frame < 10; frame++) {
        const int before = prop->heading;
        // The flag is cleared before each step, so finding it set afterwards proves that this step
        // marked the prop as changed.
        prop->flags &= ~kSceneDirty;
        level().updatePropMovers();
        steps.push_back(prop->heading - before);
        EXPECT_NE(prop->flags & kSceneDirty, 0u);
        // The script runs in the same frame as the last step: `scriptValue` is still -1 after
        // frame 8 and is 91 after frame 9.
        EXPECT_EQ(level().scriptValue, frame < 9 ? -1 : 91) << frame;
    }
    EXPECT_EQ(steps, (std::vector<int>{100, 100, 100, 100, 100, 100, 100, 100, 100, 101}));
    EXPECT_EQ(prop->heading, 1101);
    EXPECT_EQ(level().propMovers[0].framesLeft, 0);
    // Ending away from the target runs the other script.
    level().propMovers[1] = PropMover{5, -7, 1, 2, 0, 2};
    // From 1101 a turn of -7 ends at 1094, not at the target 5, so script 2 stores 92. Whole
    // frames are run here, which also shows that the level's update drives the movers. The first
    // mover has no frames left and takes no part.
    level().update();
    level().update();
    EXPECT_EQ(level().scriptValue, 92);
}

TEST_F(LevelUpdateTest, ShakeDrawsFourNumbersAFrameAndCountsDown) {
    Camera& camera = *level().camera;
    // Hanging on, the hero does not fall through the empty level and move the camera.
    level().hero->setState(HeroOnRope);
    level().shakeFrames = 3;
    level().shakeAmplitude = 0;
    // Run once before the pitch and the seed are read, so both are the values the shaken frame
    // starts from. It does not count the shake down: `shakeFrames` is still 3 when the update
    // takes it to 2.
    level().updateCamera();
    const int32_t pitch = camera.pitch().current();
    const uint32_t seed = gGame->randomSeed;
    level().update();
    EXPECT_EQ(level().shakeFrames, 2);
    // The shake sets the pitch at once to where it stands, plus nothing.
    EXPECT_EQ(camera.pitch().mode, kSmoothImmediate);
    EXPECT_EQ(camera.pitch().current(), pitch);
    uint32_t expected = seed;
    // Even at amplitude 0 the frame draws its four numbers, so the shared sequence moves on by the
    // same amount whatever the amplitude. The unsigned arithmetic wraps modulo 2^32, as the seed
    // does.
    for (int k = 0; k < 4; k++) expected = expected * 1664525u + 1013904223u;
    EXPECT_EQ(gGame->randomSeed, expected) << "four draws";
    // With an amplitude the frames left times the amplitude bound both
    // turns, and each draw of 0..1000 gives its turn's sign. Without the
    // camera controller nothing else turns the camera.
    CameraController* controller = level().cameraController;
    level().cameraController = nullptr;
    level().shakeAmplitude = 50;
    uint32_t draws = gGame->randomSeed;
    // Repeats the game's generator on a copy of the seed, so the expected turns are known before
    // the update draws them. It advances the seed, then reduces the high 16 bits modulo top + 1,
    // giving 0 to top inclusive.
    const auto draw = [&draws](int32_t top) {
        draws = draws * 1664525u + 1013904223u;
        return static_cast<int32_t>((draws >> 16) % static_cast<uint32_t>(top + 1));
    };
    // Starts at 2 because the frame above used up one of the three. The bound uses the frames left
    // before the step, so it is 2 * 50 = 100 and then 50. The draws must keep this order: pitch
    // size, pitch sign, yaw size, yaw sign. An odd sign draw makes the turn negative.
    for (int32_t left = 2; left >= 1; left--) {
        SCOPED_TRACE(left);
        const int32_t pitchBefore = camera.pitch().current(), yawBefore = camera.yaw().current();
        int32_t a = draw(left * 50);
        if (draw(1000) & 1) a = -a;
        int32_t b = draw(left * 50);
        if (draw(1000) & 1) b = -b;
        level().update();
        EXPECT_EQ(camera.pitch().current(), pitchBefore + a);
        EXPECT_EQ(camera.yaw().current(), yawBefore + b);
        EXPECT_EQ(level().shakeFrames, left - 1);
    }
    const int32_t pitchAfter = camera.pitch().current(), yawAfter = camera.yaw().current();
    level().update();
    EXPECT_EQ(level().shakeFrames, 0);
    EXPECT_EQ(camera.pitch().current(), pitchAfter) << "the shake is over";
    EXPECT_EQ(camera.yaw().current(), yawAfter);
    // The controller was only set aside, not destroyed, so the level gets its pointer back before
    // the teardown.
    level().cameraController = controller;
}

TEST_F(LevelUpdateTest, LevelEndsAfterItsCountdown) {
    const struct {
        const char* name;
        uint8_t code, next;
        int kind;  // 0 end of game, 1 intro, 2 loading with fade -16, 3 loading with fade 0
    } cases[] = {
        {"last level", 1, 255, 0}, {"a level with an intro", 1, 4, 1}, {"without", 1, 6, 2}, {"ending text", 2, 6, 3},
    };
    // Each case loads level 3 again and puts a new play screen on top, because the case before it
    // has ended the level, replaced the screen and may have changed `currentLevel`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gGame->currentLevel = 3;
        ASSERT_EQ(loadSteps(), 0);
        Screen* play = createZeroed<PlayScreen>(gGame);
        gGame->screenStack.replaceTop(gGame, play);
        level().levelEndCode = c.code;
        level().nextLevel = c.next;
        level().nextEntry = 0;
        // Two updates use up the countdown, and the third, which finds it at 0, ends the level.
        // The timed entry stays at 5 during the wait, although a normal frame would tick it.
        level().levelEndCountdown = 2;
        level().timedEntryCount = 1;
        level().timedEntries[0].countdown = 5;
        level().update();
        level().update();
        EXPECT_EQ(gGame->screenStack.top(), play) << "the countdown runs";
        EXPECT_EQ(level().timedEntries[0].countdown, 5) << "a pending end stops the objects";
        level().update();
        Screen* top = gGame->screenStack.top();
        EXPECT_EQ(level().levelEndCode, 0);
        // The level recorded is the one just finished, 3, and not the one that comes next.
        EXPECT_EQ(gGame->progress->highestLevel, 3);
        switch (c.kind) {
            case 0: EXPECT_NE(dynamic_cast<EndOfGameScreen*>(top), nullptr); break;
            case 1: EXPECT_NE(dynamic_cast<IntroTextScreen*>(top), nullptr); break;
            default: {
                const LoadingScreen* loading = dynamic_cast<LoadingScreen*>(top);
                ASSERT_NE(loading, nullptr);
                EXPECT_EQ(loading->mode, 1);
                EXPECT_EQ(loading->fadeLevel, c.kind == 2 ? -16 : 0);
                EXPECT_EQ(loading->checkpointRestart, 0);
            }
        }
        // 255 means that no level follows, so `currentLevel` is checked only in the other cases.
        if (c.next != 255) {
            EXPECT_EQ(gGame->currentLevel, c.next);
        }
    }
}

TEST_F(LevelUpdateTest, NewUnlockRaisesItsEventAtCountdownSeven) {
    gGame->progress->unlockBits = 0x4;
    for (int levelNumber : {3, 13}) {
        SCOPED_TRACE(levelNumber);
        gGame->currentLevel = levelNumber;
        level().tutorialEvent = 0;
        level().newUnlockPending = 0;
        level().levelEndCode = 1;
        // The event depends on the countdown as the frame finds it. The first update goes from 8
        // to 7 and raises nothing; the second starts at 7, raises the event on level 3 and goes on
        // to 6. Level 13 passes the same point without one.
        level().levelEndCountdown = 8;
        level().update();
        EXPECT_EQ(level().levelEndCountdown, 7);
        EXPECT_EQ(level().newUnlockPending, 0);
        level().update();
        EXPECT_EQ(level().newUnlockPending, levelNumber == 13 ? 0 : 1);
        EXPECT_EQ(level().levelEndCountdown, 6);
        level().levelEndCode = 0;
    }
}

// The new-unlock page opens from the shop button, which a hero without
// health cannot press: the level ends rather than waiting for it.
TEST_F(LevelUpdateTest, NoUnlockEventHoldsALevelWhoseHeroHasNoHealth) {
    gGame->progress->unlockBits = 0x4;
    gGame->currentLevel = 3;
    hero().health = 0;
    level().levelEndCode = 1;
    // This is the value at which the test above gets its event, with the same level and unlock
    // bits. Only the hero's health differs, and the countdown still moves on to 6.
    level().levelEndCountdown = 7;
    level().update();
    EXPECT_EQ(level().tutorialEvent, 0);
    EXPECT_EQ(level().newUnlockPending, 0);
    EXPECT_EQ(level().levelEndCountdown, 6);
}

TEST_F(LevelUpdateTest, FailedHeroReloadsFromTheCheckpoint) {
    // Both start at half of 1706, so the checks below show that the reload puts the normal time
    // step back, in the current value and in the target.
    gGame->sharedRuntime->timeStep = gGame->sharedRuntime->timeStepTarget = 853;
    hero().state = HeroFailed;
    hero().stateTimer = 1;
    level().update();
    ASSERT_NE(dynamic_cast<PlayScreen*>(gGame->screenStack.top()), nullptr) << "the wait has not run out";
    hero().stateTimer = 0;
    level().update();
    const LoadingScreen* loading = dynamic_cast<LoadingScreen*>(gGame->screenStack.top());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->checkpointRestart, 1);
    EXPECT_EQ(loading->fadeLevel, 0);
    EXPECT_EQ(level().restartedAfterDeath, 1);
    EXPECT_EQ(gGame->sharedRuntime->timeStep, 1706);
    EXPECT_EQ(gGame->sharedRuntime->timeStepTarget, 1706);
    EXPECT_EQ(gGame->messageBoxDrawn, 1);
    // From here on `hero()` must not be used, because the reset has taken the hero away until the
    // level is loaded again.
    EXPECT_EQ(level().hero, nullptr) << "the level was reset";
}

TEST_F(LevelUpdateTest, MiniGameLevelsAreNotReloaded) {
    gGame->currentLevel = 14;
    hero().state = HeroDead;
    // With the timer at 0 the wait is already over, so the level's number is what keeps the play
    // screen in place.
    hero().stateTimer = 0;
    level().update();
    EXPECT_NE(dynamic_cast<PlayScreen*>(gGame->screenStack.top()), nullptr);
}

TEST_F(LevelUpdateTest, CutsceneAndTutorialFramesReplaceTheNormalFrame) {
    // The hero hint ends in its first frame without the normal update.
    level().tutorialEvent = 32;
    // `activeTicks` counts normal frames only, so a 0 here and after the cutscene frame shows that
    // the rest of the level stood still.
    level().update();
    EXPECT_EQ(level().activeTicks, 0);
    EXPECT_EQ(level().tutorialEvent, 0);
    level().cutscenePlayer.running = 1;
    level().cutscenePlayer.frameCounter = 20;
    // The press skips the cutscene. The skip clears the held buttons and asks for a hero reset,
    // which stays pending until the next normal frame carries it out.
    gGame->pressedButtons = 0x100;
    gGame->heldButtons = 0x100;
    level().update();
    EXPECT_EQ(level().activeTicks, 0);
    EXPECT_EQ(gGame->heldButtons, 0u) << "skipped";
    EXPECT_EQ(level().heroResetPending, 1);
    // A value other than HeroStand, so that the check below can see the reset change it.
    hero().previousState = 9;
    level().update();
    EXPECT_EQ(level().activeTicks, 1);
    EXPECT_EQ(level().heroResetPending, 0) << "the camera's update takes it";
    EXPECT_EQ(hero().previousState, HeroStand);
}

TEST_F(LevelUpdateTest, CameraFollowsTheHerosStateAndTheMode) {
    CameraController& controller = *level().cameraController;
    hero().state = HeroDying;
    controller.state = kCameraNormal;
    level().updateCamera();
    EXPECT_EQ(controller.state, kCameraDyingApproach);
    hero().state = HeroStand;
    controller.state = kCameraDyingCircle;
    // Mode 0 has to bring the camera back from circling the dying hero. Modes 1 and 2 then start
    // from the normal state and must leave it alone.
    for (int32_t mode : {0, 1, 2}) {
        level().cameraMode = mode;
        level().updateCamera();
        EXPECT_EQ(controller.state, kCameraNormal) << mode;
    }
    // While a tutorial event is on, the tutorial camera is kept, although the hero is standing and
    // would otherwise get the normal camera back.
    level().tutorialEvent = 4;
    controller.state = kCameraTutorial;
    level().updateCamera();
    EXPECT_EQ(controller.state, kCameraTutorial);
}

TEST_F(LevelUpdateTest, MusicFollowsDeathAlarmAndTheLevelStart) {
    hl::advanceClock(5000);
    gGame->clock.pausedTotal = 0;
    // The level's music is word 0 of its mission record: 38 for level 3.
    level().levelMusicPending = 1;
    // Set to -1 before each step, so that an id found afterwards was requested by that frame, and
    // -1 means that it asked for nothing.
    gPendingSoundId.store(-1);
    level().update();
    EXPECT_EQ(gPendingSoundId.load(), 38);
    EXPECT_EQ(level().levelMusicPending, 0);

    gPendingSoundId.store(-1);
    alarm().timer = 100;
    level().update();
    EXPECT_EQ(gPendingSoundId.load(), 36);

    gPendingSoundId.store(-1);
    alarm().timer = 0;
    // A hold keeps the music from being chosen at all. It loses one each frame, so 2 becomes 1
    // here and 0 in the frame after the death.
    level().musicHoldFrames = 2;
    level().update();
    EXPECT_EQ(level().musicHoldFrames, 1);
    EXPECT_EQ(gPendingSoundId.load(), -1);

    // Places the death 500 ms in the past. The first frame after it is still too early for the
    // death music; 600 ms later, at 1100 ms, sound 41 is due. The clock was advanced by 5000 at
    // the start, so the subtraction stays above zero.
    level().deathTime = static_cast<int32_t>(gGame->clock.gameTime(platform::tickCount()) - 500);
    hero().state = HeroDead;
    // Kept above 0 so that the dead hero does not set off the checkpoint reload, which would reset
    // the level in the middle of the test.
    hero().stateTimer = 50;
    level().delayedScript = 2;
    level().update();
    EXPECT_EQ(gPendingSoundId.load(), -1) << "half a second after the death";
    EXPECT_EQ(level().musicHoldFrames, 0);
    EXPECT_EQ(level().delayedScript, -1);
    hl::advanceClock(600);
    level().update();
    EXPECT_EQ(gPendingSoundId.load(), 41);
}

TEST_F(LevelUpdateTest, BlastsOfBombsAndFireballs) {
    // The blasts play on the one-shot animation spares.
    const int32_t oneShot = level().spareProps[5].first, oneShotEven = level().spareProps[6].first;
    Prop bomb, fireball;
    Npc thrower;
    thrower.classMask = 256;
    bomb.classMask = kPropBomb;
    fireball.classMask = kPropFireball;
    for (Prop* p : {&bomb, &fireball}) {
        p->x = 100;
        p->y = 50;
        p->z = 20;
    }
    const struct {
        Prop* object;
        Entity* owner;
        int32_t blastIndex;
        int32_t damage;
        SoundId sound;
    } cases[] = {{&bomb, nullptr, oneShot, 0, 27},
                 {&fireball, nullptr, oneShotEven, 0, 29},
                 // The hero's hurt cry replaces the blast's sound.
                 {&bomb, &thrower, oneShot + 1, 30, 7},
                 {&fireball, &thrower, oneShot + 1, 30, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object->classMask << " " << (c.owner != nullptr));
        c.object->owner = c.owner;
        // Full health before each blast, so that the loss measured is this blast's alone.
        hero().setHealth(hero().maxHealth());
        // Frees the spares that earlier blasts took. Without this the next blast would land on a
        // later spare and the expected index would be wrong.
        for (int32_t i = 0; i < count(kListProps); i++) entry<Prop>(kListProps, i)->flags &= ~kEntityLive;
        gPendingSoundId.store(-1);
        level().onBlast(c.object);
        EXPECT_EQ(gPendingSoundId.load(), c.sound);
        EXPECT_EQ(hero().health, hero().maxHealth() - c.damage);
        const Prop* blast = entry<Prop>(kListProps, c.blastIndex);
        EXPECT_TRUE(blast->isLive());
        EXPECT_EQ(blast->x, 100);
        EXPECT_EQ(blast->z, 20);
        EXPECT_EQ(blast->state, kPropPlayToEnd);
    }
    EXPECT_EQ(entry<Prop>(kListProps, oneShotEven)->fadeLevel, 5376);
    // A thrower's blast out of reach spares the hero.
    bomb.owner = &thrower;
    // Only x changes, from 100 to 300; the same bomb and thrower took 30 health in the loop above.
    bomb.x = 300;
    hero().setHealth(hero().maxHealth());
    level().onBlast(&bomb);
    EXPECT_EQ(hero().health, hero().maxHealth());
    // So do ones across the world: 2^31 off, whose distance passes 31 bits,
    // and corner to corner, whose squared distance passes 64.
    const struct {
        Vec3 blast, hero;
    } far[] = {{{-1, 0, 0}, {INT32_MAX, 0, 0}}, {{INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX}}};
    // In the first pair the x distance is INT32_MAX + 1, which would turn negative in 32 bits. In
    // the second each axis differs by 2^32 - 1, so the sum of three squares is close to 3 * 2^64.
    // A distance that wrapped could look short and cost the hero health.
    for (const auto& f : far) {
        bomb.x = f.blast.x;
        bomb.y = f.blast.y;
        bomb.z = f.blast.z;
        hero().x = f.hero.x;
        hero().y = f.hero.y;
        hero().z = f.hero.z;
        level().onBlast(&bomb);
        EXPECT_EQ(hero().health, hero().maxHealth()) << f.hero.x;
    }
}

}  // namespace
