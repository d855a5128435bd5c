// The level being played; built once and reused for every level.
#pragma once

#include "graphics/TextureLibrary.h"
#include "level/CutscenePlayer.h"
#include "level/data/LevelData.h"

#include <cstdint>

class MemoryStream;
struct SaveBuffer;
struct Hero;
struct CollisionWorld;
struct Entity;
struct AlarmState;
struct CameraController;

constexpr int kEntityListCount = 9;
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
    // The aim view: set while the hero holds the arrows.
    uint8_t aimFlag = 0;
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

private:
    int32_t createHero();
    void freeContents();
};
