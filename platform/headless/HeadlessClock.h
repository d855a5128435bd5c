// Between the headless clock and the headless wave-out devices.
#pragma once

#include <cstdint>

namespace platform::headless::internal {

// The virtual clock moved on by ms: queued buffers play that long.
void advanceVoices(uint32_t ms);
void resetVoices();
// The devices' lock, held across a fork.
void lockVoices();
void unlockVoices();

}  // namespace platform::headless::internal
