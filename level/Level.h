// The level being played; built once and reused for every level.
#pragma once

#include "graphics/library/ObjectLibrary.h"
#include "graphics/TextureLibrary.h"
#include "level/CutscenePlayer.h"
#include "level/data/LevelData.h"
#include "level/drawing/TransparentQueue.h"

#include <cstdint>

class MemoryStream;
struct SaveBuffer;
struct Hero;
struct Vertex;
class BillboardSet;
class MeshInstance;
struct Texture;
struct WeatherField;
struct CollisionWorld;
struct Entity;
struct AlarmState;
struct CameraController;
class Renderer;
struct Camera;

constexpr int kEntityListCount = 9;
constexpr int kScreenQuadCount = 100;
// Groups of spare props at the end of list 3, in the spawner's order.
constexpr int kSparePropGroupCount = 8;
constexpr int32_t kMaxKillZones = 30;

// One group of spare props: how many, and the list-3 index of the first.
struct SparePropGroup {
    int32_t count = 0;
    int32_t first = 0;
};

// The level block in the save buffer begins with this header: magic,
// mission, level (255: none), full-save flag, progress-only flag.
constexpr uint32_t kLevelSaveMagic = 0x11223345;
constexpr int32_t kLevelSaveHeaderSize = 8;

// Copies the header bytes that the committed level block holds (at most 8;
// the rest of `head` is zeroed) and answers how many that is.
int32_t peekLevelSaveHeader(SaveBuffer* buffer, uint8_t head[kLevelSaveHeaderSize]);
// The magic in the first four bytes of a header.
bool hasLevelSaveMagic(const uint8_t* head);

struct Level {
    Level();
    ~Level();

    // Empties the level; keepModels keeps the loaded models for a restart.
    void clear(bool keepModels);
    // Block `step` (0..4) of the current level's archive for a mission, and
    // the stages after the blocks: 0, or negative.
    int32_t loadStep(int32_t mission, int32_t step);
    int32_t loadStage(int32_t stage);
    // Marks the portrait banks of the speakers that the scripts and
    // cutscenes need; the number of marks.
    int32_t markSpeakerBanks();
    int32_t update();
    void draw();
    // Writes the block header and the progress record from the stream's
    // start: 1, or 0 when the stream ran out of room.
    int32_t writeSave(MemoryStream* stream, bool progressOnly, bool full);
    // A new level block of the header and the progress record: 1 or 0.
    int32_t saveProgressOnly();
    // Fills the progress record, difficulty included, from the saved block:
    // 1, or 0 when there is no block long enough to hold it.
    int32_t readSavedProgress();
    // The particle emitters, made once at boot: 0 or negative.
    int32_t createEmitters();
    void drawMessageBox();
    // Statistics flag 1 and the seven query counters 0.
    void resetCollisionStatistics();

    // The renderer and its camera (not owned).
    Camera* camera = nullptr;
    Renderer* renderer = nullptr;
    Hero* hero = nullptr;
    CollisionWorld* collisionWorld = nullptr;
    LevelData levelData;
    CutscenePlayer cutscenePlayer;
    CameraController* cameraController = nullptr;
    AlarmState* alarm = nullptr;
    SparePropGroup spareProps[kSparePropGroupCount];
    int32_t levelEndCode = 0;
    int32_t hudPaletteIndex = 0;
    int32_t messageBoxState = 0;
    // The id of the text the message box shows.
    int16_t messageTextId = 0;
    // Frames since the message box opened, and whether it may be dismissed.
    int32_t messageBoxAge = 0;
    uint8_t messageBoxReady = 0;
    uint8_t restartedAfterDeath = 0;
    // Frames updated; the hero's timer gauge, raised each update up to its limit.
    int32_t frameCounter = 0;
    int32_t heroGauge = 0;
    int32_t heroGaugeLimit = 0;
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
    // The tutorial event shown (one bit, 0 none) and its frames.
    int32_t tutorialEvent = 0;
    int32_t tutorialEventFrames = 0;
    uint8_t newUnlockPending = 0;
    // The action hint a script asked for, left for the heads-up display.
    uint8_t deferredHint = 0;
    // The second aim-view byte, beside aimFlag.
    uint8_t aimView = 0;
    // Frames of the "saved" notice; negative hides it.
    int8_t savedCountdown = -1;
    // The type-4 items that kill the guards standing in them.
    int16_t killZones[kMaxKillZones] = {};
    uint8_t killZoneCount = 0;
    TextureLibrary textureLibrary;

