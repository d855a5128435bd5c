// Level 1 of the sample data set played headless: from the first tick
// through the start-up screens, the menus and the loading of the level to
// a few hundred frames with the pad and the jump key held. Frames are left
// for a person to look at: sample_play_last_frame.bmp, the hero mid-stride
// in the walk (sample_play_walk_frame.bmp), mid-jump
// (sample_play_jump_frame.bmp) and hanging from a ledge
// (sample_play_hang_frame.bmp).
#include "tools/sampledata/SampleCharacters.h"
#include "tools/sampledata/SampleCrowd.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleObjects.h"
#include "tools/sampledata/SampleProps.h"

#include "actors/controllers/AreaController.h"
#include "actors/controllers/BehaviourController.h"
#include "actors/controllers/CombatGroupController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/Rope.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/TreasureChest.h"
#include "frontend/Progress.h"
#include <cstdio>

#include "actors/npc/Npc.h"
#include "characters/Character.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroActionRows.h"
#include "characters/hero/HeroState.h"
#include "core/SharedRuntime.h"
#include "core/screens/Input.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "frontend/menus/EndOfGameScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "frontend/Progress.h"
#include "graphics/Renderer.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/scene/ModelObject.h"
#include "level/EntityList.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "level/data/LevelItem.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "graphics/models/AnimationPlayer.h"
#include "tools/formats/BmpWriter.h"
#include "tests/tools/SamplePlayFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace hl = platform::headless;

namespace {

// The digit 1 key, which turns the unlock pages.
constexpr uint32_t kDigitOneKey = 0x31;
constexpr int kPlayedFrames = 300;
// The jump key goes down for this many frames in every period.
constexpr int kJumpPeriod = 40;
constexpr int kJumpHeld = 12;
// A metre in world units.
constexpr int32_t kMetre = 100;
// The hero's start point (the trigger zones' type is the level's).
constexpr int16_t kHeroStartType = 6;

class SamplePlayTest : public SamplePlayFixture {
protected:
    // The first item of `type` in the level's data.
    const LevelItem* firstItem(int16_t type) {
        for (int32_t i = 0; i < level().levelData.itemCount; i++)
            if (level().levelData.items[i].type == type) return &level().levelData.items[i];
        return nullptr;
    }
    // Frames of play with the pad's up held throughout and the jump key
    // pressed for a part of every period.
    void playFrames(int frames) {
        GameplayScreen* play = dynamic_cast<GameplayScreen*>(top());
        ASSERT_NE(play, nullptr);
        keyDown(kUpKey);
        for (int f = 0; f < frames; f++) {
            if (f % kJumpPeriod == 0) keyDown(kJumpKey);
            if (f % kJumpPeriod == kJumpHeld) keyUp(kJumpKey);
            playFrame();
            ASSERT_EQ(top(), play) << f;
            ASSERT_NE(gGame->heldButtons & Button::Up, 0u) << f;
        }
    }
    // Pixels of the display other than black in the rectangle.
    static int litPixels(int x, int y, int w, int h) {
        int lit = 0;
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) lit += hl::displayPixels()[j * hl::displayWidth() + i] != 0;
        return lit;
    }
    // Pixels of the display left black: nothing was drawn there.
    static int blackPixels() {
        int black = 0;
        for (int i = 0; i < hl::displayWidth() * hl::displayHeight(); i++) black += hl::displayPixels()[i] == 0;
        return black;
    }
    // Level 1's sword guard beyond the beam's pillar.
    Npc* sampleGuard() { return npcPlacedAt(kSampleGuardX, kSampleGuardY); }
    int64_t distanceFrom(const LevelItem& item) {
        const int64_t dx = hero()->x - item.x, dy = hero()->y - item.y;
        return static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    }
};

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
    playFrames(kPlayedFrames);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(distanceFrom(start), kMetre);
    // On his way he passed the notice, which lies straight ahead.
    EXPECT_EQ(level().messageTextId, kNoticeText);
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

