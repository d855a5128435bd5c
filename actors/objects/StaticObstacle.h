// A solid object of the level with its own collision box: the hero's item
// stash, whose model shows what it holds.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct CollisionBox;

struct StaticObstacle : Entity {
    StaticObstacle() = default;
    // Takes its box out of the world and frees it.
    ~StaticObstacle() override;

    // Stands the obstacle on the ground under the point with the model of
    // what it holds and its own box: 0.
    int32_t setup(int32_t px, int32_t py, int32_t pz, int32_t heldKind, int32_t timesLeft);

    // How many more times the hero can take from it; -1 without limit.
    int32_t value = 0;
    // What it holds, in PropKind bits: 0x800 arrows, 0x1000 knives, 0x2000
    // bombs, 0x4000 fireballs.
    int32_t variant = 0;
    // Owned, in the world's list from the set-up on; null when it could not be had.
    CollisionBox* collisionBox = nullptr;
};

// The model that shows an obstacle's variant.
int32_t obstacleModel(int32_t variant);
