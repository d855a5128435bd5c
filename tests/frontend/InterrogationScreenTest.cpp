// The interrogation mini-game: its configuration file and its faults, the
// press, the miss, the breaks, the ring of active steps, the tutorial, the
// end of a round, and what a player sees.
#include "frontend/minigames/InterrogationScreen.h"

#include "frontend/Progress.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "tests/frontend/MiniGameFixture.h"
#include "tools/formats/BarWriter.h"

#include <filesystem>

namespace {

using ConfigSpec = InterrogationConfigSpec;

InterrogationStepSpec stepOf(uint8_t kind, uint8_t frame, int8_t duration, int8_t lead) {
    return {kind, frame, duration, lead};
}
InterrogationStepSpec breakStep() { return {kInterrogationBreak, 0, 0, kInterrogationNoLead}; }

// The tutorial's entry as the sample data has it: the gauge, two marks of
// practice, and the three breaks.
ConfigSpec tutorialEntry() {
    return {100, {stepOf(1, 0, 60, -1), stepOf(2, 1, 50, 24), stepOf(3, 2, 50, 10), breakStep(), breakStep(), breakStep()}};
}

class InterrogationScreenTest : public MiniGameFixture {
protected:
    void SetUp() override {
        MiniGameFixture::SetUp();
        gGame->progress->interrogationTutorialDone = 1;
    }
    // A guard in the questioning state, the hero's attacker, whose event
    // script the interrogation's end would run.
    Npc* guardUnderQuestion() {
        Npc* npc = makeNpc();
        npc->eventId = 0;
        npc->listIndex = kListNpcs;
        npc->state = 40;
        hero->attacker = npc;
        return npc;
    }
    InterrogationScreen* open(const std::vector<ConfigSpec>& configs, int32_t index = 1) {
        putConfigs(configs);
        return push<InterrogationScreen>(index);
    }
    // A round of one entry straight into play with this much time.
    InterrogationScreen* playing(const ConfigSpec& entry, int32_t time = 500) {
        InterrogationScreen* s = open({tutorialEntry(), entry});
        if (!s) return nullptr;
        s->phase = 1;
        s->backdropFrame = 14;
        s->timeLeft = time;
        return s;
    }
    // Presses the oldest open step once its circle is small, until the
    // phase is `untilPhase`.
    void pressWhenSmall(InterrogationScreen* s, int untilPhase) {
        for (int t = 0; t < 80 && s->phase != untilPhase; t++) {
            const InterrogationStep* step = s->oldestStep();
            if (step && s->ringMark[s->ringStart] == InterrogationScreen::Open && step->radius < 27 && step->radius > 16)
                press(Button::Action);
            tick();
        }
        EXPECT_EQ(s->phase, untilPhase);
        // The last press is let go.
        tick();
    }
};

TEST_F(InterrogationScreenTest, Level1PlaysEntry0UntilTheTutorialIsDone) {
    struct Case {
        int level, done, index, played;
    } cases[] = {{1, 0, 3, 0}, {1, 1, 3, 3}, {2, 0, 3, 3}, {14, 0, 5, 5}};
    for (const Case& c : cases) {
        gGame->currentLevel = c.level;
        gGame->progress->interrogationTutorialDone = static_cast<uint8_t>(c.done);
        InterrogationScreen* s = createZeroed<InterrogationScreen>(gGame, c.index);
        EXPECT_EQ(s->configIndex, c.played) << c.level << " " << c.done;
        EXPECT_EQ(s->backdropFrame, 14);
        EXPECT_EQ(s->timeLimit, 450);
        EXPECT_EQ(s->isKind(KindMiniGame), 1);
        destroyZeroed(s);
    }
}

// An entry: ten times its time as the limit, its steps with the places of
// their layout frames; a frame without a ninth module, or past the bank's
// frames, keeps the step's old place.
TEST_F(InterrogationScreenTest, AnEntryGivesItsTimeStepsAndPlaces) {
    const ConfigSpec first = {7, {stepOf(1, 0, 40, 20), stepOf(2, 5, 30, -1), breakStep(), stepOf(3, 9, 50, 10),
                            stepOf(1, 9, 20, -1)}};
    const ConfigSpec second = {8, {stepOf(1, 0, 40, 20), stepOf(2, 5, 30, -1), breakStep(), stepOf(3, kShortLayoutFrame, 50, 10),
                             stepOf(1, 200, 20, -1)}};
    InterrogationScreen* s = open({first, second}, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->timeLimit, 70);
    ASSERT_EQ(s->stepCount, 5);
    const int frames[5] = {0, 5, 0, 9, 9};
    for (int i = 0; i < 5; i++) {
        if (i == 2) continue;
        EXPECT_EQ(s->steps[i].x, stepPlaceX(frames[i])) << i;
        EXPECT_EQ(s->steps[i].y, stepPlaceY(frames[i])) << i;
    }
    EXPECT_EQ(s->steps[2].kind, kBreakStep);
    EXPECT_EQ(s->steps[0].duration, 40);
    EXPECT_EQ(s->steps[0].lead, 20);
    EXPECT_EQ(s->steps[1].lead, -1);
    EXPECT_EQ(s->steps[3].radius, 50);
    ASSERT_EQ(s->readConfig(1), 0);
    EXPECT_EQ(s->timeLimit, 80);
    EXPECT_EQ(s->steps[3].x, stepPlaceX(9));
    EXPECT_EQ(s->steps[4].y, stepPlaceY(9));
}

TEST_F(InterrogationScreenTest, AConfigurationThatCannotBeReadFailsWithMinusOne) {
    ByteWriter shortSteps;
    shortSteps.u32(5).u8(10).u32(0x01020304);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no entry", interrogationConfigsFile({})},
        {"a damaged entry", Bytes(40, 0x5D)},
        {"an entry's head past the data", packEntry(interrogationConfigsContent({Bytes{1, 2, 3}}))},
        {"steps past the data", packEntry(interrogationConfigsContent({shortSteps.take()}))},
        {"a directory past its entry", packEntry(Bytes{4, 0, 0, 0})},
    };
    // Each shows the error screen with its line.
    auto failsToRead = [&](const char* file, const char* how) {
        gGame->screenStack.popAll(gGame);
        const size_t lines = errorLineCount();
        InterrogationScreen* s = createZeroed<InterrogationScreen>(gGame, 0);
        EXPECT_EQ(s->readConfig(0), -1);
        expectErrorScreen(lines, "interrogation", file, how);
        EXPECT_EQ(s->enter(), -1);
        EXPECT_EQ(errorLineCount(), lines + 2);
        destroyZeroed(s);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("interrogation_configs.bar", c.file);
        failsToRead("interrogation_configs.bar", "is damaged");
    }
    std::filesystem::remove(folder.file("interrogation_configs.bar"));
    failsToRead("interrogation_configs.bar", "cannot be opened");
    // Without its bank nothing is read: the bank's file is at fault.
    putConfigs({tutorialEntry()});
    gGame->needFlagsA[21] = 0;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    failsToRead("sprites.bar", "is damaged");
}