// The level's objects as the hero meets them: the rope sways, and swings
// with him on it; the lift carries him up; the pendulum knocks him back;
// the bomb that the zone drops glows, falls and blasts beside him; the
// chest opens and throws five collectibles. A frame of the swing is left
// in sample_rope.bmp, the one after the chest opens in
// sample_level_objects.bmp.
TEST_F(SamplePlayTest, TheHeroMeetsTheLevelObjects) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero& hero = *level().hero;
    ASSERT_EQ(level().listCounts[kListRopes], 1);
    ASSERT_EQ(level().listCounts[kListPlatforms], 1);
    ASSERT_EQ(level().listCounts[kListPendulums], 1);
    ASSERT_EQ(level().treasureChestCount, 1);
    Rope& rope = *static_cast<Rope*>(level().lists[kListRopes][0]);
    MovingPlatform& lift = *static_cast<MovingPlatform*>(level().lists[kListPlatforms][0]);
    Pendulum& pendulum = *static_cast<Pendulum*>(level().lists[kListPendulums][0]);
    TreasureChest& chest = level().treasureChests[0];
    auto teleport = [&](int32_t x, int32_t y, int32_t z) {
        int16_t at[3] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
        ScriptCommand command{kOpTeleportHero, 3, at};
        ASSERT_TRUE(runHeroCommand(level(), kOpTeleportHero, ScriptArgs{&command}));
    };

    // Left alone, the rope sways and the lift goes up with its slab.
    bool swayed = false, slabFollows = true;
    int32_t highest = 0;
    for (int f = 0; f < 200; f++) {
        playFrame();
        swayed = swayed || rope.swingAngle != 0;
        highest = std::max(highest, lift.current.z);
        slabFollows = slabFollows && lift.attached && lift.attached->z() == lift.z;
    }
    EXPECT_TRUE(swayed);
    EXPECT_EQ(highest, worldToFixed(200));
    ASSERT_NE(lift.attached, nullptr);
    EXPECT_EQ(lift.attached->idWord & 0xFFFF, kSampleLiftModel);
    EXPECT_TRUE(slabFollows);

    // On the lift's slab while it waits at the bottom, he rides it up.
    for (int f = 0; f < 400 && !(lift.current.z == 0 && lift.wait > 0); f++) playFrame();
    ASSERT_EQ(lift.current.z, 0);
    teleport(kSampleLiftX, kSampleLiftY, 0);
    int32_t rodeTo = 0;
    for (int f = 0; f < 70; f++) {
        playFrame();
        rodeTo = std::max(rodeTo, hero.z);
    }
    EXPECT_GT(rodeTo, 150) << "carried up with the slab";

    // On the rope, pushed off as a jump onto it pushes it, it swings with
    // him: his own hold on it keeps it his.
    teleport(kSampleRopeX, kSampleRopeY, 0);
    playFrame();
    rope.swingAngle = rope.swingVelocity = 0;
    rope.grab(&hero, 5, 0);
    rope.swingVelocity = 30 * 65536;
    hero.heldRope = &rope;
    hero.setState(HeroOnRope);
    hero.setAnimation(130, kPlayLoopForward);
    int32_t widest = 0;
    for (int f = 0; f < 30; f++) {
        playFrame();
        widest = std::max(widest, std::abs(rope.swingAngle >> 16));
    }
    EXPECT_EQ(rope.holder, &hero);
    EXPECT_GT(widest, 100);
    saveDisplay("sample_rope.bmp");
    rope.holder = nullptr;
    hero.heldRope = nullptr;
    hero.setState(HeroStand);

    // Under the pendulum he is knocked back, unhurt: turned away from its
    // swing.
    teleport(kSamplePendulumX, kSamplePendulumY, 0);
    hero.facing = hero.targetHeading = 0;
    const int32_t health = hero.health;
    bool knocked = false;
    for (int f = 0; f < 60 && !knocked; f++) {
        playFrame();
        knocked = hero.facing == ((pendulum.heading + 2048) & 4095);
    }
    EXPECT_TRUE(knocked);
    EXPECT_EQ(hero.health, health);

    // In the zone a bomb is dropped beside him: its glow grows on the
    // ground, it falls onto it and blasts.
    teleport(kSampleBombZoneX, kSampleBombZoneY, 0);
    playFrame();
    FallingBomb* bomb = level().fallingBombs[0];
    ASSERT_NE(bomb, nullptr);
    ASSERT_EQ(bomb->active, 1);
    const int32_t before = hero.health;
    int32_t glowFrames = 0, fallFrames = 0, lastHeight = INT32_MAX;
    bool fellDown = true;
    for (int f = 0; f < 60 && bomb->active; f++) {
        playFrame();
        if (bomb->fuse > 0) glowFrames++;
        if (bomb->fuse > 0 && bomb->fuse < bomb->fuseTotal * 70 / 100) {
            fallFrames++;
            fellDown = fellDown && bomb->height < lastHeight;
            lastHeight = bomb->height;
        }
    }
    EXPECT_GT(glowFrames, 20);
    EXPECT_GT(fallFrames, 15);
    EXPECT_TRUE(fellDown);
    EXPECT_LE(bomb->fuse, 0);
    EXPECT_EQ(bomb->height, bomb->groundZ);
    EXPECT_EQ(bomb->active, 0);
    EXPECT_LT(hero.health, before);

    // At the chest the prompt shows; the action key walks him to its
    // waypoint and he opens it.
    hero.setHealth(hero.maxHealth());
    teleport(kSampleChestX, kSampleChestY - 100, 0);
    playFrame();
    EXPECT_EQ(chest.state, kChestHeroNear);
    tapKey(0x38, 1);
    for (int f = 0; f < 40 && chest.state != kChestHeroOpening; f++) playFrame();
    ASSERT_EQ(chest.state, kChestHeroOpening);
    // He opens it from the spot in front of it, facing it.
    EXPECT_EQ(chest.usePoint.x, kSampleChestX);
    EXPECT_EQ(chest.usePoint.y, kSampleChestY - 90);
    EXPECT_NEAR(fixedToWorld(hero.physPosition.y), kSampleChestY - 90, 1);
    EXPECT_EQ(hero.facing, (atan2Fixed(0, 1) + 1024) & 4095);
    auto flying = [&] {
        int32_t n = 0;
        for (int32_t i = 15; i < 35; i++)
            n += level().propPool->props[i].isLive() && level().propPool->props[i].state == kPropFlyToPoint ? 1 : 0;
        return n;
    };
    const int32_t flyingBefore = flying();
    const uint16_t collected = gGame->progress->collectedTotal;
    // The end of his opening pose lifts the lid.
    for (int f = 0; f < 120 && chest.state != kChestOpen; f++) playFrame();
    EXPECT_EQ(chest.state, kChestOpen);
    EXPECT_EQ(flying(), flyingBefore + 5);
    saveDisplay("sample_level_objects.bmp");
    // Out of the fan they fly into him.
    for (int f = 0; f < 60 && gGame->progress->collectedTotal < collected + 5; f++) playFrame();
    EXPECT_EQ(gGame->progress->collectedTotal, collected + 5);
}

