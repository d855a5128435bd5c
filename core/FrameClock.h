// The paused-time clock and the screen fade of the game object.
#pragma once

#include <cstdint>

struct FrameClock {
    enum Reason : uint32_t { PauseMenu = 1, Cutscene = 2 };

    uint32_t pausedTotal = 0;  // total milliseconds the level clock stood still
    uint32_t timerPaused = 0;  // the pause-reason bits
    uint32_t pauseStart = 0;   // tick at which the current stop began
    // A stop can begin at tick 0, so whether one is running is kept apart
    // from its start.
    uint8_t stopRunning = 0;

    // Once per tick: starts or ends a stop as the reason bits say.
    void advance(uint32_t now);
    // Forgets any stop without adding it to the paused total.
    void clearStop();
    // Game time: the tick count less the paused total.
    uint32_t gameTime(uint32_t now) const { return now - pausedTotal; }
};

struct FadeState {
    int32_t direction = 0;  // 1 fading out, 2 fading in, anything else idle
    int32_t level = 0;      // 0 down to -16
    int32_t period = 1;     // frames per step
    int32_t next = 0;       // direction after the fade ends
    int32_t counter = 0;
};
