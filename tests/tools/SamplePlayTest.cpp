// Level 1 of the sample data set played headless: from the first tick
// through the start-up screens, the menus and the loading of the level to
// a few hundred frames with the pad and the jump key held, the notice, the
// camera's views, the pause menu and the story's key held through the
// load. Frames are left for a person to look at:
// sample_play_last_frame.bmp, the hero mid-stride in the walk
// (sample_play_walk_frame.bmp) and mid-jump (sample_play_jump_frame.bmp).
#include "tools/sampledata/SampleIds.h"

#include "characters/Character.h"
#include "characters/hero/HeroState.h"
#include "core/SharedRuntime.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "graphics/scene/ModelObject.h"
#include "level/data/LevelItem.h"
#include "tests/tools/SamplePlayTest.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int kPlayedFrames = 300;

// A metre in world units.
constexpr int32_t kMetre = 100;
// The hero's start point (the trigger zones' type is the level's).
constexpr int16_t kHeroStartType = 6;

TEST_F(SamplePlayTest, NewGameLoadsLevelOneAndPlaysIt) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());

    // The real load steps and stages ran over level 1's archive to the
    // last step: the town's collision, its scenery with their models, its
    // items.
    EXPECT_EQ(gGame->sharedRuntime->loadingStep, 12);
    EXPECT_EQ(level().loadedLevel, 1);
    EXPECT_EQ(level().loadedMission, 0);
    ASSERT_NE(level().collision, nullptr);
    EXPECT_GT(level().collision->mesh.triangleCount, 0);
    EXPECT_GT(level().collision->boxCount, 0);
    EXPECT_GT(level().levelPropCount, 0);
    for (int32_t i = 0; i < level().levelPropCount; i++) EXPECT_GT(level().levelProps[i]->partCount, 0) << i;
    ASSERT_NE(firstItem(kTriggerZoneType), nullptr);

    // The hero stands on the start item.
    const Character* hero = this->hero();
    ASSERT_NE(hero, nullptr);
    EXPECT_GT(hero->meshCount, 0);
    EXPECT_GE(hero->attachmentCount, 5);
    const LevelItem* start = firstItem(kHeroStartType);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(hero->x, start->x);
    EXPECT_EQ(hero->y, start->y);
    EXPECT_EQ(hero->z, start->z);

    const int32_t frames = level().frameCounter;
    playFrames(kPlayedFrames);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level().frameCounter, frames + kPlayedFrames);
    // The town fills the frame around the pad and the HUD.
    EXPECT_GT(litPixels(0, 0, hl::displayWidth(), hl::displayHeight()), hl::displayWidth() * hl::displayHeight() / 2);
    EXPECT_GT(litPixels(300, 150, 200, 150), 200 * 150 * 9 / 10);
    saveDisplay("sample_play_last_frame.bmp");
}

// The follow camera trails the hero toward -y and goes outside the square
// or over a wall when he runs at one: wherever it ends up, the town and the
// sky fill the frame and no part of it is left black.
TEST_F(SamplePlayTest, NoViewOfTheSquareShowsTheVoid) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    struct Run {
        int32_t x, y;
        uint32_t key;
    };
    // At every wall and into the corners, and up on the ledge wall; south
    // to the canal's edge, short of the water.
    const Run runs[] = {{2000, 1000, kDownKey}, {2000, 3600, kUpKey},  {300, 2000, kLeftKey}, {3700, 2000, kRightKey},
                        {300, 1000, kDownKey},  {3700, 1000, kDownKey}, {300, 3700, kUpKey},   {3700, 3700, kRightKey}};
    for (const Run& r : runs) {
        teleportHero(r.x, r.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 5; f++) playFrame();
        keyDown(r.key);
        for (int f = 0; f < 25; f++) playFrame();
        keyUp(r.key);
        EXPECT_EQ(blackPixels(), 0) << r.x << " " << r.y;
        ASSERT_LT(level().hero->state, HeroDying) << r.x << " " << r.y << " to " << hero()->x << ", " << hero()->y;
    }
    teleportHero(700, 3875, 220);
    for (int f = 0; f < 10; f++) playFrame();
    EXPECT_EQ(blackPixels(), 0);
}

// With the walk key held the hero walks along x, seen from his side by
// the camera behind; the frame where his legs are furthest apart is kept.
// Then he runs and jumps, and the frame at the top of the jump is kept.
TEST_F(SamplePlayTest, TheHeroWalksAndJumpsForTheCamera) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    keyDown(kWalkKey);
    keyDown(kRightKey);
    bool strode = false;
    for (int f = 0; f < 60 && !strode; f++) {
        playFrame();
        // The right foot lands at the walk's first frame, the left at its
        // ninth: the stride is widest there.
        const int32_t frame = h->animation ? h->animation->time >> 10 : -1;
        strode = f > 20 && h->state == HeroWalk && h->currentAnimationId() == 3 && (frame == 0 || frame == 8);
    }
    ASSERT_TRUE(strode);
    saveDisplay("sample_play_walk_frame.bmp");
    keyUp(kWalkKey);

    for (int f = 0; f < 10; f++) playFrame();
    EXPECT_EQ(h->state, HeroRun);
    const int32_t ground = h->physPosition.z;
    keyDown(kJumpKey);
    int32_t top = ground;
    bool topped = false;
    for (int f = 0; f < 20 && !topped; f++) {
        playFrame();
        if (f == 3) keyUp(kJumpKey);
        // Until he falls again each frame is kept: the last is the top.
        topped = h->state == HeroJump && h->physPosition.z < top;
        top = std::max(top, h->physPosition.z);
        if (!topped) saveDisplay("sample_play_jump_frame.bmp");
    }
    EXPECT_TRUE(topped);
    EXPECT_GT(top - ground, 65536 / 2);  // more than half a metre up
    keyUp(kRightKey);
}

