// The player's progress record, saved with the settings.
#pragma once

#include <cstdint>

struct Progress {
    Progress() = default;
    virtual ~Progress();

    // Clears the counters; clearAll also clears the game-completed flag.
    void reset(bool clearAll);

    uint32_t flags = 0;
    int32_t highestLevel = -1;
    int32_t healthLevel = 5;
    uint8_t interrogationConfig = 1;
    uint8_t layout = 0;
    uint8_t language = 0;
    uint8_t difficulty = 0;
};

constexpr uint32_t kProgressGameCompleted = 0x10000000;
