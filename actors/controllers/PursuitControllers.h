// The controllers that close in on the hero or run from him: the heavy
// fighter's and the grappler's, and the civilians' panic and flight. For
// now each is a pooled member list of its kind; the pursuits come with the
// controllers' own behaviour.
#pragma once

#include "actors/controllers/BehaviourController.h"

struct BruteController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerBrute; }
};

struct GrappleController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerGrapple; }
};

struct PanicController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerPanic; }
};

struct FleeController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerFlee; }
};

// A controller of the kind from its free list, or a new one; null without
// memory.
BruteController* createBruteController();
GrappleController* createGrappleController();
PanicController* createPanicController();
FleeController* createFleeController();
