// The level object's construction, binding and teardown: the order in
// which clear lets go of everything, repeated clears, kept models and the
// ground hit that must not outlive its world.
#include "actors/npc/Npc.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/TreasureChest.h"
#include "core/SharedRuntime.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/scene/ModelObject.h"
#include "level/PositionHistory.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "tests/level/CollisionFixture.h"
#include "tests/level/LevelFixture.h"

namespace {

// Steps back from the first element to the start of the allocation, kHeaderSize bytes earlier.
// Arrays from allocVertexArray and allocCounted are handed out by their first element, but the
// block that gets freed starts at the header, so a trace given the element address would never
// match the free.
const void* countedBlock(const void* elements) { return static_cast<const uint8_t*>(elements) - counted::kHeaderSize; }

// Runs without the fixture, because it checks what the constructor itself sets. The Level is
// created with no arguments and still ends up bound to gGame, so gGame has to exist before the
// level is made.
TEST(LevelLifecycleConstructionTest, StartValuesAndBinding) {
    // Game is built by placement new in a plain block, so the end of the test has to call its
    // destructor by hand and then return the block with freeBlock.
    void* memory = allocPlain(sizeof(Game));
    ASSERT_NE(memory, nullptr);
    gGame = new (memory) Game;
    Level* level = createZeroed<Level>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->game, gGame);
    EXPECT_EQ(level->frameSurface, &gGame->frameSurface);
    EXPECT_EQ(level->levelData.owner, level);
    EXPECT_EQ(level->scriptValue, 0);
    // Mission 0 is a real mission, so the zero of cleared memory could not stand for "none
    // loaded"; -1 does that for both the level and the mission.
    EXPECT_EQ(level->loadedLevel, -1);
    EXPECT_EQ(level->loadedMission, -1);
    EXPECT_EQ(level->respawnPoint[0], 255);
    EXPECT_EQ(level->respawnPoint[2], 255);
    EXPECT_EQ(level->orbitHeights[0], 100);
    EXPECT_EQ(level->orbitHeights[1], 250);
    EXPECT_EQ(level->orbitRadius, 800);
    EXPECT_EQ(level->cameraLeadLimits[0], -100);
    EXPECT_EQ(level->cameraHeights[1], 2600);
    EXPECT_EQ(level->cameraBand, 150);
    EXPECT_EQ(level->cameraLookAhead[0], -400);
    EXPECT_EQ(level->cameraTuningChanged, 0);
    EXPECT_EQ(level->cameraAltChanged, 0);
    EXPECT_EQ(level->flashColour, 0xFFFFFF);
    EXPECT_EQ(level->delayedScript, -1);
    ASSERT_NE(level->crowdAttitudes, nullptr);
    // Three entries that add up to 3, for instance 1 + 1 + 1, show that the record was filled in
    // and not merely allocated as zeros.
    EXPECT_EQ(level->crowdAttitudes[0] + level->crowdAttitudes[1] + level->crowdAttitudes[2], 3);

    // Binding again without memory for the crowd record fails, and still
    // leaves no delayed script.
    level->delayedScript = 4;
    // A count of 0 makes the next allocation fail, which here is the one for the crowd record; -1
    // switches the failure off again, so that nothing later in the test runs into it.
    setAllocationFailureAfter(0);
    EXPECT_EQ(level->bindGame(gGame), -1);
    setAllocationFailureAfter(-1);
    // The pointer is null after the failure and does not still name the record of the first
    // binding, so destroying the level below meets no stale address.
    EXPECT_EQ(level->crowdAttitudes, nullptr);
    EXPECT_EQ(level->delayedScript, -1);
    // The level goes first because it points into the game, through game and frameSurface. gGame
    // is set to null last, so that nothing can reach the freed block through it.
    destroyZeroed(level);
    gGame->~Game();
    freeBlock(gGame);
    gGame = nullptr;
}

// The fixture under this file's name, which a filter by it finds.
class LevelLifecycleTest : public LevelTest {};

