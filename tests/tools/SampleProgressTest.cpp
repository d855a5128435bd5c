// The sample game's progression as a player meets it: the unlock pages and
// the shop, a round of each mini-game level, and the end zones from level
// 1 through level 2 to the end of the game.
#include "tools/sampledata/SampleMissions.h"

#include "frontend/Progress.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "frontend/menus/EndOfGameScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "tests/tools/SamplePlayTest.h"

#include <cstdint>
#include <filesystem>

namespace {

// The play fixture under this file's name, which a filter by it finds.
class SampleProgressTest : public SamplePlayTest {};

// The digit 1 key, which turns the unlock pages.
constexpr uint32_t kDigitOneKey = 0x31;

// The unlock pages and the shop over level 1: the first page with every
// entry locked, the second page, then the shop, which refuses the health
// upgrade without coins and sells it for 100 granted ones. The pages, the
// shop, the refusal and the purchase are left in sample_unlocks.bmp,
// sample_shop.bmp, sample_shop_refused.bmp and sample_shop_purchase.bmp.
TEST_F(SampleProgressTest, TheUnlockPagesAndTheShopSellAHealthLevel) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 5; f++) playFrame();
    tapZone(GameplayZone::Unlocks);
    UnlocksTabAScreen* pageA = dynamic_cast<UnlocksTabAScreen*>(top());
    ASSERT_NE(pageA, nullptr);
    EXPECT_EQ(pageA->selected, 0);
    EXPECT_FALSE(pageA->isUnlocked(0));
    run(2, kFrameMs);
    saveDisplay("sample_unlocks.bmp");
    tapKey(kDigitOneKey);
    ASSERT_TRUE(onTop<UnlocksTabBScreen>());
    tapKey(kRightSoftKey);
    ASSERT_TRUE(onTop<GameplayScreen>());

    Progress& progress = *gGame->progress;
    ASSERT_EQ(progress.currency, 0);
    // The shop's button shows once the level has faded in.
    for (int f = 0; f < 40 && gGame->fade.direction != 0; f++) playFrame();
    playFrame();
    tapZone(GameplayZone::Shop);
    ShopScreen* shop = dynamic_cast<ShopScreen*>(top());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->introPage, -1);
    EXPECT_EQ(shop->items[shop->selected].id, ShopScreen::Health);
    saveDisplay("sample_shop.bmp");
    tapKey(kEnterKey);
    MessageBoxScreen* refusal = dynamic_cast<MessageBoxScreen*>(top());
    ASSERT_NE(refusal, nullptr);
    EXPECT_STREQ(refusal->message, "You need 100 more coins.");
    saveDisplay("sample_shop_refused.bmp");
    tapKey(kRightSoftKey);
    ASSERT_EQ(top(), shop);

    progress.currency = 100;
    const int32_t healthLevel = progress.healthLevel;
    tapKey(kEnterKey);
    ASSERT_TRUE(onTop<HealthPurchaseScreen>());
    saveDisplay("sample_shop_purchase.bmp");
    tapKey(kEnterKey);
    ASSERT_EQ(top(), shop);
    EXPECT_EQ(progress.healthLevel, healthLevel + 1);
    EXPECT_EQ(progress.currency, 0);
    ASSERT_NE(level().hero, nullptr);
    EXPECT_EQ(level().hero->health, level().hero->maxHealth());
    tapKey(kRightSoftKey);
    ASSERT_TRUE(onTop<GameplayScreen>());
    playFrames(10);
}

