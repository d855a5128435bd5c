// The cutscene player: tracks that chain their events, skipping into the
// end table, actor bindings, texts, camera orbits and actor placing.
#include "core/screens/ButtonMask.h"
#include "core/screens/Input.h"
#include "graphics/Camera.h"
#include "level/cutscene/CutscenePlayer.h"
#include "tests/level/SmallLevelFixture.h"

#include <vector>

namespace {

using Event = LevelDataFile::Event;
using Cutscene = LevelDataFile::Cutscene;

// Event kinds used below.
constexpr int16_t kCount = 99;    // a prop action that runs for a0 frames
constexpr int16_t kShake = 25;    // a prop action done at once
constexpr int16_t kHeading = 12;  // an actor action: heading := a1
constexpr int16_t kPlace = 20;    // an actor action: walk target at an item

// Shows the field order of every event below: kind, type, id, the id it waits for, length in
// frames, arguments. With -1 an event waits for no id and takes its turn in the track of its own
// type.
Event wait(int16_t id, int16_t frames, int16_t waitsFor = -1) { return {0, kCutsceneWait, id, waitsFor, frames, {}}; }

class CutscenePlayerTest : public SmallLevelTest {
protected:
    // Builds a level holding just these cutscenes. The lists are filled after the build because
    // they belong to the level it makes, so npcs and props must be read again after each call.
    void play(const std::vector<Cutscene>& cutscenes) {
        LevelDataFile file = smallLevelData();
        file.cutscenes = cutscenes;
        build(file);
        npcs = fillList<Npc>(kListNpcs, 2);
        props = fillList<Prop>(kListProps, 1);
        // Props 0 and 2 share id 7 on purpose, which lets a test tell an action on one prop from
        // an action on an id.
        makeLevelProps({7, 8, 7});
    }
    CutscenePlayer& player() { return level().cutscenePlayer; }
    // The states of the main table in order: 1 is started but not yet updated, 2 is under way, and
    // 0 is either not started or finished.
    std::vector<int> states() {
        std::vector<int> s;
        for (int32_t i = 0; i < player().record->mainEventCount; i++) s.push_back(player().record->mainEvents[i].state);
        return s;
    }
};

TEST_F(CutscenePlayerTest, EventsOfATrackPlayOneAfterTheOther) {
    Cutscene c;
    // The three waits form one track and take 3 + 2 + 1 = 6 frames. The prop action waits for id 1
    // and so runs beside the second wait; the actor action waits for id 9, which no event has.
    c.mainEvents = {wait(1, 3), wait(2, 2), wait(3, 1), {kCount, kCutscenePropAction, 4, 1, 0, {2}},
                    {kCount, kCutsceneActorAction, 5, 9, 0, {0}}};
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(states(), (std::vector<int>{1, 0, 0, 0, 0}));
    const std::vector<std::vector<int>> frames = {
        {2, 0, 0, 0, 0}, {2, 0, 0, 0, 0},
        // The first wait ends: the next wait of its track and the event
        // waiting for it start; the third wait is not looked at.
        {0, 1, 0, 1, 0}, {0, 2, 0, 2, 0}, {0, 0, 1, 0, 0},
    };
    for (size_t f = 0; f < frames.size(); f++) {
        SCOPED_TRACE(f + 1);
        player().update();
        EXPECT_EQ(states(), frames[f]);
        EXPECT_EQ(player().running, 1);
    }
    // The sixth update ends the last wait. No event is active after that, so the cutscene stops
    // although one event never ran.
    player().update();
    EXPECT_EQ(player().running, 0) << "the event that waits for an id no event has never starts";
    EXPECT_EQ(player().frameCounter, 6);
}

TEST_F(CutscenePlayerTest, ACutsceneOfWaitingEventsEndsInItsFirstFrame) {
    Cutscene c;
    // Each of the two waits for the other's id, so neither can begin. With nothing active, the
    // first update ends the cutscene instead of leaving it stuck.
    c.mainEvents = {wait(1, 5, 2), wait(2, 5, 1)};
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(states(), (std::vector<int>{0, 0}));
    player().update();
    EXPECT_EQ(player().running, 0);
}

TEST_F(CutscenePlayerTest, EventsThatStartEachOtherAtOnceDoNotGoRoundForever) {
    Cutscene c;
    // Done at once, without arguments: the shake reads a0 as 0.
    c.mainEvents = {{kShake, kCutscenePropAction, 1, -1, 0, {}},
                    {kShake, kCutscenePropAction, 2, 1, 0, {}},
                    {kShake, kCutscenePropAction, 1, 2, 0, {}}};
    play({c});
    // Set to a value other than 0 so that the 0 checked after the start proves a shake event ran.
    level().shakeFrames = 4;
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(level().shakeFrames, 0);
    player().update();
    EXPECT_EQ(player().running, 0);
}

TEST_F(CutscenePlayerTest, EventsThatShareAnIdAndWaitForItStartOncePerEnd) {
    // Script 1 gives the hero one knife; each event runs it and is done at
    // once. The first ends and starts the six that wait for its id, which
    // is theirs too: each of them starts once, not once per end.
    constexpr int16_t kScript = 29, kShared = 5;
    LevelDataFile file = smallLevelData();
    file.scripts[1].commands = {{328, {0, 1, 1}}};
    Cutscene c;
    c.mainEvents.push_back({kScript, kCutsceneScriptAction, kShared, -1, 0, {1}});
    for (int k = 0; k < 6; k++) c.mainEvents.push_back({kScript, kCutsceneScriptAction, kShared, kShared, 0, {1}});
    file.cutscenes = {c};
    build(file);
    // Counting from zero makes the number of knives the number of runs: one for the first event
    // and six for those that wait, so 7. A second start of any of them would push it higher.
    level().hero->itemCounts[0] = 0;
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(level().hero->itemCounts[0], 7);
    EXPECT_EQ(states(), std::vector<int>(7, 0));
    // The update finds nothing active and ends the cutscene without running an event again.
    player().update();
    EXPECT_EQ(player().running, 0);
    EXPECT_EQ(level().hero->itemCounts[0], 7);
}

TEST_F(CutscenePlayerTest, ALongChainOfEventsDoneAtOnceRunsWholeInTheStart) {
    // Each event waits for the one before and is done at once.
    constexpr int16_t kLinks = 2000;
    Cutscene c;
    // For k = 0 the id waited for comes out as -1, which means no waiting, so this event sets off
    // the whole chain.
    for (int16_t k = 0; k < kLinks; k++) c.mainEvents.push_back({kShake, kCutscenePropAction, k, int16_t(k - 1), 0, {}});
    // Only this last event has an argument, 7; the others set the shake to 0. The 7 therefore
    // appears only if all the links before it ran, in order, inside the one start call.
    c.mainEvents.push_back({kShake, kCutscenePropAction, kLinks, kLinks - 1, 0, {7}});
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(level().shakeFrames, 7) << "the last link ran";
}

TEST_F(CutscenePlayerTest, InvalidNumbersStartNothing) {
    play({Cutscene{}});
    // The level has a single cutscene, number 0. 1 is the first number past it, -1 is below the
    // range and 40 is far outside; start returns 1 for each and leaves the player stopped.
    for (int32_t n : {-1, 1, 40}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(player().start(n, 0), 1);
        EXPECT_EQ(player().running, 0);
    }
}

TEST_F(CutscenePlayerTest, StartHidesTheSparePropsAndGathersThePortraits) {
    Cutscene c;
    // These texts wait for id 5, which no event has, so none of them is ever shown. The portraits
    // are still gathered, because start reads the speakers from the table and not from texts that
    // play.
    const auto text = [](int16_t speaker) { return Event{40, kCutsceneText, 9, 5, 0, {100, 0, speaker}}; };
    c.mainEvents = {text(3), text(3), text(5), text(7), text(9), wait(1, 10)};
    play({c});
    level().spareProps[0] = SparePropGroup{3, 0};
    level().heroGauge = 4;
    level().heroGaugeLimit = 8;
    level().messageSlots[0].speaker = 2;
    ASSERT_EQ(player().start(0, 5), 0);
    EXPECT_FALSE(props[0]->isLive());
    EXPECT_EQ(level().heroGauge, 0);
    EXPECT_EQ(level().heroGaugeLimit, 0);
    EXPECT_EQ(level().messageSlots[0].speaker, -1);
    const int16_t* banks = gGame->hud.speakerBanks;
    // The bank is the speaker number plus 30. Speaker 3 occurs in two texts but takes one bank, so
    // 5 and 7 follow directly as 35 and 37.
    EXPECT_EQ(banks[0], 33);
    EXPECT_EQ(banks[1], 35);
    EXPECT_EQ(banks[2], 37);
    EXPECT_EQ(player().variant, 5);
}

TEST_F(CutscenePlayerTest, SkippingAppliesTheEndTableAndGivesBackControl) {
    Cutscene c;
    // A second value of 0 binds the hero, here to slot 0, which the heading event of the end table
    // names as its first argument.
    c.bindings = {{4, 0, 0, 0}};
    // The long wait keeps the cutscene going until the skip, and the text leaves a message box
    // open that the skip has to close.
    c.mainEvents = {wait(1, 1000), {40, kCutsceneText, 2, -1, 0, {100, 1, 3}}};
    c.endEvents = {{kHeading, kCutsceneActorAction, 3, -1, 0, {0, 333}}, {4, kCutscenePropAction, 4, -1, 0, {1, 0}}};
    play({c});
    // Two reasons to pause are set together; ending the cutscene may clear only its own, so the
    // timer stays paused for the menu.
    gGame->clock.timerPaused = FrameClock::Cutscene | FrameClock::PauseMenu;
    level().suspendedScript = 2;
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(level().messageBoxState, 1);
    for (int f = 0; f < 16; f++) player().update();
    ASSERT_EQ(player().running, 1);
    gGame->pressedButtons = Button::Digit8;
    gGame->heldButtons = Button::Digit8;
    // Left over as if a shake were still going on; the end of the cutscene has to stop it.
    level().shakeFrames = 9;
    player().frameCounter = -1;
    player().update();
    EXPECT_EQ(player().running, 0);
    EXPECT_EQ(player().playingEndTable, 1);
    // Both end events take effect in the same update as the skip: the hero gets heading 333 and
    // prop 1 is hidden, as if the main table had played to its end.
    EXPECT_EQ(hero().heading, 333);
    EXPECT_EQ(level().levelProps[1]->flags & kSceneShown, 0u);
    EXPECT_EQ(level().messageBoxState, 255);
    EXPECT_EQ(player().currentText, -1);
    EXPECT_EQ(level().shakeFrames, 0);
    EXPECT_EQ(gGame->clock.timerPaused, static_cast<uint32_t>(FrameClock::PauseMenu));
    EXPECT_EQ(level().suspendedScript, -1) << "the script it held is resumed";
    // The buttons are cleared and input is locked for a moment, so the press that skipped does not
    // also act in play.
    EXPECT_EQ(gGame->inputLockFrames, 1);
    EXPECT_EQ(gGame->pressedButtons, 0u);
    EXPECT_EQ(gGame->heldButtons, 0u);
    EXPECT_EQ(level().inputLockFrames, 5);
    EXPECT_EQ(hero().resumePauseCountdown, 5);
}

// The 8 that skips is the cutscene's: held on through its end, its key
// repeating as a held key does, play sees it neither pressed nor held until
// it is let go; pressed anew it is play's again.
TEST_F(CutscenePlayerTest, TheEightThatSkipsHeldOnPressesNothingInPlay) {
    constexpr uint32_t kEightKey = 0x38;
    Cutscene c;
    c.mainEvents = {wait(1, 1000)};
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    // One game frame: the button masks are worked out from the keys first, then the level updates
    // and reads them. The other way round, a key would take effect one frame late.
    auto frame = [] {
        deriveButtonMasks(gGame);
        gGame->level->update();
    };
    for (int f = 0; f < 20; f++) frame();
    ASSERT_EQ(player().running, 1);
    handleKeyDown(kEightKey);
    for (int t = 0; t < 12; t++) {
        // Sends the key down again each frame without a key up, as the repeat of a held key does.
        // This must not count as a new press.
        if (t > 0) handleKeyDown(kEightKey);
        frame();
        SCOPED_TRACE(t);
        // The first two frames belong to the skip itself; from the third on the cutscene must be
        // over and the 8 hidden from play.
        if (t > 1) {
            EXPECT_EQ(player().running, 0) << "skipped";
            EXPECT_EQ((gGame->pressedButtons | gGame->heldButtons) & Button::Digit8, 0u);
        }
    }
    handleKeyUp(kEightKey);
    // Runs a frame with the key up, so that the release is seen before the next press.
    frame();
    handleKeyDown(kEightKey);
    deriveButtonMasks(gGame);
    EXPECT_NE(gGame->pressedButtons & Button::Digit8, 0u) << "pressed anew";
    // Lets go of the key and updates the masks once more, so that the 8 does not stay pressed
    // after the test.
    handleKeyUp(kEightKey);
    deriveButtonMasks(gGame);
}

TEST_F(CutscenePlayerTest, BindingsFillAtMostThirtyTwoSlots) {
    Cutscene c;
    // Numbers in a list begin at 2, so 2 is npcs[0] and 3 is npcs[1]. The second value picks the
    // list, 1 for characters and 3 for props. The types 9 and -1 and the numbers 0 and 40 lead to
    // nothing, and such a binding still uses up its slot, with tag -1.
    c.bindings = {{10, 0, 0, 0},  {11, 1, 3, 0},  {12, 9, 3, 0}, {13, -1, 3, 0},
                  {14, 1, 0, 0},  {15, 1, 40, 0}, {16, 3, 2, 0}};
    // Makes 47 bindings in all, of which the first 32 are kept. Slot 31 is the 25th of this loop,
    // k = 24, and so carries tag 20 + 24 = 44.
    for (int16_t k = 0; k < 40; k++) c.bindings.push_back({static_cast<int16_t>(20 + k), 1, 2, 0});
    c.mainEvents = {wait(1, 10)};
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    EXPECT_EQ(player().actorCount, kCutsceneActorSlots);
    const struct {
        int slot;
        Entity* entity;
        int32_t tag;
    } slots[] = {
        {0, level().hero, 10}, {1, npcs[1], 11}, {2, nullptr, -1},  {3, nullptr, -1},
        {4, nullptr, -1},      {5, nullptr, -1}, {6, props[0], 16}, {31, npcs[0], 44},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(s.slot);
        EXPECT_EQ(player().actors[s.slot].entity, s.entity);
        EXPECT_EQ(player().actors[s.slot].tag, s.tag);
    }
}

TEST_F(CutscenePlayerTest, PropActionsStayInsideTheProps) {
    Cutscene c;
    // The first argument is a prop index, and 3, -1 and 99 lie outside the three props, so those
    // events change nothing. The last names prop 0 with a third argument of 1, which hides each
    // prop sharing its id.
    c.mainEvents = {{4, kCutscenePropAction, 1, -1, 0, {3, 0}},  {4, kCutscenePropAction, 2, -1, 0, {-1, 0}},
                    {5, kCutscenePropAction, 3, -1, 0, {99, 6}}, {4, kCutscenePropAction, 4, -1, 0, {0, 0, 1}},
                    wait(5, 3)};
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    // Props 0 and 2 share id 7; prop 1 keeps its flag.
    EXPECT_EQ(level().levelProps[0]->flags & kSceneShown, 0u);
    EXPECT_NE(level().levelProps[1]->flags & kSceneShown, 0u);
    EXPECT_EQ(level().levelProps[2]->flags & kSceneShown, 0u);
}

TEST_F(CutscenePlayerTest, ATextWithoutALimitWaitsForItsButtons) {
    const struct {
        ButtonMask button;
        bool closes;
    } cases[] = {{Button::Action, true}, {Button::Digit5, true}, {Button::Digit8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Cutscene cutscene;
        cutscene.mainEvents = {{40, kCutsceneText, 1, -1, 0, {120, 0, 3}}};
        // Clears and reloads the level for each case, so that no message or player state is
        // carried over from the case before.
        level().clear(false);
        ASSERT_EQ(level().loadStage(0), 0);
        play({cutscene});
        ASSERT_EQ(player().start(0, 0), 0);
        EXPECT_EQ(level().messageBoxState, 1);
        EXPECT_EQ(level().messageCloseable, 1);
        EXPECT_EQ(level().messageTextId, 120);
        // The event has a length of 0, which here means no time limit: after 30 frames without a
        // button the text is still open.
        for (int f = 0; f < 30; f++) player().update();
        EXPECT_EQ(player().running, 1);
        gGame->pressedButtons = c.button;
        player().update();
        // The masks belong to the game and not to the level, so reloading the level for the next
        // case is not relied on to clear them.
        gGame->pressedButtons = 0;
        EXPECT_EQ(player().running, c.closes ? 0 : 1);
        EXPECT_EQ(level().messageBoxState, c.closes ? 255 : 1);
    }
}

TEST_F(CutscenePlayerTest, OrbitTurnsByItsDirection) {
    // A full circle is 4096. Direction 4 adds a whole turn, 100 + 4096 = 4196; 3 takes the shorter
    // way, 3000 - 4096 = -1096; 1 turns 100 into 100 - 4096 = -3996 and 2 turns -100 into 3996; 0
    // keeps the angle as given.
    const struct {
        int16_t direction, angle;
        int32_t turn;
    } cases[] = {
        {4, 100, 4196}, {4, -100, -4196}, {3, 3000, -1096}, {3, 100, 100}, {1, 100, -3996}, {2, -100, 3996},
        {0, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.angle);
        Cutscene cutscene;
        std::vector<int16_t> a(16, 0);
        a[0] = 2;            // orbit
        a[1] = c.direction;  // turn direction
        a[7] = c.angle;      // end angle from the start angle
        a[8] = 3;            // position from the start point
        a[11] = 1000;        // target (1000, 0, 0)
        a[15] = 2;
        cutscene.mainEvents = {{0, kCutsceneCameraShot, 1, -1, 20, a}};
        level().clear(false);
        ASSERT_EQ(level().loadStage(0), 0);
        play({cutscene});
        level().camera->setPosition(0, 0, 300);
        ASSERT_EQ(player().start(0, 0), 0);
        // The radius is measured on the ground: from (0, 0) to (1000, 0) it is 1000, and the
        // camera's height of 300 does not count.
        EXPECT_EQ(player().orbitRadius, isqrt(1000 * 1000));
        EXPECT_EQ(player().endAngle - player().startAngle, c.turn);
        // The shot lasts 20 frames; the limit of 25 keeps the test from hanging if it should not
        // end.
        for (int f = 0; f < 25 && player().running; f++) player().update();
        EXPECT_EQ(player().running, 0);
    }
}

TEST_F(CutscenePlayerTest, ShotsMoveTheCameraToTheirPoint) {
    // Moves are linear over the 10 frames: 1000 * 5 / 10 = 500 and 1000 * 9 / 10 = 900. The cut is
    // already in place after start, without an update, and the hold leaves x at 0.
    const struct {
        const char* name;
        int16_t mode;
        int frames;
        int32_t x;
    } cases[] = {{"cut", 3, 0, 1000}, {"move, halfway", 1, 5, 500}, {"pan, halfway", 5, 5, 500},
                 {"hold", 6, 5, 0},   {"move, near its end", 1, 9, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cutscene cutscene;
        std::vector<int16_t> a(16, 0);
        a[0] = c.mode;
        a[4] = 1000;  // camera point (1000, 0, 300)
        // The same height as the camera has at the start, so z has to stay at 300 in every mode.
        a[6] = 300;
        a[8] = 2;
        a[12] = 2000;  // target (0, 2000, 0)
        a[15] = 2;
        cutscene.mainEvents = {{0, kCutsceneCameraShot, 1, -1, 10, a}};
        level().clear(false);
        ASSERT_EQ(level().loadStage(0), 0);
        play({cutscene});
        level().camera->setPosition(0, 0, 300);
        ASSERT_EQ(player().start(0, 0), 0);
        for (int f = 0; f < c.frames; f++) player().update();
        EXPECT_EQ(level().camera->position().x, c.x);
        EXPECT_EQ(level().camera->position().z, 300);
        EXPECT_EQ(player().running, 1);
    }
}

TEST_F(CutscenePlayerTest, PlacingAnActorTakesTheWaypointOnlyWhenItExists) {
    // Columns 0 and 1 are waypoints of item 3 with points of their own. For 2 and -1 there is no
    // waypoint, and the target falls back to (-600, 900).
    const struct {
        int16_t column;
        int32_t x, y;
    } cases[] = {{0, -550, 850}, {1, -500, 900}, {2, -600, 900}, {-1, -600, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Cutscene cutscene;
        cutscene.bindings = {{1, 1, 2, 0}};
        cutscene.mainEvents = {{kPlace, kCutsceneActorAction, 1, -1, 0, {0, 3, c.column}}, wait(2, 2)};
        level().clear(false);
        ASSERT_EQ(level().loadStage(0), 0);
        play({cutscene});
        ASSERT_EQ(player().start(0, 0), 0);
        ASSERT_EQ(player().actors[0].entity, npcs[0]);
        EXPECT_EQ(npcs[0]->moveTarget.x, c.x);
        EXPECT_EQ(npcs[0]->moveTarget.y, c.y);
        EXPECT_EQ(npcs[0]->navItem, 3);
        // The column is stored as given, even when no such waypoint exists and the target came
        // from the fallback.
        EXPECT_EQ(npcs[0]->navWaypoint, c.column);
    }
}

TEST_F(CutscenePlayerTest, ActorEventsOnEmptySlotsEndThemselves) {
    Cutscene c;
    c.bindings = {{1, 1, 40, 0}};
    // Both heading events are 50 frames long, so the wait can only have started within start if
    // they ended at once. Without that, everything waiting for their ids would be held up by an
    // actor that is not there.
    c.mainEvents = {{kHeading, kCutsceneActorAction, 1, -1, 50, {0, 100}},
                    {kHeading, kCutsceneActorAction, 2, 1, 50, {5, 100}},
                    wait(3, 4, 2)};
    play({c});
    ASSERT_EQ(player().start(0, 0), 0);
    // The empty slot ends the first, the slot past the table the second,
    // and the wait that follows them runs.
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 1}));
}

TEST_F(CutscenePlayerTest, BringingInActorsTakesTheFirstSpareOfTheList) {
    Cutscene c;
    c.bindings = {{7, 1, 4, 1}};
    c.mainEvents = {{30, kCutsceneScriptAction, 1, -1, 0, {1}}, wait(2, 3)};
    play({c});
    // Only npcs[0] is made spare, after the list was filled; npcs[1] stays in use and must not be
    // taken.
    npcs[0]->flags &= ~kEntityLive;
    npcs[0]->groundSnap = 0;
    ASSERT_EQ(player().start(0, 0), 0);
    // The script action has already run inside start, so the slot is filled before the first
    // update. The character takes its tag, item 4 and waypoint 1 from the binding.
    EXPECT_EQ(player().actors[0].entity, npcs[0]);
    EXPECT_EQ(player().actors[0].tag, 7);
    EXPECT_TRUE(npcs[0]->isLive());
    EXPECT_EQ(npcs[0]->navItem, 4);
    EXPECT_EQ(npcs[0]->navNextItem, 4);
    EXPECT_EQ(npcs[0]->navWaypoint, 1);
    EXPECT_EQ(npcs[0]->x, 0);
    EXPECT_EQ(npcs[0]->y, 0);
    player().update();
    EXPECT_EQ(npcs[0]->nearHero, 1) << "a bound character updates while it plays";
}

}  // namespace
