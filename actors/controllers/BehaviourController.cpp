#include "actors/controllers/BehaviourController.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"

namespace {

ControllerPool* poolOf(int32_t kind) {
    SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    if (!runtime || kind < 1 || kind > 12) return nullptr;
    return &runtime->controllerPools[kind - 1];
}

// Takes the head of a list, clears it and destroys it, until none is left.
void purgeList(BehaviourController*& head) {
    while (BehaviourController* c = head) {
        head = c->older;
        if (head) head->newer = nullptr;
        c->clear();
        destroyZeroed(c);
    }
}

void purge(int32_t kind) {
    ControllerPool* pool = poolOf(kind);
    if (!pool) return;
    purgeList(pool->active);
    purgeList(pool->spare);
}

}  // namespace

void linkActiveController(BehaviourController* controller, int32_t kind) {
    ControllerPool* pool = poolOf(kind);
    if (!pool || !controller) return;
    controller->newer = nullptr;
    controller->older = pool->active;
    if (pool->active) pool->active->newer = controller;
    pool->active = controller;
}

void purgePatrolControllers() { purge(kPatrolControllers); }
void purgeTrailControllers() { purge(kTrailControllers); }
void purgeAreaReactControllers() { purge(kAreaReactControllers); }
void purgeAreaLookControllers() { purge(kAreaLookControllers); }
void purgeBruteControllers() { purge(kBruteControllers); }
void purgeGrappleControllers() { purge(kGrappleControllers); }
void purgePanicControllers() { purge(kPanicControllers); }
void purgeFleeControllers() { purge(kFleeControllers); }
void purgeThrowerControllers() { purge(kThrowerControllers); }
