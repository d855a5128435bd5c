// A press that closes a screen is that screen's: the screen below, on top
// again, neither takes the press nor the key still held from it as a new
// one, whether the key is let go at once or held a while. The same holds
// for the level's notice over play, which the level runs under. The keys
// come through the window procedure's messages, the pen through its corner
// and zones, and the real screens run on the stack tick by tick.
#include "core/Memory.h"
#include "core/screens/Input.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "characters/hero/HeroState.h"
#include "level/Level.h"
#include "platform/Platform.h"
#include "tests/frontend/GameplayFixture.h"

#include <string>
#include <tuple>

namespace {

// The virtual keys of the window's messages.
constexpr uint32_t kF1 = 0x70;      // left soft key
constexpr uint32_t kF2 = 0x71;      // right soft key
constexpr uint32_t kReturn = 0x0D;  // Action

// How the player closes the screen.
// BackCornerMoving stays on the corner but moves a pixel every other tick,
// as a stylus does.
enum class Input { F1, F2, Enter, BackCorner, BackCornerMoving, OkZone };

const char* inputName(Input i) {
    switch (i) {
        case Input::F1: return "F1";
        case Input::F2: return "F2";
        case Input::Enter: return "Enter";
        case Input::BackCorner: return "BackCorner";
        case Input::BackCornerMoving: return "BackCornerMoving";
        case Input::OkZone: return "OkZone";
    }
    return "?";
}

// The keys an input gives the screens.
ButtonMask inputKeys(Input i) {
    switch (i) {
        case Input::F1: return Button::LeftSoftKey;
        case Input::F2: case Input::BackCorner: case Input::BackCornerMoving: return Button::RightSoftKey;
        case Input::Enter: case Input::OkZone: return Button::Action;
    }
    return 0;
}

// What is open when the input comes, from the bottom up.
enum class Opened {
    PauseOverPlay,
    ShopOverPlay,
    IntroShopOverPlay,  // on its third page, which the press closes
    FirstUnlockPageOverPlay,
    SecondUnlockPageOverPlay,
    MessageBoxOverShop,
    PurchaseOverShop,
    QuestionOverPause,
    HelpOverPause,
    OptionsOverPause,
    LevelSelectOverMainMenu,
};

const char* openedName(Opened o) {
    switch (o) {
        case Opened::PauseOverPlay: return "PauseOverPlay";
        case Opened::ShopOverPlay: return "ShopOverPlay";
        case Opened::IntroShopOverPlay: return "IntroShopOverPlay";
        case Opened::FirstUnlockPageOverPlay: return "FirstUnlockPageOverPlay";
        case Opened::SecondUnlockPageOverPlay: return "SecondUnlockPageOverPlay";
        case Opened::MessageBoxOverShop: return "MessageBoxOverShop";
        case Opened::PurchaseOverShop: return "PurchaseOverShop";
        case Opened::QuestionOverPause: return "QuestionOverPause";
        case Opened::HelpOverPause: return "HelpOverPause";
        case Opened::OptionsOverPause: return "OptionsOverPause";
        case Opened::LevelSelectOverMainMenu: return "LevelSelectOverMainMenu";
    }
    return "?";
}

struct Case {
    Opened opened;
    Input input;
};

// Every screen that closes on a key over play or over another menu, with
// each way it closes.
const Case kCases[] = {
    {Opened::PauseOverPlay, Input::F2},
    {Opened::PauseOverPlay, Input::BackCorner},
    {Opened::PauseOverPlay, Input::BackCornerMoving},
    {Opened::ShopOverPlay, Input::F2},
    {Opened::ShopOverPlay, Input::BackCorner},
    {Opened::ShopOverPlay, Input::BackCornerMoving},
    {Opened::IntroShopOverPlay, Input::F1},
    {Opened::IntroShopOverPlay, Input::Enter},
    {Opened::FirstUnlockPageOverPlay, Input::F2},
    {Opened::SecondUnlockPageOverPlay, Input::F2},
    {Opened::MessageBoxOverShop, Input::F2},
    {Opened::MessageBoxOverShop, Input::BackCorner},
    {Opened::MessageBoxOverShop, Input::BackCornerMoving},
    {Opened::MessageBoxOverShop, Input::F1},
    {Opened::MessageBoxOverShop, Input::Enter},
    {Opened::MessageBoxOverShop, Input::OkZone},
    {Opened::PurchaseOverShop, Input::F2},
    {Opened::PurchaseOverShop, Input::Enter},
    {Opened::QuestionOverPause, Input::F2},
    {Opened::HelpOverPause, Input::F2},
    {Opened::OptionsOverPause, Input::F2},
    {Opened::LevelSelectOverMainMenu, Input::F2},
};

// Ticks the input stays down.
const int kHeldTicks[] = {1, 3, 6};

class ClosingPressTest : public GameplayFixture, public ::testing::WithParamInterface<std::tuple<Case, int>> {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        startPlay();
        useTexts({{9, "Need %d more"}});
        gGame->setLayoutMode(0);
        ASSERT_NE(giveHero(), nullptr);
        play = openGameplay();
        ASSERT_NE(play, nullptr);
        // Play's fade in keeps the pause menu and the shop shut.
        for (int i = 0; i < 30 && (i == 0 || gGame->fade.direction != 0); i++) tick();
        ASSERT_EQ(gGame->fade.direction, 0);
        ASSERT_FALSE(hero->isWeaponDrawn());
        heroState = hero->state;
        // The health level costs 100.
        Progress& p = *gGame->progress;
        p.difficulty = 0;
        p.healthLevel = 5;
    }
    void TearDown() override {
        handlePenUp();
        GameplayFixture::TearDown();
    }

