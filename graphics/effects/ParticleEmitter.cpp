/*
 * Simulates a burst or a stream of short-lived particles and turns the live ones into quads of a
 * billboard set. The constructor copies a preset row, allocate makes the arrays, update spawns or
 * steps once per tick, and buildMesh writes the quads and submits them. One index stands for the
 * same particle in all the arrays, and a life of 0 marks its slot as free. Nothing moves or is
 * drawn until enabled is set from outside.
 */
#include "graphics/effects/ParticleEmitter.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/EffectDrawing.h"
#include "level/Level.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

// Presets for one kind. The constructor copies them into the emitter's own fields, which can then
// be changed without touching the table.
struct EmitterKind {
    int32_t used, allocated;
    Vec3 positionSpread, baseVelocity, velocitySpread;
    int32_t forceZ;
    int32_t life, lifeSpread;
    uint8_t continuous;
    int32_t width, height;
    int32_t burstMinimum, burstMaximum;
    int32_t framePeriod, periodDecrease;
    uint8_t alphaQuads;
};

constexpr EmitterKind kEmitterKinds[kEmitterKindCount] = {
    {128, 128, {0, 0, 50}, {0, 0, 0}, {30, 30, 0}, 14000, 4, 0, 0, 120, 120, 16, 16, 1, 0, 0},
    {8, 8, {10, 10, 10}, {0, 0, 0}, {15, 15, 0}, 1500, 4, 0, 1, 80, 80, 4, 6, 1, 0, 0},
    {6, 6, {40, 40, 40}, {0, 0, 0}, {4, 4, 4}, 0, 1, 2, 0, 48, 48, 2, 4, 1, 0, 0},
    {1, 1, {10, 10, 20}, {0, 0, 0}, {4, 4, 4}, 0, 2, 0, 0, 48, 48, 1, 1, 1, 0, 0},
    {64, 64, {15, 15, 15}, {0, 0, 30}, {4, 4, 0}, 0, 12, 0, 1, 50, 50, 4, 8, 4, 1, 1},
    {4, 4, {5, 5, 5}, {0, 0, 30}, {4, 4, 0}, 0, 12, 0, 0, 40, 40, 2, 4, 4, 1, 1},
    {10, 12, {10, 10, 0}, {0, 0, 5}, {5, 5, 5}, 0, 4, 0, 0, 32, 16, 8, 8, 1, 0, 0},
};

// A value between -|a| and |a| from the game's generator.
int32_t spread(int32_t a) {
    const int32_t m = std::abs(a);
    return gGame->random(-m, m);
}

// Adds through unsigned types, since signed overflow is undefined: 2147483647 + 1 wraps to
// -2147483648.
int32_t wrapAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// Zeroed memory matters for lives: it makes the particles start out dead.
template <class T>
bool allocArray(T*& array, int32_t n) {
    array = static_cast<T*>(allocZeroed(sizeof(T) * static_cast<size_t>(n)));
    return array != nullptr;
}

}  // namespace

ParticleEmitter::ParticleEmitter(int32_t emitterKind) : level(gGame ? gGame->level : nullptr), kind(emitterKind) {
    if (level) textureSlot = level->textureLibrary.find(kParticleTextureId);
    // An unknown kind keeps the default counts of 0, so it has no particles to spawn or step.
    if (kind < 0 || kind >= kEmitterKindCount) return;
    const EmitterKind& k = kEmitterKinds[kind];
    particlesUsed = k.used;
    particlesAllocated = k.allocated;
    positionSpread = k.positionSpread;
    baseVelocity = k.baseVelocity;
    velocitySpread = k.velocitySpread;
    force = Vec3{0, 0, k.forceZ};
    baseLife = k.life;
    lifeSpread = k.lifeSpread;
    continuous = k.continuous;
    oneShot = 1;
    particleWidth = k.width;
    particleHeight = k.height;
    // The frame is a window 8 texels wide that moves on by its own width: 0 to 8, then 8 to 16.
    frameUStart = 0;
    frameUEnd = 8;
    frameStep = 8;
    burstMinimum = k.burstMinimum;
    burstMaximum = k.burstMaximum;
    emissionInterval = 1;
    framePeriod = k.framePeriod;
    periodDecrease = k.periodDecrease;
    alphaQuads = k.alphaQuads;
}

