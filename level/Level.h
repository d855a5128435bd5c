// The level being played: its level data, entity lists, collision world,
// scenery, effects and script and camera state. Built once with the game
// and reused for every level: loading fills it, clear empties it.
#pragma once

#include "graphics/TextureLibrary.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/library/ObjectLibrary.h"
#include "level/EntityList.h"
#include "level/collision/CollisionWorld.h"
#include "level/collision/ToggledBoxList.h"
#include "level/cutscene/CutscenePlayer.h"
#include "level/data/LevelData.h"
#include "level/drawing/TransparentQueue.h"
#include "level/messages/ActionPrompt.h"
#include "level/messages/MessageBox.h"
#include "level/messages/Objectives.h"
#include "level/save/LevelSaveRecord.h"
#include "level/update/PropMover.h"

#include <cstdint>

class MemoryStream;
struct SaveBuffer;
struct Game;
struct Surface;
struct Camera;
class Renderer;
struct Hero;
struct Npc;
struct Vertex;
class BillboardSet;
class MeshInstance;
class ModelObject;
class TrailEffect;
struct CameraController;
struct Texture;
struct WeatherField;
struct FootprintTrail;
struct Entity;
class Renderer;
struct Camera;
struct PropPool;
struct Prop;
struct AreaController;
struct FallingBomb;
struct ShootableTrap;
struct TreasureChest;
struct AlarmState;
struct PositionHistory;
struct LevelItem;
struct LevelScript;
struct ScriptCommand;
struct Character;

constexpr int kScreenQuadCount = 100;
constexpr int kEmittersPerKind = 6;
constexpr int kActiveEffectCount = 10;
constexpr int kEffectEmitterKind = 6;  // the kind spawnEffect starts
constexpr int kTimedEntryCount = 16;
constexpr int kLevelTrailCount = 10;
constexpr int kFallingBombCount = 3;
constexpr int kCheckpointModelCount = 6;
constexpr int kOverheadIconCount = 10;
constexpr int kHitEffectSlots = 4;  // per group of hit sparks
constexpr int kKillZoneLimit = 30;
constexpr int kSparePropGroups = 8;
// The answer of the ground queries when nothing lies below: -10 m.
constexpr int32_t kNoGround = -0xA0000;

// A countdown the level ticks once a frame; the entry ends at 0.
struct TimedEntry {
    int16_t countdown;
};

// A group of spare props at the end of list 3.
struct SparePropGroup {
    int32_t count;
    int32_t first;
};

struct Level {
    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Takes the game's renderer, camera and frame surface: 0, or -1 when
    // the crowd attitude record cannot be allocated.
    int32_t bindGame(Game* newGame);
    // Empties the level. keepModels keeps the loaded models and the vertex
    // pool, but only when the same level and mission are loaded again. 0.
    int32_t clear(bool keepModels);
    // Block `step` (0..4) of the current level's archive for a mission, and
    // the stages after the blocks: 0, or negative.
    int32_t loadStep(int32_t mission, int32_t step);
    int32_t loadStage(int32_t stage);
    // Marks the portrait banks of the speakers that the scripts and
    // cutscenes need (markTextEntries); the number of marks.
    int32_t markSpeakerBanks();
    int32_t update();
    // Every active behaviour controller, kind by kind in the pass order;
    // only the patrols while a cutscene plays.
    void updateControllers(bool patrolOnly);
    // ---- Checkpoint save and restore (level/save/) ----
    // Writes the LevelSaveRecord from the stream's start: the header, the
    // progress record and, when full and not progress-only, the level
    // state. 1, or 0 when it did not fit the stream or the level is not
    // loaded far enough to be saved.
    int32_t writeSave(MemoryStream* stream, bool progressOnly, bool full);
    // The level state block: 1, or 0 when a part of it could not be written.
    int32_t writeState(MemoryStream* stream);
    // Restores the level just loaded from the saved record: 1 read, 0 when
    // there is no valid record for this level and mission (then nothing
    // changes). stateRestored says whether the level state came back.
    int32_t readSave(bool* stateRestored = nullptr);
    void readState(MemoryStream* stream);
    // Only the header and the progress record, difficulty included: 1 or 0.
    int32_t readSavedProgress();
    // The checkpoint save at a LevelItem: 1 (also when nothing is saved
    // during a cutscene or while the hero dies), or 0 when it failed.
    int32_t saveAtCheckpoint(int32_t item);
    // A record with the full flag set: 1, or 0 when it failed.
    int32_t saveGame(bool progressOnly, bool forced);
    // The header and the progress record only: 1 or 0. The argument has no effect.
    int32_t saveProgressOnly(int32_t spare = 0);
    // Builds a record apart, with the trailer when full, and makes it the
    // saved one: 1, or 0 when it did not fit (the saved one stays).
    int32_t commitRecord(bool progressOnly, bool full);
    // The level state block without settling the camera.
    void readStateBlock(MemoryStream& in);
    // Load stage 4 without a restored level state: the start-up trigger scripts.
    void runStartupScripts();

