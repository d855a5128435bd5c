#include "characters/Character.h"

#include <algorithm>
#include <climits>

const CharacterVariant CharacterVariantTable[kCharacterVariantCount] = {
    {0, 0, 76, 1, 0, 0},      {0, 1, 15, 1, 0, 0},    {0, 61, 15, 1, 132, 71}, {0, 91, 15, 1, 0, 0},
    {0, 76, 15, 1, 0, 0},     {0, 0, 1, 9, 0, 0},     {0, 0, 1, 10, 0, 0},     {0, 0, 1, 11, 0, 0},
    {0, 0, 1, 14, 0, 0},      {0, 0, 1, 15, 0, 0},    {0, 0, 1, 9, 9, 13},     {0, 0, 1, 41, 0, 0},
    {0, 0, 1, 42, 0, 0},      {0, 0, 1, 48, 0, 0},    {0, 0, 1, 49, 0, 0},     {0, 61, 15, 1, 132, 70},
    {0, 31, 15, 1, 4, 7},     {0, 61, 15, 1, 132, 69}, {0, 16, 15, 1, 0, 0},   {0, 0, 1, 103, 103, 103},
    {0, 46, 15, 1, 8, 94},    {0, 46, 15, 1, 8, 96},  {0, 46, 15, 1, 0, 0},    {0, 121, 15, 1, 0, 0},
    {0, 106, 15, 1, 0, 0},    {0, 136, 15, 1, 0, 0},  {0, 151, 15, 1, 0, 0},   {0, 166, 15, 1, 0, 0},
    {0, 181, 15, 1, 0, 0},    {0, 0, 1, 1, 1, 95},    {0, 0, 1, 1, 0, 0},      {0, 61, 15, 1, 0, 0},
    {0, 0, 1, 52, 0, 0},      {0, 1, 15, 1, 3, 151},  {0, 0, 1, 1, 1, 93},     {0, 0, 1, 43, 0, 0},
    {0, 0, 1, 44, 0, 0},      {0, 136, 15, 1, 0, 0},
};

const CharacterVariant* characterVariant(int32_t variant) {
    if (variant < 0 || variant >= kCharacterVariantCount) return nullptr;
    return &CharacterVariantTable[variant];
}

// The attachments come with the characters' bodies; until then nothing is attached.
int32_t Character::attachEntity(int32_t, int32_t, int32_t) { return 0; }

int32_t Character::setHealth(int32_t value) {
    const int32_t maximum = maxHealth();
    health = value < 0 ? 0 : value > maximum ? maximum : value;
    return maximum;
}

int32_t Character::addHealth(int32_t delta) {
    const int64_t sum = static_cast<int64_t>(health) + delta;
    return setHealth(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
}
