// Every mission of the sample levels saved and loaded again over its level,
// and saved straight after: the records of the level's state come back
// byte for byte.
//
// Loaded again through the loading steps, at the mission's start and after
// the hero has run and jumped a while among the characters of the town:
// saved again, the level's state comes back but for what a restore gives
// back otherwise (SampleSaveFixture names it).
//
// A hurt hero comes back with the health he was saved with, and one whose
// maximum a harder difficulty lowered under his health at that maximum.
//
// Started again as the checkpoint question starts it, after the objects
// went about their business and a script changed the pendulums' swing: the
// level objects' records (the prop pool, the props, the platforms and the
// pendulums) read back to the very bytes they were saved with.
#include "tests/tools/SampleSaveFixture.h"

#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/files/MemoryStream.h"
#include "frontend/Progress.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelData.h"
#include "tools/sampledata/SampleObjects.h"

#include <algorithm>
#include <vector>

namespace {

// Frames the hero plays between the two saves, jumping now and then.
constexpr int kFramesPlayed = 60;
constexpr int kSaveJumpPeriod = 15;
constexpr int32_t kPendulumItemType = 14;
// The loading screen's fade as the checkpoint question starts it.
constexpr int32_t kLoadFadeStart = -16;

class SampleSaveTest : public SampleSaveFixture {
protected:
    // A save, the mission loaded again from it and saved once more.
    void expectTheSameBytesBack(const char* when) {
        SCOPED_TRACE(when);
        const Bytes saved = saveNow();
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        expectTheLevelStateBack(saved, saveNow());
    }

    // Level 1's first mission, the hero put past the outskirts' east edge
    // on the ground of nothing, 10 m below the town, and left to settle.
    void standPastTheEastEdge() {
        bootToTheMainMenu();
        ASSERT_FALSE(HasFatalFailure());
        startMission(1, 0);
        expectPlaying(1, 0);
        ASSERT_FALSE(HasFatalFailure());
        teleportHero(7440, 2000, -1000);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 30 && !HasFatalFailure(); f++) playFrame();
    }

    // The objects' records, in the order the level's save writes them.
    Bytes objectRecords() {
        Bytes bytes(kSaveBufferSize);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (level().propPool) level().propPool->save(out);
        writeListRecords(out, {kListProps, kListPlatforms, kListPendulums});
        EXPECT_FALSE(out.failed());
        bytes.resize(static_cast<size_t>(out.tell()));
        return bytes;
    }

    // A level script's change of every pendulum's swing, so that their
    // records carry one.
    void changeThePendulums() {
        const LevelData& data = level().levelData;
        for (int16_t i = 0; i < data.itemCount; i++) {
            if (data.items[i].type != kPendulumItemType) continue;
            int16_t args[4] = {i, 25, 30, 400};
            ScriptCommand swing{kOpPendulumSwing, 4, args};
            ASSERT_TRUE(runObjectCommand(level(), kOpPendulumSwing, ScriptArgs{&swing}));
        }
    }

    // As the checkpoint question does it: the level is cleared and loads
    // again from the save; play has not yet gone on.
    void startAgainFromTheSave() {
        Game* g = gGame;
        Level& l = level();
        l.nextLevel = static_cast<uint8_t>(g->currentLevel);
        l.nextEntry = static_cast<uint8_t>(g->currentMission);
        l.restartedAfterDeath = 1;
        g->resetLevel(false, true);
        g->checkpointRestart = 1;
        MainMenuScreen::returnTo(g);
        g->screenStack.push(g, createZeroed<LoadingScreen>(g, 1, kLoadFadeStart, 1));
        runUntil<GameplayScreen>(200);
    }
};

TEST_F(SampleSaveTest, EveryMissionsSaveRestoresToTheSameBytes) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t levelNumber : {1, 2})
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            SCOPED_TRACE(testing::Message() << "level " << levelNumber << " mission " << mission);
            startMission(levelNumber, mission);
            expectPlaying(levelNumber, mission);
            ASSERT_FALSE(HasFatalFailure());

            expectTheSameBytesBack("at the start");
            ASSERT_FALSE(HasFatalFailure());
            const Vec3 start = level().hero->physPosition;
            keyDown(kUpKey);
            for (int f = 0; f < kFramesPlayed && !HasFatalFailure(); f++) {
                if (f % kSaveJumpPeriod == kSaveJumpPeriod - 1) {
                    keyDown(kJumpKey);
                    keyUp(kJumpKey);
                }
                playFrame();
            }
            keyUp(kUpKey);
            playFrame();
            ASSERT_TRUE(onTop<GameplayScreen>());
            EXPECT_NE(level().hero->physPosition.y, start.y) << "he ran from his start";
            expectTheSameBytesBack("after a run");
            ASSERT_FALSE(HasFatalFailure());

            gGame->leaveLevel();
            MainMenuScreen::returnTo(gGame);
        }
}