// A round of level 14: the press prompt, the countdown, every mark pressed
// while its circle is small and the button held through the break; the
// won round is followed at once by the next with the same entry. A frame
// of play is left in sample_interrogation.bmp.
TEST_F(SampleProgressTest, LevelFourteenPlaysARoundOfTheInterrogation) {
    startLevel(14);
    ASSERT_FALSE(HasFatalFailure());
    runUntil<InterrogationScreen>(80);
    InterrogationScreen* round = dynamic_cast<InterrogationScreen*>(top());
    ASSERT_EQ(round->configIndex, 1);
    ASSERT_EQ(round->tutorial, 0);
    tapKey(kEnterKey);
    bool saved = false, held = false;
    for (int t = 0; t < 600 && round->phase != 2; t++) {
        ASSERT_EQ(top(), round) << t;
        if (round->inBreak && !held) {
            keyDown(kEnterKey);
            held = true;
        } else if (!round->inBreak && held) {
            keyUp(kEnterKey);
            held = false;
        } else if (!round->inBreak && round->phase == 1) {
            const InterrogationStep* step = round->oldestStep();
            if (step && round->ringMark[round->ringStart] == InterrogationScreen::Open && step->radius < 27) {
                keyDown(kEnterKey);
                keyUp(kEnterKey);
            }
            if (!saved && round->ringCount >= 2) {
                playFrame();
                saveDisplay("sample_interrogation.bmp");
                saved = true;
                continue;
            }
        }
        playFrame();
    }
    ASSERT_EQ(round->phase, 2);
    EXPECT_EQ(round->result, InterrogationScreen::Won);
    EXPECT_GT(round->timeLeft, 0);
    EXPECT_TRUE(saved);
    run(3, kFrameMs);
    tapKey(kEnterKey, 3);
    InterrogationScreen* next = dynamic_cast<InterrogationScreen*>(top());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, round);
    EXPECT_EQ(next->configIndex, 1);
    EXPECT_EQ(next->phase, 3);
}

// A round of level 15: the cursor sweeps the corner where the purse hides
// until enough of it is bare; the won game is followed at once by the next
// on the same map. A frame of play is left in sample_uncover.bmp and the
// result in sample_uncover_won.bmp.
TEST_F(SampleProgressTest, LevelFifteenPlaysARoundOfTheUncoverGame) {
    startLevel(15);
    ASSERT_FALSE(HasFatalFailure());
    runUntil<UncoverScreen>(80);
    UncoverScreen* game = dynamic_cast<UncoverScreen*>(top());
    ASSERT_EQ(game->tutorial, 0);
    ASSERT_TRUE(game->blocks[kUncoverTarget].placed());
    tapKey(kEnterKey);
    for (int t = 0; t < 40 && game->phase != UncoverScreen::Play; t++) playFrame();
    ASSERT_EQ(game->phase, UncoverScreen::Play);
    // Rows 30 pixels apart across the corner, right to left and back.
    std::vector<std::pair<int32_t, int32_t>> route;
    for (int32_t row = 0; row < 5; row++) {
        const int32_t y = 20 + 28 * row;
        route.push_back({row % 2 ? 130 : 5, y});
        route.push_back({row % 2 ? 5 : 130, y});
    }
    size_t next = 0;
    bool saved = false;
    for (int t = 0; t < 400 && game->phase != UncoverScreen::Result; t++) {
        ASSERT_EQ(top(), game) << t;
        if (next < route.size()) {
            const auto [x, y] = route[next];
            uint32_t key = 0;
            if (game->cursorX > x + 7) key = kLeftKey;
            else if (game->cursorX < x - 7) key = kRightKey;
            else if (game->cursorY < y - 7) key = kDownKey;
            else if (game->cursorY > y + 7) key = kUpKey;
            else next++;
            if (key) {
                keyDown(key);
                keyUp(key);
            }
        }
        if (!saved && game->phase == UncoverScreen::Play && game->cursorX < 100) {
            playFrame();
            saveDisplay("sample_uncover.bmp");
            saved = true;
            continue;
        }
        playFrame();
    }
    ASSERT_EQ(game->phase, UncoverScreen::Result);
    EXPECT_EQ(game->success, 1);
    EXPECT_TRUE(saved);
    EXPECT_GT(game->timeLeft, 0);
    run(3, kFrameMs);
    saveDisplay("sample_uncover_won.bmp");
    tapKey(kEnterKey, 3);
    UncoverScreen* following = dynamic_cast<UncoverScreen*>(top());
    ASSERT_NE(following, nullptr);
    EXPECT_NE(following, game);
    EXPECT_EQ(following->phase, UncoverScreen::Intro);
}