ParticleEmitter::~ParticleEmitter() { release(); }

void ParticleEmitter::release() {
    freeBlock(positions);
    freeBlock(velocities);
    freeBlock(lives);
    for (int32_t** array : {&widths, &heights, &frameUStarts, &frameUEnds, &frameCountdowns, &framePeriods}) {
        freeBlock(*array);
        *array = nullptr;
    }
    // Cleared because release runs again from allocate and the destructor, and must not free the
    // same blocks twice.
    positions = velocities = nullptr;
    lives = nullptr;
    destroyZeroed(billboards);
    billboards = nullptr;
}

// A failure returns at once and keeps what was already made until the next release. step and
// respawn test only positions, so an emitter whose allocate failed must stay disabled.
int32_t ParticleEmitter::allocate() {
    release();
    const int32_t n = particlesAllocated;
    if (!allocArray(positions, n)) return -1;
    if (!allocArray(velocities, n)) return -2;
    if (!allocArray(lives, n)) return -3;
    if (!allocArray(widths, n)) return -4;
    if (!allocArray(heights, n)) return -5;
    if (!allocArray(frameUStarts, n)) return -6;
    if (!allocArray(frameUEnds, n)) return -7;
    if (!allocArray(frameCountdowns, n)) return -10;
    if (!allocArray(framePeriods, n)) return -11;
    billboards = createZeroed<BillboardSet>();
    if (!billboards) return -15;
    // The set reports success as 0, whereas this method reports it as 1.
    if (billboards->allocate(n) != 0) return -13;
    return 1;
}

void ParticleEmitter::respawn(int32_t i) {
    if (i < 0 || i >= particlesAllocated || !positions) return;
    widths[i] = particleWidth;
    heights[i] = particleHeight;
    // The draws go in this order: position x, y, z, velocity x, y, z, life.
    Vec3& p = positions[i];
    p.x = spread(positionSpread.x);
    p.y = spread(positionSpread.y);
    p.z = spread(positionSpread.z);
    Vec3& v = velocities[i];
    v.x = spread(velocitySpread.x) + baseVelocity.x;
    v.y = spread(velocitySpread.y) + baseVelocity.y;
    v.z = spread(velocitySpread.z) + baseVelocity.z;
    const int32_t life = spread(lifeSpread) + baseLife;
    // Kind 2 draws 1 plus -2 to 2: a result of -1 becomes 1, while 0 stays 0 and leaves the slot
    // dead.
    lives[i] = static_cast<uint8_t>(life < 0 ? 1 : life);
    frameUStarts[i] = frameUStart;
    frameUEnds[i] = frameUEnd;
    frameCountdowns[i] = framePeriods[i] = framePeriod;
}

int32_t ParticleEmitter::step() {
    if (!enabled || !positions) return 0;
    const int32_t used = std::min(particlesUsed, particlesAllocated);
    if (continuous) {
        emissionTimer--;
        if (emissionTimer <= 0) {
            // A negative interval keeps the timer below zero, so the timer lets an emission
            // through on each step.
            emissionTimer = emissionInterval >= 0 ? gGame->random(0, emissionInterval) : emissionInterval;
            if (emissionCounter < burstMaximum) {
                // For kind 4 this is 4 plus 0 to 4 new particles. They go into dead slots, so
                // fewer appear when fewer are free.
                int32_t n = emissionInterval >= 0 ? gGame->random(0, burstMaximum - burstMinimum) + burstMinimum
                                                  : burstMaximum;
                for (int32_t i = 0; i < used && n > 0; i++) {
                    if (lives[i] != 0) continue;
                    respawn(i);
                    emissionCounter++;
                    n--;
                }
            }
        }
    }
    bool anyAlive = false;
    for (int32_t i = 0; i < used; i++) {
        if (lives[i] == 0) {
            if (continuous) emissionCounter--;
            continue;
        }
        anyAlive = true;
        int32_t* p[3] = {&positions[i].x, &positions[i].y, &positions[i].z};
        int32_t* v[3] = {&velocities[i].x, &velocities[i].y, &velocities[i].z};
        const int32_t f[3] = {force.x, force.y, force.z}, s[3] = {spring.x, spring.y, spring.z},
                      d[3] = {drag.x, drag.y, drag.z};
        // Velocity changes first and position then uses the new value. Kind 0 has a z force of
        // 14000, and 14000 / 256 gives 54: from rest, z velocity is 54 and then 108, and z moves
        // by those amounts. Spring pulls back towards the origin and drag works against the
        // velocity.
        for (int a = 0; a < 3; a++) {
            const int64_t acceleration = f[a] - static_cast<int64_t>(*p[a]) * s[a] - static_cast<int64_t>(*v[a]) * d[a];
            *v[a] = wrapAdd(*v[a], acceleration / 256);
            *p[a] = wrapAdd(*p[a], *v[a]);
        }
        // Kind 4 starts with a period of 4 that shrinks by 1, so its frames last 4, 3, 2 and then
        // 1 step each.
        if (--frameCountdowns[i] <= 0) {
            frameUStarts[i] += frameStep;
            frameUEnds[i] += frameStep;
            framePeriods[i] = std::max(framePeriods[i] - periodDecrease, 1);
            frameCountdowns[i] = framePeriods[i];
        }
        // Lowered after anyAlive was set, so the step in which the last particle dies still counts
        // as alive.
        if (baseLife >= 0) lives[i]--;
    }
    return anyAlive || continuous ? 1 : 0;
}

