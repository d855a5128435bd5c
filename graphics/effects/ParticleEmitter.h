// A small particle system drawn as one billboard set. The level makes six
// emitters of each of the seven kinds once and starts them as effects.
#pragma once

#include "graphics/FixedMath.h"
#include "graphics/Matrix.h"

#include <cstdint>

struct Level;
class BillboardSet;
class Renderer;
struct Texture;

constexpr int32_t kEmitterKindCount = 7;
constexpr int32_t kParticleTextureId = 160;

// Emitter states.
enum : uint8_t {
    kEmitterSpawn = 0,
    kEmitterRunning = 1,
};

class ParticleEmitter {
public:
    explicit ParticleEmitter(int32_t kind);
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // The per-particle arrays and the billboard set: 1, or -1 to -7, -10,
    // -11 for the arrays in order, -15 (no set) or -13 (its quads).
    int32_t allocate();
    // One tick: 1 when disabled or finished, else 0.
    int32_t update();
    void respawn(int32_t i);
    // 1 while particles live or the emitter is continuous.
    int32_t step();
    // Sets the live particles' quads and draws or queues them.
    void buildMesh(Renderer& renderer);

    Matrix transform{};  // set by the starter
    Level* level;
    BillboardSet* billboards = nullptr;
    int32_t particlesUsed = 0;
    int32_t particlesAllocated = 0;
    uint8_t state = kEmitterSpawn;
    int32_t ticksRunning = 0;
    int32_t kind;
    Texture** textureSlot = nullptr;
    Vec3 positionSpread{}, baseVelocity{}, velocitySpread{};
    Vec3 force{}, spring{}, drag{};  // per 256
    int32_t baseLife = 0;  // negative: particles never die
    int32_t lifeSpread = 0;
    uint8_t continuous = 0;
    uint8_t oneShot = 0;  // finish when all are dead instead of starting again
    int32_t particleWidth = 0, particleHeight = 0;
    int32_t frameUStart = 0, frameUEnd = 0, frameStep = 0;  // texels
    int32_t emissionCounter = 0;
    int32_t burstMinimum = 0, burstMaximum = 0;
    int32_t emissionInterval = 1, emissionTimer = 0;
    int32_t framePeriod = 1, periodDecrease = 0;  // ticks
    uint8_t alphaQuads = 0;
    uint8_t enabled = 0;

    Vec3* positions = nullptr;
    Vec3* velocities = nullptr;
    uint8_t* lives = nullptr;  // 0 dead
    int32_t* widths = nullptr;
    int32_t* heights = nullptr;
    int32_t* frameUStarts = nullptr;
    int32_t* frameUEnds = nullptr;
    int32_t* frameCountdowns = nullptr;
    int32_t* framePeriods = nullptr;

private:
    void release();
};
