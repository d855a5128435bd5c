// The group controllers that steer the non-player characters, and the
// pools in the shared working record that they live in.
#pragma once

#include <cstdint>

struct SharedRuntime;

// The pooled and shared controller kinds; a kind's pool is
// SharedRuntime::controllerPools[kind - 1].
enum BehaviourControllerKind : int32_t {
    kPatrolControllers = 1,
    kCombatGroupControllers = 2,
    kTrailControllers = 3,
    kAreaReactControllers = 5,
    kAreaLookControllers = 6,
    kBruteControllers = 7,
    kGrappleControllers = 8,
    kPanicControllers = 9,
    kSearchGroupControllers = 10,
    kFleeControllers = 11,
    kThrowerControllers = 12,
};

struct BehaviourController {
    virtual ~BehaviourController() = default;
    // Lets go of every member.
    virtual void clear() {}
    virtual int32_t kind() const = 0;
    // One frame of the group.
    virtual void update() {}

    // The neighbours in the pool list that holds it.
    BehaviourController* newer = nullptr;
    BehaviourController* older = nullptr;
};

// Puts a controller at the head of its kind's active list.
void linkActiveController(BehaviourController* controller, int32_t kind);

// Each deletes every controller of its kind from both of its pool lists.
void purgePatrolControllers();
void purgeTrailControllers();
void purgeAreaReactControllers();
void purgeAreaLookControllers();
void purgeBruteControllers();
void purgeGrappleControllers();
void purgePanicControllers();
void purgeFleeControllers();
void purgeThrowerControllers();
