// A trap the hero sets off by shooting it.
#pragma once

#include <cstdint>

class ModelObject;
class Renderer;

struct ShootableTrap {
    ModelObject* models[3] = {};  // owned
    // World units; z is the ground under the item plus 5.
    int32_t x = 0, y = 0, z = 0;
    // 0 being built, 1 opening, 2 armed, 3 set off.
    uint8_t state = 0;
    // 1 once the opening animation has ended.
    int32_t armed = 0;
    // Its level item: shape, height and script.
    int32_t itemIndex = -1;

    // Its parts, the first only until it is set off.
    void draw(Renderer& renderer);
};
