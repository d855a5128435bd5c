// The game speed: the shared runtime's time step (1706 = normal speed)
// glides toward its target and gives the animation players their step.
#pragma once

struct SharedRuntime;

constexpr int kNormalTimeStep = 1706;

// Recomputes the animation step from the current time step.
void refreshAnimationStep(SharedRuntime& runtime);
