// The staged loading of a level from its archive: what each step and
// stage makes, the scenery's models, the start-up scripts, and the codes
// of a damaged archive.
#include "actors/controllers/AreaController.h"
#include "actors/objects/PropPool.h"
#include "graphics/Camera.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/scene/ModelObject.h"
#include "level/PositionHistory.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "tests/level/LevelRuntimeFixture.h"

#include <cstring>
#include <functional>

namespace {

using LevelLoadingTest = LevelRuntimeTest;

// Sets the model and the position; any other field keeps what ScenePlacement starts with. The
// coordinates are whole units, which the placed prop holds in sixteenths: an x of 10 is found as
// 160 in its transform.
ScenePlacement placementOf(uint16_t model, int16_t x, int16_t y, int16_t z) {
    ScenePlacement p;
    p.model = model;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Writes an archive for level 3 with one mission, loads it through loadSteps, and checks the
// results in the order of the steps and stages that make them. When a check fails, its group tells
// which step to look at.
TEST_F(LevelLoadingTest, LoadsAWholeLevelStepByStep) {
    // The placements below ask for models 50 and 1, but 1 is not listed here: step 4 shows model
    // 16 in its place, so 16 is what the library needs.
    writeLevelModels({{16, keyframeModelStream(1)}, {50, keyframeModelStream(3)}});

    MissionContent mission;
    mission.collision.boxes.push_back(CollisionBlock::Box{0, metres(10), 0, metres(10), 0, metres(1)});
    mission.placements = {placementOf(50, 10, 20, 30), placementOf(1, -5, 0, 7), placementOf(50, 0, 0, 0)};
    Item start = itemOf(6, 300, 400, 100);
    // A start-up zone: flag bit 1, not disabled; its script stores 77.
    Item startUp = zone(0x2, 600, 400, 0, 10, 10, 0, 0);
    mission.data.items = {itemOf(0), start, startUp};
    mission.data.scripts = {scriptOf({Command{143, {77}}})};
    LevelFileLayout layout = wholeLevelLayout({mission});
    // Entries of 3, 0 and 1 bytes. The empty one in the middle begins and ends at the same offset,
    // and has to come out as size 0 without shifting the entry after it.
    layout.rawBlocks = {Bytes{0xA0, 0xA1, 0xA2}, Bytes{}, Bytes{0xB0}};
    putLevel(3, layout);

    ASSERT_EQ(loadSteps(), 0) << failedAt;
    Level& l = level();
    // Step 0.
    EXPECT_EQ(l.cameraDistances[1], 1200);
    EXPECT_EQ(l.cameraLookAhead[0], -400);
    EXPECT_EQ(l.cameraMode, 0);
    ASSERT_NE(l.alarm, nullptr);
    EXPECT_EQ(l.alarm->timer, 0);
    EXPECT_NE(l.propPool, nullptr);
    ASSERT_NE(l.positionHistory, nullptr);
    EXPECT_EQ(l.positionHistory->lastState, -1);
    // Step 1: the raw entries, sized by their offsets.
    ASSERT_EQ(l.rawBlockCount, 3);
    EXPECT_EQ(l.rawBlockSizes[0], 3);
    EXPECT_EQ(l.rawBlockSizes[1], 0);
    EXPECT_EQ(l.rawBlockSizes[2], 1);
    EXPECT_EQ(l.rawBlocks[0][2], 0xA2);
    EXPECT_EQ(l.rawBlocks[2][0], 0xB0);
    // Step 2.
    EXPECT_NE(l.shadowModel, nullptr);
    for (ModelObject* m : l.checkpointModels) EXPECT_NE(m, nullptr);
    // Step 3: the fog colour 0x102030 in both forms, the collision world,
    // the placements and the level data.
    const uint32_t fog = 0x102030;
    // Packs the colour into 5 bits each, red lowest. For 0x102030, red 0x10 gives 2, green 0x20
    // gives 4 << 5 = 0x80 and blue 0x30 gives 0x1800, together 0x1882.
    EXPECT_EQ(renderer->fadeColour, ((fog >> 19) & 31) | ((fog >> 6) & 0x3E0) | (fog & 0xF8) << 7);
    // The spread form keeps red and blue where they were and moves green up to bits 21 to 25,
    // which leaves a gap between red and blue: 2 | 0x1800 | 0x800000 = 0x801802.
    EXPECT_EQ(renderer->fadeColourSpread, ((fog >> 19) & 31) | (fog & 0xF8) << 7 | (fog & 0xF800) << 10);
    EXPECT_EQ(renderer->fade.colourTo, static_cast<int32_t>(fog));
    EXPECT_EQ(renderer->fade.rangeStart, 6000);
    ASSERT_NE(l.collision, nullptr);
    EXPECT_EQ(l.collision->boxCount, 1);
    ASSERT_EQ(l.levelPropCount, 3);
    // Positions are held in sixteenths of a unit, so the placement at 10, 20, 30 becomes 160, 320,
    // 480.
    EXPECT_EQ(l.levelProps[0]->transform.m[9], 160);
    EXPECT_EQ(l.levelProps[0]->transform.m[10], 320);
    EXPECT_EQ(l.levelProps[0]->transform.m[11], 480);
    EXPECT_EQ(l.levelData.itemCount, 3);
    // Step 4: model 1 shows model 16, each prop tagged by its placement.
    EXPECT_EQ(l.levelProps[1]->idWord & 0xFFFF, 0x11u);
    EXPECT_EQ(l.levelProps[1]->partCount, 1);
    for (int32_t p = 0; p < 3; p++) {
        ASSERT_GT(l.levelProps[p]->partCount, 0) << p;
        // The tag is the placement's index plus one under the 0x800 bit: 0x801, 0x802 and 0x803
        // for the three props. Counting from one keeps the first prop's tag apart from the bare
        // bit.
        EXPECT_EQ(l.levelProps[p]->parts[0]->drawFlags & 0xFFF, 0x800u | (p + 1)) << p;
    }
    EXPECT_EQ(l.loadedLevel, 3);
    EXPECT_EQ(l.loadedMission, 0);
    // Stages: the hero at his start, turned to the start-up zone, the camera
    // controller, the effect texture of level 3, the start-up script run.
    ASSERT_NE(l.hero, nullptr);
    EXPECT_EQ(hero().x, 300);
    // The zone lies 600 - 300 = 300 away in x and 400 - 400 = 0 in y. A full turn is 4096, so 1024
    // adds a quarter turn, and the mask wraps the sum back into 0 to 4095.
    EXPECT_EQ(hero().heading, (atan2Fixed(300, 0) + 1024) & 4095);
    EXPECT_EQ(hero().levelStartMark, 5);
    EXPECT_NE(l.cameraController, nullptr);
    EXPECT_EQ(l.cutscenePlayer.level, &l);
    EXPECT_EQ(l.screenCentreX, 200);
    EXPECT_EQ(l.screenCentreY, 120);
    EXPECT_EQ(l.effectTexture, 81);
    // 77 can only have come from the start-up zone's script, so it also shows that the script ran
    // after the reset of scriptValue.
    EXPECT_EQ(l.scriptValue, 77);
    ASSERT_NE(l.vertexPool, nullptr);
    // The array is allocated 100 vertices longer than vertexPoolSize says, so the two numbers must
    // not be used for one another.
    EXPECT_EQ(vertexArrayCount(l.vertexPool), l.vertexPoolSize + 100);
}

// Models 60 and 50 alternate, so each is asked for a second time after the other has been loaded.
// That shows both the sharing within a model and what the library still holds at the end.
TEST_F(LevelLoadingTest, ScenerySharesAndDropsItsModels) {
    writeLevelModels({{50, keyframeModelStream(1)}, {60, keyframeModelStream(4)}});
    MissionContent mission;
    mission.placements = {placementOf(60, 0, 0, 0), placementOf(50, 1, 0, 0), placementOf(60, 2, 0, 0),
                          placementOf(50, 3, 0, 0)};
    putLevel(3, wholeLevelLayout({mission}));
    ASSERT_EQ(loadSteps(), 0) << failedAt;
    ObjectLibrary& library = level().objectLibrary;
    // The still model leaves the library once its props have it; the
    // animated one stays, loaded once for both of its props.
    EXPECT_EQ(library.findModel(50), nullptr);
    // Only the model itself is let go; the meshes of 50 stay in the library, where its props can
    // go on using them.
    EXPECT_NE(library.findMeshes(50), nullptr);
    EXPECT_NE(library.findModel(60), nullptr);
    for (int32_t p = 0; p < 4; p++) EXPECT_EQ(level().levelProps[p]->partCount, 1) << p;
    // Compares pointers, not contents: props 0 and 2 hold one mesh between them, so neither may
    // free it as its own.
    EXPECT_EQ(level().levelProps[0]->parts[0]->mesh, level().levelProps[2]->parts[0]->mesh);
}

// With a count of 0 the level data follows directly. The hero's y of 22 comes from the item in
// that data, and it would be wrong if reading began at any other offset.
TEST_F(LevelLoadingTest, MissionBlockWithoutPlacementsReadsTheLevelDataAfterTheCount) {
    LevelDataFile data;
    data.items = {itemOf(6, 11, 22, 33)};
    ASSERT_EQ(loadLevel(data), 0);
    EXPECT_EQ(level().levelPropCount, 0);
    EXPECT_EQ(level().levelProps, nullptr);
    EXPECT_EQ(hero().y, 22);
}

// Each row spoils one thing in an otherwise whole archive, so the code returned belongs to that
// fault alone. The damage is done either to the mission's content or, through rawBlock, to block 2
// after the archive's blocks have been built.
TEST_F(LevelLoadingTest, DamagedArchivesStopWithTheirCodes) {
    struct Case {
        const char* name;
        std::function<void(MissionContent&)> damage;
        Bytes rawBlock;  // block 2 as written, when not empty
        int32_t code;
    } cases[] = {
        {"mission block directory of two entries",
         [](MissionContent& m) { m.directory = directoryFor({Bytes{1}, Bytes{2}}); }, {}, -2},
        {"collision block that ends early", [](MissionContent& m) { m.collision.vertexCount = 30000; }, {}, -51},
        {"placements beyond the block", [](MissionContent& m) { m.placementCount = 40; }, {}, -11},
        {"level data without its tag", [](MissionContent& m) { m.data.tags[0] = "bx"; }, {}, -11},
        {"placed model missing from the library",
         [](MissionContent& m) { m.placements = {placementOf(77, 0, 0, 0)}; }, {}, -1},
        {"raw entries whose offsets descend", [](MissionContent&) {}, directoryBytes({0, 8, 4}), -8},
        {"raw entries beyond their block", [](MissionContent&) {}, directoryBytes({0, 4, 400}), -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionContent mission;
        c.damage(mission);
        std::array<Bytes, 5> blocks = levelBlocks(wholeLevelLayout({mission}));
        // The replaced directories break one rule each: in 0, 8, 4 the last offset falls back, and
        // in 0, 4, 400 it points past the end of the block.
        if (!c.rawBlock.empty()) blocks[2] = c.rawBlock;
        ASSERT_TRUE(writeFileBytes(folder.file("level03.bar"), barFile({blocks.begin(), blocks.end()})));
        // The game keeps an opened archive's record; this file is a new one.
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
        EXPECT_EQ(loadSteps(), c.code) << failedAt;
        // A load that stopped midway has already made part of the level; this lets it go before
        // the next row starts.
        level().clear(false);
    }
}

TEST_F(LevelLoadingTest, PlacementsAreCheckedAtTheSixteenBytesEachOneTakes) {
    // k placements written and a count of k + e, the level data after
    // them: room for k + e records of 14 bytes, not for k + e of 16.
    MissionContent mission;
    const int64_t dataBytes = static_cast<int64_t>(levelDataBytes(mission.data).size());
    // Picks e so that 16e exceeds the level data, and the smallest k for which records of 14 bytes
    // would fit. With 40 bytes of data, e = 3 and k = 1: four records take 56 bytes at 14 each,
    // just the 16 + 40 there are, but 64 at 16 each.
    const int64_t e = dataBytes / 16 + 1, k = std::max<int64_t>(0, (14 * e - dataBytes + 1) / 2);
    mission.placements.assign(static_cast<size_t>(k), placementOf(50, 0, 0, 0));
    mission.placementCount = static_cast<int32_t>(k + e);
    // These two guard the setup: should the size of the level data change so that the numbers no
    // longer separate 14 from 16, the test stops here and does not pass for the wrong reason.
    ASSERT_LE(14 * (k + e), 16 * k + dataBytes);
    ASSERT_GT(16 * (k + e), 16 * k + dataBytes);
    putLevel(3, wholeLevelLayout({mission}));
    EXPECT_EQ(loadSteps(), -11);
    // The failure belongs to step 3, the step that reads the placements, and it comes before any
    // prop has been made.
    EXPECT_EQ(failedAt, 3);
    EXPECT_EQ(level().levelPropCount, 0) << "nothing is made of records that are not there";
}

TEST_F(LevelLoadingTest, StepsNeedTheArchiveAndAMissionOfIt) {
    EXPECT_EQ(level().loadStep(0, 0), -1) << "no archive opened";
    putLevel(3, simpleLevelLayout(2));
    ASSERT_EQ(gGame->openLevelArchive(3), 0);
    // The archive has missions 0 and 1, so 2 is the first number past the end; -1 checks the lower
    // bound.
    for (int32_t mission : {-1, 2, 5}) EXPECT_EQ(level().loadStep(mission, 0), -100) << mission;
    // Numbers past the last step or stage do nothing and report success, so a caller gets no error
    // from counting too far.
    EXPECT_EQ(level().loadStep(1, 7), 0) << "a step above 4";
    EXPECT_EQ(level().loadStage(9), 0) << "a stage above 4";
}

TEST_F(LevelLoadingTest, ReloadOfTheSameMissionKeepsTheVertexPool) {
    ASSERT_EQ(loadLevel(LevelDataFile{}), 0);
    Vertex* pool = level().vertexPool;
    ASSERT_NE(pool, nullptr);
    // clear(true) is what lets the pool survive. The steps and stages are then run one by one, and
    // the pointer compared at the end shows that the pool was reused and not made afresh.
    level().clear(true);
    for (int32_t step = 0; step < 5; step++) ASSERT_EQ(level().loadStep(0, step), 0) << step;
    for (int32_t stage = 0; stage < 5; stage++) ASSERT_EQ(level().loadStage(stage), 0) << stage;
    EXPECT_EQ(level().vertexPool, pool);
}

// Loads the same mission three times and reads from scriptValue whether the start-up script ran: 5
// if it did, -1 if it did not.
TEST_F(LevelLoadingTest, SavedLevelStateRunsNoStartUpScripts) {
    LevelDataFile data;
    data.items = {itemOf(6), zone(0x2, 0, 0, 0, 10, 10, 0)};
    data.scripts = {scriptOf({Command{143, {5}}})};
    ASSERT_EQ(loadLevel(data), 0);
    EXPECT_EQ(level().scriptValue, 5);
    // A record of the progress only brings no level state back: the
    // start-up scripts still run.
    ASSERT_EQ(level().saveProgressOnly(), 1);
    ASSERT_EQ(loadSteps(), 0);
    EXPECT_EQ(level().scriptValue, 5);
    // A checkpoint of this level and mission restores its state instead.
    ASSERT_EQ(level().saveGame(false, true), 1);
    ASSERT_EQ(loadSteps(), 0);
    // The script would have stored 5 again, so -1, the value that clear leaves, shows that the
    // restored checkpoint took its place.
    EXPECT_EQ(level().scriptValue, -1);
}

// Health is raised to a floor that depends on the difficulty and is not lowered to it. On
// difficulty 1 the floor is 100: 10 and 99 become 100, while 100 and 150 stay as they are.
TEST_F(LevelLoadingTest, RestartAfterDeathTopsTheHeroUp) {
    struct Case {
        int difficulty, health, expected;
    } cases[] = {{0, 10, 300}, {1, 10, 100}, {1, 99, 100}, {1, 100, 100}, {1, 150, 150}, {2, 40, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.health);
        gGame->progress->difficulty = static_cast<uint8_t>(c.difficulty);
        putLevel(3, wholeLevelLayout({MissionContent{}}));
        ASSERT_EQ(gGame->openLevelArchive(3), 0);
        level().clear(false);
        for (int32_t step = 0; step < 5; step++) ASSERT_EQ(level().loadStep(0, step), 0);
        // Stops before stage 4, which does the topping up. By then the hero exists, so his health
        // and the restart flag can be set just before that stage runs.
        for (int32_t stage = 0; stage < 4; stage++) ASSERT_EQ(level().loadStage(stage), 0);
        level().restartedAfterDeath = 1;
        hero().health = c.health;
        ASSERT_EQ(level().loadStage(4), 0);
        EXPECT_EQ(hero().health, c.expected);
        level().restartedAfterDeath = 0;
    }
}

// Item 0 is the hero's start, items 1 to 4 have kinds 0, 1, 2 and 1, and item 5 has none. Kind 0
// gives a reacting controller and kind 1 a looking one; kind 2 gives none, so item 3 is absent
// from the bound list and four controllers remain.
TEST_F(LevelLoadingTest, AreaControllersAreMadeForTheirItems) {
    std::vector<Item> items = {itemOf(6, 0, 0, 0)};
    for (int16_t kind : {0, 1, 2, 1}) {
        Item area = itemOf(10);
        area.listA = {kind};
        items.push_back(area);
    }
    items.push_back(itemOf(10));  // no kind at all: a missing value reads 0
    // The last start-up zone turns the hero and snaps the camera's yaw.
    items.push_back(zone(0x2, 0, 500, 0, 10, 10, 0, 1));
    items.push_back(zone(0x2, 500, 0, 0, 10, 10, 0, 1));
    loadItems(items);
    ASSERT_EQ(level().areaControllerCount, 4);
    const int32_t kinds[] = {kControllerAreaReact, kControllerAreaLook, kControllerAreaLook, kControllerAreaReact};
    const int32_t bound[] = {1, 2, 4, 5};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(level().areaControllers[k]->kind(), kinds[k]) << k;
        EXPECT_EQ(level().areaControllers[k]->areaItem, bound[k]) << k;
    }
    // Taken from the second zone at 500, 0 and not from the first at 0, 500: the later one has the
    // last word.
    const int32_t heading = (atan2Fixed(500, 0) + 1024) & 4095;
    EXPECT_EQ(hero().heading, heading);
    const SmoothedValue& yaw = level().camera->yaw();
    // The yaw carries 10 fraction bits, hence the shift, and stands half a turn, 2048, from the
    // hero's heading. The remainder by 4096 lets the two differ by whole turns.
    EXPECT_EQ(((yaw.value >> 10) - (heading - 2048)) % 4096, 0);
    EXPECT_EQ(yaw.value & 1023, 0);
    // A target equal to the value, along with the immediate mode, shows that the camera is already
    // there and has nothing left to ease towards.
    EXPECT_EQ(yaw.target, yaw.value);
    EXPECT_EQ(yaw.mode, kSmoothImmediate);
}

}  // namespace

// The Level object is reused from one load to the next, so a field that loading forgets would
// carry over. Each field is given a value different from the one expected afterwards, so a reset
// that is left out shows up. A new field set during play belongs in both halves.
TEST_F(LevelLoadingTest, ANewLevelStartsWithNothingTheLastOneSet) {
    // What an earlier level's scripts, cutscenes and play set does not
    // carry into the next one.
    Level& l = level();
    l.orbitHeights[0] = 7;
    l.orbitHeights[1] = 8;
    l.orbitRadius = 9;
    l.orbitCentre[0] = 500;
    l.orbitSectors[3] = 1500;
    l.scriptFlagByte = 1;
    l.secondScriptFlagByte = 1;
    l.shakeFrames = 30;
    l.shakeAmplitude = 4;
    l.deferredHint = 1;
    l.suspendedItem = 3;
    l.resumeIndex = 2;
    l.levelEndCode = 1;
    l.levelEndCountdown = 9;
    l.cutscenePlayer.running = 1;
    l.cutscenePlayer.frameCounter = 40;
    l.heroGauge = 12;
    l.heroResetPending = 1;
    l.delayedScriptCountdown = 6;
    l.delayedScriptReload = 6;
    l.delayedScriptAtFullAlarm = 1;
    l.hitEffectFramesA[1] = 3;
    l.aimFlag = 1;
    l.flashIntensity = 9000;
    l.messageFrames = 20;
    l.counterPrompt.visible = 1;
    l.tutorialEventFrames = 8;
    loadItems({itemOf(6, 0, 0, 0)});
    // The orbit heights and radius go back to 100, 250 and 800, the values the constructor gives.
    // Zeroing the level would not be enough for them.
    EXPECT_EQ(l.orbitHeights[0], 100);
    EXPECT_EQ(l.orbitHeights[1], 250);
    EXPECT_EQ(l.orbitRadius, 800);
    EXPECT_EQ(l.orbitCentre[0], 0);
    EXPECT_EQ(l.orbitSectors[3], 0);
    EXPECT_EQ(l.scriptFlagByte, 0);
    EXPECT_EQ(l.secondScriptFlagByte, 0);
    EXPECT_EQ(l.shakeFrames, 0);
    EXPECT_EQ(l.shakeAmplitude, 0);
    EXPECT_EQ(l.deferredHint, 0);
    EXPECT_EQ(l.suspendedItem, 0);
    EXPECT_EQ(l.resumeIndex, 0);
    EXPECT_EQ(l.levelEndCode, 0);
    EXPECT_EQ(l.levelEndCountdown, 0);
    EXPECT_EQ(l.cutscenePlayer.running, 0);
    EXPECT_EQ(l.cutscenePlayer.record, nullptr);
    EXPECT_EQ(l.cutscenePlayer.frameCounter, 0);
    // The player's other fields are emptied, but its link to the level has to be set again after
    // that.
    EXPECT_EQ(l.cutscenePlayer.level, &l);
    EXPECT_EQ(l.heroGauge, 0);
    EXPECT_EQ(l.heroResetPending, 0);
    EXPECT_EQ(l.delayedScriptCountdown, 0);
    EXPECT_EQ(l.delayedScriptReload, 0);
    EXPECT_EQ(l.delayedScriptAtFullAlarm, 0);
    EXPECT_EQ(l.hitEffectFramesA[1], 0);
    EXPECT_EQ(l.aimFlag, 0);
    EXPECT_EQ(l.flashIntensity, 0);
    EXPECT_EQ(l.messageFrames, 0);
    EXPECT_EQ(l.counterPrompt.visible, 0);
    EXPECT_EQ(l.tutorialEventFrames, 0);
    // The reload after a failure is asked for before the clear.
    l.restartedAfterDeath = 1;
    loadItems({itemOf(6, 0, 0, 0)});
    // This flag is the exception: stage 4 reads it to top up the hero, so loading must not reset
    // it.
    EXPECT_EQ(l.restartedAfterDeath, 1);
}
