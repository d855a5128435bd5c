/*
 * Binds a level to its game and takes it down again. clear() empties it between loads, in an order
 * where users go before what they use, and ends with resetPlayState(), which returns the words set
 * during play to their starting values. The free methods do the releasing; they leave null
 * pointers and zero counts behind, so the destructor can run clear() and then call many of them a
 * second time. Some things outlive clear(), among them the emitters, the mission tables and, on
 * request, the loaded models.
 */
#include "level/Level.h"

#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/TreasureChest.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "graphics/Renderer.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/scene/ModelObject.h"
#include "level/PositionHistory.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes the pointer by reference, so the owner's own copy becomes null. The free methods rely on
// this to be repeatable.
template <class T>
void destroyAndNull(T*& object) {
    destroyZeroed(object);
    object = nullptr;
}

// Destroys the models but not the array that holds the pointers: some of these arrays are members,
// and freeLevelProps() frees its own.
void destroyModels(ModelObject** models, int32_t n) {
    for (int32_t i = 0; i < n; i++) destroyAndNull(models[i]);
}

}  // namespace

Level::Level() { bindGame(gGame); }

int32_t Level::bindGame(Game* newGame) {
    game = newGame;
    renderer = game ? game->renderer : nullptr;
    camera = renderer ? renderer->camera : nullptr;
    frameSurface = game ? &game->frameSurface : nullptr;
    propPool = nullptr;
    levelData.owner = this;
    flashIntensity = 0;
    flashColour = 0xFFFFFF;
    delayedScript = -1;
    musicHoldFrames = 0;
    frameCounter = 0;
    toggledBoxes.count = 0;
    // The words above are set first, so that a level whose record is
    // missing still has no delayed script.
    freeBlock(crowdAttitudes);
    crowdAttitudes = allocZeroedArray<int32_t>(3);
    if (!crowdAttitudes) return -1;
    std::fill(crowdAttitudes, crowdAttitudes + 3, 1);
    return 0;
}

// clear(false) also drops the models and the vertex pool. The mission tables, the emitters and
// crowdAttitudes are not released by clear(), so they have to be freed here.
Level::~Level() {
    clear(false);
    freeCameraController();
    freePropPool();
    freeWeather();
    freeFootprints();
    freeLists();
    freeVisibleNpcs();
    freeEmitters();
    freeLevelProps();
    freeCollision();
    freeRawBlocks();
    freeVertexPool();
    freeObjectiveModels();
    freeAlarmAndHistory();
    freeAreaControllers();
    freeBlock(crowdAttitudes);
    crowdAttitudes = nullptr;
    freeMissionTables();
    freeTrails();
    freeFallingBombs();
    freeShootableTraps();
    freeTreasureChests();
    freeMarkerModels();
    freeScreenQuads();
}

void Level::freeMissionTables() {
    freeBlock(missionWords);
    freeBlock(missionInterrogationFlags);
    freeBlock(missionUncoverFlags);
    missionWords = nullptr;
    missionInterrogationFlags = nullptr;
    missionUncoverFlags = nullptr;
    missionTableCount = 0;
}

void Level::freeWeather() { destroyAndNull(weather); }

void Level::freeFootprints() {
    // The counters are released through the object, so this must come before it is destroyed.
    if (footprints) footprints->releaseCounters();
    destroyAndNull(footprints);
}

void Level::freeScreenQuads() {
    for (BillboardSet*& set : screenQuads) destroyAndNull(set);
    screenQuadIndex = 0;
}

void Level::freeCameraController() { destroyAndNull(cameraController); }
void Level::freePropPool() { destroyAndNull(propPool); }

void Level::freeVertexPool() {
    freeVertexArray(vertexPool);
    vertexPool = nullptr;
    vertexPoolSize = 0;
}

void Level::freeAreaControllers() {
    freeBlock(areaControllers);
    areaControllers = nullptr;
    areaControllerCount = 0;
}

void Level::freeCollision() {
    destroyAndNull(collision);
    // The last hit points into the world just freed.
    groundHit = CollisionHit{};
}

// The lists own their entities: each one is destroyed, then the array. The single pointers below
// are only set to null, not destroyed. A null hero is a state that others test for, such as
// ModelObject::update(), which then skips the fade.
void Level::freeLists() {
    for (int k = 0; k < kEntityListCount; k++) {
        if (lists[k])
            for (int32_t i = 0; i < listCounts[k]; i++) destroyAndNull(lists[k][i]);
        freeBlock(lists[k]);
        lists[k] = nullptr;
        listCounts[k] = 0;
    }
    hero = nullptr;
    uniqueNpc = nullptr;
    // The characters drawn last frame and the locked target are gone with
    // the list.
    visibleNpcCount = 0;
    lockedTarget = nullptr;
    throwTarget = nullptr;
}

