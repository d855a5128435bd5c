// The staged loading of a level from "level%02d.bar": five load steps over
// the archive's blocks and five stages that make the hero, the entities
// and the textures and start the level's state, one call a tick.
#include "actors/controllers/AreaController.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/files/Archive.h"
#include "core/files/BoundedReader.h"
#include "core/files/FileStream.h"
#include "core/files/LevelArchive.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/models/Model.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/PositionHistory.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

constexpr int32_t kMissionBlockDirectoryEntries = 3;
// A scene placement: the model id, x, y, z and the four quaternion words,
// sixteen bytes as they are read.
constexpr int32_t kScenePlacementBytes = 16;
// A placement of model 1 is shown with model 16.
constexpr uint16_t kReplacedModelId = 1;
constexpr uint16_t kReplacementModelId = 16;
constexpr uint32_t kReplacedModelMark = 0x10;
constexpr int32_t kPartParameterBase = 0x800;
// The first text section of the missions; sections 0 and 1 stay loaded.
constexpr int32_t kFirstMissionSection = 3;
// The effect particles' texture by level, and the effect and marker
// textures every level loads.
constexpr int32_t kEffectTextures[kLevelCount] = {82, 80, 81, 81, 82, 83, 83, 84, 82, 83, 83, 83, 83, 83, 83, 82};
constexpr uint16_t kFixedEffectTextures[] = {144, 145, 180, 160, 161, 162, 159, 158};
// Room in the shared vertex pool beyond the largest shared mesh.
constexpr int32_t kVertexPoolSpare = 100;
constexpr int32_t kHeroStartMark = 5;

constexpr uint32_t kStartUpZone = 0x2;
constexpr int32_t kAreaReact = 0;
constexpr int32_t kAreaLook = 1;

// An item that runs its script when the level starts: a zone with flag
// bit 1 that is not disabled.
bool isStartUpZone(const LevelItem& item) {
    return item.type == kTriggerZoneType && (item.flags & kStartUpZone) && !(item.flags & kItemDisabled);
}

// The mission's fog colour goes into the renderer, with a fade that stands
// still on it.
void applyFogColour(Renderer* renderer, int32_t colour) {
    if (!renderer) return;
    const uint32_t c = static_cast<uint32_t>(colour);
    renderer->setFadeColour(c);
    ColourFade& f = renderer->fade;
    f.aFrom = f.aCurrent = f.aTo = 0;
    f.bFrom = f.bTo = f.bEnabled = 0;
    f.cFrom = f.cTo = f.cEnabled = 0;
    f.step = f.stepCount = 0;
    f.colourFrom = f.colourTo = colour;
    renderer->applyRangePreset();
}

// The unpacked bytes of the archive's open entry from its read position.
BoundedReader unpackedRest(const Game* game, const Archive* archive) {
    // Gives an empty reader unless the position lies within the unpacked bytes; past them the
    // difference would be negative and turn into a huge size.
    SharedRuntime* runtime = game ? game->sharedRuntime : nullptr;
    if (!runtime || !runtime->unpackBuffer || archive->entryPos < 0 || archive->entryPos > archive->available)
        return BoundedReader();
    return BoundedReader(runtime->unpackBuffer + archive->entryPos,
                         static_cast<size_t>(archive->available - archive->entryPos));
}

uint16_t modelIdOf(const ModelObject* prop) { return static_cast<uint16_t>(prop->idWord & 0xFFFF); }

}  // namespace

// Runs one load step; a negative result is a failure. The steps build on each other, in order 0 to
// 4: step 3 makes the props whose models step 4 loads. The helpers use game and the level's
// archive record without testing them, so they rely on the checks made here. loadStage's stages
// follow, as stage 3 loads the textures marked in these steps.
int32_t Level::loadStep(int32_t mission, int32_t step) {
    const int32_t index = game ? game->levelIndex() : -1;
    const LevelArchive* archive = index >= 0 ? game->levelArchives[index] : nullptr;
    if (!archive) return -1;
    if (mission < 0 || mission >= archive->missionCount) return -100;
    switch (step) {
        case 0: return loadFreshState(mission);
        case 1: return loadRawBlocks();
        case 2: return loadMarkerModels();
        case 3: return loadMissionBlock(mission);
        case 4: return loadSceneryModels();
        default: return 0;
    }
}