    // The typed entity lists and their counts.
    Entity** lists[kEntityListCount] = {};
    int32_t listCounts[kEntityListCount] = {};

    // Per-mission tables of the current level archive, filled when the
    // archive is opened: four words, a sprite bank byte and a byte that
    // sets a progress flag, one entry per mission.
    int32_t (*missionWords)[4] = nullptr;
    uint8_t* missionBankFlags = nullptr;
    uint8_t* missionProgressFlags = nullptr;
    int32_t missionTableCount = 0;
    // Frees the per-mission tables.
    void freeMissionTables();

    // Drawing resources of the level: the object library, the vertex pool
    // that animated meshes share and the queue of translucent objects.
    ObjectLibrary objectLibrary;
    // Count-prefixed; sized after loading from vertexPoolSize.
    Vertex* vertexPool = nullptr;
    // The largest vertex count of the meshes that share the pool, raised
    // by the model formats as they build meshes.
    int32_t vertexPoolSize = 0;
    WeatherField* weather = nullptr;  // nothing in the game makes one

    // Translucent objects drawn last, farthest first: the new count, or -1
    // when 128 are queued.
    int32_t queueTransparent(MeshInstance* object, const Matrix* matrix);
    void sortTransparent(int32_t first, int32_t last);
    void flushTransparent();
    TransparentQueue transparentQueue;

    // One textured rectangle in screen pixels, top-left corner at (x, y).
    // Flags: bit 0 mirrors horizontally, bit 1 vertically, 0x800000 blends.
    // The colour, v and spare arguments are not used.
    void drawScreenQuad(Texture** slot, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags,
                        int32_t alpha, uint32_t colour, int32_t uStart, int32_t vStart, int32_t uEnd, int32_t vEnd,
                        int32_t spare);
    // Made on first use, kept across levels.
    BillboardSet* screenQuads[kScreenQuadCount] = {};
    int32_t screenQuadIndex = 0;

    // The camera words the scripts set. While a changed flag is set the
    // camera controller copies its words into the shared runtime's tuning.
    int32_t cameraLeadLimits[2] = {-100, 100};
    int32_t cameraDistances[2] = {1000, 1200};
    int32_t cameraHeights[2] = {300, 2600};
    int32_t cameraTargetHeights[2] = {150, -400};
    uint8_t cameraTuningChanged = 0;
    int32_t cameraBand = 150;
    int32_t cameraLookAhead[2] = {-400, 200};
    uint8_t cameraAltChanged = 0;
    // A field-of-view change running over fovFrames camera updates.
    int32_t fovTarget = 0;
    int32_t fovStep = 0;
    int32_t fovFrames = 0;
    uint8_t fovChanging = 0;
    // 0 default side view, 1 follow, 2 orbit.
    int32_t cameraMode = 0;
    // The orbit camera: centre, a start and an end angle per quarter turn,
    // look and camera heights above the hero, and its distance beyond him.
    int32_t orbitCentre[2] = {};
    int32_t orbitSectors[8] = {};
    int32_t orbitHeights[2] = {100, 250};
    int32_t orbitRadius = 800;
    // Set while the hero holds the ranged weapon.
    uint8_t aimFlag = 0;

    // Slow motion: percent of normal speed; snap skips the glide.
    void setGameSpeed(int32_t percent, bool snap);

private:
    int32_t createHero();
    void freeContents();
};
