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
    int32_t state = HeroStand;
    int32_t previousState = HeroStand;
};