// The end zones lead through level 1's three missions into level 2, whose
// story shows first, and through its second mission, which has a story
// too, to its last. Back on the main menu the level select starts that
// mission again from level 2's second cell; its end is the end of the
// game: the closing screen, then the main menu on new game and the
// progress in "data.sav". The level select and the closing screen are
// left in sample_level_select.bmp and sample_end_of_game.bmp.
TEST_F(SampleProgressTest, TheEndZonesLeadIntoLevelTwoAndItsLastEndsTheGame) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t m = 0; m + 1 < kSampleLevelMissions; m++) {
        endTheMission<LoadingScreen>();
        ASSERT_FALSE(HasFatalFailure());
        expectPlaying(1, m + 1);
        ASSERT_FALSE(HasFatalFailure());
    }
    endTheMission<IntroTextScreen>();
    ASSERT_FALSE(HasFatalFailure());
    pressAction();
    runUntil<LoadingScreen>(40);
    expectPlaying(2, 0);
    ASSERT_FALSE(HasFatalFailure());
    Progress& progress = *gGame->progress;
    EXPECT_EQ(progress.highestLevel, 1);
    EXPECT_EQ(progress.highestMission, 2);
    // Level 2's second mission has a story of its own.
    endTheMission<IntroTextScreen>();
    ASSERT_FALSE(HasFatalFailure());
    pressAction();
    runUntil<LoadingScreen>(40);
    expectPlaying(2, 1);
    ASSERT_FALSE(HasFatalFailure());
    endTheMission<LoadingScreen>();
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(2, 2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(progress.highestLevel, 2);
    EXPECT_EQ(progress.highestMission, 1);

    // The pause menu's main menu row, answered yes.
    tapKey(kLeftSoftKey, 12);
    ASSERT_TRUE(onTop<PauseMenuScreen>());
    for (int i = 0; i < 5; i++) tapKey(kDownKey);
    tapKey(kEnterKey, 10);
    tapKey(kLeftKey);
    tapKey(kEnterKey);
    runUntil<MainMenuScreen>(60);
    MainMenuScreen* menu = dynamic_cast<MainMenuScreen*>(top());
    constexpr int32_t kLevelSelectRow = 1027;
    for (int i = 0; i < 8 && menu->items[menu->selected].id != kLevelSelectRow; i++) tapKey(kDownKey);
    ASSERT_EQ(menu->items[menu->selected].id, kLevelSelectRow);
    tapKey(kEnterKey, 10);
    LevelSelectScreen* select = dynamic_cast<LevelSelectScreen*>(top());
    ASSERT_NE(select, nullptr);
    // Level 1's three cells, then level 2's first and second.
    for (int i = 0; i < 4; i++) tapKey(kRightKey, 4);
    EXPECT_EQ(select->selected, 1);
    EXPECT_EQ(select->cell, 1);
    saveDisplay("sample_level_select.bmp");
    tapKey(kEnterKey);
    runUntil<LoadingScreen>(20);
    expectPlaying(2, 2);
    ASSERT_FALSE(HasFatalFailure());

    const std::string save = folder.path() + "/data.sav";
    std::remove(save.c_str());
    endTheMission<EndOfGameScreen>();
    ASSERT_FALSE(HasFatalFailure());
    run(5, kFrameMs);
    saveDisplay("sample_end_of_game.bmp");
    tapKey(kEnterKey, 4);
    runUntil<MainMenuScreen>(60);
    EXPECT_TRUE(std::filesystem::exists(save));
    EXPECT_NE(progress.unlockBits & kProgressGameCompleted, 0u);
    menu = dynamic_cast<MainMenuScreen*>(top());
    ASSERT_NE(menu, nullptr);
    constexpr int32_t kNewGameRow = 1;
    EXPECT_EQ(menu->selected, kNewGameRow);
}

}  // namespace