// The lane of props on the east side: the hero runs north into the jar,
// which breaks and drops loot that shows itself at its stamps and flies
// to him; past the collectibles, which he collects; through the volume,
// which pushes him east; and past the checkpoint marker, which fades and
// saves the checkpoint.
TEST_F(SamplePlayTest, TheHeroRunsThroughTheLaneOfProps) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    PropPool& pool = *level().propPool;
    Prop* jar = nullptr;
    Prop* marker = nullptr;
    for (int32_t i = 0; i < level().listCounts[kListProps]; i++) {
        Prop* p = static_cast<Prop*>(level().lists[kListProps][i]);
        if (p->classMask == kPropJar && p->x == kPropLane && p->y == kLaneJarY) jar = p;
        if (p->classMask == kPropCheckpoint) marker = p;
    }
    ASSERT_NE(jar, nullptr);
    ASSERT_NE(marker, nullptr);
    Prop* snake = nullptr;
    std::vector<Prop*> crates;
    for (int32_t i = 0; i < level().listCounts[kListProps]; i++) {
        Prop* p = static_cast<Prop*>(level().lists[kListProps][i]);
        if (p->classMask == kPropSnake) snake = p;
        if (p->itemIndex >= 0 && (p->classMask == kPropFallingCrate || p->classMask == kPropCarriable)) crates.push_back(p);
    }
    ASSERT_NE(snake, nullptr);
    EXPECT_EQ(crates.size(), 2u);
    // The row of collectibles came into play with the first frame, within
    // 20 m of the hero along x; they wait for him.
    playFrame();
    bool liveBefore[kPoolPropCount];
    for (int32_t i = 0; i < kPoolPropCount; i++) liveBefore[i] = pool.props[i].isLive();
    int32_t waiting = 0;
    for (int32_t i = kPoolCollectibleFirst; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++)
        waiting += pool.props[i].isLive() && pool.props[i].x == kPropLane;
    EXPECT_EQ(waiting, static_cast<int32_t>(std::size(kCollectibleRow)));

    int16_t at[3] = {kPropLane, kLaneStartY, 0};
    ScriptCommand teleport{kOpTeleportHero, 3, at};
    ASSERT_TRUE(runHeroCommand(level(), kOpTeleportHero, ScriptArgs{&teleport}));
    const uint16_t currency = gGame->progress->currency;
    keyDown(kUpKey);
    int brokeAt = -1, markerFadedAt = -1;
    bool snakeRose = false;
    int32_t xBeforePush = 0;
    // The loot: each pickup's stamp and the tick count when it showed.
    struct Loot {
        int32_t slot;
        uint32_t stamp;
        int shownAt = -1;
        uint32_t shownTick = 0;
        bool collected = false;
    };
    std::vector<Loot> loot;
    for (int f = 0; f < 80 && !HasFatalFailure(); f++) {
        playFrame();
        const Hero& h = *level().hero;
        if (brokeAt < 0 && jar->state != kPropIdle) {
            brokeAt = f;
            EXPECT_TRUE(jar->flags & kEntityTakenOut);
            for (int32_t i = 0; i < kPoolPropCount; i++)
                if (!liveBefore[i] && pool.props[i].isLive() && pool.props[i].state == kPropWaiting)
                    loot.push_back(Loot{i, static_cast<uint32_t>(pool.props[i].timer)});
        }
        for (Loot& l : loot) {
            const Prop& p = pool.props[l.slot];
            if (l.shownAt < 0 && p.isLive() && p.state != kPropWaiting) {
                l.shownAt = f;
                l.shownTick = platform::tickCount();
                EXPECT_EQ(p.fadeLevel, kFadeOpaque);
            }
            if (l.shownAt < 0) {
                EXPECT_EQ(p.fadeLevel, 0) << "unseen while it waits";
            }
            if (l.shownAt >= 0 && !p.isLive()) l.collected = true;
        }
        if (h.y < kPushY - 100) xBeforePush = h.x;
        if (markerFadedAt < 0 && marker->state == kPropFadeOut) markerFadedAt = f;
        snakeRose = snakeRose || snake->state == kPropSnakeRaised;
        // The jar ahead, the collectibles behind it and the snake's basket to the left.
        if (f == 3) saveDisplay("sample_props_lane.bmp");
    }
    keyUp(kUpKey);
    playFrame();

    ASSERT_GE(brokeAt, 0) << "the jar broke";
    EXPECT_FALSE(jar->isLive()) << "its debris faded away";
    ASSERT_FALSE(loot.empty());
    EXPECT_LT(loot[0].slot, kPoolHealthCount) << "a health pickup first";
    for (size_t k = 0; k < loot.size(); k++) {
        SCOPED_TRACE(k);
        // Each shows once the clock passes its stamp, 800 ms after the one before, and flies to him.
        if (k > 0) {
            EXPECT_EQ(loot[k].stamp, loot[k - 1].stamp + 800);
        }
        ASSERT_GE(loot[k].shownAt, 0);
        EXPECT_GT(loot[k].shownTick, loot[k].stamp);
        EXPECT_LE(loot[k].shownTick, loot[k].stamp + 2 * kFrameMs);
        EXPECT_TRUE(loot[k].collected);
    }
    // Every collectible of the row, and the loot's.
    EXPECT_GE(gGame->progress->currency, currency + std::size(kCollectibleRow));
    EXPECT_EQ(gGame->progress->currency - currency, gGame->progress->collectedTotal);
    // The volume pushed him east off the lane.
    EXPECT_LT(std::abs(xBeforePush - kPropLane), 10);
    EXPECT_GT(level().hero->x, kPropLane + 100);
    // The snake rose as he ran past within 5 m; the crates rest on the
    // ground with their boxes; the trap opened and waits armed.
    EXPECT_TRUE(snakeRose);
    for (const Prop* crate : crates) {
        EXPECT_EQ(crate->state, kPropIdle);
        EXPECT_EQ(crate->collisionLinked, 1);
    }
    ASSERT_EQ(level().shootableTrapCount, 1);
    EXPECT_EQ(level().shootableTraps[0]->state, kTrapArmed);
    EXPECT_EQ(level().listCounts[kListStaticObstacles], 1);
    // The marker faded and its script saved the checkpoint.
    ASSERT_GE(markerFadedAt, 0);
    EXPECT_FALSE(marker->isLive());
    EXPECT_EQ(gGame->progress->hasFullLevelSave(), 1);
}