    // Runs until the list menu has shown its rows.
    void untilIdle(ListMenuScreen* m) {
        for (int i = 0; i < 40 && m->state != ListMenuScreen::Idle; i++) tick();
        ASSERT_EQ(m->state, ListMenuScreen::Idle);
    }
    PauseMenuScreen* openPause() {
        press(Button::LeftSoftKey);
        tick();
        PauseMenuScreen* m = top<PauseMenuScreen>();
        EXPECT_NE(m, nullptr);
        if (m) untilIdle(m);
        return m;
    }
    template <class T>
    T* pushed(T* screen) {
        gGame->screenStack.push(gGame, screen);
        tick(3);
        return top<T>();
    }
    ShopScreen* openShop(int32_t withIntro) {
        ShopScreen* shop = pushed(createZeroed<ShopScreen>(gGame, withIntro));
        EXPECT_NE(shop, nullptr);
        return shop;
    }

    // Opens the screens; `below` is the one the input must leave on top,
    // returns the one it closes.
    Screen* open(Opened o, Screen*& below) {
        below = play;
        switch (o) {
            case Opened::PauseOverPlay: return openPause();
            case Opened::ShopOverPlay: return openShop(0);
            case Opened::IntroShopOverPlay: {
                ShopScreen* shop = openShop(1);
                if (!shop) return nullptr;
                key(Button::Action);
                key(Button::Action);
                EXPECT_EQ(shop->introPage, 2);
                return shop;
            }
            case Opened::FirstUnlockPageOverPlay: return pushed(createZeroed<UnlocksTabAScreen>(gGame, 0));
            case Opened::SecondUnlockPageOverPlay: return pushed(createZeroed<UnlocksTabBScreen>(gGame));
            case Opened::MessageBoxOverShop:
            case Opened::PurchaseOverShop: {
                ShopScreen* shop = openShop(0);
                if (!shop) return nullptr;
                below = shop;
                // The health level with too little money opens the box that
                // says so, else its question. Taken again, the press would
                // open the one or the other anew: after a purchase too
                // little is left.
                gGame->progress->currency = o == Opened::MessageBoxOverShop ? 50 : 150;
                key(Button::Action);
                Screen* s = gGame->screenStack.top();
                if (o == Opened::MessageBoxOverShop)
                    EXPECT_NE(dynamic_cast<MessageBoxScreen*>(s), nullptr);
                else
                    EXPECT_NE(dynamic_cast<HealthPurchaseScreen*>(s), nullptr);
                tick(2);
                return s;
            }
            case Opened::QuestionOverPause:
            case Opened::HelpOverPause:
            case Opened::OptionsOverPause: {
                PauseMenuScreen* pause = openPause();
                if (!pause) return nullptr;
                below = pause;
                if (o == Opened::QuestionOverPause) return pushed(createZeroed<RestartQuestionScreen>(gGame));
                if (o == Opened::HelpOverPause) return pushed(createZeroed<TextViewerScreen>(gGame, 1143, 1146, 1152, 0));
                InGameOptionsScreen* options = pushed(createZeroed<InGameOptionsScreen>(gGame));
                if (options) untilIdle(options);
                return options;
            }
            case Opened::LevelSelectOverMainMenu: {
                gGame->screenStack.popAll(gGame);
                MainMenuScreen* menu = pushed(createZeroed<MainMenuScreen>(gGame));
                if (!menu) return nullptr;
                untilIdle(menu);
                below = menu;
                return pushed(createZeroed<LevelSelectScreen>(gGame));
            }
        }
        return nullptr;
    }

