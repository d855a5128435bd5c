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

struct Character : Entity {
    // A per-state countdown or counter; the hero's game-over wait.
    int32_t stateTimer = 0;

    // Makes an entity of the model as attachment `slot`, carried at `bone`
    // (-1 hidden): 0, -1 without memory, or the model's negative load result.
    int32_t attachEntity(int32_t modelId, int32_t slot, int32_t bone);
};
