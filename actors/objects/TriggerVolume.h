// A box of the level that pushes the hero while he is inside it.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct TriggerVolume : Entity {
    // The push per tick (16.16 metres) and its heading; the scripts set
    // them and the checkpoint keeps them.
    int32_t strength = 0;
    int32_t pushHeading = 0;
};
