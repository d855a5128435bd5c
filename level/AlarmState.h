// The level's alarm and the noises made this frame; for now the alarm timer
// that the heads-up display reads.
#pragma once

#include <cstdint>

// Frames an alarm lasts after it is raised.
constexpr int32_t kAlarmFrames = 240;

struct AlarmState {
    int32_t count = 0;
    int32_t timer = 0;

    // 0 only when calm, 100 only right after an alarm is raised.
    int32_t alarmPercent() const { return timer * 100 / kAlarmFrames; }
};
