/*
 * Checks particle emitters from their per-kind settings through to the quads they draw. An emitter
 * is built for a kind, allocated, placed and enabled; its first update starts the effect, later
 * updates move and age the particles, and buildMesh() turns the live ones into billboards that are
 * drawn at once or queued as transparent. The tests share the game's random seed, which they save
 * and rewind to predict the draws an emitter will make. Draw calls and the transparent queue are
 * counted through the effects fixture.
 */
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/meshes/Mesh.h"
#include "tests/graphics/EffectsFixture.h"

namespace {

class ParticleEmitterTest : public EffectsFixture {
protected:
    void TearDown() override {
        // Emitters go before the base fixture takes down the level and renderer they were used
        // with.
        for (ParticleEmitter* e : made) destroyZeroed(e);
        EffectsFixture::TearDown();
    }
    // The fixture keeps ownership, so tests use the returned emitter without freeing it.
    // Allocation reports success as 1, not 0.
    ParticleEmitter* make(int32_t kind) {
        ParticleEmitter* e = createZeroed<ParticleEmitter>(kind);
        made.push_back(e);
        EXPECT_EQ(e->allocate(), 1);
        return e;
    }
    // As the level starts an effect at a point: placed, textured, enabled.
    static void start(ParticleEmitter& e, int32_t x, int32_t y, int32_t z) {
        e.transform = Matrix::identity();
        // Elements 9 to 11 hold the translation, in sixteenths of a unit: x = 100 is stored as
        // 1600.
        e.transform.m[9] = x * 16;
        e.transform.m[10] = y * 16;
        e.transform.m[11] = z * 16;
        e.enabled = 1;
        // Nothing is spawned here; the next update() sees this state and starts the effect.
        e.state = kEmitterSpawn;
    }
    // Counts over the used particles only, since a kind may allocate more than it uses.
    int32_t live(const ParticleEmitter& e) const {
        int32_t n = 0;
        for (int32_t i = 0; i < e.particlesUsed; i++) n += e.lives[i] != 0;
        return n;
    }
    std::vector<ParticleEmitter*> made;
};

// The settings come from the constructor alone, so no emitter here is allocated. Of the three
// vectors, only the components compared below are checked.
TEST_F(ParticleEmitterTest, KindTable) {
    struct Row {
        int32_t kind, used, allocated, forceZ, life, continuous, width, height, burstMin, burstMax, period, decrease,
            alphaQuads;
        Vec3 positionSpread, baseVelocity, velocitySpread;
    };
    const Row rows[] = {
        {0, 128, 128, 14000, 4, 0, 120, 120, 16, 16, 1, 0, 0, {0, 0, 50}, {0, 0, 0}, {30, 30, 0}},
        {1, 8, 8, 1500, 4, 1, 80, 80, 4, 6, 1, 0, 0, {10, 10, 10}, {0, 0, 0}, {15, 15, 0}},
        {2, 6, 6, 0, 1, 0, 48, 48, 2, 4, 1, 0, 0, {40, 40, 40}, {0, 0, 0}, {4, 4, 4}},
        {3, 1, 1, 0, 2, 0, 48, 48, 1, 1, 1, 0, 0, {10, 10, 20}, {0, 0, 0}, {4, 4, 4}},
        {4, 64, 64, 0, 12, 1, 50, 50, 4, 8, 4, 1, 1, {15, 15, 15}, {0, 0, 30}, {4, 4, 0}},
        {5, 4, 4, 0, 12, 0, 40, 40, 2, 4, 4, 1, 1, {5, 5, 5}, {0, 0, 30}, {4, 4, 0}},
        {6, 10, 12, 0, 4, 0, 32, 16, 8, 8, 1, 0, 0, {10, 10, 0}, {0, 0, 5}, {5, 5, 5}},
    };
    for (const Row& r : rows) {
        ParticleEmitter e(r.kind);
        EXPECT_EQ(e.particlesUsed, r.used) << r.kind;
        EXPECT_EQ(e.particlesAllocated, r.allocated) << r.kind;
        EXPECT_EQ(e.force.z, r.forceZ) << r.kind;
        EXPECT_EQ(e.baseLife, r.life) << r.kind;
        // Kind 2 is the only one whose lifetimes vary, so the spread has no column in the table.
        EXPECT_EQ(e.lifeSpread, r.kind == 2 ? 2 : 0) << r.kind;
        EXPECT_EQ(e.continuous, r.continuous) << r.kind;
        EXPECT_EQ(e.particleWidth, r.width) << r.kind;
        EXPECT_EQ(e.particleHeight, r.height) << r.kind;
        EXPECT_EQ(e.burstMinimum, r.burstMin) << r.kind;
        EXPECT_EQ(e.burstMaximum, r.burstMax) << r.kind;
        EXPECT_EQ(e.framePeriod, r.period) << r.kind;
        EXPECT_EQ(e.periodDecrease, r.decrease) << r.kind;
        EXPECT_EQ(e.alphaQuads, r.alphaQuads) << r.kind;
        EXPECT_EQ(e.positionSpread.z, r.positionSpread.z) << r.kind;
        EXPECT_EQ(e.baseVelocity.z, r.baseVelocity.z) << r.kind;
        EXPECT_EQ(e.velocitySpread.x, r.velocitySpread.x) << r.kind;
        EXPECT_EQ(e.velocitySpread.z, r.velocitySpread.z) << r.kind;
        // Shared by every kind.
        EXPECT_EQ(e.frameUEnd, 8) << r.kind;
        EXPECT_EQ(e.frameStep, 8) << r.kind;
        EXPECT_EQ(e.emissionInterval, 1) << r.kind;
        EXPECT_EQ(e.oneShot, 1) << r.kind;
        EXPECT_EQ(e.enabled, 0) << r.kind;
        EXPECT_EQ(e.textureSlot, level->textureLibrary.find(kEffectTexture)) << r.kind;
    }
}

TEST_F(ParticleEmitterTest, AllocateFailures) {
    // The nine arrays in order, the set, then its own allocation.
    const int32_t expected[] = {-1, -2, -3, -4, -5, -6, -7, -10, -11, -15, -13};
    for (int failAfter = 0; failAfter < 11; failAfter++) {
        // A fresh emitter each round, so that arrays from an earlier attempt cannot change which
        // allocation fails.
        ParticleEmitter e(6);
        setAllocationFailureAfter(failAfter);
        EXPECT_EQ(e.allocate(), expected[failAfter]) << failAfter;
        setAllocationFailureAfter(-1);
    }
}

TEST_F(ParticleEmitterTest, KindSixLifecycle) {
    ParticleEmitter& e = *make(6);
    start(e, 100, 200, 0);
    EXPECT_EQ(e.update(), 0);  // the update that starts the effect
    EXPECT_EQ(live(e), 10);
    EXPECT_EQ(e.state, kEmitterRunning);
    for (int32_t i = 0; i < 10; i++) {
        EXPECT_EQ(e.lives[i], 4) << i;
        EXPECT_EQ(e.widths[i], 32) << i;
        EXPECT_EQ(e.heights[i], 16) << i;
    }
    EXPECT_EQ(e.lives[10], 0);  // allocated but not used
    // Copies, because the updates below change the arrays in place.
    const Vec3 before = e.positions[0], velocity = e.velocities[0];
    // Lives start at 4 and drop by one per tick, so the fourth update brings them to 0 and still
    // returns 0.
    for (int tick = 1; tick <= 4; tick++) {
        EXPECT_EQ(e.update(), 0) << tick;
        EXPECT_EQ(e.lives[0], 4 - tick) << tick;
    }
    // This kind has no force, so the velocity stays constant and four ticks add it four times, the
    // tick of death included.
    EXPECT_EQ(e.positions[0].x, before.x + 4 * velocity.x);
    EXPECT_EQ(e.positions[0].z, before.z + 4 * velocity.z);
    EXPECT_EQ(e.frameUStarts[0], 32);  // one frame step a tick at period 1
    // With every particle dead the update reports the end as 1. Neither this call nor the one that
    // spawned the particles counts as a running tick.
    EXPECT_EQ(e.update(), 1);
    EXPECT_EQ(e.ticksRunning, 4);
    e.enabled = 0;
    EXPECT_EQ(e.update(), 1);
}

TEST_F(ParticleEmitterTest, RespawnDrawOrder) {
    ParticleEmitter& e = *make(2);  // every spread differs from 0
    // Each bound has its own magnitude, so draws taken in the wrong order would land in the wrong
    // field and show up.
    e.positionSpread = Vec3{1, 20, 300};
    e.velocitySpread = Vec3{4000, 50000, 600000};
    // The kind's base life is 1, so this spread can push the sum below zero and reach the
    // correction checked below.
    e.lifeSpread = 7;
    const uint32_t seed = gGame->randomSeed;
    const int32_t bounds[7] = {1, 20, 300, 4000, 50000, 600000, 7};
    int32_t draws[7];
    // Makes the seven draws first, in the order position, velocity, life; the seed is then put
    // back so that respawn() repeats them.
    for (int k = 0; k < 7; k++) draws[k] = gGame->random(-bounds[k], bounds[k]);
    gGame->randomSeed = seed;
    e.respawn(3);
    EXPECT_EQ(e.positions[3].x, draws[0]);
    EXPECT_EQ(e.positions[3].y, draws[1]);
    EXPECT_EQ(e.positions[3].z, draws[2]);
    EXPECT_EQ(e.velocities[3].x, draws[3]);
    EXPECT_EQ(e.velocities[3].y, draws[4]);
    EXPECT_EQ(e.velocities[3].z, draws[5]);
    // Base life 1: a draw of -7 gives -6, which becomes 1.
    EXPECT_EQ(e.lives[3], draws[6] + 1 < 0 ? 1 : draws[6] + 1);
    // A spread of 0 still takes its draw.
    ParticleEmitter& quiet = *make(6);
    const uint32_t before = gGame->randomSeed;
    quiet.respawn(0);
    gGame->randomSeed = before;
    // Moves the seed on by seven draws, whose results do not matter, to get the value it must have
    // after one respawn.
    for (int k = 0; k < 7; k++) gGame->random(0, 0);
    const uint32_t afterSeven = gGame->randomSeed;
    gGame->randomSeed = before;
    quiet.respawn(0);
    EXPECT_EQ(gGame->randomSeed, afterSeven);
}

TEST_F(ParticleEmitterTest, ContinuousEmitterBursts) {
    ParticleEmitter& e = *make(1);
    start(e, 0, 500, 0);
    EXPECT_EQ(e.update(), 0);
    EXPECT_EQ(live(e), 0);  // a continuous emitter spawns in its steps
    const uint32_t seed = gGame->randomSeed;
    // The step draws its new timer before the burst size, so this draw has to be made first even
    // though its value is not used.
    gGame->random(0, 1);  // the new timer
    // Kind 1 bursts between 4 and 6 particles, drawn as 0 to 2 above the minimum.
    const int32_t burst = gGame->random(0, 2) + 4;
    gGame->randomSeed = seed;
    EXPECT_EQ(e.update(), 0);
    EXPECT_EQ(live(e), burst);
    // Each dead particle lowers the counter once per step.
    EXPECT_EQ(e.emissionCounter, burst - (8 - burst));
}

TEST_F(ParticleEmitterTest, DrawnOnlyAtItsDepths) {
    struct Case {
        int32_t kind;
        int32_t distance;
        size_t drawnAtOnce;
        int32_t queued;
    };
    const Case cases[] = {
        {4, 350, 0, 0},     // kind 4 needs 400
        {4, 500, 0, 1},     // alpha quads go to the queue
        {6, 299, 0, 0},
        {6, 300, 10, 0},
        {6, 7000, 10, 0},
        {6, 8001, 0, 0},
        {0, 500, 64, 0},    // close kind 0: every other quad
        {0, 1000, 128, 0},
    };
    for (const Case& c : cases) {
        // Both records build up across cases, so they are emptied before each one.
        gSetupCalls.clear();
        level->transparentQueue.count = 0;
        ParticleEmitter& e = *make(c.kind);
        start(e, 0, c.distance, 0);
        e.update();
        // The first update only starts the effect; a continuous kind such as 4 has no particles
        // until this second one.
        e.update();
        // The camera looks along y, which makes the emitter's y position its depth.
        lookAlongY();
        e.buildMesh(*renderer);
        EXPECT_EQ(gSetupCalls.size(), c.drawnAtOnce) << c.kind << " at " << c.distance;
        // An alpha emitter enters the queue once as a whole, not once per quad.
        EXPECT_EQ(level->transparentQueue.count, c.queued) << c.kind << " at " << c.distance;
        // The quads are rebuilt for the live particles even when the depth keeps them from being
        // drawn.
        EXPECT_EQ(e.billboards->quadCount, live(e)) << c.kind;
        // The matrix stack must be back at its base whether or not anything was drawn.
        EXPECT_EQ(renderer->matrixStack.current, 0);
    }
}

TEST_F(ParticleEmitterTest, EveryLiveParticleGetsAFreshQuad) {
    ParticleEmitter& e = *make(6);
    start(e, 0, 500, 0);
    e.update();
    lookAlongY();
    // Leaves particles 0 and 1 alive, so that the first build makes a set of only two quads.
    for (int32_t i = 2; i < 10; i++) e.lives[i] = 0;
    e.buildMesh(*renderer);
    EXPECT_EQ(e.billboards->quadCount, 2);
    // More particles live now than the set had quads: each one's quad is
    // written before it is drawn.
    for (int32_t i = 0; i < 10; i++) {
        e.lives[i] = 3;
        // Spreads x from -45 to 45 in steps of 10, so that each quad can be matched to its
        // particle.
        e.positions[i] = Vec3{i * 10 - 45, 0, i};
        e.frameUStarts[i] = i;
    }
    e.buildMesh(*renderer);
    ASSERT_EQ(e.billboards->quadCount, 10);
    const Mesh& mesh = *e.billboards->mesh;
    for (int32_t i = 0; i < 10; i++) {
        EXPECT_EQ(mesh.vertexArray()[i].modelX, i * 10 - 45) << i;
        // Scales a texel column of a 64-wide texture to 0 to 1023, rounding down: column 1 gives
        // 15 and column 9 gives 143.
        EXPECT_EQ(mesh.subMeshes[0][i].corners[0].u, i * 1023 / 64) << i;
        EXPECT_EQ(mesh.subMeshes[0][i].corners[2].anchor, 0x11) << i;
    }
}

TEST_F(ParticleEmitterTest, NoTextureNoDraw) {
    ParticleEmitter& e = *make(6);
    start(e, 0, 500, 0);
    // Replaces the slot that the constructor looked up. Kind 6 is drawn at this depth otherwise,
    // so only the texture can account for the empty result.
    e.textureSlot = level->textureLibrary.find(kAbsentTexture);
    e.update();
    lookAlongY();
    e.buildMesh(*renderer);
    EXPECT_TRUE(gSetupCalls.empty());
    EXPECT_EQ(level->transparentQueue.count, 0);
}

}  // namespace
