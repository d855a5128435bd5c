// The game speed: the shared runtime's time step (1706 = normal speed)
// glides toward its target and gives the animation players their step.
#pragma once

struct SharedRuntime;

constexpr int kNormalTimeStep = 1706;

// The slowest the game runs of itself, in percent of the normal speed: the
// slow motion of a kill move, set as it starts and between its shots.
constexpr int kSlowMotionPercent = 50;
// Each shot of a kill move holds the game still for so many updates, and a
// kill move has at most so many shots.
constexpr int kKillMoveStillUpdates = 8;
constexpr int kKillMoveShots = 6;

// Recomputes the animation step from the current time step.
void refreshAnimationStep(SharedRuntime& runtime);
