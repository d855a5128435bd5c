// The placed things of the level data file and their waypoints, as the
// spawner, the trigger zones and the navigation read them.
#pragma once

#include <cstdint>

// Item flag bit 0: the item is disabled; bit 1: a character claimed it.
constexpr uint32_t kItemDisabled = 0x1;
constexpr uint32_t kItemClaimed = 0x2;
// Waypoint flag bit 1: a character spawns here, and so holds it; the
// navigation claims waypoints through the same bit.
constexpr int16_t kWaypointSpawn = 0x2;
constexpr int16_t kWaypointClaimed = kWaypointSpawn;
// An owner word of no character.
constexpr int16_t kNoOwner = -1;

// Item types read across the level: trigger zones and area items.
constexpr int16_t kTriggerZoneType = 4;
constexpr int16_t kAreaItemType = 10;

// Item shapes of trigger zones.
constexpr int16_t kItemShapeCircle = 1;
constexpr int16_t kItemShapeBox = 2;

// x and y are absolute once the file is read; z is absolute in the file.
struct Waypoint {
    int16_t x, y, z;
    int16_t flags;
    int16_t owner;  // index of the character that claimed it
    int16_t countdown;
};

struct LevelItem {
    int16_t id;
    int16_t x, y, z;  // world units; z is the height
    int16_t script;   // script number, or the first parameter by type
    int16_t type;     // LevelItemType 0 to 24
    int16_t countB;
    int16_t waypointCount;
    int16_t countA;
    int16_t shape;
    int16_t size1, size2;  // radius, or half sizes along x and y
    uint32_t flags;
    int16_t* listA;  // parameters by type
    int16_t* listB;  // linked item indices
    Waypoint* waypoints;
    int16_t countdown;
    int16_t owner;  // listSlot of the character that claimed the item, -1 free
};

// List-A value k of an item; a value past the item's count reads as 0.
inline int16_t itemValueA(const LevelItem& item, int32_t k) {
    return item.listA && k >= 0 && k < item.countA ? item.listA[k] : 0;
}

