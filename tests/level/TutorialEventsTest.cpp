// The tutorial events: which bits start, what they record, and what ends
// them.
#include "characters/hero/HeroState.h"
#include "core/screens/Input.h"
#include "frontend/Progress.h"
#include "level/camera/CameraController.h"
#include "level/messages/MessageBox.h"
#include "tests/level/LevelDrawFixture.h"
#include "tests/level/LevelRuntimeFixture.h"
#include "tests/support/GoOnPressCases.h"

#include <string>

namespace {

class TutorialEventsTest : public LevelDrawFixture {
protected:
    void SetUp() override {
        LevelDrawFixture::SetUp();
        level().cameraController = createZeroed<CameraController>(&level());
        ASSERT_NE(level().cameraController, nullptr);
        level().cameraController->reset();
        gGame->currentLevel = 2;
        gGame->currentMission = 1;
    }
    uint32_t& hints() { return gGame->progress->tutorialBits; }
    int32_t cameraState() { return level().cameraController->state; }
    // Starts an event as raising it would, without its conditions.
    void start(int32_t bit) {
        level().tutorialEvent = bit;
        level().tutorialEventFrames = 0;
        level().cameraController->state = kCameraTutorial;
    }
};

TEST_F(TutorialEventsTest, BitsStartByTheirConditions) {
    struct Case {
        int32_t bit;
        uint32_t hintsBefore;
        int32_t heroHintAllowed;
        int32_t event;  // after the call
        uint32_t hintsAfter;
        int32_t camera;
    } cases[] = {
        {4, 0, 0, 4, 4, kCameraTutorial},
        {4, 4, 0, 0, 4, kCameraNormal},  // shown before
        {8, 0, 0, 0, 8, kCameraNormal},  // recorded and dropped at once
        {32, 0, 0, 0, 0, kCameraNormal},
        {32, 0, 1, 32, 32, kCameraTutorial},
        {64, 0, 0, 0, 0, kCameraNormal},
        {64, 0x20, 0, 64, 0x60, kCameraNormal},
        {128, 0, 0, 0, 0, kCameraNormal},
        {128, 8, 0, 128, 0x88, kCameraTutorial},
        {1, 0, 0, 0, 1, kCameraNormal},  // outside level 1 only recorded
        {16, 0, 0, 16, 16, kCameraNormal},
        {0x8000, 0x8000, 0, 0x8000, 0x8000, kCameraNormal},  // never recorded, always goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        hints() = c.hintsBefore;
        hero->heroHintAllowed = c.heroHintAllowed;
        level().tutorialEvent = 0;
        level().cameraController->state = kCameraNormal;
        level().raiseTutorialEvent(c.bit);
        EXPECT_EQ(level().tutorialEvent, c.event);
        EXPECT_EQ(hints(), c.hintsAfter);
        EXPECT_EQ(cameraState(), c.camera);
        if (c.event) {
            EXPECT_EQ(level().tutorialEventFrames, 0);
        }
    }
    hints() = 0;
    level().tutorialEvent = 0;
    level().raiseTutorialEvent(0x8000);
    EXPECT_EQ(hints(), 0u);
}

TEST_F(TutorialEventsTest, ThirdHitStartsEvent512) {
    hints() = 0x80;
    level().raiseTutorialEvent(512);
    EXPECT_EQ(hints(), 0x90u);
    EXPECT_EQ(level().tutorialEvent, 0);
    level().raiseTutorialEvent(512);
    EXPECT_EQ(hints(), 0x190u);
    EXPECT_EQ(level().tutorialEvent, 0);
    level().raiseTutorialEvent(512);
    EXPECT_EQ(hints(), 0x390u);
    EXPECT_EQ(level().tutorialEvent, 512);
    EXPECT_EQ(cameraState(), kCameraTutorial);
    // Without hint 0x80 the hits are not counted at all.
    hints() = 0;
    level().tutorialEvent = 0;
    level().raiseTutorialEvent(512);
    EXPECT_EQ(hints(), 0u);
}

TEST_F(TutorialEventsTest, FirstPickupsShowTheirTextInLevelOne) {
    gGame->currentLevel = 1;
    gGame->currentMission = 1;
    level().raiseTutorialEvent(2);
    EXPECT_EQ(level().tutorialEvent, 2);
    EXPECT_EQ(level().messageBoxState, 1);
    EXPECT_EQ(level().messageTextId, 148);
    EXPECT_EQ(gMessageTextId, 148);
    EXPECT_EQ(level().messageSlots[0].speaker, 10);
    EXPECT_EQ(level().messageSlots[0].style, 1);
    EXPECT_EQ(cameraState(), kCameraTutorial);

    // Level 1 mission 0 leaves them alone.
    hints() = 0;
    level().tutorialEvent = 0;
    gGame->currentMission = 0;
    level().raiseTutorialEvent(1);
    EXPECT_EQ(level().tutorialEvent, 0);
    EXPECT_EQ(hints(), 0u);
}

TEST_F(TutorialEventsTest, EventsEndWhenThePlayerDoesWhatTheyAsk) {
    struct Case {
        int32_t event;
        ButtonMask pressed;
        int32_t weapon;
        int frames;  // frames run before the press
        bool ends;
        bool updates;
    } cases[] = {
        {4, ActionButtonTable[10], 5, 0, true, true},
        {4, ActionButtonTable[36], 5, 0, true, true},
        {4, 0, 5, 0, false, false},
        {32, 0, 5, 0, true, false},
        {64, 0, 5, 0, true, false},
        {128, ActionButtonTable[5], 5, 0, false, false},  // not late yet
        {128, ActionButtonTable[5], 5, 32, true, true},
        {512, ActionButtonTable[11], 5, 32, true, true},
        {1024, Button::Digit8, 5, 0, true, true},
        {2048, ActionButtonTable[18], 5, 0, true, true},
        {4096, 0, 4, 0, true, true},
        {4096, 0, 3, 0, false, false},
        {8192, Button::Digit6, 5, 0, true, true},
        {16, Button::Digit6, 5, 0, false, false},
        {0x4000, Button::Action, 5, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << " " << c.pressed);
        start(c.event);
        hero->weapon = static_cast<uint8_t>(c.weapon);
        gGame->pressedButtons = 0;
        for (int i = 0; i < c.frames; i++) level().runTutorialEvent();
        gGame->pressedButtons = c.pressed;
        const int32_t before = level().frameCounter;
        level().runTutorialEvent();
        EXPECT_EQ(level().tutorialEvent, c.ends ? 0 : c.event);
        if (c.ends) {
            EXPECT_EQ(cameraState(), kCameraNormal);
        }
        EXPECT_EQ(level().frameCounter, before + (c.updates ? 1 : 0));
    }
}

TEST_F(TutorialEventsTest, ActionPromptEventHoldsIconTwentyThree) {
    start(1024);
    level().promptIconRequested = -1;
    level().runTutorialEvent();
    EXPECT_EQ(level().promptIconRequested, 23);
    EXPECT_EQ(level().tutorialEvent, 1024);
}

TEST_F(TutorialEventsTest, CollectibleTextLeadsOnceToTheShopTutorial) {
    gGame->currentLevel = 1;
    gGame->currentMission = 2;
    start(2);
    level().messageBoxState = 1;
    level().runTutorialEvent();
    EXPECT_EQ(level().tutorialEvent, 2) << "waits for the box";
    level().messageBoxState = 0;
    const int32_t before = level().frameCounter;
    level().runTutorialEvent();
    EXPECT_EQ(level().tutorialEvent, 0x4000);
    EXPECT_EQ(cameraState(), kCameraTutorial);
    EXPECT_EQ(level().frameCounter, before);
    EXPECT_NE(hints() & 0x4000u, 0u);
    // Once shown, the second time it simply ends.
    start(2);
    level().runTutorialEvent();
    EXPECT_EQ(level().tutorialEvent, 0);
    EXPECT_EQ(level().frameCounter, before + 1);
    // A hero without health could not press the shop button that ends the
    // shop's hint: the text ends alone and the hint waits for a later find.
    hints() &= ~0x4000u;
    hero->health = 0;
    start(2);
    level().runTutorialEvent();
    EXPECT_EQ(level().tutorialEvent, 0);
    EXPECT_EQ(hints() & 0x4000u, 0u);
    hero->health = 100;
    level().messageBoxState = 0;
    start(2);
    level().runTutorialEvent();
    EXPECT_EQ(level().tutorialEvent, 0x4000);
    // Elsewhere than level 1 the box must be gone in mission 0.
    gGame->currentLevel = 3;
    start(1);
    level().runTutorialEvent();
    EXPECT_EQ(level().tutorialEvent, 1);
}

// The virtual keys of the window's messages.
constexpr uint32_t kReturn = GoOnPress::kEnter, kFive = GoOnPress::kFive, kShift = 0x10, kSix = 0x36, kUpArrow = 0x26;

// The hints over a level loaded on a floor, the keys coming through the
// window's messages into the tick's masks and the level running its own
// update, as play runs it.
class TutorialEventsPressTest : public LevelRuntimeTest {
protected:
    void SetUp() override {
        LevelRuntimeTest::SetUp();
        MissionContent mission = floorMission();
        mission.data.items = {itemOf(6)};
        putLevel(gGame->currentLevel, wholeLevelLayout({mission}));
        ASSERT_EQ(loadSteps(), 0) << failedAt;
        hero().health = hero().maxHealth();
        tick(5);
        ASSERT_EQ(hero().state, HeroStand);
    }
    void TearDown() override {
        for (uint32_t key : {kReturn, kFive, kShift, kSix, kUpArrow}) handleKeyUp(key);
        deriveButtonMasks(gGame);
        LevelRuntimeTest::TearDown();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; i++) {
            deriveButtonMasks(gGame);
            level().update();
        }
    }
    void startRunning() {
        handleKeyDown(kUpArrow);
        for (int i = 0; i < 20 && hero().state != HeroRun; i++) tick();
        ASSERT_EQ(hero().state, HeroRun);
    }
    // The hint raised as the level raises it, held a while with nothing
    // pressed.
    void raise(int32_t event, int frames) {
        level().raiseTutorialEvent(event);
        ASSERT_EQ(level().tutorialEvent, event);
        tick(frames);
        ASSERT_EQ(level().tutorialEvent, event) << "held";
    }
    // On the way up or down, or above the floor.
    bool offTheGround() {
        const int32_t s = hero().state;
        return s == HeroJumpWindUp || s == HeroJump || s == HeroFall || s == HeroHardLanding || hero().z > 0;
    }
    // The key down `held` ticks, then let go and a few ticks more: what
    // play saw of it.
    struct Seen {
        bool ended = false;   // the press ended the hint at once
        bool jumped = false;  // off the ground on any of those ticks
        ButtonMask keys = 0;  // the key pressed or held in play
        int32_t lastState = -1;
    };
    Seen press(uint32_t key, ButtonMask bit, int held, int32_t event) {
        Seen seen;
        handleKeyDown(key);
        for (int t = 0; t < held + 4; t++) {
            if (t == held) handleKeyUp(key);
            tick();
            if (t == 0) seen.ended = level().tutorialEvent != event;
            seen.jumped = seen.jumped || offTheGround();
            seen.keys |= (gGame->pressedButtons | gGame->heldButtons) & bit;
        }
        seen.lastState = hero().state;
        return seen;
    }
};

