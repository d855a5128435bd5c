// The level's particle emitters: made once at boot, started as effects at
// a point and kept across levels.
#include "core/Memory.h"
#include "graphics/effects/ParticleEmitter.h"
#include "level/Level.h"

int32_t Level::createEmitters() {
    for (int32_t kind = 0; kind < kEmitterKindCount; kind++) {
        for (int32_t i = 0; i < kEmittersPerKind; i++) {
            ParticleEmitter*& slot = emitters[kind][i];
            // A second call makes the set afresh; running effects of the old
            // set are dropped with it.
            if (slot) {
                for (ParticleEmitter*& e : activeEffects)
                    if (e == slot) e = nullptr;
                destroyZeroed(slot);
            }
            slot = createZeroed<ParticleEmitter>(kind);
            if (!slot) return -1;
            if (slot->allocate() < 0) return -2;
        }
    }
    return 0;
}

int32_t Level::spawnEffect(int32_t x, int32_t y, int32_t z) {
    for (int32_t s = 0; s < kActiveEffectCount; s++) {
        if (activeEffects[s]) continue;
        for (ParticleEmitter* e : emitters[kEffectEmitterKind]) {
            if (!e || e->enabled) continue;
            e->textureSlot = textureLibrary.find(static_cast<uint16_t>(effectTexture));
            e->transform = Matrix::identity();
            e->transform.m[9] = x * 16;
            e->transform.m[10] = y * 16;
            e->transform.m[11] = z * 16;
            e->state = kEmitterSpawn;
            e->enabled = 1;
            activeEffects[s] = e;
            e->update();
            return s;
        }
    }
    return -1;
}
