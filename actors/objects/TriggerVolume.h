// An invisible box of the level that pushes the hero while he stands in it.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct TriggerVolume : Entity {
    TriggerVolume() = default;
    ~TriggerVolume() override;

    // The box as translucent faces and a line along the push.
    void debugDraw(Renderer& renderer) override;

    // The box around a centre from the item's six values: the sizes along
    // x, y and z, the strength, the push heading and the tag. 0.
    int32_t setBox(int32_t px, int32_t py, int32_t pz, const int16_t values[6]);

    // The box, 16.16 metres.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    // The push per tick (16.16) and its heading; scripts set both and the
    // checkpoint keeps them.
    int32_t strength = 0;
    int32_t pushHeading = 0;
    // The number by which the scripts find it.
    int32_t tag = 0;
};
