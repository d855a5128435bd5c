// The level's alarm and the noises made this frame, which every
// non-player character hears after all of them have updated.
#pragma once

#include <cstdint>

constexpr int32_t kNoiseLimit = 512;
// The timer of a raised alarm, one less each frame.
constexpr int32_t kAlarmTicks = 240;

struct NoiseEvent {
    int32_t x, y, z;  // world units
    int32_t kind;
};

struct AlarmState {
    NoiseEvent noises[kNoiseLimit] = {};
    int32_t count = 0;  // noises stored this frame
    int32_t timer = 0;

    // 0 only when calm, 100 only right after an alarm is raised.
    int32_t alarmPercent() const { return timer * 100 / kAlarmTicks; }
    // Appends a noise of this frame; the 513th of a frame is dropped.
    void addNoise(int32_t kind, int32_t x, int32_t y, int32_t z);
};
