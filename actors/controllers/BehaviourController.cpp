#include "actors/controllers/BehaviourController.h"

#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "actors/controllers/PursuitControllers.h"
#include "actors/controllers/TrailControllers.h"
#include "actors/npc/Npc.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"

namespace {

SharedRuntime* sharedRuntime() { return gGame ? gGame->sharedRuntime : nullptr; }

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
    ControllerPool* pool = controllerPool(kind);
    if (!pool) return;
    purgeList(pool->active);
    purgeList(pool->spare);
}

// The shared controller of a group kind, made and reset on first use.
template <class T>
T* sharedController(BehaviourController* SharedRuntime::*slot) {
    SharedRuntime* runtime = sharedRuntime();
    if (!runtime) return nullptr;
    if (!(runtime->*slot)) {
        T* made = createZeroed<T>();
        if (!made) return nullptr;
        runtime->*slot = made;
        made->reset();
    }
    return static_cast<T*>(runtime->*slot);
}

}  // namespace

ControllerPool* controllerPool(int32_t kind) {
    SharedRuntime* runtime = sharedRuntime();
    if (!runtime || kind < 1 || kind > 12) return nullptr;
    return &runtime->controllerPools[kind - 1];
}

void linkActiveController(BehaviourController* controller, int32_t kind) {
    ControllerPool* pool = controllerPool(kind);
    if (!pool || !controller) return;
    controller->newer = nullptr;
    controller->older = pool->active;
    if (pool->active) pool->active->newer = controller;
    pool->active = controller;
}

BehaviourController* takeSpareController(int32_t kind) {
    ControllerPool* pool = controllerPool(kind);
    BehaviourController* c = pool ? pool->spare : nullptr;
    if (!c) return nullptr;
    pool->spare = c->older;
    if (pool->spare) pool->spare->newer = nullptr;
    c->newer = c->older = nullptr;
    return c;
}

void BehaviourController::reset() {
    radius = kControllerRadius;
    memberCount = 0;
}

void BehaviourController::clear() {
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i]) members[i]->controller = nullptr;
    memberCount = 0;
}

void BehaviourController::returnToFreeList() {
    clear();
    ControllerPool* pool = controllerPool(kind());
    if (!pool) return;
    // Out of the active list, wherever it stands in it.
    if (newer) newer->older = older;
    else if (pool->active == this) pool->active = older;
    if (older) older->newer = newer;
    newer = nullptr;
    older = pool->spare;
    if (pool->spare) pool->spare->newer = this;
    pool->spare = this;
}

int32_t BehaviourController::addMember(Npc* npc) {
    if (!npc || memberCount >= kControllerMemberLimit || indexOf(npc) >= 0) return 0;
    npc->orderHeld = 0;
    members[memberCount] = npc;
    pendingOrder[memberCount] = 0;
    runOrder[memberCount] = 0;
    memberCount++;
    return 1;
}

void BehaviourController::removeMemberAt(int32_t index) {
    if (index < 0 || index >= memberCount) return;
    if (members[index]) members[index]->controller = nullptr;
    if (memberCount == 1) {
        memberCount = 0;
        release();
        return;
    }
    // The last member fills the gap with what the controller keeps for it.
    const int32_t last = memberCount - 1;
    members[index] = members[last];
    pendingOrder[index] = pendingOrder[last];
    runOrder[index] = runOrder[last];
    targetX[index] = targetX[last];
    targetY[index] = targetY[last];
    targetZ[index] = targetZ[last];
    memberCount = last;
}

void BehaviourController::removeCharacter(Npc* npc) { removeMemberAt(indexOf(npc)); }

int32_t BehaviourController::indexOf(const Npc* npc) const {
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i] == npc) return i;
    return -1;
}

PatrolController* createPatrolController() { return createPooledController<PatrolController>(kPatrolControllers); }
TrailController* createTrailController() { return createPooledController<TrailController>(kTrailControllers); }
BruteController* createBruteController() { return createPooledController<BruteController>(kBruteControllers); }
GrappleController* createGrappleController() {
    return createPooledController<GrappleController>(kGrappleControllers);
}
PanicController* createPanicController() { return createPooledController<PanicController>(kPanicControllers); }
FleeController* createFleeController() { return createPooledController<FleeController>(kFleeControllers); }
ThrowerController* createThrowerController() {
    return createPooledController<ThrowerController>(kThrowerControllers);
}

CombatGroupController* getCombatGroupController() {
    return sharedController<CombatGroupController>(&SharedRuntime::combatGroup);
}
SearchGroupController* getSearchGroupController() {
    return sharedController<SearchGroupController>(&SharedRuntime::searchGroup);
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
