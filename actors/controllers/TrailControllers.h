// The controllers that follow a trail of level nodes and that run a
// thrower. For now each is a pooled member list of its kind; the trails and
// throws come with the controllers' own behaviour.
#pragma once

#include "actors/controllers/BehaviourController.h"

struct TrailController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerTrail; }
};

struct ThrowerController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerThrower; }
};

// A controller of the kind from its free list, or a new one; null without
// memory.
TrailController* createTrailController();
ThrowerController* createThrowerController();
