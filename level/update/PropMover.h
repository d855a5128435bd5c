// A scripted turn of a level prop toward a target angle.
#pragma once

#include <cstdint>

constexpr int32_t kPropMoverCount = 5;

struct PropMover {
    int16_t targetAngle;  // 12 bits
    int16_t turnLeft;
    int16_t scriptAtTarget;  // run when the prop ends at the target angle
    int16_t scriptOtherwise;
    int16_t prop;         // index of the level prop
    int16_t framesLeft;   // 0 free
};
