/*
 * Appends noises to a fixed array, refusing any without room.
 */
#include "level/update/AlarmState.h"

void AlarmState::addNoise(int32_t kind, int32_t x, int32_t y, int32_t z) {
    if (count < 0 || count >= kNoiseLimit) return;
    noises[count++] = NoiseEvent{x, y, z, kind};
}