class TutorialEventsShopBannerPressTest : public TutorialEventsPressTest,
                                          public testing::WithParamInterface<GoOnPress> {};

// The hint that the shop has something to buy says "Press Enter to go
// on": Enter or 5 ends it, and the hero, standing or running on under it,
// does not jump with that press; pressed again once let go, the key jumps
// as ever.
TEST_P(TutorialEventsShopBannerPressTest, ThePressThatEndsTheShopsBannerDoesNotJump) {
    const GoOnPress c = GetParam();
    const ButtonMask bit = c.key == kReturn ? Button::Action : Button::Digit5;
    if (c.running) startRunning();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t moving = hero().state;
    raise(0x800, 10);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(hero().state, moving) << "the level holds";

    const Seen seen = press(c.key, bit, c.held, 0x800);
    EXPECT_TRUE(seen.ended);
    EXPECT_FALSE(seen.jumped);
    EXPECT_EQ(seen.keys, 0u) << "play sees the key neither pressed nor held";
    EXPECT_EQ(seen.lastState, moving) << "he stands or runs on";

    handleKeyDown(c.key);
    tick();
    handleKeyUp(c.key);
    tick();
    EXPECT_TRUE(offTheGround()) << "a new press jumps, state " << hero().state;
}

INSTANTIATE_TEST_SUITE_P(EnterAndFive, TutorialEventsShopBannerPressTest, everyGoOnPress(), goOnPressName);