// Gives the level one example of each thing to be freed, names its address in the trace, and
// compares the order in which clear frees them with a fixed list. The setup follows the same order
// as the list, so a new owned object needs its place in both.
TEST_F(LevelLifecycleTest, ClearLetsGoInItsOrder) {
    Level& l = level();
    FreeTrace trace;
    // Each call makes a model of its own, so the holders below have distinct addresses and the
    // trace can tell them apart.
    ModelObject* (*model)() = [] { return createZeroed<ModelObject>(uint16_t{1}, 0); };

    l.weather = createZeroed<WeatherField>();
    trace.track(l.weather, "weather");
    l.footprints = createZeroed<FootprintTrail>();
    trace.track(l.footprints, "footprints");
    // Slot 7, like the icon, trail, bomb and checkpoint slots further down, is not the first of
    // its table, so clear has to pass over empty slots to reach it.
    l.screenQuads[7] = createZeroed<BillboardSet>();
    trace.track(l.screenQuads[7], "screen quad");
    l.cameraController = createZeroed<CameraController>(&l);
    trace.track(l.cameraController, "camera controller");
    l.propPool = createZeroed<PropPool>();
    trace.track(l.propPool, "prop pool");
    l.vertexPool = allocVertexArray(4);
    trace.track(countedBlock(l.vertexPool), "vertex pool");
    // Both entries stay null: clear walks two empty slots and then frees the array, which is the
    // one address tracked here.
    l.areaControllers = allocZeroedArray<AreaController*>(2);
    l.areaControllerCount = 2;
    trace.track(l.areaControllers, "area controllers");
    l.collision = createZeroed<CollisionWorld>();
    trace.track(l.collision, "collision world");
    l.lists[kListNpcs] = allocZeroedArray<Entity*>(2);
    l.lists[kListNpcs][1] = createZeroed<Npc>();
    l.listCounts[kListNpcs] = 2;
    trace.track(l.lists[kListNpcs][1], "character");
    trace.track(l.lists[kListNpcs], "character list");
    l.levelProps = allocZeroedArray<ModelObject*>(1);
    l.levelProps[0] = model();
    l.levelPropCount = 1;
    trace.track(l.levelProps[0], "level prop");
    trace.track(l.levelProps, "level props");
    l.levelData.block = static_cast<uint8_t*>(allocZeroed(16));
    trace.track(l.levelData.block, "level data");
    l.rawBlockCount = 1;
    // The size entry stays 0 although its block holds 8 bytes. The block is still expected in the
    // trace, so freeing it must not depend on the recorded size.
    l.rawBlockSizes = allocZeroedArray<int32_t>(1);
    l.rawBlocks = allocZeroedArray<uint8_t*>(1);
    l.rawBlocks[0] = static_cast<uint8_t*>(allocZeroed(8));
    trace.track(l.rawBlockSizes, "raw sizes");
    trace.track(l.rawBlocks[0], "raw block");
    trace.track(l.rawBlocks, "raw blocks");
    l.overheadIcons[4] = model();
    trace.track(l.overheadIcons[4], "overhead icon");
    l.alarm = createZeroed<AlarmState>();
    trace.track(l.alarm, "alarm");
    l.positionHistory = createZeroed<PositionHistory>();
    trace.track(l.positionHistory, "position history");
    l.trails[9] = createZeroed<TrailEffect>(int16_t{0});
    trace.track(l.trails[9], "trail");
    l.fallingBombs[1] = createZeroed<FallingBomb>();
    l.fallingBombs[1]->bomb = model();
    trace.track(l.fallingBombs[1]->bomb, "bomb model");
    trace.track(l.fallingBombs[1], "bomb");
    l.shootableTraps = allocZeroedArray<ShootableTrap*>(1);
    l.shootableTraps[0] = createZeroed<ShootableTrap>();
    l.shootableTraps[0]->effect = model();
    l.shootableTrapCount = 1;
    trace.track(l.shootableTraps[0]->effect, "trap model");
    trace.track(l.shootableTraps[0], "trap");
    trace.track(l.shootableTraps, "traps");
    l.treasureChests = allocCounted<TreasureChest>(1);
    // The marker belongs to the chest inside the counted array, so it has to be freed before the
    // block that holds the only pointer to it.
    l.treasureChests[0].marker = model();
    l.treasureChestCount = 1;
    trace.track(l.treasureChests[0].marker, "chest model");
    trace.track(countedBlock(l.treasureChests), "chests");
    l.shadowModel = model();
    trace.track(l.shadowModel, "shadow");
    l.checkpointModels[5] = model();
    trace.track(l.checkpointModels[5], "checkpoint model");
    ASSERT_EQ(l.createEmitters(), 0);
    // An effect has to be running before the clear; with none, the null entries of activeEffects
    // checked at the end would prove nothing.
    ASSERT_GE(l.spawnEffect(0, 0, 0), 0);

    // Values the teardown sets back.
    l.scriptValue = 5;
    l.cutsceneNumber = 3;
    l.respawnPoint[1] = 7;
    l.savedCountdown = 20;
    l.delayedScript = 2;
    l.frameCounter = 40;
    l.heroGaugeLimit = 9;
    l.messageBoxState = 1;
    l.timedEntryCount = 3;
    l.toggledBoxes.count = 6;
    l.groundHit.kind = kHitBox;
    gGame->progress->levelSpawnCount = 4;
    gGame->sharedRuntime->loadingStep = 3;
    // Flags 30 and 60 are to be dropped. Flag 61, right beside 60, is the control: it is set as
    // well and must still be 1 afterwards.
    gGame->needFlagsA[30] = gGame->needFlagsA[60] = gGame->needFlagsA[61] = 1;

    {
        // The recorder lives for this block alone, which keeps the frees of the fixture's own
        // teardown out of the compared order.
        FreeRecorder recording(trace);
        EXPECT_EQ(l.clear(false), 0);
    }
    // Contents come before their containers: the trap model, then the trap, then the array of
    // traps. Freed the other way round, the inner pointers would have to be read from memory
    // already given back.
    const std::vector<std::string> expected = {
        "weather",    "footprints",   "screen quad", "camera controller", "prop pool",     "vertex pool",
        "area controllers", "collision world", "character", "character list", "level prop", "level props",
        "level data", "raw sizes",    "raw block",   "raw blocks",        "overhead icon", "alarm",
        "position history", "trail",  "bomb model",  "bomb",              "trap model",    "trap",
        "traps",      "chest model",  "chests",      "shadow",            "checkpoint model"};
    EXPECT_EQ(trace.order, expected);

    EXPECT_EQ(l.scriptValue, -1);
    EXPECT_EQ(l.cutsceneNumber, -1);
    EXPECT_EQ(l.respawnPoint[1], 255);
    EXPECT_EQ(l.savedCountdown, -1);
    EXPECT_EQ(l.delayedScript, -1);
    EXPECT_EQ(l.frameCounter, 0);
    EXPECT_EQ(l.heroGaugeLimit, 0);
    EXPECT_EQ(l.messageBoxState, 0);
    EXPECT_EQ(l.timedEntryCount, 0);
    EXPECT_EQ(l.toggledBoxes.count, 0);
    // The setup above does not touch these two, so the checks say no more than that both stand at
    // -1 once clear is done.
    EXPECT_EQ(l.promptIconRequested, -1);
    EXPECT_EQ(l.promptIconShown, -1);
    EXPECT_EQ(l.groundHit.kind, kHitNone);
    EXPECT_EQ(gGame->progress->levelSpawnCount, 0);
    EXPECT_EQ(gGame->sharedRuntime->loadingStep, 0);
    EXPECT_EQ(gGame->needFlagsA[30] + gGame->needFlagsA[60], 0) << "the speakers' portraits are let go";
    EXPECT_EQ(gGame->needFlagsA[61], 1);
    // The emitters outlive every level; only their effects stop.
    ASSERT_NE(l.emitters[kEffectEmitterKind][0], nullptr);
    EXPECT_EQ(l.emitters[kEffectEmitterKind][0]->enabled, 0);
    for (ParticleEmitter* e : l.activeEffects) EXPECT_EQ(e, nullptr);
}

