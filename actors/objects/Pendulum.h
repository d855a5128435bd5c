// A weight on a chain swinging below a pivot; a lethal one kills whoever
// it meets, a harmless one shoves characters off their feet and knocks the
// hero back. Scripts change its swing over a number of ticks.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;

// The bob of a lethal pendulum, and of a harmless one.
constexpr int32_t kLethalBobModel = 69;
constexpr int32_t kHarmlessBobModel = 51;

struct Pendulum : Entity {
    Pendulum() = default;
    ~Pendulum() override;

    // The pivot, the chain links, the plane flag, the swing strength, an
    // unused value, the amplitude in degrees, the item id and lethality: 0.
    int32_t init(int32_t px, int32_t py, int32_t pz, int32_t chainLinks, int32_t planeFlag, int32_t swingGravity,
                 int32_t unused, int32_t degrees, int32_t id, int32_t isLethal);
    int32_t update() override;
    void render(Renderer& renderer) override;
    // PendulumSaveRecord: save answers 1. The swing itself is not kept: a
    // loaded pendulum swings from its set-up, or from its scripted change.
    int32_t save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    int32_t active = 0;  // 1 while it swings
    Vec3 pivot{};        // 16.16 metres
    int32_t planeHeading = 0;
    // The set-up's angle, to which a loaded pendulum returns.
    int32_t setupAngle = 0;
    int32_t amplitude = 0;  // 16.16 in 4096ths of a turn, never negative
    int32_t angle = 0;      // 16.16 in 4096ths of a turn
    int32_t angularVelocity = 0;
    // The set-up's swing strength, to which a loaded pendulum returns.
    int32_t setupGravity = 0;
    int32_t links = 0;
    int32_t length = 0;  // 16.16 metres
    int32_t gravity = 0;
    // 1 after the swing reached its positive end, 0 after its negative end.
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

private:
    // Where the bob hangs: x and y in world units, z in 16.16.
    void bobPoint(int32_t& bx, int32_t& by, int32_t& bz16) const;
    // Back to the set-up's swing.
    void restart();
    // 1 when the pendulum ended the tick on the hero.
    int32_t strike(int32_t bx, int32_t by, int32_t bz);
};

// Degrees as a 16.16 angle in 4096ths of a turn.
int32_t degreesToSwingAngle(int32_t degrees);
