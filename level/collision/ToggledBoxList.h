// The collision boxes a level's scripts raised or lowered, in the order
// they did; a checkpoint saves the points and replays them on restore.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

struct CollisionBox;

constexpr int32_t kToggledBoxLimit = 200;

struct BoxToggle {
    Vec3 point;      // 16.16, the point the box was found at
    uint8_t raised;  // 1 raise, 0 lower
    CollisionBox* box;
};

struct ToggledBoxList {
    int32_t count = 0;
    BoxToggle toggles[kToggledBoxLimit] = {};
};
