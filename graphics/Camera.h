// The 3D camera: its view matrix and six smoothed channels. The renderer
// owns the one camera and starts every frame from its view.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

class MemoryStream;

// SmoothedValue modes.
constexpr uint32_t kSmoothLinear = 1;
constexpr uint32_t kSmoothEased = 2;
constexpr uint32_t kSmoothImmediate = 4;

// A value held x 1024 that jumps to its target, moves toward it at a
// constant step, or glides to it along a cubic.
struct SmoothedValue {
    int32_t value = 0;
    int32_t previousValue = 0;
    uint32_t mode = 0;
    uint8_t moving = 0;
    uint8_t padding[3] = {};  // kept so that a restored record is written back as it came
    int32_t start = 0;
    int32_t target = 0;
    int32_t linearStep = 0;  // per tick
    int32_t earlierStart = 0;
    int32_t targetCopy = 0;
    int32_t cubic[4] = {};  // c0..c3 of the eased curve
    int32_t progress = 0;  // 0..1024 along the curve
    int32_t progressStep = 0;

    // v is unshifted; gives the step in linear mode.
    int32_t setTarget(int32_t v, uint32_t mode, int32_t speed);
    // One tick: 1 while still moving.
    int32_t step();
    int32_t current() const { return value >> 10; }
};

constexpr int kSmoothedValueRecordSize = 60;
constexpr int kCameraRecordSize = 409;

enum CameraChannel : int {
    kCameraX,
    kCameraY,
    kCameraZ,
    kCameraPitch,  // about x
    kCameraRoll,   // about y
    kCameraYaw,    // about z
    kCameraChannelCount,
};

struct Camera {
    Matrix view;
    uint8_t changed;
    SmoothedValue channels[kCameraChannelCount];

    Camera();

    // Steps the six channels and rebuilds the view.
    void update();
    void buildViewMatrix();
    void setPosition(int32_t x, int32_t y, int32_t z);
    void lookAt(const Vec3& point);
    void lookAtXYZ(int32_t x, int32_t y, int32_t z);

    // The CameraRecord: 0, or -1 when the stream has no room (nothing is
    // written) or too few bytes (nothing changes).
    int32_t save(MemoryStream& stream) const;
    int32_t load(MemoryStream& stream);

    SmoothedValue& x() { return channels[kCameraX]; }
    SmoothedValue& y() { return channels[kCameraY]; }
    SmoothedValue& z() { return channels[kCameraZ]; }
    SmoothedValue& pitch() { return channels[kCameraPitch]; }
    SmoothedValue& roll() { return channels[kCameraRoll]; }
    SmoothedValue& yaw() { return channels[kCameraYaw]; }
    // Position in world units.
    Vec3 position() const {
        return Vec3{channels[kCameraX].current(), channels[kCameraY].current(), channels[kCameraZ].current()};
    }
};