// An interrogation in a level whose configurations cannot be read: the
// error screen covers it at once, with one line naming the file and the
// folder, and the round ends neither won nor lost: the character's script
// never runs, the two are not let go, and the progress and the saves stay
// as they were, however long the error screen stays.
TEST_F(InterrogationScreenTest, AnInterrogationWhoseConfigurationsCannotBeReadShowsTheErrorScreen) {
    giveScript(9);
    gGame->currentLevel = 3;
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        gGame->screenStack.popAll(gGame);
        if (damaged)
            putConfigs({});
        else
            std::filesystem::remove(folder.file("interrogation_configs.bar"));
        GameplayScreen* play = openGameplay();
        ASSERT_NE(play, nullptr);
        level()->scriptValue = 0;
        Npc* npc = guardUnderQuestion();
        hero->state = HeroInterrogate;
        const Bytes progress = progressRecord(), save = saveRecord(), saveFile = get("data.sav");
        const size_t lines = errorLineCount();
        gGame->screenStack.push(gGame, createZeroed<InterrogationScreen>(gGame, 1));
        expectErrorScreen(lines, "interrogation", "interrogation_configs.bar", damaged ? "is damaged" : "cannot be opened");
        ASSERT_EQ(gGame->screenStack.topIndex, 2);
        tick(100);
        EXPECT_EQ(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
        EXPECT_EQ(errorLineCount(), lines + 1);
        EXPECT_EQ(level()->scriptValue, 0);
        EXPECT_EQ(npc->state, 40);
        EXPECT_EQ(hero->state, HeroInterrogate);
        EXPECT_EQ(hero->attacker, npc);
        EXPECT_EQ(progressRecord(), progress);
        EXPECT_EQ(saveRecord(), save);
        EXPECT_EQ(get("data.sav"), saveFile);
        hero->attacker = nullptr;
    }
    gGame->screenStack.popAll(gGame);
}

