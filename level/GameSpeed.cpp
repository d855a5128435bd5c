#include "level/GameSpeed.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "level/Level.h"

#include <cstdint>

void refreshAnimationStep(SharedRuntime& runtime) {
    const int64_t t = runtime.timeStep;
    if (t == kNormalTimeStep) return;
    // Slow motion acts on the step twice: the speed, scaled by itself.
    runtime.animationStep = static_cast<int32_t>((t * (t * 256 / kNormalTimeStep)) >> 8);
}

void Level::setGameSpeed(int32_t percent, bool snap) {
    SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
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

// The glide toward the target comes with the game-speed steps.
void Level::stepGameSpeed() {}