// Put into the notice's zone, the hero sees the trigger script's message,
// once: the script turns its zone off.
TEST_F(SamplePlayTest, TheNoticeShowsWhenTheHeroIsInItsZone) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    const LevelItem* zone = firstItem(kTriggerZoneType);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->flags & kItemDisabled, 0u);
    // Nothing shows while he stands away from it.
    for (int f = 0; f < 10; f++) playFrame();
    EXPECT_EQ(level().messageBoxState, 0);

    // The scripts' own teleport puts him there.
    teleportHero(zone->x, zone->y, zone->z);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(hero()->x, zone->x);
    EXPECT_EQ(hero()->y, zone->y);
    playFrame();
    EXPECT_EQ(level().messageBoxState, 1);
    EXPECT_EQ(level().messageTextId, kNoticeText);
    EXPECT_NE(zone->flags & kItemDisabled, 0u);
    // It closes by itself.
    for (int f = 0; f < kNoticeFrames + 10; f++) playFrame();
    EXPECT_NE(level().messageBoxState, 1);
}

TEST_F(SamplePlayTest, TheHeroWalksIntoTheNoticeAndOn) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    const LevelItem start = *firstItem(kHeroStartType);
    const LevelItem* zone = firstItem(kTriggerZoneType);
    // On his way he passes the notice, which lies straight ahead (and
    // further on, by the north wall, the rope's).
    bool shown = false;
    playFrames(kPlayedFrames, [&] { shown = shown || (level().messageBoxState == 1 && level().messageTextId == kNoticeText); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(distanceFrom(start), kMetre);
    EXPECT_TRUE(shown);
    EXPECT_NE(zone->flags & kItemDisabled, 0u);
}

// The pause menu over level 1: its rows, the in-game options and back,
// then the restart question answered no, and again answered yes, which
// loads the mission again from its start. The menu, the options and the
// question are left in sample_pause_menu.bmp, sample_options.bmp and
// sample_question.bmp.
TEST_F(SamplePlayTest, ThePauseMenuVisitsTheOptionsAndRestartsTheMission) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    const LevelItem start = *firstItem(kHeroStartType);
    playFrames(60);
    ASSERT_FALSE(HasFatalFailure());
    keyUp(kUpKey);
    keyUp(kJumpKey);
    playFrame();
    ASSERT_GT(distanceFrom(start), kMetre);

    tapKey(kLeftSoftKey, 12);
    PauseMenuScreen* pause = dynamic_cast<PauseMenuScreen*>(top());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->state, ListMenuScreen::Idle);
    const int32_t frames = level().frameCounter;
    saveDisplay("sample_pause_menu.bmp");

    // Options, at once; back to the menu.
    for (int i = 0; i < 3; i++) tapKey(kDownKey);
    EXPECT_EQ(pause->selected, 3);
    tapKey(kEnterKey, 10);
    ASSERT_TRUE(onTop<InGameOptionsScreen>());
    saveDisplay("sample_options.bmp");
    tapKey(kRightSoftKey, 12);
    ASSERT_EQ(top(), pause);

    // Restart mission, two rows up: no first.
    tapKey(kUpKey);
    tapKey(kUpKey);
    tapKey(kEnterKey, 12);
    ASSERT_TRUE(onTop<RestartQuestionScreen>());
    saveDisplay("sample_question.bmp");
    tapKey(kEnterKey, 12);
    ASSERT_EQ(top(), pause);
    EXPECT_EQ(level().frameCounter, frames);

    tapKey(kEnterKey, 10);
    ASSERT_TRUE(onTop<RestartQuestionScreen>());
    tapKey(kLeftKey);
    tapKey(kEnterKey);
    runUntil<LoadingScreen>(20);
    runUntil<GameplayScreen>(60);
    EXPECT_EQ(gGame->currentLevel, 1);
    EXPECT_EQ(gGame->currentMission, 0);
    EXPECT_EQ(level().loadedLevel, 1);
    ASSERT_NE(hero(), nullptr);
    EXPECT_EQ(hero()->x, start.x);
    EXPECT_EQ(hero()->y, start.y);
    // The main menu is below play again, and play goes on.
    EXPECT_TRUE(gGame->screenStack.screens[gGame->screenStack.topIndex - 1]->isKind(KindMainMenu));
    playFrames(20);
}

// The key that ends the story, held on as the level loads, is the
// story's: play, which starts while it is still down, does not jump with
// it, and once it is let go it jumps as ever.
class SamplePlayStoryKeyTest : public SamplePlayTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(SamplePlayStoryKeyTest, TheKeyThatEndsTheStoryHeldThroughTheLoadDoesNotJump) {
    const uint32_t key = GetParam();
    bootToTheFirstStory();
    ASSERT_FALSE(HasFatalFailure());
    run(10);
    keyDown(key);
    for (int f = 0; f < 200 && !onTop<GameplayScreen>(); f++) playFrame();
    ASSERT_TRUE(onTop<GameplayScreen>());
    ASSERT_NE(this->hero(), nullptr);
    const Hero* hero = level().hero;
    for (int f = 0; f < 30; f++) {
        playFrame();
        ASSERT_EQ(hero->state, HeroStand) << "frame " << f << " of play, the key still down";
    }
    keyUp(key);
    playFrame();
    tapKey(key, 1);
    EXPECT_EQ(hero->state, HeroJumpWindUp) << "pressed anew, it jumps";
}

INSTANTIATE_TEST_SUITE_P(EnterAndFive, SamplePlayStoryKeyTest, testing::Values(0x0D, 0x35),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return std::string(info.param == 0x0D ? "Enter" : "Five");
                         });

}  // namespace
