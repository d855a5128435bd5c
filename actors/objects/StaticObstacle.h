// A fixed obstacle of the level with its own collision box.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct StaticObstacle : Entity {
    StaticObstacle() = default;
    ~StaticObstacle() override;

    // Places the obstacle with what it holds and how often: 0.
    int32_t setup(int32_t px, int32_t py, int32_t pz, int32_t heldKind, int32_t timesLeft);

    // How many more times the hero can take from it; -1 without limit.
    int32_t value = 0;
    // What it holds, in PropKind bits: 0x800 arrows, 0x1000 knives, 0x2000
    // bombs, 0x4000 fireballs.
    int32_t variant = 0;
};