// An index past the entries plays entry 0; an entry of more than 70 steps
// is cut at 70, and the entries after it are read whole.
TEST_F(InterrogationScreenTest, AnIndexPastTheEntriesPlaysEntryZeroAndLongEntriesAreCut) {
    ConfigSpec longEntry{3, {}};
    for (int i = 0; i < 80; i++) longEntry.steps.push_back(stepOf(static_cast<uint8_t>(1 + i % 3), 0, 30, 20));
    InterrogationScreen* s = open({ConfigSpec{1, {stepOf(1, 0, 30, -1)}}, longEntry, ConfigSpec{2, {stepOf(2, 1, 40, -1)}}}, 9);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->configIndex, 9);
    EXPECT_EQ(s->timeLimit, 10);
    EXPECT_EQ(s->tutorial, 0);
    ASSERT_EQ(s->readConfig(1), 0);
    EXPECT_EQ(s->stepCount, 70);
    EXPECT_EQ(s->timeLimit, 30);
    ASSERT_EQ(s->readConfig(2), 0);
    EXPECT_EQ(s->stepCount, 1);
    EXPECT_EQ(s->steps[0].duration, 40);
}

TEST_F(InterrogationScreenTest, APressHitsBelowRadius27AndAMissCosts50) {
    struct Case {
        int8_t radius;
        uint8_t mark;
        int32_t cost;
    } cases[] = {{26, InterrogationScreen::Hit, 0}, {15, InterrogationScreen::Hit, 0},
                 {27, InterrogationScreen::Missed, 50}, {40, InterrogationScreen::Missed, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.radius));
        InterrogationScreen* s = playing({10, {stepOf(1, 0, 50, -1), stepOf(2, 1, 50, -1)}});
        ASSERT_NE(s, nullptr);
        s->steps[0].radius = c.radius;
        key(Button::Action);
        EXPECT_EQ(s->ringMark[0], c.mark);
        EXPECT_EQ(s->steps[0].radius, 12);  // 14, then one tick's fall
        // The tick of the press takes no time; the next takes one.
        EXPECT_EQ(s->timeLeft, 500 - c.cost - 1);
        gGame->screenStack.pop(gGame);
    }
}

// A press of a step that still calls its successor brings it in at once.
TEST_F(InterrogationScreenTest, AnEarlyPressCallsTheNextStep) {
    InterrogationScreen* s = playing({10, {stepOf(1, 0, 50, 20), stepOf(2, 1, 50, -1)}});
    s->steps[0].radius = 30;
    press(Button::Action);
    tick();
    EXPECT_EQ(s->ringCount, 2);
    EXPECT_EQ(s->steps[0].lead, -1);
}

// Never pressed, a step is missed when its circle reaches 14 and leaves
// the ring 7 ticks later; the last step leaving wins the round.
TEST_F(InterrogationScreenTest, AnUnpressedStepIsMissedAt14AndLeavesSevenTicksLater) {
    InterrogationScreen* s = playing({10, {stepOf(1, 0, 20, -1)}});
    std::vector<uint8_t> marks;
    int left = 0;
    for (int t = 1; t <= 12 && s->phase == 1; t++) {
        tick();
        marks.push_back(s->ringMark[0]);
        left = t;
    }
    EXPECT_EQ(marks[1], InterrogationScreen::Open);
    EXPECT_EQ(marks[2], InterrogationScreen::Missed);
    EXPECT_EQ(left, 3 + 7);
    EXPECT_EQ(s->phase, 2);
    EXPECT_EQ(s->result, InterrogationScreen::Won);
    EXPECT_EQ(s->timeLeft, 500 - 9 - 50);
}

