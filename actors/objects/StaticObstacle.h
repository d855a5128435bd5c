// A fixed obstacle of the level with its own collision box.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct StaticObstacle : Entity {
    StaticObstacle() = default;
    ~StaticObstacle() override;

    // Places the obstacle with its two item values: 0.
    int32_t setup(int32_t px, int32_t py, int32_t pz, int32_t first, int32_t second);

    int32_t values[2] = {};
};