    // The input goes down, stays down `held` ticks, and goes up.
    void down(Input i) {
        switch (i) {
            case Input::F1: handleKeyDown(kF1); break;
            case Input::F2: handleKeyDown(kF2); break;
            case Input::Enter: handleKeyDown(kReturn); break;
            case Input::BackCorner: case Input::BackCornerMoving: penDown(gLogicalWidth - 10, gLogicalHeight - 10); break;
            case Input::OkZone: penDown(10, gLogicalHeight - 10); break;
        }
    }
    // The t-th tick while the input stays down.
    void stillDown(Input i, int t) {
        if (i == Input::BackCornerMoving && t % 2 == 0) penDown(gLogicalWidth - 10 - t % 4 / 2, gLogicalHeight - 10);
    }
    void up(Input i) {
        switch (i) {
            case Input::F1: handleKeyUp(kF1); break;
            case Input::F2: handleKeyUp(kF2); break;
            case Input::Enter: handleKeyUp(kReturn); break;
            case Input::BackCorner: case Input::BackCornerMoving: case Input::OkZone: penUp(); break;
        }
    }

    GameplayScreen* play = nullptr;
    int32_t heroState = 0;
};

TEST_P(ClosingPressTest, TheScreenBelowTakesNeitherThePressNorItsHeldKey) {
    const auto [c, held] = GetParam();
    Screen* below = nullptr;
    Screen* closing = open(c.opened, below);
    ASSERT_NE(closing, nullptr);
    ASSERT_EQ(gGame->screenStack.top(), closing);
    ASSERT_NE(below, nullptr);
    const int32_t depth = gGame->screenStack.topIndex;
    // The right soft key in play becomes the item key, which draws the sword.
    const ButtonMask taken = inputKeys(c.input) | (below == play ? ButtonMask{Button::Digit6} : ButtonMask{0});

    down(c.input);
    for (int t = 0; t < held + 8; t++) {
        if (t == held)
            up(c.input);
        else if (t > 0 && t < held)
            stillDown(c.input, t);
        tick();
        SCOPED_TRACE("tick " + std::to_string(t));
        if (t == 0) {
            // The press closes the screen at once.
            ASSERT_EQ(gGame->screenStack.topIndex, depth - 1);
            ASSERT_EQ(gGame->screenStack.top(), below);
            continue;
        }
        ASSERT_EQ(gGame->screenStack.top(), below);
        EXPECT_EQ(gGame->pressedButtons & taken, 0u);
    }
    if (below == play) {
        EXPECT_FALSE(hero->isWeaponDrawn());
        EXPECT_EQ(hero->state, heroState);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryClosingScreen, ClosingPressTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kHeldTicks)),
                         [](const ::testing::TestParamInfo<ClosingPressTest::ParamType>& info) {
                             const Case& c = std::get<0>(info.param);
                             return std::string(openedName(c.opened)) + "_" + inputName(c.input) + "_Held" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The notice over play closes with Enter, 5 or the pen on its button; the
// hero stands or runs under it.
enum class NoticeInput { Enter, Five, Button, PlayButton };
enum class Motion { Standing, Running };

struct NoticeCase {
    NoticeInput input;
    Motion motion;
    int held;  // ticks the input stays down
};

class ClosingPressNoticeTest : public GameplayFixture, public ::testing::WithParamInterface<NoticeCase> {
protected:
    static constexpr uint32_t kFive = 0x35;
    static constexpr uint32_t kUpKey = 0x26;
    static constexpr ButtonMask kCloseKeys = Button::Action | Button::Digit5;
    // On the box's round button, which lies in the top half that acts as
    // the action button while the box shows.
    static constexpr int kButtonX = 195, kButtonY = 105;
    // The action button of play, where the pen presses Action once the
    // box has gone.
    static constexpr int kActionButtonX = 320, kActionButtonY = 220;

    void SetUp() override {
        GameplayFixture::SetUp();
        startPlay();
        gGame->setLayoutMode(0);
        ASSERT_NE(giveHero(), nullptr);
        ASSERT_NE(openGameplay(), nullptr);
        for (int i = 0; i < 30 && (i == 0 || gGame->fade.direction != 0); i++) tick();
        ASSERT_EQ(gGame->fade.direction, 0);
        ASSERT_EQ(hero->state, HeroStand);
    }
    void TearDown() override {
        handlePenUp();
        handleKeyUp(kUpKey);
        GameplayFixture::TearDown();
    }
    // Runs up the pad until he runs; the up arrow stays down.
    void startRunning() {
        handleKeyDown(kUpKey);
        for (int i = 0; i < 20 && hero->state != HeroRun; i++) tick();
        ASSERT_EQ(hero->state, HeroRun);
    }
    void down(NoticeInput i) {
        switch (i) {
            case NoticeInput::Enter: handleKeyDown(kReturn); break;
            case NoticeInput::Five: handleKeyDown(kFive); break;
            case NoticeInput::Button: penDown(kButtonX, kButtonY); break;
            case NoticeInput::PlayButton: penDown(kActionButtonX, kActionButtonY); break;
        }
    }
    void up(NoticeInput i) {
        switch (i) {
            case NoticeInput::Enter: handleKeyUp(kReturn); break;
            case NoticeInput::Five: handleKeyUp(kFive); break;
            case NoticeInput::Button: case NoticeInput::PlayButton: penUp(); break;
        }
    }
    // The input down for a tick and let go in the next; whether he jumped.
    bool pressJumps(NoticeInput i) {
        down(i);
        tick();
        const bool first = jumping();
        up(i);
        tick();
        return first || jumping();
    }
    // On the way up, or off the ground after it: the floor is everywhere.
    bool jumping() const { return hero->state == HeroJumpWindUp || hero->state == HeroJump || hero->state == HeroFall; }
};

TEST_P(ClosingPressNoticeTest, ThePressThatClosesTheNoticeDoesNothingInPlay) {
    const NoticeCase c = GetParam();
    if (c.motion == Motion::Running) startRunning();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t moving = hero->state;
    level()->showMessage(9, 1, 10, 0);
    for (int i = 0; i < 40 && !level()->messageCloseable; i++) tick();
    ASSERT_EQ(level()->messageCloseable, 1);
    ASSERT_EQ(hero->state, moving) << "the level runs on under the box";

    down(c.input);
    for (int t = 0; t < c.held + 6; t++) {
        if (t == c.held) up(c.input);
        tick();
        SCOPED_TRACE("tick " + std::to_string(t));
        EXPECT_FALSE(jumping()) << hero->state;
        EXPECT_EQ((gGame->pressedButtons | gGame->heldButtons) & kCloseKeys, 0u);
    }
    EXPECT_EQ(level()->messageBoxState, 0) << "the press closed the box";
    EXPECT_EQ(hero->state, moving);

    // Again, once let go: for the pen on the action button, since the top
    // half is no button once the box has gone.
    EXPECT_TRUE(pressJumps(c.input == NoticeInput::Button ? NoticeInput::PlayButton : c.input)) << "a new press jumps as ever";
}

// Before the box can be closed (its first 20 frames) a press is play's.
class ClosingPressNoticeEarlyTest : public ClosingPressNoticeTest {};

// Before the box can be closed (its first 20 frames) a press is play's.
TEST_P(ClosingPressNoticeEarlyTest, APressBeforeTheBoxCanBeClosedActsInPlay) {
    const NoticeCase c = GetParam();
    if (c.motion == Motion::Running) startRunning();
    ASSERT_FALSE(HasFatalFailure());
    level()->showMessage(9, 1, 10, 0);
    tick(5);
    EXPECT_TRUE(pressJumps(c.input));
    EXPECT_EQ(level()->messageBoxState, 1);
}

const NoticeCase kNoticeCases[] = {
    {NoticeInput::Enter, Motion::Standing, 1},  {NoticeInput::Enter, Motion::Standing, 4},
    {NoticeInput::Enter, Motion::Running, 1},   {NoticeInput::Enter, Motion::Running, 4},
    {NoticeInput::Five, Motion::Standing, 1},   {NoticeInput::Five, Motion::Standing, 4},
    {NoticeInput::Five, Motion::Running, 1},    {NoticeInput::Five, Motion::Running, 4},
    {NoticeInput::Button, Motion::Standing, 1}, {NoticeInput::Button, Motion::Standing, 4},
    {NoticeInput::Button, Motion::Running, 1},  {NoticeInput::Button, Motion::Running, 4},
};

std::string noticeCaseName(const ::testing::TestParamInfo<NoticeCase>& info) {
    const NoticeCase& c = info.param;
    const char* input = c.input == NoticeInput::Enter ? "Enter" : c.input == NoticeInput::Five ? "Five" : "Button";
    return std::string(input) + (c.motion == Motion::Running ? "_Running" : "_Standing") + "_Held" + std::to_string(c.held);
}

INSTANTIATE_TEST_SUITE_P(NoticeOverPlay, ClosingPressNoticeTest, ::testing::ValuesIn(kNoticeCases), noticeCaseName);

const NoticeCase kEarlyCases[] = {
    {NoticeInput::Enter, Motion::Standing, 1},  {NoticeInput::Enter, Motion::Running, 1},
    {NoticeInput::Five, Motion::Standing, 1},   {NoticeInput::Five, Motion::Running, 1},
    {NoticeInput::Button, Motion::Standing, 1}, {NoticeInput::Button, Motion::Running, 1},
};

INSTANTIATE_TEST_SUITE_P(NoticeOverPlay, ClosingPressNoticeEarlyTest, ::testing::ValuesIn(kEarlyCases), noticeCaseName);

}  // namespace
