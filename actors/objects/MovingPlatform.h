// A collision box of the level that moves along a path of items and
// carries what stands on it.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;

struct MovingPlatform : Entity {
    MovingPlatform() = default;
    ~MovingPlatform() override;

    // The scripts' tag, the start item and its flags 2, 4, 8: 0.
    int32_t init(int32_t platformTag, int32_t startItem, int32_t pathFlags);
    // Moves on toward a path segment.
    void setSegment(int32_t segment);
    // Carries a level prop with it.
    void attachObject(int32_t object);
    // Its part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    // The number by which the scripts find it.
    int32_t tag = 0;
    int32_t segment = 0;
    int32_t attachedObject = -1;
    int32_t pathFlags = 0;
};
