// The objective markers the scripts set: up to three, each following the
// nearest character of a class or marking a placed item.
#pragma once

#include <cstdint>

constexpr int32_t kObjectiveMarkerLimit = 3;
// Flag of an objective target whose screen point was held at the edge.
constexpr int32_t kObjectiveOffScreen = 0x8000;

struct ObjectiveMarker {
    int32_t followFlag;  // 1 the nearest character of classMask, 0 the item
    int32_t targetItem;
    int32_t heightOffset;
    int32_t valueA;
    int32_t classMask;
    int32_t valueB;
    int32_t kind;  // the overhead icon shown above the target
    int32_t currentX;
    int32_t currentY;
    int32_t id;
    int32_t age;  // frames tracked
};
