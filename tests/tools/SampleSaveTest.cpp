// Every mission of the sample levels played a while, saved, and started
// again from that save as the checkpoint question starts it: the level
// objects' records (the prop pool, the props, the platforms and the
// pendulums) read back to the very bytes they were saved with.
#include "tests/tools/SamplePlayFixture.h"

#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "level/data/LevelData.h"

#include <vector>

namespace {

constexpr int32_t kPendulumItemType = 14;
// The loading screen's fade as the checkpoint question starts it.
constexpr int32_t kLoadFadeStart = -16;

class SampleSaveTest : public SamplePlayFixture {
protected:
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