// The unlock pages and the shop over level 1: the first page with every
// entry locked, the second page, then the shop, which refuses the health
// upgrade without coins and sells it for 100 granted ones. The pages, the
// shop, the refusal and the purchase are left in sample_unlocks.bmp,
// sample_shop.bmp, sample_shop_refused.bmp and sample_shop_purchase.bmp.
TEST_F(SamplePlayTest, TheUnlockPagesAndTheShopSellAHealthLevel) {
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
TEST_F(SamplePlayTest, LevelFourteenPlaysARoundOfTheInterrogation) {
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
TEST_F(SamplePlayTest, LevelFifteenPlaysARoundOfTheUncoverGame) {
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

// Level 1's guard and townsman stand in the square's east half, set up
// with their looks, bodies and the guard's sword. Far from the hero along
// x they hold still in the state they were made in; when he comes over
// they think: they take up their stand and its animation plays, and when
// he leaves they hold still again. A frame of the two ahead of him is left
// in sample_play_characters.bmp.
TEST_F(SamplePlayTest, TheGuardAndTheTownsmanThinkWhenTheHeroComesNear) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* guard = npcPlacedAt(kSquareGuardX, kSquareGuardY);
    Npc* civilian = npcPlacedAt(kSquareCivilianX, kSquareCivilianY);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(civilian, nullptr);
    struct Expected {
        Npc* npc;
        int32_t type, kind, look;
    };
    const Expected both[] = {{guard, kSquareGuardType, kNpcSwordGuard, 1}, {civilian, kSquareCivilianType, kNpcCivilian, 3}};
    for (const Expected& e : both) {
        SCOPED_TRACE(e.type);
        EXPECT_TRUE(e.npc->isLive());
        EXPECT_EQ(e.npc->npcType, e.type);
        EXPECT_EQ(e.npc->classMask, e.kind);
        EXPECT_EQ(e.npc->variant, e.look);
        EXPECT_GT(e.npc->meshCount, 0);
        EXPECT_GT(e.npc->health, 0);
        EXPECT_NE(e.npc->controller, nullptr);
        // Far from the hero's start: made, and still.
        EXPECT_EQ(e.npc->nearHero, 0);
        EXPECT_EQ(e.npc->state, kNpcCreated);
    }
    EXPECT_EQ(guard->attachmentCount, kNpcAttachmentSlots);
    EXPECT_EQ(civilian->variant, 3);

    // He comes over, south of both, and faces north along their line.
    teleportHero(3500, 150, 0);
    ASSERT_FALSE(HasFatalFailure());
    // The frame's drawing finds them near; the next tick they think.
    playFrame();
    playFrame();
    std::vector<int32_t> times;
    for (const Expected& e : both) {
        EXPECT_EQ(e.npc->nearHero, 1);
        EXPECT_NE(e.npc->state, kNpcCreated) << e.type;
        EXPECT_FALSE(isDeadOrDyingState(e.npc->state)) << e.type;
        ASSERT_NE(e.npc->animation, nullptr);
        times.push_back(e.npc->animation->time);
    }
    for (int f = 0; f < 20; f++) playFrame();
    saveDisplay("sample_play_characters.bmp");
    for (size_t i = 0; i < 2; i++) EXPECT_NE(both[i].npc->animation->time, times[i]) << both[i].type;

    // He goes back west: they hold still where they are.
    teleportHero(1000, 1300, 0);
    ASSERT_FALSE(HasFatalFailure());
    playFrame();
    times.clear();
    std::vector<int32_t> states;
    for (const Expected& e : both) {
        EXPECT_EQ(e.npc->nearHero, 0);
        times.push_back(e.npc->animation->time);
        states.push_back(e.npc->state);
    }
    for (int f = 0; f < 10; f++) playFrame();
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(both[i].npc->animation->time, times[i]) << both[i].type;
        EXPECT_EQ(both[i].npc->state, states[i]) << both[i].type;
    }
}

// Level 1's two sword guards walk their route: each comes to the far end,
// waits and plays the route's animation. A guard who sees the hero draw
// his sword calls the combat group, which gathers and draws (the frame is
// left in sample_play_guard_draws.bmp); with the hero out of sight, after
// 121 ticks unseen the guard walks home and patrols again, unaware.
TEST_F(SamplePlayTest, TheGuardsPatrolFightTheHeroTheySeeAndWalkHomeWhenHeHides) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* guards[] = {npcPlacedAt(kSquareGuardX, kSquareGuardY), npcPlacedAt(kRouteNodeX, kRouteNodeY)};
    for (Npc* guard : guards) {
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(guard->classMask, kNpcSwordGuard);
        ASSERT_NE(guard->controller, nullptr);
        EXPECT_EQ(guard->controller->kind(), kControllerPatrol);
    }
    // Near enough for them to think, and out of their sight.
    teleportHero(3100, 300, 0);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t startY[] = {guards[0]->y, guards[1]->y};
    bool waited[] = {false, false}, swapped[] = {false, false};
    for (int f = 0; f < 900 && !(waited[0] && waited[1] && swapped[0] && swapped[1]); f++) {
        playFrame();
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(guards[i]->controller->kind(), kControllerPatrol);
            waited[i] = waited[i] || guards[i]->state == kNpcScriptedWait;
            swapped[i] = swapped[i] || std::abs(guards[i]->y - startY[i]) > 300;
        }
    }
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(swapped[i]) << i << " walks the route";
        EXPECT_TRUE(waited[i]) << i << " waits at its end";
    }

    // He stands where the first guard looks as the guard walks.
    Npc* guard = guards[0];
    for (int f = 0; f < 600 && guard->state != kNpcWalk; f++) {
        playFrame();
    }
    ASSERT_EQ(guard->state, kNpcWalk);
    bool placed = false;
    for (int32_t a = 0; a < 4096 && !placed; a += 256) {
        const int32_t px = guard->x + static_cast<int32_t>(250 * std::sin(a * 3.14159265 / 2048));
        const int32_t py = guard->y + static_cast<int32_t>(250 * std::cos(a * 3.14159265 / 2048));
        if (guard->perceive(px, py, guard->z, 0) != 1) continue;
        teleportHero(px, py, guard->z);
        placed = true;
    }
    ASSERT_TRUE(placed);
    // He draws his sword in the guard's sight and steps toward him.
    gGame->keyDownEvents |= ActionButtonTable[kRowSword];
    bool grouped = false, drawn = false;
    for (int f = 0; f < 300 && !(grouped && drawn); f++) {
        if (f == 10) keyDown(kRightKey);
        if (f == 14) keyUp(kRightKey);
        playFrame();
        grouped = guard->controller && guard->controller->kind() == kControllerCombatGroup;
        drawn = grouped && guard->weaponDrawn;
    }
    EXPECT_TRUE(grouped) << "the guard who sees him calls the group";
    EXPECT_TRUE(drawn) << "and draws";
    saveDisplay("sample_play_guard_draws.bmp");

    // Up on a roof beyond the north wall he is out of their sight: 121 ticks
    // unseen send the guard home, and there he patrols again, unaware.
    teleportHero(3650, 5175, 560);
    ASSERT_FALSE(HasFatalFailure());
    int32_t unseen = 0;
    for (int f = 0; f < 1500 && guard->controller && guard->controller->kind() == kControllerCombatGroup; f++) {
        auto* group = static_cast<CombatGroupController*>(guard->controller);
        const int32_t i = group->indexOf(guard);
        if (i >= 0) unseen = std::max(unseen, group->slots[i].unseenTicks);
        playFrame();
    }
    ASSERT_NE(guard->controller, nullptr);
    EXPECT_EQ(guard->controller->kind(), kControllerPatrol);
    EXPECT_GT(unseen, 120) << "it gives up only once it has missed him 121 ticks";
    EXPECT_EQ(guard->awareness, 0);
    const int32_t x = guard->x, y = guard->y;
    bool moved = false;
    for (int f = 0; f < 900 && !moved; f++) {
        playFrame();
        moved = std::abs(guard->x - x) + std::abs(guard->y - y) > 100;
    }
    EXPECT_TRUE(moved) << "it patrols again";
    EXPECT_EQ(guard->controller->kind(), kControllerPatrol);
}

