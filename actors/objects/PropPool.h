// The level's pool of health pickups, collectibles and carried objects.
#pragma once

#include "actors/objects/Prop.h"

#include <cstdint>

constexpr int32_t kPoolPropCount = 41;

struct PropPool {
    // 15 health pickups, 20 collectibles and 3 + 3 carried objects.
    Prop props[kPoolPropCount];
};