    // ---- What the cutscene player calls: scripts, triggers, the camera
    // update and the message box ----
    // -1 for a script the level does not have or one started too deep
    // inside other scripts, 1 when a cutscene suspended it, a failed
    // spawn's negative code, else 0.
    int32_t runScript(int32_t script, int32_t item, int32_t start);
    int32_t updateTriggers(int32_t firstItem, int32_t resumeAt);
    void updateCamera();
    // The 42 particle emitters, made once at boot: 0, -1 out of memory, or
    // -2 when an emitter could not allocate its arrays (it stays stored).
    int32_t createEmitters();
    // Makes, spawns and places the hero with his attachments and the
    // footprints: 0 or negative.
    int32_t createHero();
    // The shadow (model 22): 0, -1 out of memory, -2 no model.
    int32_t createShadowModel();
    // The six checkpoint models: 0, or -1 to -6 by the first that failed.
    int32_t createCheckpointMarkers();
    // The six checkpoint models at a point (world units) with one alpha.
    void drawCheckpointMarker(const Vec3& point, int32_t markerAlpha);
    // The ground under a point, searched from its height: 16.16 in and out,
    // kNoGround when nothing lies below.
    int32_t groundHeight(int32_t x, int32_t y, int32_t z);
    // The same in world units.
    int32_t groundHeightCm(int32_t x, int32_t y, int32_t z);
    // The nearest live character other than npc within 300 units on both
    // axes (height ignored), or null; out gets its squared distance, 90000
    // when there is none.
    Npc* nearestNpc(const Entity* npc, int32_t* outSquaredDistance);
    // Starts an idle effect emitter at a point (world units): its slot 0..9,
    // or -1 when no slot or no emitter is free.
    int32_t spawnEffect(int32_t x, int32_t y, int32_t z);
    void tickTimedEntries();
    // The game's generator, in the closed range between a and b.
    int32_t random(int32_t a, int32_t b);
    // Statistics flag 1 and the seven query counters 0.
    void resetCollisionStatistics();

    // Frees the per-mission tables.
    void freeMissionTables();