// Sets the camera back to its defaults, marks the mission's textures and remakes the level's state
// objects. The textures are only marked here; loadStage's stage 3 does the loading.
int32_t Level::loadFreshState(int32_t mission) {
    cameraLeadLimits[0] = -100;
    cameraLeadLimits[1] = 100;
    cameraDistances[0] = 1000;
    cameraDistances[1] = 1200;
    cameraHeights[0] = 300;
    cameraHeights[1] = 2600;
    cameraTargetHeights[0] = 150;
    cameraTargetHeights[1] = -400;
    cameraTuningChanged = 1;
    cameraBand = 150;
    cameraLookAhead[0] = -400;
    cameraLookAhead[1] = 200;
    cameraAltChanged = 1;
    fovTarget = 30;
    fovStep = 0;
    fovFrames = 1;
    fovChanging = 1;
    cameraMode = 0;
    // A script's orbit set-up ends with its level.
    orbitHeights[0] = 100;
    orbitHeights[1] = 250;
    orbitRadius = 800;
    game->clock.clearStop();

    const LevelArchive* archive = game->levelArchives[game->levelIndex()];
    const uint16_t* textures = archive->lists[1] ? archive->lists[1][mission] : nullptr;
    const int32_t textureCount = archive->listCounts[1] ? archive->listCounts[1][mission] : 0;
    for (int32_t i = 0; textures && i < textureCount; i++) textureLibrary.mark(textures[i], kTextureOnMissionList);

    // A level loaded without a clear before it starts its state afresh.
    destroyZeroed(alarm);
    destroyZeroed(propPool);
    destroyZeroed(positionHistory);
    // Cleared because a failed allocation below returns early and would leave these two pointing
    // at destroyed objects; alarm needs no clearing, as it is assigned before the first return.
    propPool = nullptr;
    positionHistory = nullptr;
    alarm = createZeroed<AlarmState>();
    if (!alarm) return -1;
    propPool = createZeroed<PropPool>();
    if (!propPool) return -11;
    positionHistory = createZeroed<PositionHistory>();
    if (!positionHistory) return -1;
    return 0;
}

// Reads the archive's block 2 into rawBlocks, one allocation per directory entry. The result is -7
// if the block can't be opened, -8 for a bad directory or a failed read, -9 without the arrays and
// -10 without room for an entry.
int32_t Level::loadRawBlocks() {
    const int32_t index = game->levelIndex();
    const LevelArchive* record = game->levelArchives[index];
    const uint32_t start = record->blockStart[2], size = record->blockSize[2];
    // Archive::open is given signed 32-bit values, so a larger offset or size would turn negative
    // in the cast.
    if (start > 0x7FFFFFFFu || size > 0x7FFFFFFFu) return -7;
    Archive* archive = Archive::open(game->levelFileNames[index], static_cast<int32_t>(size), static_cast<int32_t>(start));
    if (!archive) return -7;
    ArchiveDirectory& directory = game->directory;
    if (readArchiveDirectory(&directory, archive) != 0) {
        Archive::close(&archive);
        return -8;
    }
    const int32_t n = directory.entryCount;
    // The entries follow the directory back to back and must lie inside
    // the block; offsets that descend give no length.
    const uint64_t directoryBytes = 2 + 4 * (static_cast<uint64_t>(n) + 1);
    bool fits = true;
    for (int32_t i = 0; i < n; i++) fits = fits && directory.offsets[i + 1] >= directory.offsets[i];
    // A count of two bytes and n + 1 offsets of four come first: three entries take 18 bytes, and
    // with 100 bytes of data the block must hold at least 118. The subtraction is reached only
    // when the offsets do not descend, so it cannot wrap.
    fits = fits && directoryBytes + (directory.offsets[n] - directory.offsets[0]) <= size;
    if (!fits) {
        Archive::close(&archive);
        return -8;
    }
    // The earlier blocks go only after the new directory has passed, so a refused block leaves
    // them in place.
    freeRawBlocks();
    int32_t code = 0;
    if (n > 0) {
        rawBlockSizes = allocZeroedArray<int32_t>(n);
        rawBlocks = allocZeroedArray<uint8_t*>(n);
        if (!rawBlockSizes || !rawBlocks) code = -9;
    }
    if (code == 0) rawBlockCount = n;
    for (int32_t i = 0; code == 0 && i < n; i++) {
        const int32_t length = static_cast<int32_t>(directory.entryLength(i));
        rawBlockSizes[i] = length;
        rawBlocks[i] = allocZeroedArray<uint8_t>(length);
        if (!rawBlocks[i]) code = -10;
        else if (length > 0 && archive->read(rawBlocks[i], length) != 0) code = -8;
    }
    Archive::close(&archive);
    return code;
}