// Level 1's crowd: three townsfolk stand on their patrols until the hero
// steps into the gathering zone; then they run to the area's spots and, on
// them, gesture at him, facing his way (the frame is left in
// sample_play_crowd.bmp). In the second zone the crowd disperses: they are
// back on their patrols at once and walk home to where they stood.
TEST_F(SamplePlayTest, TheCrowdGathersAtItsSpotsGesturesAtTheHeroAndDispersesAgain) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* people[3];
    for (int i = 0; i < 3; i++) {
        people[i] = npcPlacedAt(kCrowdX[i], kCrowdY[i]);
        ASSERT_NE(people[i], nullptr) << i;
        EXPECT_EQ(people[i]->classMask, kNpcCivilian);
        ASSERT_NE(people[i]->controller, nullptr);
        EXPECT_EQ(people[i]->controller->kind(), kControllerPatrol);
    }
    AreaController* area = nullptr;
    for (int32_t i = 0; i < level().areaControllerCount; i++) {
        const LevelItem* it = level().areaControllers[i]->item();
        if (it && it->x == kCrowdAreaX && it->y == kCrowdAreaY) area = level().areaControllers[i];
    }
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->kind(), kControllerAreaReact);
    EXPECT_EQ(area->slotCount, 3);
    // Near them, in neither zone: they keep to their patrols.
    teleportHero(kGatherZoneX + 500, kGatherZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 20; f++) playFrame();
    EXPECT_EQ(area->mode, kAreaDispersed);
    for (Npc* npc : people) EXPECT_EQ(npc->controller->kind(), kControllerPatrol);

    teleportHero(kGatherZoneX, kGatherZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    const auto onSpot = [&](int i) {
        const int64_t dx = people[i]->x - (kCrowdAreaX + kCrowdSpotDx[i]);
        const int64_t dy = people[i]->y - (kCrowdAreaY + kCrowdSpotDy[i]);
        return dx * dx + dy * dy <= 30 * 30;
    };
    const auto gesturing = [&](const Npc* npc) {
        const int32_t id = npc->currentAnimationId();
        return npc->state == kNpcScriptedAnimation && (id == 56 || id == 57);
    };
    bool ran[3] = {}, all = false;
    for (int f = 0; f < 300 && !all; f++) {
        playFrame();
        all = true;
        for (int i = 0; i < 3; i++) {
            ran[i] = ran[i] || people[i]->state == kNpcRun;
            all = all && onSpot(i) && gesturing(people[i]);
        }
    }
    EXPECT_EQ(area->mode, kAreaGatheredAll);
    EXPECT_EQ(area->memberCount, 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(people[i]->controller, area);
        EXPECT_TRUE(ran[i]) << "it runs to its spot";
        EXPECT_TRUE(onSpot(i));
        EXPECT_TRUE(gesturing(people[i]));
        // It faces the hero's side: he lies ahead of it.
        const int64_t ahead = static_cast<int64_t>(sinFixed(people[i]->heading)) * (hero()->x - people[i]->x) -
                              static_cast<int64_t>(cosFixed(people[i]->heading)) * (hero()->y - people[i]->y);
        EXPECT_GT(ahead, 0);
    }
    for (int f = 0; f < 6; f++) playFrame();
    saveDisplay("sample_play_crowd.bmp");

    // The second zone disperses them: back to their patrols, home again.
    teleportHero(kDisperseZoneX, kDisperseZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    playFrame();
    EXPECT_EQ(area->mode, kAreaDispersed);
    EXPECT_EQ(area->memberCount, 0);
    for (Npc* npc : people) {
        ASSERT_NE(npc->controller, nullptr);
        EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
        EXPECT_FALSE(gesturing(npc));
    }
    bool home = false;
    for (int f = 0; f < 400 && !home; f++) {
        playFrame();
        home = true;
        for (int i = 0; i < 3; i++) {
            const int64_t dx = people[i]->x - kCrowdX[i], dy = people[i]->y - kCrowdY[i];
            home = home && dx * dx + dy * dy <= 50 * 50;
        }
    }
    EXPECT_TRUE(home) << "they walk back to where they stood";
    for (Npc* npc : people) EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
}

// The end zones lead through level 1's three missions into level 2, whose
// story shows first, and through its second mission, which has a story
// too, to its last. Back on the main menu the level select starts that
// mission again from level 2's second cell; its end is the end of the
// game: the closing screen, then the main menu on new game and the
// progress in "data.sav". The level select and the closing screen are
// left in sample_level_select.bmp and sample_end_of_game.bmp.
TEST_F(SamplePlayTest, TheEndZonesLeadIntoLevelTwoAndItsLastEndsTheGame) {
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

// With the pad's right held from 1.5 m west of the low wall, the jump key is
// tapped as a player would, whenever the hero stands stopped at a wall or
// hangs: he climbs onto the low wall, runs off its far side, catches the
// ledge of the wall beyond from his jump, and with the next tap vaults
// onto its top. Each grab holds the box the probes found; the hang is left
// in sample_play_hang_frame.bmp.
TEST_F(SamplePlayTest, TheHeroVaultsOntoTheLowWallAndClimbsTheLedge) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    teleportHero(150, 3875, 0);
    faceHero(90);
    for (int f = 0; f < 5; f++) playFrame();
    const int32_t lowTop = 100 * 65536 / 100, ledgeTop = 220 * 65536 / 100;
    keyDown(kRightKey);
    std::vector<int32_t> states;
    int32_t lastX = h->x, jumpFrames = 0;
    bool onLowWall = false, onLedgeWall = false, hangSaved = false;
    for (int f = 0; f < 150 && !onLedgeWall; f++) {
        const bool stopped = (h->state == HeroRun && h->x == lastX) || h->state == HeroHang;
        if (jumpFrames == 0 && stopped) {
            keyDown(kJumpKey);
            jumpFrames = 1;
        } else if (jumpFrames > 0 && ++jumpFrames > 3) {
            keyUp(kJumpKey);
            jumpFrames = 0;
        }
        lastX = h->x;
        playFrame();
        if (states.empty() || states.back() != h->state) states.push_back(h->state);
        const bool standing = h->state == HeroStand || h->state == HeroRun;
        if (h->state == HeroClimbOntoBeam) {
            ASSERT_NE(h->standingNode, nullptr);
            EXPECT_EQ(h->standingNode->maxZ, lowTop);
        }
        if (h->state == HeroHang) {
            ASSERT_NE(h->standingNode, nullptr);
            EXPECT_EQ(h->standingNode->maxZ, ledgeTop);
            EXPECT_EQ(h->physPosition.z, ledgeTop - 123863) << "his hands on the edge";
            if (!hangSaved) saveDisplay("sample_play_hang_frame.bmp");
            hangSaved = true;
        }
        onLowWall = onLowWall || (standing && h->z == 100);
        onLedgeWall = standing && h->z >= 215 && h->x > 600 && h->x < 800;
    }
    keyUp(kRightKey);
    keyUp(kJumpKey);
    EXPECT_TRUE(onLowWall);
    EXPECT_TRUE(onLedgeWall);
    // The climb onto the low wall, then the hang and the vault.
    const auto at = [&](int32_t state) { return std::find(states.begin(), states.end(), state) - states.begin(); };
    EXPECT_LT(at(HeroClimbOntoBeam), at(HeroHang));
    EXPECT_LT(at(HeroHang), at(HeroVaultUp));
    EXPECT_LT(at(HeroVaultUp), static_cast<std::ptrdiff_t>(states.size()));
}

// On the terrace with the walk key and the pad's right held, the hero
// walks onto the beam and along it, balancing, to the pillar at its end.
TEST_F(SamplePlayTest, TheHeroWalksTheBeam) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    teleportHero(1900, 2500, 100);
    for (int f = 0; f < 5; f++) playFrame();
    keyDown(kWalkKey);
    keyDown(kRightKey);
    int32_t balancing = 0, fromX = 0, toX = 0;
    for (int f = 0; f < 100 && h->x < 2850; f++) {
        playFrame();
        if (h->state != HeroBalance) continue;
        ASSERT_NE(h->standingNode, nullptr);
        EXPECT_EQ(h->standingNode->kind, 4);
        EXPECT_EQ(h->z, 100);
        if (!balancing++) fromX = h->x;
        toX = h->x;
    }
    keyUp(kRightKey);
    keyUp(kWalkKey);
    EXPECT_GT(balancing, 20);
    EXPECT_LT(fromX, 2300);
    EXPECT_GT(toX, 2700);
    EXPECT_GE(h->x, 2850) << "on the pillar";
    EXPECT_EQ(h->z, 100);
    // Down the beam stands the guard. He is the hook's lock-on target once
    // the level allows the lock-on, as the levels from 7 on do (level 1
    // does not); the context key throws the hook at him.
    Npc* guard = sampleGuard();
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->isLive());
    EXPECT_EQ(guard->classMask, kNpcSwordGuard);
    playFrame();
    EXPECT_EQ(h->targetSlots[4], nullptr);
    h->areaFlag = 1;
    playFrame();
    EXPECT_EQ(h->targetSlots[4], guard);
    EXPECT_EQ(level().promptIconRequested, 20);
    tapKey(kContextKey, 1);
    EXPECT_EQ(h->state, HeroGrapple);
    EXPECT_EQ(h->grappleTarget, guard);
    EXPECT_EQ(h->ropeAnchor, &h->grappleAnchor);
}

