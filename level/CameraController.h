// The level's one camera driver; for now its state word, which tutorial
// events and the shop set.
#pragma once

#include <cstdint>

// States of the camera controller.
constexpr int32_t kCameraNormal = 0;
constexpr int32_t kCameraTutorial = 4;

struct CameraController {
    int32_t state = kCameraNormal;
};