// For kind 0, with a life of 4, the first call spawns, the next four move the particles and the
// sixth returns 1.
int32_t ParticleEmitter::update() {
    if (!enabled) return 1;
    if (state == kEmitterSpawn) {
        if (!continuous)
            for (int32_t i = 0; i < std::min(particlesUsed, particlesAllocated); i++) respawn(i);
        state = kEmitterRunning;
        return 0;
    }
    if (step() == 0) {
        if (oneShot) return 1;
        // The new burst comes with the next call, not this one.
        state = kEmitterSpawn;
    }
    ticksRunning++;
    return 0;
}

void ParticleEmitter::buildMesh(Renderer& renderer) {
    if (!enabled || !billboards || !positions) return;
    // Without its texture the emitter is not drawn.
    const Texture* texture = slotTexture(textureSlot);
    if (!texture) return;
    const int32_t used = std::min(particlesUsed, particlesAllocated);
    int32_t live = 0;
    for (int32_t i = 0; i < used; i++) live += lives[i] != 0;
    // Every quad that is drawn is written this frame, also when more
    // particles live than last time.
    billboards->quadCount = live;
    const int32_t textureWidth = 1 << texture->log2Width;
    const int32_t quadKind = alphaQuads ? 4 : 3;
    // k packs the live particles into the first quads, as dead slots leave gaps in i.
    for (int32_t i = 0, k = 0; i < used; i++) {
        if (lives[i] == 0) continue;
        const Vec3& p = positions[i];
        // Texels are scaled to the 0 to 1023 range of u: in a texture 64 wide, texel 8 becomes 8 *
        // 1023 / 64 = 127.
        billboards->setQuad(k++, p.x, p.y, p.z, widths[i], heights[i], 0x11, textureSlot,
                            static_cast<uint16_t>(frameUStarts[i] * 1023 / textureWidth), 0,
                            static_cast<uint16_t>(frameUEnds[i] * 1023 / textureWidth), 1023, quadKind);
    }
    if (live == 0) return;
    const int32_t* m = renderer.currentMatrix().m;
    // Works out the depth of the emitter's origin alone, before pushing a matrix. One range test
    // thus decides for the whole set, and particles out of range still go on being simulated by
    // update.
    const int64_t tx = transform.m[9] >> 4, ty = transform.m[10] >> 4, tz = transform.m[11] >> 4;
    const int32_t depth =
        static_cast<int32_t>(-(m[11] + ((m[8] * tz + m[5] * ty + m[2] * tx) >> 8)) >> 4);
    const int32_t nearest = kind == 4 ? 400 : 300;
    if (depth < nearest || depth > 8000) return;
    Matrix& top = renderer.pushMatrix();
    // Particle positions are relative to transform, so changing it also moves particles that are
    // already alive.
    multiplyMatrix(top, transform);
    billboards->drawOrQueue(renderer, 0x2000000u, kind == 4 || (kind == 0 && depth < 1000));
    renderer.popMatrix();
}
