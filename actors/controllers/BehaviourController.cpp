#include "actors/controllers/BehaviourController.h"

// No controller is made yet, so the pools are always empty.
void purgePatrolControllers() {}
void purgeTrailControllers() {}
void purgeAreaReactControllers() {}
void purgeAreaLookControllers() {}
void purgeBruteControllers() {}
void purgeGrappleControllers() {}
void purgePanicControllers() {}
void purgeFleeControllers() {}
void purgeThrowerControllers() {}