    // --- Drawing, the transparent queue and the markers -----------------
    // One frame of the level: the 3D scene, then its 2D overlays.
    void draw();
    void drawNearNpcs();
    void drawEntityLists();
    void drawLevelProps();
    // Translucent objects drawn last, farthest first: the new count, or -1
    // when 128 are queued.
    int32_t queueTransparent(MeshInstance* object, const Matrix* matrix);
    void sortTransparent(int32_t first, int32_t last);
    void flushTransparent();
    // One textured rectangle in screen pixels, top-left corner at (x, y).
    // Flags: bit 0 mirrors horizontally, bit 1 vertically, 0x800000 blends.
    // The colour, v and spare arguments are not used.
    void drawScreenQuad(Texture** slot, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags,
                        int32_t alpha, uint32_t colour, int32_t uStart, int32_t vStart, int32_t uEnd, int32_t vEnd,
                        int32_t spare);
    void drawLowHealthOverlay();
    void drawFlashOverlay();
    void drawTutorialHint();
    void drawSavedMessage();
    // A health bar at a world point; value in thousandths of the maximum.
    void drawHealthBar(const Vec3& point, int32_t value);
    void updateAimState();
    // The last live entity of the list whose body box the segment p0..p1
    // (16.16 metres) meets, or null; clip gets the entry point of each hit,
    // so passing p1 itself as clip answers the hit nearest p0.
    Entity* segmentHitsCharacter(const Vec3& p0, const Vec3& p1, int32_t list, Vec3& clip, int32_t wide);
    // An idle level trail started at a point (world units), or null.
    TrailEffect* takeTrail(int32_t heading, const Vec3& point, int32_t value);
    // The marker and effect models: 0, -1 out of memory, -2 no such model.
    int32_t createObjectiveArrow();
    int32_t createOverheadIcons();
    int32_t createEffectModels();
    void placeObjectiveMarkers();
    void updateHitEffects();
    void drawHitEffects();

    // --- Message box, game speed, tutorial events, objectives, prompts ----
    // Text id -1 shows messageBuffer. Mode 0 a single speaker, 1 dialogue.
    void showMessage(int32_t textId, int32_t style, int32_t speaker, int32_t mode);
    void openMessage(const char* text, int32_t style, int32_t speaker, int32_t mode);
    // -1 when an open box was closed, else 0.
    int32_t closeMessage();
    // Before anything of the frame reads the buttons: a press that the
    // box's button answers this frame is the box's alone.
    void takeMessageClosePress();
    void drawMessageBox();
    // Slow motion: percent of normal speed; snap skips the glide.
    void setGameSpeed(int32_t percent, bool snap);
    void stepGameSpeed();
    // The current speed as a 16.16 factor of normal.
    int32_t gameSpeedFactor();
    void raiseTutorialEvent(int32_t bit);
    void runTutorialEvent();
    // The shop button answers only a hero with health left; the shop
    // tutorial and the new-unlock page wait for it.
    bool shopButtonAnswers() const;
    void trackObjectives();
    void projectObjectives();
    void requestActionPrompt(int32_t icon);
    void drawActionPrompt();

    // Script suspension around a cutscene.
    int32_t suspendedItem = 0;
    int32_t resumeIndex = 0;
    // The suspended script when no trigger zone ran it (it resumes itself);
    // -1 when the trigger pass resumes it. The checkpoint does not keep it.
    int32_t suspendedScript = -1;
    // How deep scripts run inside scripts now (a script can start a
    // character's, which starts a level script again).
    int32_t scriptNesting = 0;
    int32_t shakeFrames = 0;
    int32_t shakeAmplitude = 0;
    // The level is reloaded after the hero failed.
    uint8_t restartedAfterDeath = 0;
    int32_t scriptValue = 0;  // -1 after every clear
    LevelData levelData;
    CutscenePlayer cutscenePlayer;
    // The last ground query's hit.
    CollisionHit groundHit{};
    Camera* camera = nullptr;  // the renderer's
    CameraController* cameraController = nullptr;
    Renderer* renderer = nullptr;
    Surface* frameSurface = nullptr;  // not owned
    Game* game = nullptr;
    WeatherField* weather = nullptr;  // nothing in the game makes one
    TransparentQueue transparentQueue;
    int32_t activeTicks = 0;
    TextureLibrary textureLibrary;
    ObjectLibrary objectLibrary;

    Hero* hero = nullptr;  // also the only entry of list 0
    Entity** lists[kEntityListCount] = {};
    int32_t listCounts[kEntityListCount] = {};
    int32_t visibleNpcCount = 0;
    Npc** visibleNpcs = nullptr;

