// What the hero's sword fight shares between its files: the fight's tables
// and the small tests it makes of the characters it fights.
#pragma once

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "graphics/FixedMath.h"
#include "level/EntityList.h"

#include <cstdint>

// Per mille that a sword guard blocks a plain step, by the difficulty and
// the guard's skill; a value outside a table takes its nearest row or column.
int32_t blockChance(int32_t difficulty, int32_t skill);
// The damage of a step's hit by the difficulty, and the bonus of the weapon upgrade.
int32_t hitDamage(int32_t difficulty, int32_t step);
int32_t upgradeBonus(int32_t difficulty, int32_t upgrade);

// The ticks after a kill during which the level does not start its music again.
constexpr int32_t kKillMusicHold = 815;

// The heading that faces `to` from `from` (world positions), 0..4095.
inline int32_t bearingTo(const Entity& from, const Entity& to) {
    const int64_t dx = static_cast<int64_t>(to.x) - from.x, dy = static_cast<int64_t>(to.y) - from.y;
    return (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024) & 4095;
}

// The squared distance of two world positions on x and y.
inline int64_t squaredDistanceXY(const Entity& a, const Entity& b) {
    return squaredDistance(static_cast<int64_t>(b.x) - a.x, static_cast<int64_t>(b.y) - a.y);
}

// Whether a kind bit is in the character's class mask.
inline bool isKind(const Character& c, int32_t kinds) { return (c.classMask & kinds) != 0; }

// The character of the level's character list that a fight partner is, or null.
inline Npc* asNpc(Character* c) { return c && c->listIndex == kListNpcs ? static_cast<Npc*>(c) : nullptr; }