// Clears the same level three times. The first round frees; the other two meet what it left. A
// pointer not set to null would then be freed twice, and a count not set to 0 would send a loop
// through a null array.
TEST_F(LevelLifecycleTest, EveryFreeLeavesNothingBehind) {
    Level& l = level();
    l.lists[kListProps] = allocZeroedArray<Entity*>(3);
    l.listCounts[kListProps] = 3;
    // One entry of three is filled; clear has to destroy it and pass over the two null ones.
    l.lists[kListProps][0] = createZeroed<Npc>();
    l.levelProps = allocZeroedArray<ModelObject*>(2);
    l.levelPropCount = 2;
    l.rawBlockCount = 2;
    // No rawBlockSizes array is made to go with these blocks, and both entries are null, so clear
    // must cope with raw blocks that have no sizes beside them.
    l.rawBlocks = allocZeroedArray<uint8_t*>(2);
    l.shootableTraps = allocZeroedArray<ShootableTrap*>(4);
    l.shootableTrapCount = 4;
    l.treasureChests = allocCounted<TreasureChest>(2);
    l.treasureChestCount = 2;
    l.areaControllers = allocZeroedArray<AreaController*>(1);
    l.areaControllerCount = 1;
    l.vertexPool = allocVertexArray(10);
    l.vertexPoolSize = 10;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        EXPECT_EQ(l.clear(false), 0);
        for (int k = 0; k < kEntityListCount; k++) {
            EXPECT_EQ(l.lists[k], nullptr);
            EXPECT_EQ(l.listCounts[k], 0);
        }
        EXPECT_EQ(l.levelProps, nullptr);
        EXPECT_EQ(l.levelPropCount, 0);
        EXPECT_EQ(l.rawBlocks, nullptr);
        EXPECT_EQ(l.rawBlockCount, 0);
        EXPECT_EQ(l.shootableTraps, nullptr);
        EXPECT_EQ(l.shootableTrapCount, 0);
        EXPECT_EQ(l.treasureChests, nullptr);
        EXPECT_EQ(l.treasureChestCount, 0);
        EXPECT_EQ(l.areaControllers, nullptr);
        EXPECT_EQ(l.areaControllerCount, 0);
        EXPECT_EQ(l.vertexPool, nullptr);
        EXPECT_EQ(l.vertexPoolSize, 0);
        EXPECT_EQ(l.hero, nullptr);
    }
}