TEST_F(SampleSaveTest, TheHeroOnTheMovingLiftComesBackOnIt) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    startMission(1, 0);
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(level().listCounts[kListPlatforms], 0);
    const auto lift = [&] { return static_cast<MovingPlatform*>(level().lists[kListPlatforms][0]); };
    const int32_t bottom = lift()->current.z;
    teleportHero(kSampleLiftX, kSampleLiftY, 0);
    ASSERT_FALSE(HasFatalFailure());
    // On the slab until it has risen a little way.
    for (int f = 0; f < 200 && lift()->current.z < bottom + worldToFixed(50) && !HasFatalFailure(); f++) playFrame();
    ASSERT_GE(lift()->current.z, bottom + worldToFixed(50));
    ASSERT_EQ(level().hero->standingNode, lift()->box) << "he rides the lift";
    expectTheSameBytesBack("on the lift");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level().hero->standingNode, lift()->box);
}

// His health as the game leaves it: after a hit, and above his maximum once
// the in-game options' harder difficulty has lowered it (the difficulty
// menu sets the progress record's difficulty and nothing else), which
// comes back at the maximum.
TEST_F(SampleSaveTest, AHurtHeroComesBackWithHisHealthAndOneAboveHisMaximumAtIt) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    startMission(2, 0);
    expectPlaying(2, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gGame->progress->difficulty, 0);
    ASSERT_EQ(level().hero->maxHealth(), 300);
    level().hero->takeDamage(-20, kDamagePlain);
    playFrame();
    ASSERT_EQ(level().hero->health, 280);
    expectTheSameBytesBack("hurt");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level().hero->health, 280);

    level().hero->setHealth(300);
    gGame->progress->difficulty = 1;
    playFrame();
    ASSERT_EQ(level().hero->maxHealth(), 200);
    ASSERT_EQ(level().hero->health, 300);
    expectTheSameBytesBack("above his maximum");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level().hero->health, 200);
}

// Loaded while the level restarts after his death, as a restart and every
// continue load it, his health comes back topped up: to his maximum on the
// easiest difficulty, to half of it where he is below half on the others,
// and as it was above half; saved again, the block holds that health.
TEST_F(SampleSaveTest, LoadedAfterHisDeathTheHeroComesBackToppedUp) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    startMission(2, 0);
    expectPlaying(2, 0);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        uint8_t difficulty;
        int32_t maximum, health, back;
    } cases[] = {{0, 300, 100, 300}, {1, 200, 60, 100}, {1, 200, 150, 150}, {2, 100, 49, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << int{c.difficulty} << ", health " << c.health);
        gGame->progress->difficulty = c.difficulty;
        ASSERT_EQ(level().hero->maxHealth(), c.maximum);
        level().hero->setHealth(c.health);
        playFrame();
        ASSERT_EQ(level().hero->health, c.health);
        const Bytes saved = saveNow();
        level().restartedAfterDeath = 1;
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(level().hero->health, c.back);
        expectTheLevelStateBack(saved, saveNow(), true);
        ASSERT_FALSE(HasFatalFailure());
        level().restartedAfterDeath = 0;
    }
}

TEST_F(SampleSaveTest, EveryMissionsObjectsReadBackAsTheyWereSaved) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t levelNumber : {1, 2}) {
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            SCOPED_TRACE(testing::Message() << "level " << levelNumber << " mission " << mission);
            startMission(levelNumber, mission);
            expectPlaying(levelNumber, mission);
            ASSERT_FALSE(HasFatalFailure());
            const Bytes fresh = objectRecords();
            // The hero runs north past what stands there while the objects
            // go about their business.
            changeThePendulums();
            ASSERT_FALSE(HasFatalFailure());
            keyDown(kUpKey);
            for (int f = 0; f < 60; f++) playFrame();
            keyUp(kUpKey);
            for (int f = 0; f < 20; f++) playFrame();
            ASSERT_TRUE(onTop<GameplayScreen>());

            ASSERT_EQ(level().saveGame(false, true), 1);
            ASSERT_EQ(gGame->progress->hasFullLevelSave(), 1);
            const Bytes saved = objectRecords();
            EXPECT_NE(saved, fresh) << "play changed the objects";
            startAgainFromTheSave();
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(objectRecords(), saved);

            gGame->leaveLevel();
            MainMenuScreen::returnTo(gGame);
        }
    }
}

}  // namespace

