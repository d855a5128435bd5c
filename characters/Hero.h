// The player's character.
#pragma once

#include <cstdint>

enum HeroState : int32_t {
    HeroStand = 0,
    HeroDying = 102,
    HeroDead = 103,
    HeroFailed = 104,
};

struct Hero {
    // Position in world units (z is up) and facing, 0..4095 a turn.
    int32_t x = 0, y = 0, z = 0;
    int32_t heading = 0;
    int32_t state = HeroStand;
    int32_t previousState = HeroStand;
};
