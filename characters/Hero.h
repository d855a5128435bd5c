// The player's character.
#pragma once

#include "characters/Character.h"
#include "graphics/FixedMath.h"

#include <cstdint>

enum HeroState : int32_t {
    HeroStand = 0,
    HeroDying = 102,
    HeroDead = 103,
    HeroFailed = 104,
};

// Maximum health per health level on a difficulty (0 easiest to 2 hardest).
int32_t healthPerLevel(int32_t difficulty);

struct Hero : Character {
    // Position in 16.16 metres.
    Vec3 physPosition{};
    int32_t state = HeroStand;
    int32_t previousState = HeroStand;
    // Row of the character variant table: the hero's look.
    int32_t variant = 0;
    // The drawn body parts, first and one past the last.
    uint8_t firstDrawnPart = 0;
    uint8_t endDrawnPart = 1;
    // The partner of the current fight exchange.
    Character* opponent = nullptr;
    // 1..5 from the level reached; -1 at birth.
    int32_t abilityGrade = -1;
    int32_t pendingFightAction = -1;
    // Set from level 7 on: the fight's lock-on works only while it is set.
    uint8_t areaFlag = 0;

    // Readies the hero for a level: 0, or -1 when a part of him cannot be made.
    int32_t spawn();

    void setState(int32_t newState);
    // The stand animation for an id; the animations come with the hero's body.
    void playStandAnimation(int32_t id);
    // Re-textures the body for its variant; the body has no meshes yet.
    void applyVariantTexture();
    // The health level's worth on the current difficulty.
    int32_t maxHealth() const;
};