int32_t Level::loadMarkerModels() {
    if (createObjectiveArrow() < 0 || createShadowModel() < 0 || createOverheadIcons() < 0 || createEffectModels() < 0)
        return -1;
    return createCheckpointMarkers() < 0 ? -2 : 0;
}

// Prepares the mission's text and fog, then unpacks its block and reads it in one forward pass:
// collision, scene placements, level data. Each part starts where the one before stopped, so the
// order can't change. The props get no model yet; loadSceneryModels does that.
int32_t Level::loadMissionBlock(int32_t mission) {
    const int32_t index = game->levelIndex();
    const LevelArchive* record = game->levelArchives[index];

    if (LanguagePack* pack = game->languagePack) {
        // Missions are numbered through all levels: if the two levels before have 4 and 3
        // missions, mission 1 of the level at index 2 uses section 3 + 1 + 7 = 11.
        int32_t section = kFirstMissionSection + mission;
        for (int32_t l = 0; l < index && l < kMissionCountLevels; l++) section += MissionCountTable[l];
        pack->sectionFlags[0] = 1;
        if (section < kLanguageSections) pack->sectionFlags[section] = 1;
        pack->load();
    }
    if (record->fogColours) applyFogColour(renderer, record->fogColours[mission]);

    if (!record->missionBlockOffsets || !record->missionBlockSizes) return -1;
    const uint32_t offset = record->missionBlockOffsets[mission], size = record->missionBlockSizes[mission];
    if (offset > 0x7FFFFFFFu || size > 0x7FFFFFFFu) return -1;
    Archive* archive = Archive::open(game->levelFileNames[index], static_cast<int32_t>(size), static_cast<int32_t>(offset));
    if (!archive) return -1;
    // Every exit after the archive opens passes through here, the successful one with code 0, so
    // it is closed exactly once.
    auto fail = [&archive](int32_t code) {
        archive->setRaw();
        archive->position = 0;
        Archive::close(&archive);
        return code;
    };
    if (archive->openEntry(size, 0, nullptr, 1) != 0) return fail(-2);
    if (readArchiveDirectory(&game->directory, archive) != 0 ||
        game->directory.entryCount != kMissionBlockDirectoryEntries)
        return fail(-2);
    BoundedReader in = unpackedRest(game, archive);

    collision = createZeroed<CollisionWorld>();
    if (!collision) return fail(-50);
    if (collision->load(in) != 0) return fail(-51);

    const int32_t placements = in.u16();
    // The room for all placements is tested once, 160 bytes for ten of them, so the reads in the
    // loop need no test of their own.
    if (in.failed || !in.has(static_cast<size_t>(placements) * kScenePlacementBytes)) return fail(-11);
    if (placements > 0) {
        levelProps = allocZeroedArray<ModelObject*>(placements);
        if (!levelProps) return fail(-6);
    }
    // Set before the loop: the array is zeroed, so if a prop fails the count still covers those
    // already made.
    levelPropCount = placements;
    for (int32_t i = 0; i < placements; i++) {
        const uint16_t id = in.u16();
        const int32_t px = in.i16(), py = in.i16(), pz = in.i16();
        Quaternion q;
        q.x = in.i16();
        q.y = in.i16();
        q.z = in.i16();
        q.w = in.i16();
        ModelObject* prop = createZeroed<ModelObject>(id, i);
        levelProps[i] = prop;
        if (!prop) return fail(-7);
        prop->transform.m[9] = px * 16;
        prop->transform.m[10] = py * 16;
        prop->transform.m[11] = pz * 16;
        prop->flags |= kSceneDirty;
        matrixFromQuaternion(prop->transform, q);
        prop->reset();
    }

    if (levelData.read(in) != 0) return fail(-11);
    return fail(0);
}

