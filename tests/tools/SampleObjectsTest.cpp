// The level objects and props of level 1 as the hero meets them: the rope,
// the lift, the pendulum, the bomb, the chest, and the lane of props.
#include "tools/sampledata/SampleObjects.h"
#include "tools/sampledata/SampleProps.h"

#include "actors/npc/Npc.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/Rope.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/TreasureChest.h"
#include "characters/Character.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "frontend/Progress.h"
#include "graphics/scene/ModelObject.h"
#include "level/EntityList.h"
#include "level/collision/CollisionMath.h"
#include "tests/tools/SamplePlayTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The play fixture under this file's name, which a filter by it finds.
class SampleObjectsTest : public SamplePlayTest {};

// The level's objects as the hero meets them: the rope sways, and swings
// with him on it; the lift carries him up; the pendulum passes over him
// and knocks him back when he jumps up into it; the bomb that the zone
// drops glows, falls and blasts beside him; the chest opens and throws
// five collectibles. A frame of the swing is left in sample_rope.bmp, the
// one after the chest opens in sample_level_objects.bmp.
TEST_F(SampleObjectsTest, TheHeroMeetsTheLevelObjects) {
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
    // He jumps off and lands, once the rope's notice is read and closed:
    // the rope is free again.
    closeNotice();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(hero.state, HeroOnRope) << "the press that closes the notice is no jump";
    tapKey(kJumpKey);
    EXPECT_NE(hero.state, HeroOnRope);
    for (int f = 0; f < 200 && !(hero.state == HeroStand && hero.onGroundByte); f++) playFrame();
    EXPECT_EQ(hero.state, HeroStand);
    EXPECT_EQ(hero.heldRope, nullptr);
    EXPECT_EQ(rope.holder, nullptr);

    // Under the pendulum its board swings over his head; jumping up into
    // it he is knocked back, unhurt: turned away from its swing.
    teleport(kSamplePendulumX, kSamplePendulumY, 0);
    hero.facing = hero.targetHeading = 0;
    const int32_t health = hero.health;
    auto knockedBack = [&] { return hero.facing == ((pendulum.heading + 2048) & 4095); };
    bool knocked = false;
    for (int f = 0; f < 60 && !knocked; f++) {
        playFrame();
        knocked = knockedBack();
    }
    EXPECT_FALSE(knocked) << "standing under it";
    for (int jump = 0; jump < 10 && !knocked; jump++) {
        keyDown(kJumpKey);
        keyUp(kJumpKey);
        for (int f = 0; f < 30 && !knocked && !(f > 3 && hero.state == HeroStand && hero.onGroundByte); f++) {
            playFrame();
            knocked = knockedBack();
        }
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
TEST_F(SampleObjectsTest, TheHeroRunsThroughTheLaneOfProps) {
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

}  // namespace
