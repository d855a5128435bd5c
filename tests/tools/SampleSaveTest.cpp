// Every mission of the sample levels saved and loaded again over its level,
// and saved straight after: the records of the level's state come back
// byte for byte.
//
// Loaded again through the loading steps, at the mission's start and after
// the hero has run and jumped a while among the characters of the town,
// two parts are left out of the comparison: a restore settles the default
// camera on the restored hero, which rewrites the camera's two records and
// counts the hero's two camera lead counters afresh (they are put back as
// saved before the second save); and the progress record ahead of the
// level's state, which the start of a level keeps for itself.
//
// Started again as the checkpoint question starts it, after the objects
// went about their business and a script changed the pendulums' swing: the
// level objects' records (the prop pool, the props, the platforms and the
// pendulums) read back to the very bytes they were saved with.
#include "tests/tools/SamplePlayFixture.h"

#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "level/camera/CameraController.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelData.h"
#include "level/save/LevelSaveRecord.h"
#include "tools/sampledata/SampleObjects.h"

#include <vector>

namespace {

// Frames the hero plays between the two saves, jumping now and then.
constexpr int kFramesPlayed = 60;
constexpr int kSaveJumpPeriod = 15;
// After the camera's records: the cutscene byte (no cutscene runs), the
// two gauge words, the music hold and the mission record's six words.
constexpr size_t kAfterCamera = 1 + 8 + 2 + 24;
constexpr int32_t kPendulumItemType = 14;
// The loading screen's fade as the checkpoint question starts it.
constexpr int32_t kLoadFadeStart = -16;

class SampleSaveTest : public SamplePlayFixture {
protected:
    // The level block the last save committed.
    static Bytes committedBlock() {
        SaveBuffer& buffer = *gGame->saveBuffer;
        const uint8_t* body = buffer.record + kSaveRecordHeadSize;
        return Bytes(body, body + buffer.blockLength());
    }
    // The current mission saved now, as the game saves it.
    Bytes saveNow() {
        EXPECT_EQ(level().saveGame(false, true), 1);
        return committedBlock();
    }
    // Where the hero's record starts: after the header, the progress
    // record and the toggled boxes (a point and a byte each).
    size_t heroRecordAt() {
        LevelRecordScratch scratch;
        EXPECT_EQ(level().writeSave(&scratch.stream(), true, true), 1);
        return static_cast<size_t>(scratch.stream().tell()) + 4 + 13 * static_cast<size_t>(level().toggledBoxes.count);
    }
    // A save, the mission loaded again from it and saved once more.
    void expectTheSameBytesBack(const char* when) {
        SCOPED_TRACE(when);
        const Bytes saved = saveNow();
        const size_t from = heroRecordAt();
        const size_t cameraRecords = kCameraControllerRecordSize + kCameraRecordSize;
        ASSERT_GT(saved.size(), from + cameraRecords + kAfterCamera + SaveTrailer::kSize);
        const size_t to = saved.size() - SaveTrailer::kSize - kAfterCamera - cameraRecords;
        const int32_t turnCounter = level().hero->turnCounter, turnTimer = level().hero->turnTimer;
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        level().hero->turnCounter = turnCounter;
        level().hero->turnTimer = turnTimer;
        const Bytes again = saveNow();
        ASSERT_EQ(again.size(), saved.size());
        for (size_t i = from; i < to; i++) ASSERT_EQ(again[i], saved[i]) << "at byte " << i << " of " << from << ".." << to;
    }

    // The objects' records, in the order the level's save writes them.
    Bytes objectRecords() {
        Bytes bytes(kSaveBufferSize);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        Level& l = level();
        if (l.propPool) l.propPool->save(out);
        for (int32_t list : {kListProps, kListPlatforms, kListPendulums})
            for (int32_t i = 0; l.lists[list] && i < l.listCounts[list]; i++) {
                Entity* e = l.lists[list][i];
                if (!e) continue;
                if (list == kListProps) static_cast<Prop*>(e)->save(out);
                else if (list == kListPlatforms) static_cast<MovingPlatform*>(e)->save(out);
                else static_cast<Pendulum*>(e)->save(out);
            }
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
