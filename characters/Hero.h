// The player's character.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct Character;

enum HeroState : int32_t {
    HeroStand = 0,
    HeroCrouch = 1,
    HeroWalk = 3,
    HeroFightStand = 39,
    HeroRangedAim = 47,
    HeroDying = 102,
    HeroDead = 103,
    HeroFailed = 104,
    HeroAimThrow = 109,
};

// Maximum health per health level on a difficulty (0 easiest to 2 hardest).
int32_t healthPerLevel(int32_t difficulty);

// Hero mode flag: walk mode.
constexpr uint32_t kHeroWalkMode = 0x2;
// Items 0..4: knives, arrows, sword, bombs, fireballs; 5 none.
constexpr int32_t kHeroItemCount = 5;
constexpr uint8_t kNoItem = 5;

struct Hero : Entity {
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
    uint32_t modeFlags = 0;
    // The selected item.
    uint8_t weapon = kNoItem;
    int32_t itemCounts[kHeroItemCount] = {};
    int32_t health = 0;
    // 16.16 metres per frame.
    int32_t velocity[3] = {};
    Entity* carriedObject = nullptr;
    Entity* heldObject = nullptr;
    int32_t heldBone = 0;
    Character* throwTarget = nullptr;
    // The animation playing; -1 while none has started.
    int32_t animationId = -1;

    void setState(int32_t newState);
    void setAnimation(int32_t id, int32_t playFlags);
    // The animation playing, -1 without one.
    int32_t currentAnimationId() const { return animationId; }
    // Selects an item (keep 0: none) and asks the heads-up display to redraw.
    void selectWeapon(int32_t item, int32_t keep);
    // The stand animation for an id; the animations come with the hero's body.
    void playStandAnimation(int32_t id);
    // Re-textures the body for its variant; the body has no meshes yet.
    void applyVariantTexture();
    // The health level's worth on the current difficulty.
    int32_t maxHealth() const;
};