// clear(true) is a request, not an order: the models and the vertex pool survive it only if the
// loaded level and mission are the ones the game stands at, 3 and 1 here. The last row has
// matching numbers but does not ask, and loses them too.
TEST_F(LevelLifecycleTest, ModelsAreKeptOnlyForTheSameLevelAndMission) {
    writeLibrary({{9, stillModel()}});
    const struct {
        const char* name;
        int32_t loadedLevel, loadedMission;
        bool keep, kept;
    } cases[] = {
        {"same level and mission", 3, 1, true, true},
        {"another mission", 3, 0, true, false},
        {"another level", 4, 1, true, false},
        {"not asked to keep", 3, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(level().objectLibrary.loadById(9), 0);
        level().vertexPool = allocVertexArray(8);
        level().vertexPoolSize = 8;
        level().loadedLevel = c.loadedLevel;
        level().loadedMission = c.loadedMission;
        // The same kept flag is checked on the model, the vertex pool and loadedLevel, since they
        // stay or go together. In the first row loadedLevel stays 3; in the others it becomes -1.
        level().clear(c.keep);
        EXPECT_EQ(level().objectLibrary.findModel(9) != nullptr, c.kept);
        EXPECT_EQ(level().vertexPool != nullptr, c.kept);
        EXPECT_EQ(level().loadedLevel, c.kept ? c.loadedLevel : -1);
        // Drops what the first row kept, so that each row starts from an empty library and does
        // not overwrite a vertex pool that is still allocated.
        level().clear(false);
    }
}

// groundHeight leaves a pointer in groundHit to the box it landed on, and that box is part of the
// collision world. After clear has freed the world, the pointer has to be null as well.
TEST_F(LevelLifecycleTest, TheGroundHitDoesNotOutliveItsWorld) {
    CollisionBlock block;
    block.boxes.push_back(boxOf(0, 0x20000, 0, 0x20000, 0, 0x8000));
    level().collision = createZeroed<CollisionWorld>();
    ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    // The box spans 0 to 0x20000 in x and y and is 0x8000 high. The query at its middle, from
    // 0x20000 above, therefore lands on its top at 0x8000.
    EXPECT_EQ(level().groundHeight(0x10000, 0x10000, 0x20000), 0x8000);
    ASSERT_EQ(level().groundHit.kind, kHitBox);
    ASSERT_NE(level().groundHit.box, nullptr);
    level().clear(false);
    EXPECT_EQ(level().collision, nullptr);
    EXPECT_EQ(level().groundHit.kind, kHitNone);
    EXPECT_EQ(level().groundHit.box, nullptr);
    // With no collision world the query answers kNoGround, and must not fall back on the earlier
    // hit of 0x8000.
    EXPECT_EQ(level().groundHeight(0x10000, 0x10000, 0x20000), kNoGround);
}

// Calls destroyTreasureChests directly, not through clear, so that what it does to the message box
// can be seen alone. State 1 becomes 255, the 30 frames drop to 0 and hudRefresh is raised; states
// 0 and 255 leave the frames and hudRefresh untouched.
TEST_F(LevelLifecycleTest, ChestsCloseAnOpenMessageBox) {
    for (uint8_t state : {0, 1, 255}) {
        level().treasureChests = allocCounted<TreasureChest>(2);
        level().treasureChestCount = 2;
        level().treasureChests[1].level = &level();
        level().messageBoxState = state;
        level().messageFrames = 30;
        gGame->hud.hudRefresh = 0;
        destroyTreasureChests(level().treasureChests);
        // treasureChestCount still says 2 at this point, so without the null a later clear would
        // walk the destroyed array again.
        level().treasureChests = nullptr;
        EXPECT_EQ(level().messageBoxState, state == 1 ? 255 : state) << int(state);
        EXPECT_EQ(level().messageFrames, state == 1 ? 0 : 30);
        EXPECT_EQ(gGame->hud.hudRefresh, state == 1 ? 1 : 0);
    }
}

}  // namespace