TEST_F(SampleSaveTest, ABombSetDownOnTheGroundOfNothingPastTheEastEdgeComesBackEveryFrame) {
    // Past the outskirts' east edge at 65 m the hero sets a bomb down on
    // the ground of nothing: it lies at his feet until it blasts, and every
    // frame's save brings the level back as it was.
    ASSERT_NO_FATAL_FAILURE(standPastTheEastEdge());
    Hero* h = level().hero;
    ASSERT_EQ(h->physPosition.z, kNoGround);
    ASSERT_EQ(h->state, HeroStand);
    h->itemCounts[3] = 1;
    h->selectWeapon(3, 1);
    ASSERT_TRUE(h->startItemThrow(HeroPlaceItem, 345));
    const auto bomb = [&] {
        return static_cast<Prop*>(level().lists[kListProps][level().spareProps[3].first]);
    };
    bool setDown = false;
    for (int f = 0; f < 600 && bomb()->isLive() && !HasFatalFailure(); f++) {
        playFrame();
        if (!setDown && level().hero->carriedObject) continue;
        if (!setDown) {
            EXPECT_EQ(bomb()->state, kPropIdle);
            EXPECT_EQ(bomb()->z, fixedToWorld(kNoGround)) << "it lies on the ground of nothing";
        }
        setDown = true;
        // Its first frames at rest, a stretch of its wait, and its last
        // frames before the blast.
        if ((f > 30 && f < 125) || (f > 145 && bomb()->timer > 5)) continue;
        expectTheSameBytesBack("the bomb set down");
    }
    EXPECT_TRUE(setDown);
    EXPECT_FALSE(bomb()->isLive()) << "it blasted";
}

TEST_F(SampleSaveTest, ABombOrFireballThrownFarBelowTheEastEdgeAndTheNextOneSetDownComeBackEveryFrame) {
    // Past the outskirts' east edge the hero stands on the ground of nothing
    // and throws: the bomb or fireball falls far below the town before it
    // blasts at its range, and a fireball's blast plays there. The next one
    // he takes into his hand is the same spare, still where that flight
    // ended. Every frame's save of the blast, of the one in his hand and of
    // the one set down brings the level back as it was.
    constexpr int32_t kBombs = 3, kFireballs = 4, kFireballBlastGroup = 6;
    ASSERT_NO_FATAL_FAILURE(standPastTheEastEdge());
    // A load builds the level, and its hero, afresh.
    const auto hero = [&] { return level().hero; };
    ASSERT_EQ(hero()->physPosition.z, kNoGround);
    const auto prop = [&](int32_t group) {
        return static_cast<Prop*>(level().lists[kListProps][level().spareProps[group].first]);
    };
    // Another throw waits for the spares and the blasts to be out of play.
    const auto anyOut = [&] {
        for (int32_t group = kBombs; group <= kFireballBlastGroup; group++)
            if (prop(group)->isLive()) return true;
        return false;
    };
    for (int32_t item : {kBombs, kFireballs}) {
        SCOPED_TRACE(item == kBombs ? "bombs" : "fireballs");
        for (int f = 0; f < 600 && (anyOut() || hero()->state != HeroStand) && !HasFatalFailure(); f++) playFrame();
        ASSERT_EQ(hero()->state, HeroStand);
        hero()->itemCounts[item] = 2;
        hero()->selectWeapon(item, 1);
        const auto spare = [&] { return prop(item); };
        const auto blast = [&] { return prop(kFireballBlastGroup); };

        ASSERT_TRUE(hero()->startItemThrow(HeroThrowItem, 295));
        int32_t lowest = 0, blastFrames = 0;
        for (int f = 0; f < 300 && (anyOut() || hero()->state != HeroStand) && !HasFatalFailure(); f++) {
            playFrame();
            if (spare()->isLive()) lowest = std::min(lowest, spare()->z);
            // Its first frames: a load starts its animation again.
            if (!blast()->isLive() || ++blastFrames > 3) continue;
            expectTheSameBytesBack("the blast far below");
        }
        ASSERT_FALSE(spare()->isLive()) << "it blasted";
        EXPECT_LT(lowest, fixedToWorld(kNoGround) - 2400) << "more than a prop's reach below the ground of nothing";
        if (item == kFireballs) {
            EXPECT_GT(blastFrames, 0) << "the blast played";
        }
        ASSERT_EQ(hero()->state, HeroStand);

        ASSERT_TRUE(hero()->startItemThrow(HeroPlaceItem, 345));
        int heldFrames = 0;
        for (int f = 0; f < 80 && hero()->carriedObject && !HasFatalFailure(); f++) {
            heldFrames++;
            expectTheSameBytesBack("in his hand");
            playFrame();
        }
        EXPECT_GT(heldFrames, 0);
        ASSERT_EQ(hero()->carriedObject, nullptr) << "he set it down";
        // A bomb lies there until its fuse burns down; a fireball set
        // down blasts at once.
        for (int f = 0; f < 3 && !HasFatalFailure(); f++) {
            expectTheSameBytesBack("set down");
            playFrame();
            if (!spare()->isLive()) continue;
            EXPECT_EQ(spare()->state, kPropIdle);
            EXPECT_EQ(spare()->z, fixedToWorld(kNoGround)) << "it lies on the ground of nothing";
        }
        EXPECT_EQ(spare()->isLive(), item == kBombs);
    }
}