// The thrower on the terrace: the hero comes from the square's south side
// and runs north at it. While he is 9 m away or more it runs at him; from
// 7 to 9 m it stands, takes a projectile into its hand and throws it at
// him. The throw is left in sample_play_thrower.bmp.
TEST_F(SamplePlayTest, TheThrowerRunsAtTheHeroFromAfarAndThrowsFromSevenToNineMetres) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* thrower = npcPlacedAt(kTerraceThrowerX, kTerraceThrowerY);
    ASSERT_NE(thrower, nullptr);
    EXPECT_EQ(thrower->classMask, kNpcThrower);
    EXPECT_GT(thrower->meshCount, 0);
    ASSERT_NE(thrower->controller, nullptr);
    EXPECT_EQ(thrower->controller->kind(), kControllerThrower);
    EXPECT_EQ(thrower->z, kTerraceThrowerZ) << "up on the terrace";
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    auto apart = [&] {
        const double dx = h->x - thrower->x, dy = h->y - thrower->y;
        return std::sqrt(dx * dx + dy * dy);
    };
    teleportHero(kTerraceThrowerX, 200, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 3; f++) playFrame();
    // He runs north until he is 11 m away, and stops.
    bool ranAtHim = false;
    const int32_t startY = thrower->y;
    keyDown(kUpKey);
    for (int f = 0; f < 200 && apart() > 1100; f++) {
        playFrame();
        ranAtHim = ranAtHim || (thrower->state == kNpcRun && apart() >= 900 && thrower->moveTarget.y < startY);
    }
    keyUp(kUpKey);
    EXPECT_LE(apart(), 1100);
    EXPECT_TRUE(ranAtHim) << "it runs at him while he is far";
    // It comes on until it stands within throwing range, takes one into
    // its hand and throws it at him.
    bool held = false, thrown = false;
    double heldAt = 0;
    for (int f = 0; f < 300 && !thrown; f++) {
        Entity* inHand = thrower->heldObject;
        playFrame();
        if (thrower->state == kNpcHoldProjectile && thrower->heldObject && !held) {
            held = true;
            heldAt = apart();
        }
        thrown = held && inHand && !thrower->heldObject && inHand->isLive();
        if (thrown) saveDisplay("sample_play_thrower.bmp");
    }
    EXPECT_TRUE(held) << "it takes a projectile";
    EXPECT_GE(heldAt, 698) << "from 7 m on";
    EXPECT_LT(heldAt, 900) << "within 9 m";
    EXPECT_TRUE(thrown) << "and throws it";
    EXPECT_EQ(thrower->controller->kind(), kControllerThrower);
}

