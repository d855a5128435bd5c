// A swinging trap of the level.
#pragma once

#include "characters/Entity.h"

class MemoryStream;

struct Pendulum : Entity {
    // Its part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    // The swing strength; a harmless swing knocks the hero back by it.
    int32_t gravity = 0;
};
