/*
 * Turns the pause bits into stopped time: advance() adds a stop to pausedTotal when it ends, while
 * clearStop() drops it.
 */
#include "core/FrameClock.h"

void FrameClock::advance(uint32_t now) {
    if (timerPaused != 0 && !stopRunning) {
        pauseStart = now;
        stopRunning = 1;
    } else if (timerPaused == 0 && stopRunning) {
        // Unsigned subtraction stays right when the tick count wraps.
        pausedTotal += now - pauseStart;
        pauseStart = 0;
        stopRunning = 0;
    }
}

void FrameClock::clearStop() {
    timerPaused = 0;
    pauseStart = 0;
    stopRunning = 0;
}
