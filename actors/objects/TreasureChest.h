// A chest the hero opens with the action button: he walks along its
// waypoints to the spot in front of it, opens it, and five collectibles fly
// out in a fan and then into him.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

class ModelObject;
struct Game;
struct Level;
struct LevelItem;

// The chest's model and the marker shown over a closed one.
constexpr int32_t kChestModel = 160;
constexpr int32_t kChestMarkerModel = 164;

// TreasureChest::state values.
enum ChestState : uint8_t {
    kChestIdle = 0,
    kChestHeroNear = 3,
    kChestHeroWalking = 4,
    kChestHeroOpening = 5,
    kChestLidOpening = 6,
    kChestThrowing = 7,
    kChestOpen = 8,
};

struct TreasureChest {
    // Sets the chest up at its item: 0, or -1 out of memory (or without an
    // item), -2 model 160 missing, -5 model 164 missing.
    int32_t init(LevelItem* chestItem);
    void update();
    // Where the hero stands to open it and the point he faces, from the
    // chest's tag.
    void computeUsePoint();
    // Closes the level's message box when one is open.
    void closeMessageBox();

    ModelObject* marker = nullptr;  // owned; shown while closed and idle or the hero is near
    ModelObject* chest = nullptr;   // owned; the chest with its lid animations
    Level* level = nullptr;
    Game* game = nullptr;
    Vec3 usePoint{};   // world units
    Vec3 facePoint{};  // world units
    // The item of the waypoint the hero walks to, or null.
    LevelItem* waypoint = nullptr;
    LevelItem* item = nullptr;
    int32_t x = 0, y = 0, z = 0;
    uint8_t state = kChestIdle;
    // Two bytes the set-up gives 0 and 31.
    uint8_t setupBytes[2] = {};
    // Ticks spent with the hero near (the prompt blinks by it); then the
    // number of collectibles to throw.
    uint8_t nearTicks = 0;

private:
    // The nearest of the chest's waypoints that the hero sees in a straight
    // line, or null.
    LevelItem* nearestReachableWaypoint() const;
    // The item of an index, or null for one the level does not have.
    LevelItem* itemAt(int32_t index) const;
    // The hero on the use point, facing the chest, opening it.
    void endWalk();
    void walk();
    void throwCollectibles();
};