void Level::freeLevelProps() {
    if (levelProps) destroyModels(levelProps, levelPropCount);
    freeBlock(levelProps);
    levelProps = nullptr;
    levelPropCount = 0;
}

void Level::freeEmitters() {
    // This writes to the emitters it knows as active, so it has to run while they still exist.
    stopActiveEffects();
    for (auto& kind : emitters)
        for (ParticleEmitter*& e : kind) destroyAndNull(e);
}

void Level::freeRawBlocks() {
    freeBlock(rawBlockSizes);
    rawBlockSizes = nullptr;
    if (rawBlocks)
        for (int32_t i = 0; i < rawBlockCount; i++) freeBlock(rawBlocks[i]);
    freeBlock(rawBlocks);
    rawBlocks = nullptr;
    rawBlockCount = 0;
}

void Level::freeObjectiveModels() {
    destroyAndNull(objectiveArrow);
    destroyModels(overheadIcons, kOverheadIconCount);
    destroyAndNull(hitEffectModelA);
    destroyAndNull(hitEffectModelB);
    destroyAndNull(weaponEffectModel);
}

void Level::freeAlarmAndHistory() {
    destroyAndNull(alarm);
    destroyAndNull(positionHistory);
}

void Level::freeTrails() {
    for (TrailEffect*& trail : trails) destroyAndNull(trail);
}

void Level::freeFallingBombs() {
    for (FallingBomb*& bomb : fallingBombs) {
        if (bomb) {
            // The two models belong to the bomb and are reached only through it, so they go first.
            destroyAndNull(bomb->blast);
            destroyAndNull(bomb->bomb);
        }
        destroyAndNull(bomb);
    }
}

void Level::freeShootableTraps() {
    if (shootableTraps)
        for (int32_t i = 0; i < shootableTrapCount; i++) destroyAndNull(shootableTraps[i]);
    freeBlock(shootableTraps);
    shootableTraps = nullptr;
    shootableTrapCount = 0;
}

void Level::freeTreasureChests() {
    destroyTreasureChests(treasureChests);
    treasureChests = nullptr;
    treasureChestCount = 0;
}

void Level::freeMarkerModels() {
    destroyAndNull(shadowModel);
    destroyModels(checkpointModels, kCheckpointModelCount);
}

// Switches the effects off and forgets them without destroying them; freeEmitters() does that.
// clear() calls this alone, so the emitters stay for the next level.
void Level::stopActiveEffects() {
    for (ParticleEmitter*& e : activeEffects) {
        if (e) e->enabled = 0;
        e = nullptr;
    }
}

// Takes an array from the counted allocator, whose length comes from countedSize(), and accepts
// null. Each chest closes its message box while it is still whole, then loses its two models;
// freeCounted() releases the array last, since the count is read from it.
void destroyTreasureChests(TreasureChest* chests) {
    if (!chests) return;
    for (int32_t i = countedSize(chests) - 1; i >= 0; i--) {
        TreasureChest& chest = chests[i];
        chest.closeMessageBox();
        destroyAndNull(chest.marker);
        destroyAndNull(chest.chest);
    }
    freeCounted(chests);
}

