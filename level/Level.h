// The level being played; built once and reused for every level.
#pragma once

#include "graphics/TextureLibrary.h"
#include "level/drawing/TransparentQueue.h"

#include <cstdint>

struct Hero;
class BillboardSet;
class MeshInstance;
struct Texture;
struct WeatherField;
struct CollisionWorld;
struct Entity;

constexpr int kEntityListCount = 9;
constexpr int kScreenQuadCount = 100;

struct Level {
    Level();
    ~Level();

    // Empties the level; keepModels keeps the loaded models for a restart.
    void clear(bool keepModels);
    int32_t update();
    void draw();
    void saveProgressOnly();
    void drawMessageBox();
    // Statistics flag 1 and the seven query counters 0.
    void resetCollisionStatistics();

    Hero* hero = nullptr;
    CollisionWorld* collisionWorld = nullptr;
    int32_t levelEndCode = 0;
    int32_t hudPaletteIndex = 0;
    int32_t messageBoxState = 0;
    uint8_t restartedAfterDeath = 0;
    int32_t inputLockFrames = 0;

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

    TextureLibrary textureLibrary;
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
};
