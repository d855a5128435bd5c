// The base of the hero and of the non-player characters, and the table of
// the looks a character can take.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

// One look: the body parts it draws and the material it re-textures.
struct CharacterVariant {
    int32_t unused;
    int32_t firstPart;
    int32_t partCount;
    int32_t materialFilter;
    int32_t material;
    int32_t texture;
};

constexpr int32_t kCharacterVariantCount = 38;
extern const CharacterVariant CharacterVariantTable[kCharacterVariantCount];

// The row of a variant, or null for a number outside the table.
const CharacterVariant* characterVariant(int32_t variant);

// A body of the normal size.
constexpr int32_t kNormalSizeFactor = 32;

struct Character : Entity {
    // Makes an entity of the model as attachment `slot`, carried at `bone`
    // (-1 hidden): 0, -1 without memory, or the model's negative load result.
    int32_t attachEntity(int32_t modelId, int32_t slot, int32_t bone);

    // Health clamped to 0 .. the maximum; both answer the maximum.
    virtual int32_t setHealth(int32_t value);
    virtual int32_t addHealth(int32_t delta);
    virtual int32_t maxHealth() const { return maximumHealth; }
    virtual void setMaxHealth(int32_t value) { maximumHealth = value; }
    int32_t isWeaponDrawn() const { return weaponDrawn; }
    // Show and hide the sword; the attachments come with the body.
    void drawWeapon() { weaponDrawn = 1; }
    void sheatheWeapon() { weaponDrawn = 0; }
    // Re-textures the body for its variant; the body has no meshes yet.
    void applyVariantTexture() {}

    // Row of the character variant table.
    int32_t variant = 3;
    // The body parts drawn, first and one past the last.
    uint8_t firstDrawnPart = 0;
    uint8_t endDrawnPart = 1;
    // The selected item: 0..4, 5 none.
    uint8_t weapon = 5;
    // The hero's animation does not advance while set.
    uint8_t animationFrozen = 0;
    // The prop or character held, and the bone it hangs at.
    Entity* heldObject = nullptr;
    int32_t heldBone = 0;
    // The partner of the current fight exchange; both point at each other.
    struct Character* opponent = nullptr;
    int32_t health = 0;
    int32_t maximumHealth = 0;
    int32_t sizeFactor = kNormalSizeFactor;
    uint8_t weaponDrawn = 0;
    // The owner's state machine counter; the hero's game-over wait.
    int32_t stateTimer = 0;
    // The holding bone relative to the character and the vector from it to
    // the second bone: together the hand point before the heading turns it.
    int32_t handPosition[3] = {};
    int32_t boneVector[3] = {};
};
