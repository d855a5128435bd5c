// A platform of the level that carries what stands on it along a path of
// items.
#pragma once

#include "characters/Entity.h"

class MemoryStream;

struct MovingPlatform : Entity {
    // Its part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);
};
