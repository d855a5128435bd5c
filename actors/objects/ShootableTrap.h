// A trap the hero sets off by shooting it.
#pragma once

#include <cstdint>

class ModelObject;
struct Level;
class Renderer;

struct ShootableTrap {
    // Makes its three parts: 0, or -1 to -6 by the part that failed.
    int32_t build();
    void update();

    ModelObject* models[3] = {};  // owned: base, mechanism, effect
    int32_t x = 0, y = 0, z = 0;
    Level* level = nullptr;
    int32_t baseModel = 0;
    int32_t mechanismModel = 0;
    int32_t index = 0;
    uint8_t state = 0;
    int32_t armed = 0;
    int32_t itemIndex = -1;

    // Its parts, the first only until it is set off.
    void draw(Renderer& renderer);
};
