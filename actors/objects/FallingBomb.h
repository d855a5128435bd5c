// A bomb that a script drops over a point, with its blast.
#pragma once

#include <cstdint>

class ModelObject;
class Renderer;
struct Level;

struct FallingBomb {
    ModelObject* models[2] = {};  // owned: the bomb and its blast
    int32_t state = 0;
    uint8_t active = 0;
    Level* level = nullptr;
    int32_t index = 0;

    // The bomb, or its blast by its countdown: 0.
    int32_t draw(Renderer& renderer);
};