// The drawn sword's hint says "Press Shift to go on": the Shift that ends
// it goes on and no more, though Shift held with the sword drawn aims a
// throw: the hero does not see it held until it is pressed anew. The
// fight's hint, which asks for a blow, gives the hero the press that ends
// it: 6 draws the sword (and strikes, which KeyTextsTest plays under the
// banner in the sample game).
TEST_F(TutorialEventsPressTest, ShiftGoesOnFromTheSwordsHintAndSixDrawsTheSwordFromTheFightHint) {
    hero().itemCounts[kItemSword] = 1;
    raise(8192, 3);
    ASSERT_FALSE(HasFatalFailure());
    const Seen six = press(kSix, Button::Digit6, 1, 8192);
    EXPECT_TRUE(six.ended);
    EXPECT_TRUE(hero().weaponDrawn) << "the sword is out";
    tick(10);
    ASSERT_EQ(hero().state, HeroFightStand);

    gGame->progress->tutorialBits |= 8;
    raise(128, 33);
    ASSERT_FALSE(HasFatalFailure());
    handleKeyDown(kShift);
    for (int t = 0; t < 5; t++) {
        if (t == 4) handleKeyUp(kShift);
        tick();
        SCOPED_TRACE(t);
        if (t == 0) {
            EXPECT_EQ(level().tutorialEvent, 0) << "Shift goes on";
        }
        EXPECT_EQ(hero().starHeld, 0) << "he does not see it held";
        EXPECT_EQ(hero().state, HeroFightStand);
    }
    handleKeyDown(kShift);
    tick();
    EXPECT_EQ(hero().starHeld, 1) << "pressed anew, it is held";
}

}  // namespace
