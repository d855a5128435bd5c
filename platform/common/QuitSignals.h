// SIGINT and SIGTERM as a request to end the game. The handler only raises
// a flag and writes a byte to a pipe, so that a wait on the pipe wakes at
// once; the game notices the flag between its steps, never in the middle
// of one (a save under way finishes first).
#pragma once

#include <cstdint>

namespace platform::internal {

// Makes the flag's pipe and, when catchSignals is set, takes over SIGINT
// and SIGTERM. Later calls change nothing.
void watchQuitSignals(bool catchSignals);
// The handler itself: raises the flag and wakes a waiter. Async-signal-safe.
void onQuitSignal(int signal);
bool quitSignalled();
// Wakes a waitForWake on another thread. Async-signal-safe.
void wake();
// Waits at most timeoutMs for a quit signal or a wake (an earlier one
// counts); true when woken.
bool waitForWake(uint32_t timeoutMs);
// No request any more (the tests run many games in one process).
void clearQuitSignal();

}  // namespace platform::internal
