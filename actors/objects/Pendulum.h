// A weight on a chain swinging below a pivot; a lethal one kills whoever
// it meets. Scripts change its swing over a number of ticks.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;

struct Pendulum : Entity {
    Pendulum() = default;
    ~Pendulum() override;

    // The pivot, the chain links, the plane flag, the swing strength, an
    // unused value, the amplitude in degrees, the item id and lethality: 0.
    int32_t init(int32_t px, int32_t py, int32_t pz, int32_t chainLinks, int32_t planeFlag, int32_t swingGravity,
                 int32_t unused, int32_t degrees, int32_t id, int32_t isLethal);
    // Its part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    int32_t active = 0;
    Vec3 pivot{};
    int32_t planeHeading = 0;
    int32_t amplitude = 0;  // 16.16 in 4096ths of a turn
    int32_t angle = 0;      // 16.16 in 4096ths of a turn
    int32_t angularVelocity = 0;
    int32_t links = 0;
    int32_t length = 0;
    int32_t gravity = 0;
    uint8_t swingingBack = 0;
    uint8_t lethal = 0;
    // A scripted change of the swing: the steps per tick, its end values
    // and the ticks left.
    int32_t rampAngleStep = 0;
    int32_t rampGravityStep = 0;
    int32_t rampGravity = 0;
    int32_t rampTicks = 0;
    int32_t rampAngle = 0;
    uint8_t ramped = 0;
};

// Degrees as a 16.16 angle in 4096ths of a turn.
int32_t degreesToSwingAngle(int32_t degrees);