    // Kind-major; made once at boot and kept across levels.
    ParticleEmitter* emitters[kEmitterKindCount][kEmittersPerKind] = {};
    // The running effects, not owned.
    ParticleEmitter* activeEffects[kActiveEffectCount] = {};
    PropMover propMovers[kPropMoverCount] = {};
    PropPool* propPool = nullptr;
    // The running cutscene's start values, for the checkpoint.
    int32_t cutsceneNumber = 0;
    int32_t cutsceneVariant = 0;
    int32_t hudPaletteIndex = 0;  // palette of sprite bank 16 for the heads-up display

    // The placed scenery.
    int32_t levelPropCount = 0;
    ModelObject** levelProps = nullptr;
    CollisionWorld* collision = nullptr;
    // The raw entries of block 2 of the level archive.
    int32_t rawBlockCount = 0;
    int32_t* rawBlockSizes = nullptr;
    uint8_t** rawBlocks = nullptr;
    // Count-prefixed; shared by the animated meshes.
    Vertex* vertexPool = nullptr;
    // The largest vertex count of the meshes that share the pool, raised
    // by the model formats as they build meshes.
    int32_t vertexPoolSize = 0;
    TimedEntry timedEntries[kTimedEntryCount] = {};
    int8_t timedEntryCount = 0;
    // Set by script commands 217 and 327; the checkpoint keeps the first.
    uint8_t scriptFlagByte = 0;
    // npcBlockingOff: while set, characters do not block each other.
    uint8_t secondScriptFlagByte = 0;
    int32_t screenCentreX = 0;
    int32_t screenCentreY = 0;

    // Objective markers and the shared marker and effect models.
    int32_t objectiveMarkerCount = 0;
    ObjectiveMarker objectiveMarkers[kObjectiveMarkerLimit] = {};
    // This frame's objective targets.
    int32_t objectiveTargetCount = 0;
    Vec3 objectiveTargetPoints[kObjectiveMarkerLimit] = {};  // world units, 220 above the target
    int32_t objectiveTargetKinds[kObjectiveMarkerLimit] = {};
    int32_t objectiveTargetAge[kObjectiveMarkerLimit] = {};
    int32_t objectiveTargetScreen[kObjectiveMarkerLimit][2] = {};
    int32_t objectiveTargetFlags[kObjectiveMarkerLimit] = {};  // kind, 0x8000 clamped to the edge
    int32_t objectiveArrowPhase = 0;
    // Hit sparks (hitEffectsA, hitEffectsB): a point (world units) and a
    // frame byte per slot (0 free, else 1 + frame).
    Vec3 hitEffectPointsA[kHitEffectSlots] = {};
    Vec3 hitEffectPointsB[kHitEffectSlots] = {};
    uint8_t hitEffectFramesA[kHitEffectSlots] = {};
    uint8_t hitEffectFramesB[kHitEffectSlots] = {};
    ModelObject* objectiveArrow = nullptr;
    ModelObject* overheadIcons[kOverheadIconCount] = {};
    ModelObject* hitEffectModelA = nullptr;
    ModelObject* hitEffectModelB = nullptr;
    // Model 54, the stunEffect the characters place at their weapon.
    ModelObject* weaponEffectModel = nullptr;
    // The characters' body tint: red, green, blue.
    int32_t lightColour[3] = {255, 255, 255};
    // The throwers' target and their request; the last target thrown at
    // (lastThrowTarget) is lockedTarget.
    Entity* throwTarget = nullptr;
    uint8_t throwRequest = 0;

    AlarmState* alarm = nullptr;
    PositionHistory* positionHistory = nullptr;

    // The end of the mission: 0 playing, 1 next level, 2 with an ending text.
    uint8_t levelEndCode = 0;
    uint8_t levelEndCountdown = 0;
    uint8_t nextLevel = 0;  // 255: the game is over
    uint8_t nextEntry = 0;
    const ScriptCommand* endingCommand = nullptr;  // its first argument is the text

    int32_t areaControllerCount = 0;
    AreaController** areaControllers = nullptr;  // the controllers live in their pools
    // Three attitude words of the crowd, 1, 1, 1 at every level start.
    int32_t* crowdAttitudes = nullptr;
    SparePropGroup spareProps[kSparePropGroups] = {};

