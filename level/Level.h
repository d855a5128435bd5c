// The level being played; built once and reused for every level.
#pragma once

#include <cstdint>

struct Hero;
struct CollisionWorld;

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
};