// Gives the props their models, working through them sorted by model id so that each model's props
// form one run. A model is loaded as its group begins, and a still one can leave the library
// before the next loads, which limits how many are held at once.
int32_t Level::loadSceneryModels() {
    const int32_t n = levelPropCount;
    uint16_t* order = allocZeroedArray<uint16_t>(n);
    if (!order) return -234;
    for (int32_t i = 0; i < n; i++) order[i] = static_cast<uint16_t>(i);
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t i = 0; i + 1 < n; i++) {
            // Equal ids must not swap, or the loop would never end; it also keeps them in
            // placement order.
            if (modelIdOf(levelProps[order[i]]) <= modelIdOf(levelProps[order[i + 1]])) continue;
            std::swap(order[i], order[i + 1]);
            swapped = true;
        }
    }

    // A group of props of one model; a model with one still frame is
    // dropped from the library once its props have taken it.
    int32_t groupEntry = -1;
    bool dropGroup = false;
    uint16_t groupModel = 0;
    int32_t code = 0;
    for (int32_t k = 0; k < n && code == 0; k++) {
        const int32_t placement = order[k];
        ModelObject* prop = levelProps[placement];
        if (k == 0 || modelIdOf(prop) != modelIdOf(levelProps[order[k - 1]])) {
            // groupEntry still names the group just finished, so the drop has to come before it is
            // reassigned.
            if (dropGroup) objectLibrary.dropModel(groupEntry);
            dropGroup = false;
            groupModel = modelIdOf(prop);
            // Marking the id makes it 17, so the next placement of model 1 differs from it, starts
            // a group of its own and is replaced in the same way.
            if (groupModel == kReplacedModelId) {
                prop->flags |= kSceneDirty;
                prop->idWord |= kReplacedModelMark;
                groupModel = kReplacementModelId;
            }
            groupEntry = objectLibrary.entryOf(groupModel);
            if (groupEntry < 0) {
                code = -1;
                break;
            }
            if (objectLibrary.load(groupEntry) != 0) {
                code = -5;
                break;
            }
            const Model* model = objectLibrary.modelAt(groupEntry);
            dropGroup = model && model->animationCount == 1 && model->frameCount(0) <= 1;
        }
        if (prop->setModel(groupModel) < 0) {
            code = -6;
            break;
        }
        prop->markTextures();
        // The parameter holds the placement's number plus one in the low 11 bits: placement 4
        // gives 0x805.
        prop->setPartParameter(kPartParameterBase | ((placement + 1) & 0x7FF));
    }
    // The last group has no successor to drop its model.
    if (code == 0 && dropGroup) objectLibrary.dropModel(groupEntry);
    freeBlock(order);
    if (code != 0) return code;
    loadedLevel = game->currentLevel;
    loadedMission = game->currentMission;
    return 0;
}

// Runs one stage after the load steps. The hero comes before the objects, because the area set-up
// turns the hero toward the start zone; the textures come after both, and the level's state starts
// last.
int32_t Level::loadStage(int32_t stage) {
    switch (stage) {
        case 0:
            cutscenePlayer.running = 0;
            cutscenePlayer.level = this;
            if (game) game->randomSeed = platform::tickCount();
            if (crowdAttitudes) std::fill(crowdAttitudes, crowdAttitudes + 3, 1);
            spareProps[0] = SparePropGroup{};
            spareProps[1] = SparePropGroup{};
            screenCentreX = gLogicalWidth / 2;
            screenCentreY = gLogicalHeight / 2;
            return 0;
        case 1: {
            const int32_t code = createHero();
            if (code < 0) return code;
            destroyZeroed(cameraController);
            cameraController = createZeroed<CameraController>(this);
            if (!cameraController) return -1;
            cameraController->reset();
            return 0;
        }
        case 2: {
            const int32_t code = spawnObjects();
            return code < 0 ? code : createAreaControllers();
        }
        case 3: {
            const int32_t index = game ? game->levelIndex() : -1;
            effectTexture = index >= 0 ? kEffectTextures[index] : kEffectTextures[0];
            textureLibrary.mark(static_cast<uint16_t>(effectTexture), kTextureNeeded);
            for (uint16_t id : kFixedEffectTextures) textureLibrary.mark(id, kTextureNeeded);
            // Loads what was marked so far, including the mission's list and the props' own
            // textures; only then can the props resolve theirs.
            const int32_t code = textureLibrary.loadMarked();
            if (code < 0) return code;
            for (int32_t i = 0; i < levelPropCount; i++)
                if (levelProps[i]) levelProps[i]->resolveTextures();
            return 0;
        }
        case 4: return startLevelState();
        default: return 0;
    }
}