TEST_F(InterrogationScreenTest, TheLastStepLeavingWinsAndTheTimeRunningOutLoses) {
    InterrogationScreen* won = playing({10, {stepOf(1, 0, 4, -1)}}, 3);
    won->ringMark[0] = InterrogationScreen::Hit;
    tick(2);
    EXPECT_EQ(won->phase, 2);
    EXPECT_EQ(won->result, InterrogationScreen::Won);
    EXPECT_EQ(won->backdropFrame, 14);
    gGame->screenStack.pop(gGame);

    InterrogationScreen* lost = playing({10, {stepOf(1, 0, 60, 50), stepOf(1, 1, 60, -1)}}, 2);
    tick();
    EXPECT_EQ(lost->phase, 1);
    tick();
    EXPECT_EQ(lost->phase, 2);
    EXPECT_EQ(lost->result, InterrogationScreen::Lost);
    EXPECT_GT(lost->ringCount, 0);
}

// A break: its marker's lead-in, the countdown of 15 ticks, then the hold,
// in which every tick without the button costs 3 on top of the normal 1;
// the backdrop steps through 24 to 36 and the next step comes in.
TEST_F(InterrogationScreenTest, ABreakCosts3ForEachTickNotHeld) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        InterrogationScreen* s = playing({10, {stepOf(1, 0, 10, 8), breakStep(), stepOf(2, 1, 40, -1)}});
        tick();
        EXPECT_EQ(s->phase, 22);
        EXPECT_EQ(s->inBreak, 1);
        for (int t = 0; t < 10 && s->phase == 22; t++) tick();
        ASSERT_EQ(s->phase, 1);
        EXPECT_EQ(s->ringCount, 0);
        EXPECT_EQ(s->backdropFrame, 24);
        if (held) hold(Button::Action);
        int holdTicks = 0;
        int32_t cost = 0;
        while (s->inBreak && holdTicks < 60) {
            const int32_t before = s->timeLeft;
            const bool started = static_cast<int32_t>(static_cast<uint32_t>(gGame->frameCounter) - s->breakStart) >= 0;
            tick();
            if (started) {
                holdTicks++;
                cost += before - s->timeLeft;
            }
        }
        EXPECT_EQ(s->inBreak, 0);
        EXPECT_EQ(s->backdropFrame, 14);
        EXPECT_EQ(s->ringCount, 1);
        EXPECT_GE(holdTicks, 23);
        EXPECT_LE(holdTicks, 25);
        // The tick that ends the break takes its normal 1 as well.
        EXPECT_EQ(cost, holdTicks * (held ? 1 : 4));
        EXPECT_EQ(s->breakMisses, held ? 0 : holdTicks);
        if (held) release(Button::Action);
        tick();
        gGame->screenStack.pop(gGame);
    }
}

// Six steps are active at most; a seventh waits for the oldest to leave.
TEST_F(InterrogationScreenTest, ASeventhStepWaitsForAPlaceInTheRing) {
    ConfigSpec crowded{10, {}};
    for (int i = 0; i < 8; i++) crowded.steps.push_back(stepOf(1, static_cast<uint8_t>(i), 20, 18));
    crowded.steps.back().lead = -1;
    InterrogationScreen* s = playing(crowded, 9999);
    int full = 0;
    for (int t = 0; t < 12; t++) {
        tick();
        ASSERT_LE(s->ringCount, kInterrogationRing);
        full += s->ringCount == kInterrogationRing && s->stepWaiting;
    }
    EXPECT_GT(full, 0);
    EXPECT_EQ(s->nextStep, 8);
    EXPECT_EQ(s->stepWaiting, 0);
}

