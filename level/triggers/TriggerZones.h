// The shape test of the trigger zones, shared by the zones, the scripts
// and the level's objects.
#pragma once

#include <cstdint>

struct LevelItem;

// 1 when the point (x, y), widened by r, lies inside the item's shape: a
// box of two half sizes or a circle of a radius; any other shape never.
int32_t hitTestShape(int32_t x, int32_t y, const LevelItem& item, int32_t r);
