// An objective marker that a script sets on an item or on the nearest
// character of a class; the level tracks and draws at most three.
#pragma once

#include <cstdint>

constexpr int32_t kObjectiveMarkerLimit = 3;

struct ObjectiveMarker {
    int32_t follow;  // 1 follows the nearest character of the class, 0 marks the item
    int32_t targetItem;
    int32_t heightOffset;
    int32_t valueA;
    int32_t classMask;
    int32_t valueB;
    int32_t kind;
    int32_t currentX;
    int32_t currentY;
    int32_t id;
    int32_t age;  // frames tracked
};