    // The message box: 0 closed, 1 open, 255 closed in this frame.
    uint8_t messageBoxState = 0;
    MessageSlot messageSlots[2] = {};
    char messageBuffer[kMessageBufferSize] = {};
    int16_t messageTextId = 0;
    // Frames since the box opened, up to 50, and whether it may be closed.
    uint8_t messageOpenFrames = 0;
    uint8_t messageCloseable = 0;
    uint8_t messageCloseRequest = 0;
    // This frame's press of the close button, taken before the level ran.
    uint8_t messageClosePressed = 0;
    int32_t messageFrames = 0;  // frames until it closes by itself; 0 none

    // Per-mission tables of the current level archive, filled when the
    // archive is opened: four words, and whether the mission holds an
    // interrogation (value 5) and an uncover search (value 11), one entry
    // per mission.
    int32_t (*missionWords)[4] = nullptr;
    uint8_t* missionInterrogationFlags = nullptr;
    uint8_t* missionUncoverFlags = nullptr;
    int32_t missionTableCount = 0;

    TrailEffect* trails[kLevelTrailCount] = {};
    FallingBomb* fallingBombs[kFallingBombCount] = {};
    ShootableTrap** shootableTraps = nullptr;
    int32_t shootableTrapCount = 0;
    TreasureChest* treasureChests = nullptr;  // count-prefixed
    int32_t treasureChestCount = 0;
    uint8_t heroResetPending = 0;
    ModelObject* shadowModel = nullptr;
    // Models 168, 36, 167, 36, 36, 169.
    ModelObject* checkpointModels[kCheckpointModelCount] = {};
    int32_t effectTexture = 0;  // texture id of the effect particles

    // Camera tuning that the scripts change.
    int32_t cameraLeadLimits[2] = {-100, 100};
    int32_t cameraDistances[2] = {1000, 1200};
    int32_t cameraHeights[2] = {300, 2600};
    int32_t cameraTargetHeights[2] = {150, -400};
    uint8_t cameraTuningChanged = 0;
    int32_t cameraBand = 150;
    int32_t cameraLookAhead[2] = {-400, 200};
    uint8_t cameraAltChanged = 0;
    int32_t fovTarget = 0;
    int32_t fovStep = 0;
    int32_t fovFrames = 0;
    uint8_t fovChanging = 0;

    // The level and mission whose models are loaded, -1 none.
    int32_t loadedLevel = -1;
    int32_t loadedMission = -1;
    int32_t respawnPoint[3] = {255, 255, 255};  // 255, 255, 255: none

    // The action prompt: the icon asked for this frame and the one shown
    // (-1 none), and the shown icon's blinking.
    int32_t promptIconRequested = 0;
    int32_t promptIconShown = 0;
    int32_t promptBlinkCount = 0;
    int32_t promptLastRequest = 0;
    int32_t promptFramesSince = 0;
    CounterPrompt counterPrompt = {};
    int32_t cameraMode = 0;
    // The orbit camera: centre, a start and an end angle per quarter turn,
    // look and camera heights above the hero, and its distance beyond him.
    int32_t orbitCentre[2] = {};
    int32_t orbitSectors[8] = {};
    int32_t orbitHeights[2] = {100, 250};
    int32_t orbitRadius = 800;
    // Set while the hero holds the ranged weapon (aimTarget; lockedTarget
    // is aimHit).
    uint8_t aimFlag = 0;
    // The character a special throw locked on; the projectiles clear it.
    Character* lockedTarget = nullptr;
    // Frames during which the hero ignores input.
    int32_t inputLockFrames = 0;
    // Set with the input lock when play starts.
    uint8_t inputLockByte = 0;
    int32_t inputLockWord = 0;
    // The characters' throw loop.
    uint8_t npcThrowLoop = 0;
    int32_t npcThrowLoopWord = 0;
    // Starts the mission's music once set.
    int32_t levelMusicPending = 0;
    int32_t levelMusicTime = 0;
    // The action hint a script asked for, left for the heads-up display.
    uint8_t deferredHint = 0;
    // The second aim-view byte, beside aimFlag.
    uint8_t aimView = 0;

