// The crowd controllers bound to an area item of the level: the one that
// makes the crowd react and the one that makes it look. Until the crowds
// come they keep their level and item and steer their members as every
// controller does.
#pragma once

#include "actors/controllers/BehaviourController.h"

#include <cstdint>

struct Level;

struct AreaController : BehaviourController {
    // Binds the controller to a type-10 item of its level.
    void bindArea(int32_t item);
    // A script's event for the area.
    virtual void onEvent(int32_t event) { lastEvent = event; }

    Level* level = nullptr;
    int32_t areaItem = -1;
    int32_t lastEvent = 0;
};

// The two crowd kinds stay on their active list with or without members.
struct AreaReactController : AreaController {
    void release() override {}
    int32_t kind() const override { return kControllerAreaReact; }
};

struct AreaLookController : AreaController {
    void release() override {}
    int32_t kind() const override { return kControllerAreaLook; }
};

// A controller of the kind from the head of its free list, or a new one,
// at the head of the active list, reset and given the game's level; null
// when memory runs out.
AreaController* createAreaReactController();
AreaController* createAreaLookController();
