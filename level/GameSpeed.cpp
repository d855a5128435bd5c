#include "level/GameSpeed.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "level/Level.h"

#include <cstdint>

void refreshAnimationStep(SharedRuntime& runtime) {
    const int64_t t = runtime.timeStep;
    // Slow motion acts on the step twice: the speed, scaled by itself. At
    // normal speed this gives 1706 again, so leaving slow motion does not
    // leave the animations at the slow step.
    runtime.animationStep = static_cast<int32_t>((t * (t * 256 / kNormalTimeStep)) >> 8);
}

void Level::setGameSpeed(int32_t percent, bool snap) {
    SharedRuntime* runtime = game ? game->sharedRuntime : nullptr;
    if (!runtime) return;
    if (percent == 100) {
        runtime->timeStep = kNormalTimeStep;
        runtime->timeStepTarget = kNormalTimeStep;
    } else {
        runtime->timeStepTarget = static_cast<int32_t>(static_cast<int64_t>(percent) * kNormalTimeStep / 100);
        if (snap) runtime->timeStep = runtime->timeStepTarget;
    }
    refreshAnimationStep(*runtime);
}

void Level::stepGameSpeed() {
    SharedRuntime* runtime = game ? game->sharedRuntime : nullptr;
    if (!runtime) return;
    // Halfway each frame; a rising step stops one short until snapped.
    if (runtime->timeStep != runtime->timeStepTarget)
        runtime->timeStep = static_cast<int32_t>((static_cast<int64_t>(runtime->timeStep) + runtime->timeStepTarget) / 2);
    refreshAnimationStep(*runtime);
}

int32_t Level::gameSpeedFactor() {
    const SharedRuntime* runtime = game ? game->sharedRuntime : nullptr;
    if (!runtime || runtime->timeStep == kNormalTimeStep) return 65536;
    return static_cast<int32_t>(static_cast<int64_t>(runtime->timeStep) * 65536 / kNormalTimeStep);
}