    int16_t killZones[kKillZoneLimit] = {};  // LevelItem indices
    uint8_t killZoneCount = 0;
    ToggledBoxList toggledBoxes;
    Npc* uniqueNpc = nullptr;
    // Drives the red corner pieces; a hit sets 24.
    int32_t damageOverlayCounter = 0;
    int32_t flashIntensity = 0;
    int32_t flashColour = 0;
    int8_t savedCountdown = 0;  // frames of the "saved" notice; negative hidden
    // Made on first use.
    BillboardSet* screenQuads[kScreenQuadCount] = {};
    int32_t screenQuadIndex = 0;
    FootprintTrail* footprints = nullptr;

    // The hero's timer gauge, raised each update up to its limit: the
    // action prompt's progressCounter and progressLimit.
    int32_t heroGauge = 0;
    int32_t heroGaugeLimit = 0;
    int32_t tutorialEvent = 0;  // one bit, 0 none
    int32_t tutorialEventFrames = 0;
    uint8_t newUnlockPending = 0;
    int32_t frameCounter = 0;  // frames updated
    uint16_t musicHoldFrames = 0;
    int32_t deathTime = 0;  // game milliseconds of the hero's death
    int32_t delayedScript = -1;  // -1 none
    int32_t delayedScriptCountdown = 0;
    int32_t delayedScriptReload = 0;
    uint8_t delayedScriptAtFullAlarm = 0;

    // Loading, spawning, the per-frame update, trigger zones and scripts
    // (besides runScript, updateTriggers and updateCamera above).
    // The area controllers of the type-10 items, and the hero turned toward
    // the last start-up zone: 0.
    int32_t createAreaControllers();
    // Turns the placed items into the level's entities: 0 or negative.
    int32_t spawnObjects();
    // The tick while a cutscene plays.
    void updateCutscene();
    // The scripted turns of level props.
    void updatePropMovers();
    // The explosion of a thrown bomb or fireball prop.
    void onBlast(Prop* object);
    // 1 when trigger zone `item` fires this frame, else 0.
    int32_t testTrigger(int32_t item);
    // Brings a spare character into the level: 0, -1 for a type that does
    // not spawn, or the set-up's negative code.
    int32_t spawnNpc(Npc* npc, int32_t type, int32_t variant, int32_t item, int32_t column, int32_t fadeIn);

private:
    // The load steps and stages, and the shake of the camera.
    int32_t loadFreshState(int32_t mission);
    int32_t loadRawBlocks();
    int32_t loadMarkerModels();
    int32_t loadMissionBlock(int32_t mission);
    int32_t loadSceneryModels();
    int32_t startLevelState();
    void resetPlayState();
    void shakeCamera();
    // The music rules of one frame.
    void updateMusic();
    // The failure reload and the level end: true when the frame ends here.
    bool endOfLevel();
    // One command of script n: 1 suspends the script, a negative value ends
    // it with that value, 0 goes on.
    int32_t runCommand(ScriptCommand& command, int32_t script, int32_t item, int32_t next);

    // Each frees what it names, nulls the pointer and zeroes the count, so
    // that the teardown can run again.
    void freeWeather();
    void freeFootprints();
    void freeScreenQuads();
    void freeCameraController();
    void freePropPool();
    void freeVertexPool();
    void freeAreaControllers();
    void freeCollision();
    void freeLists();
    void freeVisibleNpcs();
    void freeLevelProps();
    void freeEmitters();
    void freeRawBlocks();
    void freeObjectiveModels();
    void freeAlarmAndHistory();
    void freeTrails();
    void freeFallingBombs();
    void freeShootableTraps();
    void freeTreasureChests();
    void freeMarkerModels();
    void stopActiveEffects();
};

// Destroys a count-prefixed array of chests, last first, closing the
// level's message box when one shows; null is ignored.
void destroyTreasureChests(TreasureChest* chests);
