// The player's character.
#pragma once

#include <cstdint>

struct Character;

enum HeroState : int32_t {
    HeroStand = 0,
    HeroDying = 102,
    HeroDead = 103,
    HeroFailed = 104,
};

// Maximum health per health level on a difficulty (0 easiest to 2 hardest).
int32_t healthPerLevel(int32_t difficulty);

struct Hero {
    // Position in world units (z is up) and facing, 0..4095 a turn.
    int32_t x = 0, y = 0, z = 0;
    int32_t heading = 0;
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

    void setState(int32_t newState);
    // The stand animation for an id; the animations come with the hero's body.
    void playStandAnimation(int32_t id);
    // Re-textures the body for its variant; the body has no meshes yet.
    void applyVariantTexture();
    // The health level's worth on the current difficulty.
    int32_t maxHealth() const;
};
