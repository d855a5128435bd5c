// The level being played; built once and reused for every level.
#pragma once

#include "graphics/library/ObjectLibrary.h"
#include "graphics/TextureLibrary.h"
#include "level/TransparentQueue.h"

#include <cstdint>

struct Hero;
struct Vertex;
struct CollisionWorld;
struct Entity;

constexpr int kEntityListCount = 9;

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

    // Drawing resources of the level: the libraries, the vertex pool that
    // animated meshes share and the queue of translucent objects.
    TextureLibrary textureLibrary;
    ObjectLibrary objectLibrary;
    // Count-prefixed; sized after loading from vertexPoolSize.
    Vertex* vertexPool = nullptr;
    // The largest vertex count of the meshes that share the pool, raised
    // by the model formats as they build meshes.
    int32_t vertexPoolSize = 0;
    TransparentQueue transparentQueue;
    // Appends a translucent object and the matrix it is drawn with: the new
    // count, or -1 when 128 are queued.
    int32_t queueTransparent(MeshInstance* object, const Matrix* matrix);
};
