// The level's pool of health pickups, collectibles and carried objects.
#pragma once

#include "actors/objects/Prop.h"

#include <cstdint>

class MemoryStream;

constexpr int32_t kPoolPropCount = 41;

struct PropPool {
    // 15 health pickups, 20 collectibles and 3 + 3 carried objects.
    Prop props[kPoolPropCount];

    // The pool's part of the checkpoint, read back byte for byte; the
    // pooled props come with the pool (nothing is written until then).
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);
};