TEST_F(InterrogationScreenTest, TheRampAndTheTimeBarNeverDivideByZero) {
    struct Case {
        int32_t left, total;
        uint32_t colour;
    } cases[] = {
        {0, 50, 0x00FF11}, {25, 50, 0xFFFF11}, {50, 50, 0xFF0000}, {40, 50, 0xFF6606},
        {5, 1, 0x00FF11},  {5, 0, 0x00FF11},  {60, 50, 0xFF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterrogationScreen::rampColour(c.left, c.total), c.colour) << c.left << "/" << c.total;
    InterrogationScreen* s = playing({10, {stepOf(1, 0, 1, -1)}});
    s->drawTimeBar(5, 0);
    s->drawSteps();
}

// The tutorial's gauge: it falls by 2 above 34, by 1 from 31 to 34, by 1
// on even frames from 27 to 30 and on every fourth frame below.
TEST_F(InterrogationScreenTest, TheTutorialGaugeSlowsAsItShrinks) {
    gGame->progress->interrogationTutorialDone = 0;
    gGame->currentLevel = 1;
    InterrogationScreen* s = open({tutorialEntry(), ConfigSpec{10, {stepOf(1, 0, 30, -1)}}}, 1);
    ASSERT_EQ(s->tutorial, 1);
    s->phase = 6;
    s->steps[0].radius = 37;
    gGame->pressedButtons = gGame->heldButtons = 0;
    std::vector<int> radii;
    for (int frame = 0; frame < 24; frame++) {
        gGame->frameCounter = frame;
        s->stepPhase();
        radii.push_back(s->steps[0].radius);
    }
    const std::vector<int> expected = {35, 33, 32, 31, 30, 30, 29, 29, 28, 28, 27, 27,
                                       26, 26, 26, 26, 25, 25, 25, 25, 24, 24, 24, 24};
    EXPECT_EQ(radii, expected);
    // A press below 27 is well done, at 27 too early; unpressed at 14 too late.
    struct Case {
        int8_t radius;
        bool pressed;
        uint8_t phase;
    } cases[] = {{26, true, 9}, {27, true, 7}, {15, false, 8}, {16, false, 6}};
    for (const Case& c : cases) {
        s->phase = 6;
        s->ringMark[s->ringStart] = InterrogationScreen::Open;
        s->steps[s->ringStep[s->ringStart]].radius = c.radius;
        gGame->frameCounter = 0;
        gGame->pressedButtons = c.pressed ? ButtonMask{Button::Action} : ButtonMask{0};
        s->stepPhase();
        EXPECT_EQ(s->phase, c.phase) << static_cast<int>(c.radius);
    }
    gGame->pressedButtons = 0;
}

// The whole tutorial: its texts, the gauge, the practice, the hold and its
// texts, then the real round of the progress's configuration.
TEST_F(InterrogationScreenTest, TheTutorialRunsToTheRealRound) {
    gGame->progress->interrogationTutorialDone = 0;
    gGame->progress->interrogationConfig = 1;
    gGame->currentLevel = 1;
    InterrogationScreen* s = open({tutorialEntry(), ConfigSpec{12, {stepOf(1, 0, 30, -1)}}}, 4);
    ASSERT_EQ(s->configIndex, 0);
    auto go = [&](int expected) {
        key(Button::Action);
        EXPECT_EQ(s->phase, expected);
    };
    EXPECT_EQ(s->phase, 3);
    go(4);
    go(5);
    go(6);
    pressWhenSmall(s, 9);
    go(10);
    EXPECT_EQ(s->timeLeft, 999 - 1);
    EXPECT_EQ(s->ringCount, 1);
    pressWhenSmall(s, 11);
    EXPECT_EQ(s->tutorialMistake, 0);
    for (int t = 0; t < 20 && s->phase == 11; t++) tick();
    EXPECT_EQ(s->phase, 12);
    go(13);
    EXPECT_EQ(s->inBreak, 1);
    EXPECT_EQ(s->ringCount, 0);
    go(14);
    hold(Button::Action);
    for (int t = 0; t < 80 && s->phase == 14; t++) tick();
    release(Button::Action);
    tick();
    EXPECT_EQ(s->phase, 17);
    EXPECT_EQ(s->breakMisses, 0);
    go(18);
    go(19);
    EXPECT_EQ(gGame->progress->interrogationTutorialDone, 0);
    key(Button::Action);
    EXPECT_EQ(gGame->progress->interrogationTutorialDone, 1);
    EXPECT_EQ(s->configIndex, 1);
    EXPECT_EQ(s->tutorial, 0);
    EXPECT_EQ(s->phase, 3);
    EXPECT_EQ(s->timeLimit, 120);
}

// A mistake in the practice starts it over; a hold let go five times or
// more is asked again.
TEST_F(InterrogationScreenTest, TheTutorialRepeatsWhatWentWrong) {
    gGame->progress->interrogationTutorialDone = 0;
    gGame->currentLevel = 1;
    InterrogationScreen* s = open({tutorialEntry()}, 0);
    s->phase = 9;
    key(Button::Action);
    ASSERT_EQ(s->phase, 10);
    // Far too early.
    key(Button::Action);
    EXPECT_EQ(s->tutorialMistake, 1);
    for (int t = 0; t < 120 && s->phase == 10; t++) tick();
    ASSERT_EQ(s->phase, 11);
    for (int t = 0; t < 20 && s->phase == 11; t++) tick();
    EXPECT_EQ(s->phase, 10);
    EXPECT_EQ(s->tutorialMistake, 0);
    EXPECT_EQ(s->backdropFrame, 14);
    EXPECT_EQ(s->ringCount, 1);
    EXPECT_EQ(s->ringStep[s->ringStart], 1);
    pressWhenSmall(s, 11);
    for (int t = 0; t < 20 && s->phase == 11; t++) tick();
    ASSERT_EQ(s->phase, 12);

    key(Button::Action);
    key(Button::Action);
    ASSERT_EQ(s->phase, 14);
    for (int t = 0; t < 80 && s->phase == 14; t++) tick();
    tick();
    EXPECT_EQ(s->phase, 16);
    EXPECT_EQ(s->inBreak, 1);
    EXPECT_EQ(s->backdropFrame, 24);
    key(Button::Action);
    EXPECT_EQ(s->phase, 14);
    hold(Button::Action);
    for (int t = 0; t < 80 && s->phase == 14; t++) tick();
    release(Button::Action);
    tick();
    EXPECT_EQ(s->phase, 17);
}

// The end of a round: the hero and the one he questions stand again, a won
// round runs that character's script; level 14 goes on to the next round
// of the same entry (the 6 key moves it on), elsewhere play comes back.
TEST_F(InterrogationScreenTest, TheEndOfARound) {
    giveScript(9);
    struct Case {
        int level;
        uint8_t result;
        int32_t scriptValue;
    } cases[] = {{14, InterrogationScreen::Won, 9}, {3, InterrogationScreen::Won, 9}, {3, InterrogationScreen::Lost, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << static_cast<int>(c.result));
        gGame->currentLevel = c.level;
        level()->scriptValue = 0;
        Npc* npc = guardUnderQuestion();
        hero->state = HeroRun;
        InterrogationScreen* s = open({tutorialEntry(), ConfigSpec{10, {stepOf(1, 0, 30, -1)}}, ConfigSpec{10, {stepOf(1, 0, 30, -1)}}}, 2);
        ASSERT_NE(s, nullptr);
        s->phase = 2;
        s->result = c.result;
        key(Button::Action);
        EXPECT_EQ(level()->scriptValue, c.scriptValue);
        EXPECT_EQ(npc->state, kNpcIdle);
        EXPECT_EQ(hero->state, HeroStand);
        EXPECT_EQ(hero->attacker, nullptr);
        InterrogationScreen* next = top<InterrogationScreen>();
        if (c.level == 14) {
            ASSERT_NE(next, nullptr);
            EXPECT_NE(next, s);
            EXPECT_EQ(next->configIndex, 2);
            EXPECT_EQ(gGame->hud.hudRefresh, 0);
            gGame->screenStack.pop(gGame);
        } else {
            EXPECT_EQ(next, nullptr);
            EXPECT_EQ(gGame->hud.hudRefresh, 1);
        }
    }
    // The 6 key of level 14 moves the entry on through 1 to 5.
    gGame->currentLevel = 14;
    InterrogationScreen* s = open({tutorialEntry()}, 4);
    const int order[] = {5, 1, 2};
    for (int expected : order) {
        press(Button::Digit6);
        tick(2);
        EXPECT_EQ(s->configIndex, expected);
    }
    s->configIndex = 0;
    press(Button::Digit6);
    tick(2);
    EXPECT_EQ(s->configIndex, 1);
}

// What a player sees in play: the backdrop, the open step with its symbol
// and its circle in the ramp's colour, a judged step, the time bar; in a
// break the countdown mark at the backdrop's eleventh module.
TEST_F(InterrogationScreenTest, PlayShowsTheStepsAndTheTimeBar) {
    InterrogationScreen* s = playing({10, {stepOf(1, 0, 40, 10), stepOf(2, 1, 40, -1)}}, 50);
    s->timeLimit = 100;
    s->queueNextStep();
    s->ringMark[1] = InterrogationScreen::Hit;
    s->steps[0].radius = 20;
    clearFrame();
    s->draw();
    const int m = 80;
    EXPECT_EQ(at(m, 0), 61);  // the backdrop's first module
    const int x = stepPlaceX(0) + m, y = stepPlaceY(0);
    EXPECT_EQ(at(x, y), 62);  // frames 15 and 18 of the open step
    EXPECT_EQ(at(x, y - 20), pixelFromArgb(0xFF000000 | InterrogationScreen::rampColour(20, 40)));
    EXPECT_EQ(at(stepPlaceX(1) + m, stepPlaceY(1)), 62);  // frame 17 of the hit
    // 50 of 100: 120 pixels, a red bar of 77 and its end.
    EXPECT_EQ(at(m, 4), 0x801F);
    EXPECT_EQ(at(m + 76, 8), 0x801F);
    EXPECT_EQ(at(m + 77, 4), 62);
    // The margins of the top rows are black.
    EXPECT_EQ(at(10, 10), 0x8000);
    EXPECT_EQ(at(395, 10), 0x8000);

    s->inBreak = 1;
    s->breakStart = static_cast<uint32_t>(gGame->frameCounter) + 3;
    clearFrame();
    s->draw();
    EXPECT_EQ(s->markX, kMarkPlaceX);
    EXPECT_EQ(s->markY, kMarkPlaceY);
    const int radius = 3 * 50 / 15 + 18;
    EXPECT_EQ(at(kMarkPlaceX + m, kMarkPlaceY - radius), pixelFromArgb(0xFF000000 | InterrogationScreen::rampColour(3 * 50 / 30 + 9, 50)));
    // A backdrop without an eleventh module leaves the mark where it was.
    s->backdropFrame = kShortBackdrop;
    s->markX = s->markY = 7;
    s->draw();
    EXPECT_EQ(s->markX, 7);
}

// Ten times the entry's time, held at the largest limit a countdown can run
// down from; a round with the largest limit counts down like any other.
TEST_F(InterrogationScreenTest, TheTimeLimitIsHeldAtTheLargestItCanCount) {
    struct Case {
        uint32_t time;
        int32_t limit;
    } cases[] = {
        {7, 70},
        {0x0CCCCCCC, 2147483640},
        {0x0CCCCCCD, INT32_MAX},
        {0x1999999A, INT32_MAX},
        {0x40000000, INT32_MAX},
        {0xFFFFFFFF, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        InterrogationScreen* s = open({tutorialEntry(), ConfigSpec{c.time, {stepOf(1, 0, 20, -1)}}}, 1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->timeLimit, c.limit);
        s->phase = 0;
        s->timeLeft = 21;
        tick(3);
        EXPECT_EQ(s->phase, 1);
        EXPECT_EQ(s->timeLeft, c.limit - 2);
        // The step is missed (50) and leaves; the round is won with the
        // time of nine more ticks gone but the last.
        for (int t = 0; t < 20 && s->phase == 1; t++) tick();
        EXPECT_EQ(s->result, InterrogationScreen::Won);
        EXPECT_EQ(s->timeLeft, c.limit - 59);
        clearFrame();
        s->draw();
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(InterrogationScreenTest, TheScreenIsTheActionButton) {
    InterrogationScreen* s = open({tutorialEntry()}, 0);
    ASSERT_EQ(s->zoneCount, 1u);
    const TouchZone* z = s->findTouchZone(399, 239);
    gGame->keyDownEvents = gGame->keyUpEvents = 0;
    s->onZonePressed(z->id, 1);
    EXPECT_EQ(gGame->keyDownEvents, Button::Action);
    s->onZoneClicked(z->id, nullptr);
    EXPECT_EQ(gGame->keyUpEvents, Button::Action);
}

// A tap that moves the tutorial on makes the screen enter again under the
// pen: the tap still lets the button go when the pen lifts, so that the
// next tap is a press.
TEST_F(InterrogationScreenTest, ATapThatEntersAgainLetsTheButtonGo) {
    gGame->progress->interrogationTutorialDone = 0;
    gGame->progress->interrogationConfig = 1;
    gGame->currentLevel = 1;
    InterrogationScreen* s = open({tutorialEntry(), ConfigSpec{12, {stepOf(1, 0, 30, -1)}}}, 0);
    for (uint8_t retry : {7, 8}) {
        SCOPED_TRACE(static_cast<int>(retry));
        s->phase = retry;
        penDown(200, 120);
        tick();
        ASSERT_EQ(s->phase, 6);
        EXPECT_TRUE(gGame->heldButtons & Button::Action);
        penDown(210, 130);  // the pen moves on the zone made anew
        tick();
        EXPECT_TRUE(gGame->heldButtons & Button::Action);
        penUp();
        tick();
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
        s->steps[s->ringStep[s->ringStart]].radius = 20;
        tap(200, 120);
        EXPECT_EQ(s->phase, 9);
    }
    // The tap after the last text enters the real round; its prompt takes
    // the action key.
    s->phase = 19;
    tap(200, 120);
    ASSERT_EQ(s->tutorial, 0);
    ASSERT_EQ(s->phase, 3);
    EXPECT_FALSE(gGame->heldButtons & Button::Action);
    key(Button::Action);
    EXPECT_EQ(s->phase, 0);
}

// A tap that ends the round: in level 14 the next round takes over the pen
// (it holds the button until the pen lifts, and moving it presses nothing
// anew); elsewhere play gets the screen back with the button let go.
TEST_F(InterrogationScreenTest, ATapThatEndsTheRoundLetsTheButtonGo) {
    for (int levelNumber : {14, 3}) {
        SCOPED_TRACE(levelNumber);
        gGame->currentLevel = levelNumber;
        GameplayScreen* play = openGameplay();
        ASSERT_NE(play, nullptr);
        InterrogationScreen* s = open({tutorialEntry(), ConfigSpec{10, {stepOf(1, 0, 30, -1)}}}, 1);
        ASSERT_NE(s, nullptr);
        s->phase = 2;
        s->result = InterrogationScreen::Won;
        penDown(200, 120);
        tick();
        EXPECT_NE(top<InterrogationScreen>(), s);
        InterrogationScreen* next = top<InterrogationScreen>();
        if (levelNumber == 14) {
            ASSERT_NE(next, nullptr);
            tick();
            penDown(205, 125);
            tick();
            EXPECT_EQ(next->phase, 3);
            EXPECT_TRUE(gGame->heldButtons & Button::Action);
        } else {
            EXPECT_EQ(next, nullptr);
        }
        penUp();
        tick();
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
        if (next) {
            key(Button::Action);
            EXPECT_EQ(next->phase, 0);
            gGame->screenStack.pop(gGame);
        }
        ASSERT_EQ(top<GameplayScreen>(), play);
        gGame->screenStack.pop(gGame);
    }
}

// The pause menu pushed while a touch holds the button: the button goes up
// with it, and the first tap after the pause is a press.
TEST_F(InterrogationScreenTest, ThePauseMenuLetsTheButtonGo) {
    InterrogationScreen* s = playing({10, {stepOf(1, 0, 60, 50), stepOf(2, 1, 60, -1)}}, 500);
    penDown(200, 120);
    tick();
    ASSERT_EQ(s->ringMark[0], InterrogationScreen::Missed);
    ASSERT_EQ(s->ringCount, 2);
    press(Button::LeftSoftKey);
    tick();
    ASSERT_NE(top<PauseMenuScreen>(), nullptr);
    tick();
    EXPECT_FALSE(gGame->heldButtons & Button::Action);
    penUp();
    tick();
    gGame->screenStack.pop(gGame);
    ASSERT_EQ(top<InterrogationScreen>(), s);
    // The judged step leaves; the second is pressed while small.
    for (int t = 0; t < 10 && s->ringStep[s->ringStart] == 0; t++) tick();
    ASSERT_EQ(s->ringStep[s->ringStart], 1);
    s->steps[1].radius = 20;
    tap(200, 120);
    EXPECT_EQ(s->ringMark[s->ringStart], InterrogationScreen::Hit);
}

}  // namespace
