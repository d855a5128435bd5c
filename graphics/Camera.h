// The 3D camera: its view matrix and six smoothed channels. The renderer
// owns the one camera and starts every frame from its view.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

// A value held x 1024 that moves toward its target.
struct SmoothedValue {
    int32_t value;
    int32_t previousValue;
    uint32_t mode;
    uint8_t moving;
    int32_t start;
    int32_t target;
    int32_t step;
    int32_t earlierStart;
    int32_t targetCopy;
    int32_t cubic[4];
    int32_t progress;
    int32_t progressStep;
};

struct Camera {
    Matrix view;
    uint8_t changed;
    // x, y, z (world units), pitch, roll, yaw.
    SmoothedValue channels[6];

    Camera();
};