int32_t Level::clear(bool keepModels) {
    freeWeather();
    freeFootprints();

    heroGaugeLimit = 0;
    tutorialEvent = 0;
    newUnlockPending = 0;
    endingCommand = nullptr;
    promptIconRequested = -1;
    promptIconShown = -1;

    freeScreenQuads();

    Progress* progress = game ? game->progress : nullptr;
    if (progress) progress->levelSpawnCount = 0;

    // The models stay only if the caller asks and both level and mission match what is loaded.
    // With level 3, mission 1 loaded and mission 2 current, all is unloaded. This must be worked
    // out before loadedLevel and loadedMission are set to -1 below. When it holds, the vertex pool
    // and the object library stay together.
    const bool keep = keepModels && game && loadedLevel == game->currentLevel && loadedMission == game->currentMission;

    freeCameraController();
    freePropPool();
    if (!keep) freeVertexPool();

    timedEntryCount = 0;
    messageBoxState = 0;

    stopAllSounds();

    scriptValue = -1;
    freeAreaControllers();
    freeCollision();
    textureLibrary.unload(kTextureGroupLow | kTextureGroupMiddle);
    if (!keep) {
        // Records that no level's models are loaded, so a later clear(true) does not match the
        // level just unloaded.
        loadedLevel = -1;
        loadedMission = -1;
        objectLibrary.unloadAll();
    }

    // The controllers go before the characters they steer.
    purgePatrolControllers();
    if (SharedRuntime* runtime = game ? game->sharedRuntime : nullptr) {
        // These two controllers hang on the shared runtime, not on the level. Going through the
        // addresses of the pointers sets the runtime's own copies to null, so the next level does
        // not find the old groups there.
        for (BehaviourController** shared : {&runtime->combatGroup, &runtime->searchGroup}) {
            if (*shared) (*shared)->clear();
            destroyAndNull(*shared);
        }
    }
    purgeTrailControllers();
    purgeAreaReactControllers();
    purgeAreaLookControllers();
    purgeBruteControllers();
    purgeGrappleControllers();
    purgePanicControllers();
    purgeFleeControllers();
    purgeThrowerControllers();

    freeLists();
    freeLevelProps();
    levelData.release();
    cutsceneNumber = -1;
    cutsceneVariant = 0;
    suspendedScript = -1;
    stopActiveEffects();

    if (LanguagePack* pack = game ? game->languagePack : nullptr) {
        // Sections 0 and 1 keep their flags; those from 2 up are cleared before load() runs.
        for (int s = 2; s < kLanguageSections; s++) pack->sectionFlags[s] = 0;
        pack->load();
    }

    objectiveMarkerCount = 0;
    for (PropMover& mover : propMovers) mover = PropMover{};
    freeRawBlocks();

    if (game)
        for (int32_t bank = kSpeakerBankBase; bank <= kLastSpeakerBank; bank++) game->needFlagsA[bank] = 0;

    freeObjectiveModels();
    freeAlarmAndHistory();
    freeTrails();
    freeFallingBombs();
    freeShootableTraps();
    freeTreasureChests();
    freeMarkerModels();

    if (game) game->loadSpriteBanks();

    std::fill(respawnPoint, respawnPoint + 3, 255);
    savedCountdown = -1;
    musicHoldFrames = 0;
    frameCounter = 0;
    toggledBoxes.count = 0;
    delayedScript = -1;
    if (game && game->sharedRuntime) game->sharedRuntime->loadingStep = 0;
    // Runs after levelData.release(), since it replaces the cutscene player whose record lay in
    // that data. A new word that play changes belongs in there, unless a load step sets it again
    // or it is set before clear() for the next load.
    resetPlayState();
    return 0;
}

// What the level's scripts, cutscenes and play set and no load step sets
// again: none of it may reach the next level. Kept are the words set
// before the clear for the load after it (the reload after a failure, the
// next level and entry, the mission tables) and those the load steps set.
void Level::resetPlayState() {
    suspendedItem = 0;
    resumeIndex = 0;
    shakeFrames = 0;
    shakeAmplitude = 0;
    // Its record was the level data just released.
    cutscenePlayer = CutscenePlayer{};
    // The fresh player assigned above does not know its level, so the link is set again.
    cutscenePlayer.level = this;
    activeTicks = 0;
    scriptFlagByte = 0;
    secondScriptFlagByte = 0;
    objectiveTargetCount = 0;
    objectiveArrowPhase = 0;
    // Both counter arrays are cleared over all kHitEffectSlots entries, so no hit effect of the
    // old level runs on in the next.
    std::fill(hitEffectFramesA, hitEffectFramesA + kHitEffectSlots, uint8_t{0});
    std::fill(hitEffectFramesB, hitEffectFramesB + kHitEffectSlots, uint8_t{0});
    throwRequest = 0;
    levelEndCode = 0;
    levelEndCountdown = 0;
    for (MessageSlot& slot : messageSlots) slot = MessageSlot{};
    messageOpenFrames = 0;
    messageCloseable = 0;
    messageCloseRequest = 0;
    messageClosePressed = 0;
    messageFrames = 0;
    heroResetPending = 0;
    for (SparePropGroup& group : spareProps) group = SparePropGroup{};
    promptBlinkCount = 0;
    promptLastRequest = 0;
    promptFramesSince = 0;
    counterPrompt = CounterPrompt{};
    std::fill(orbitCentre, orbitCentre + 2, 0);
    std::fill(orbitSectors, orbitSectors + 8, 0);
    aimFlag = 0;
    aimView = 0;
    deferredHint = 0;
    killZoneCount = 0;
    // No red corners and no flash left showing.
    damageOverlayCounter = -1;
    flashIntensity = 0;
    heroGauge = 0;
    tutorialEventFrames = 0;
    deathTime = 0;
    delayedScriptCountdown = 0;
    delayedScriptReload = 0;
    delayedScriptAtFullAlarm = 0;
}

void Level::resetCollisionStatistics() {
    // There is no collision world between clear() and the next load, hence the test.
    if (collision) collision->resetStatistics();
}
