// The 3D camera: its view matrix and six smoothed channels. The renderer
// owns the one camera and starts every frame from its view.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

// A value held x 1024 that moves toward its target.
struct SmoothedValue {
    int32_t value = 0;
    int32_t previousValue = 0;
    uint32_t mode = 0;
    uint8_t moving = 0;
    int32_t start = 0;
    int32_t target = 0;
    int32_t step = 0;
    int32_t earlierStart = 0;
    int32_t targetCopy = 0;
    int32_t cubic[4] = {};
    int32_t progress = 0;
    int32_t progressStep = 0;
};

struct Camera {
    Matrix view;
    uint8_t changed;
    // x, y, z (world units), pitch, roll, yaw.
    SmoothedValue channels[6];

    Camera();
};
