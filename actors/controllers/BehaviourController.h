// The group controllers that steer the non-player characters, and the
// pools in the shared working record that they live in.
#pragma once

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