namespace {

// The 6 key: it draws the hero's sword, and with the sword drawn it strikes.
constexpr uint32_t kSwordKey = 0x36;
// The arrows: the level's second spare group of props.
constexpr int32_t kArrowGroup = 1;

// The first flying arrow of the level's arrow group, or null.
Prop* flyingArrow(Level& level) {
    const SparePropGroup& arrows = level.spareProps[kArrowGroup];
    Entity** props = level.lists[kListProps];
    for (int32_t k = 0; props && k < arrows.count; k++) {
        Entity* e = props[arrows.first + k];
        if (e && (e->flags & kEntityLive)) return static_cast<Prop*>(e);
    }
    return nullptr;
}

}  // namespace

// Once the hero has walked into the watch zone east of the guard down the
// beam, the guard watches him: the hero walks on into his sight, and the
// guard, growing suspicious, looks round and, still seeing him, calls the
// combat group. The hero draws with the sword key and waits; the guard
// draws, comes over and strikes first. Then the hero answers with the
// sword key as a player would, until the guard falls, dies and fades from
// the square. A frame of the fight is left in sample_play_guard_fight.bmp.
TEST_F(SamplePlayTest, TheBeamGuardNoticesTheHeroWalkingInAndFallsToHisSword) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* guard = sampleGuard();
    ASSERT_NE(guard, nullptr);
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(guard->hearingRule, 0);
    teleportHero(kGuardWatchZoneX, kGuardWatchZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 3; f++) playFrame();
    EXPECT_EQ(guard->hearingRule, kGuardWatchHearingRule);
    EXPECT_EQ(guard->perceive(h->x, h->y, h->z, 0), 0) << "out of his sight yet";

    // North-west, walking, toward him.
    keyDown(kWalkKey);
    keyDown(kLeftKey);
    keyDown(kUpKey);
    bool suspicious = false, walkedInSight = true;
    int f = 0;
    for (; f < 200 && !(guard->controller && guard->controller->kind() == kControllerCombatGroup); f++) {
        playFrame();
        if (f > 5 && h->state != HeroWalk) walkedInSight = false;
        if (guard->awareness == 1 && !suspicious) {
            suspicious = true;
            EXPECT_EQ(guard->perceive(h->x, h->y, h->z, 0), 1) << "he sees him";
            EXPECT_EQ(guard->state, kNpcLookAround);
        }
    }
    keyUp(kLeftKey);
    keyUp(kUpKey);
    keyUp(kWalkKey);
    EXPECT_TRUE(suspicious);
    EXPECT_TRUE(walkedInSight) << "the hero only walked";
    ASSERT_NE(guard->controller, nullptr);
    ASSERT_EQ(guard->controller->kind(), kControllerCombatGroup) << f;
    EXPECT_EQ(guard->awareness, 2);

    // The hero draws and stands; the guard draws and strikes first.
    playFrame();
    tapKey(kSwordKey, 1);
    bool guardDrew = false;
    for (f = 0; f < 300 && guard->state != kNpcPairedMove; f++) {
        playFrame();
        guardDrew = guardDrew || guard->state == kNpcDrawingSword;
    }
    EXPECT_TRUE(h->weaponDrawn);
    EXPECT_TRUE(guardDrew);
    ASSERT_EQ(guard->state, kNpcPairedMove) << "the guard attacks";
    EXPECT_EQ(h->opponent, guard);
    const int32_t before = h->health;
    for (f = 0; f < 30 && guard->state == kNpcPairedMove; f++) playFrame();
    EXPECT_EQ(h->health, before - 10) << "his first move's hit";

    // The hero's strokes, a press every six ticks, until the guard falls.
    int32_t hits = 0, lastHealth = guard->health;
    bool saved = false;
    for (f = 0; f < 600 && guard->health > 0; f++) {
        if (f % 6 == 0) keyDown(kSwordKey);
        if (f % 6 == 1) keyUp(kSwordKey);
        playFrame();
        if (guard->health < lastHealth) hits++;
        lastHealth = guard->health;
        if (!saved && guard->state == kNpcHitReaction && h->state == HeroFightFirstMove && hits > 0) {
            saveDisplay("sample_play_guard_fight.bmp");
            saved = true;
        }
    }
    keyUp(kSwordKey);
    EXPECT_LE(guard->health, 0);
    EXPECT_GT(hits, 2) << "more than a blow or two";
    EXPECT_TRUE(saved);
    EXPECT_TRUE(isDeadOrDyingState(guard->state));
    EXPECT_GT(h->health, 0);
    for (f = 0; f < 200 && guard->isLive(); f++) playFrame();
    EXPECT_FALSE(guard->isLive()) << "dead and faded";
    EXPECT_EQ(guard->state, kNpcCorpse);
}

