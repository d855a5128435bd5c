// A box of the level that pushes the hero while he is inside it.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct TriggerVolume : Entity {
    // The push per tick (16.16 metres) and its heading; the scripts set
    // them and the checkpoint keeps them.
    int32_t strength = 0;
    int32_t pushHeading = 0;
    // The box, 16.16 metres.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};
