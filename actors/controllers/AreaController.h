// The crowd controllers bound to an area item of the level: the one that
// makes the crowd react and the one that makes it look.
#pragma once

#include "actors/controllers/BehaviourController.h"

#include <cstdint>

struct AreaController : BehaviourController {
    // Binds the controller to a type-10 item.
    void bindArea(int32_t item) { areaItem = item; }
    // A script's event for the area.
    virtual void onEvent(int32_t event) { lastEvent = event; }

    int32_t areaItem = -1;
    int32_t lastEvent = 0;
};

// The two crowd kinds stay on their active list with or without members.
struct AreaReactController : AreaController {
    void release() override {}
    int32_t kind() const override { return kAreaReactControllers; }
};

struct AreaLookController : AreaController {
    void release() override {}
    int32_t kind() const override { return kAreaLookControllers; }
};

// A controller of the kind from the head of its free list, or a new one,
// at the head of the active list; null when memory runs out.
AreaController* createAreaReactController();
AreaController* createAreaLookController();
