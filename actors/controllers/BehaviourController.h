// The group controllers that steer the non-player characters, and the
// pools in the shared working record that they live in.
#pragma once

#include <cstdint>

// The kinds a controller answers.
enum BehaviourControllerKind : int32_t {
    kPatrolControllers = 1,
    kCombatGroupControllers = 2,
};

struct BehaviourController {
    virtual ~BehaviourController() = default;
    virtual int32_t kind() const = 0;
};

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
