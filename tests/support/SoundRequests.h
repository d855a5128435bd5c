// The sounds asked for since the last forget, from the headless platform's
// record of the player's request lines.
#pragma once

#include "platform/Headless.h"
#include "tests/support/Numbered.h"

#include <algorithm>
#include <cstdint>
#include <string>

inline void forgetSoundRequests() { platform::headless::clearDebugLines(); }

inline bool soundRequested(int32_t id) {
    const std::string line = numbered("Request for play sound id: ", id, "...\n");
    const auto& lines = platform::headless::record().debugLines;
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