// Restores a save or runs the start-up scripts, then adjusts the health of a hero restarted after
// death, so the adjustment works on what those left. Difficulty 0 refills it; otherwise health
// under half is raised to half: 30 of 100 becomes 50, while 60 stays.
int32_t Level::startLevelState() {
    if (hero) hero->levelStartMark = kHeroStartMark;
    Progress* progress = game ? game->progress : nullptr;
    // The start-up scripts run whenever no level state came back, also
    // after a record of progress only or one that did not fit.
    bool restored = false;
    if (progress && progress->hasSavedGame()) readSave(&restored);
    if (!restored) runStartupScripts();
    if (restartedAfterDeath && hero) {
        if (progress && progress->difficulty == 0) hero->setHealth(hero->maxHealth());
        const int32_t maximum = hero->maxHealth();
        // A hero without a maximum has no share of it to fall below.
        if (maximum > 0 && static_cast<int64_t>(hero->health) * 100 / maximum < 50) hero->setHealth(maximum / 2);
    }
    if (progress) progress->beginLevel();

    // The pool is kept if its size matches exactly: a largest mesh of 900 needs 1000.
    const int32_t poolSize = vertexPoolSize + kVertexPoolSpare;
    if (vertexPool && vertexArrayCount(vertexPool) == poolSize) return 0;
    freeVertexArray(vertexPool);
    vertexPool = allocVertexArray(poolSize);
    return vertexPool ? 0 : -2;
}

void Level::runStartupScripts() {
    for (int32_t i = 0; levelData.items && i < levelData.itemCount; i++)
        if (isStartUpZone(levelData.items[i])) runScript(levelData.items[i].script, i, 0);
}

// Makes two passes over the items: the first counts the areas and turns the hero and camera toward
// a start-up zone, the second makes the controllers. With several start-up zones the last sets the
// heading.
int32_t Level::createAreaControllers() {
    int32_t areas = 0;
    for (int32_t i = 0; i < levelData.itemCount; i++) {
        const LevelItem& item = levelData.items[i];
        if (isStartUpZone(item) && hero) {
            // Angles have 4096 steps to the circle, and headings lie a quarter turn on: 3500 +
            // 1024 = 4524 wraps to 428.
            hero->heading = (atan2Fixed(item.x - hero->x, item.y - hero->y) + 1024) & 4095;
            if (camera) {
                SmoothedValue& yaw = camera->yaw();
                // The camera's yaw is half a turn from the heading, as the equivalent angle
                // nearest the current one. Value and target both take it, so the camera does not
                // swing round; the old pair is saved before being overwritten.
                const int32_t angle = nearestAngle(yaw.current(), hero->heading - 2048);
                yaw.previousValue = yaw.value;
                yaw.earlierStart = yaw.target;
                yaw.value = angle << 10;
                yaw.target = angle << 10;
                yaw.mode = kSmoothImmediate;
                yaw.moving = 0;
            }
        }
        if (item.type == kAreaItemType) areas++;
    }
    if (areas == 0) return 0;
    freeAreaControllers();
    areaControllers = allocZeroedArray<AreaController*>(areas);
    // Without the array the level simply has no area controllers.
    if (!areaControllers) return 0;
    int32_t made = 0;
    for (int32_t i = 0; i < levelData.itemCount && made < areas; i++) {
        const LevelItem& item = levelData.items[i];
        if (item.type != kAreaItemType) continue;
        const int32_t kind = itemValueA(item, 0);
        AreaController* controller = kind == kAreaReact  ? createAreaReactController()
                                     : kind == kAreaLook ? createAreaLookController()
                                                         : nullptr;
        if (!controller) continue;
        controller->bindArea(i);
        areaControllers[made++] = controller;
    }
    // Areas of another kind are skipped, so the count can be below the array's size: five areas
    // with two unknown kinds leave 3, packed at the front.
    areaControllerCount = made;
    return 0;
}
