// A rope of the level that hangs from a point, and the hero's grappling rope.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct Rope : Entity {
    Rope() = default;
    ~Rope() override;

    // Hangs the rope from a point down toward the ground: 0, or -1.
    int32_t initHanging(int32_t px, int32_t py, int32_t pz, int32_t segments);

    int32_t segmentCount = 0;
    // The push a script gives it.
    int32_t pushStrength = 0;
};