namespace {

// The 9 key: with the sword drawn it swings.
constexpr uint32_t kSwingKey = 0x39;
// The sword's ends: the hand that holds it and the blade's tip.
constexpr int32_t kBladeBase = 1, kBladeTip = 6;
// How far a corner of the trail may lie from the nearest place the blade's
// ends passed through in the swing, in world units.
constexpr int64_t kTrailReach = 2;

// The triangles of one trail mesh as the renderer is handed them, the frame
// still drawn as it is.
struct TrailCapture {
    const Triangle* first = nullptr;
    const Triangle* end = nullptr;
    PolygonFunction draw = nullptr;
    int32_t triangles = 0;
    std::vector<Vec3> corners;
};
TrailCapture gTrailCapture;

void captureTrailTriangle(Renderer& r, Triangle& t) {
    TrailCapture& c = gTrailCapture;
    if (&t >= c.first && &t < c.end) {
        c.triangles++;
        for (const TriangleCorner& corner : t.corners)
            c.corners.push_back(Vec3{corner.vertex->modelX, corner.vertex->modelY, corner.vertex->modelZ});
    }
    c.draw(r, t);
}

// A blade end as the hero holds it now, in world units.
Vec3 bladeEnd(Hero& h, int32_t tag) {
    h.animation->computePose();
    BoneMatrix b{};
    h.animation->tagLocalMatrix(b, 0, tag, 8);
    return h.heldPoint(Vec3{b.m[9] >> 8, b.m[10] >> 8, b.m[11] >> 8});
}

int64_t distanceBetween(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<int64_t>(std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

}  // namespace

// Beside the guard on the pillar the hero draws (6) and swings (9): in
// every frame of the swing the trail is drawn as one quad a live segment,
// and every corner lies where the blade's ends passed in this swing. A
// second swing elsewhere draws nothing of the first.
TEST_F(SamplePlayTest, TheSwordTrailStaysOnTheSwordsPath) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->swordTrail, nullptr);
    ASSERT_NE(level().renderer, nullptr);
    Renderer& r = *level().renderer;
    const Triangle* triangles = h->swordTrail->mesh->subMeshes[0];
    gTrailCapture = TrailCapture{};
    gTrailCapture.first = triangles;
    gTrailCapture.end = triangles + h->swordTrail->mesh->triangleCounts[0];
    gTrailCapture.draw = r.primitiveTable[0];
    r.primitiveTable[0] = captureTrailTriangle;

    const struct {
        const char* where;
        int32_t x, y;
    } swings[] = {
        {"on the pillar beside the guard", kSampleGuardX - 200, kSampleGuardY},
        {"in the watch zone", kGuardWatchZoneX, kGuardWatchZoneY},
    };
    for (const auto& swing : swings) {
        SCOPED_TRACE(swing.where);
        teleportHero(swing.x, swing.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 10; f++) playFrame();
        if (!h->weaponDrawn) {
            tapKey(kSwordKey, 1);
            for (int f = 0; f < 40; f++) playFrame();
        }
        ASSERT_TRUE(h->weaponDrawn);
        ASSERT_FALSE(h->isAttackAnimationPlaying());
        std::vector<Vec3> path;
        int32_t swingFrames = 0, drawnFrames = 0;
        keyDown(kSwingKey);
        for (int f = 0; f < 60 && (swingFrames == 0 || h->isAttackAnimationPlaying()); f++) {
            gTrailCapture.triangles = 0;
            gTrailCapture.corners.clear();
            playFrame();
            if (f == 0) keyUp(kSwingKey);
            if (!h->isAttackAnimationPlaying()) continue;
            swingFrames++;
            path.push_back(bladeEnd(*h, kBladeBase));
            path.push_back(bladeEnd(*h, kBladeTip));
            EXPECT_EQ(gTrailCapture.triangles, 2 * h->swordTrail->liveSegments) << "frame " << f;
            drawnFrames += gTrailCapture.triangles > 0;
            int64_t farthest = 0;
            for (const Vec3& corner : gTrailCapture.corners) {
                int64_t nearest = INT64_MAX;
                for (const Vec3& p : path) nearest = std::min(nearest, distanceBetween(corner, p));
                farthest = std::max(farthest, nearest);
            }
            EXPECT_LE(farthest, kTrailReach) << "frame " << f;
        }
        EXPECT_GT(swingFrames, 5);
        EXPECT_EQ(drawnFrames, swingFrames - 1) << "every frame after the first";
    }
    r.primitiveTable[0] = gTrailCapture.draw;
}

// The archer on the north wall holds still while the hero is away. Once
// the hero stands on the ground in front of the wall, the archer raises
// his bow from his back to his hand and shoots: the arrow leaves the wall
// above the archer's feet, flies down at the hero and hits him. A frame
// with the arrow in flight is left in sample_play_arrow.bmp.
TEST_F(SamplePlayTest, TheArcherOnTheNorthWallShootsTheHeroBelow) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* archer = npcPlacedAt(kArcherAreaX, kArcherAreaY);
    ASSERT_NE(archer, nullptr);
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(archer->classMask, kNpcProvokableGuard);
    EXPECT_EQ(archer->y, kArcherY);
    EXPECT_EQ(archer->z, kArcherZ) << "on the wall's top";
    ASSERT_GT(archer->attachmentCount, 0);
    const int32_t onTheBack = archer->attachmentBones[0];
    for (int f = 0; f < 20; f++) playFrame();
    EXPECT_EQ(archer->state, kNpcIdle) << "the hero is far";
    EXPECT_EQ(flyingArrow(level()), nullptr);

    teleportHero(kArcherAreaX, kArcherAreaY, 0);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t before = h->health;
    bool raised = false, inHand = false, saved = false;
    std::vector<Vec3> flight;
    for (int f = 0; f < 150 && h->health == before; f++) {
        playFrame();
        raised = raised || archer->state == kNpcArcherRaise;
        inHand = inHand || archer->attachmentBones[0] != onTheBack;
        if (const Prop* arrow = flyingArrow(level())) {
            flight.push_back(Vec3{arrow->x, arrow->y, arrow->z});
            if (!saved && arrow->y < archer->y) {
                saveDisplay("sample_play_arrow.bmp");
                saved = true;
            }
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(inHand) << "the bow in his hand";
    EXPECT_TRUE(saved);
    ASSERT_FALSE(flight.empty()) << "an arrow flew";
    EXPECT_EQ(flight.front().x, archer->x);
    EXPECT_EQ(flight.front().y, archer->y) << "off the wall";
    EXPECT_GT(flight.front().z, kArcherZ);
    // It leaves on the tick after the shot, then comes down at him.
    for (size_t i = 1; i < flight.size(); i++) {
        EXPECT_LE(flight[i].y, flight[i - 1].y) << "toward the hero";
        EXPECT_LE(flight[i].z, flight[i - 1].z) << "and down";
    }
    ASSERT_GT(flight.size(), 2u);
    EXPECT_LT(flight.back().y, flight.front().y);
    EXPECT_LT(flight.back().z, flight.front().z);
    EXPECT_LT(h->health, before) << "it hit him";
    EXPECT_EQ(flyingArrow(level()), nullptr) << "and is spent";
}
