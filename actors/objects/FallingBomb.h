// A bomb that a script drops over a point, with its blast.
#pragma once

#include <cstdint>

class ModelObject;
class Renderer;
struct Level;

struct FallingBomb {
    // Makes the bomb's and the blast's models: 0, -1 out of memory, -2 a
    // model cannot be set.
    int32_t createModels();
    // Arms the bomb over a point: 0.
    int32_t place(int32_t px, int32_t py, int32_t fuseTicks, int32_t largestDamage, int32_t blastRadius);
    void update();

    ModelObject* models[2] = {};  // owned: the bomb and its blast
    int32_t fuse = 0;
    int32_t fuseTotal = 0;
    int32_t damage = 0;
    int32_t radius = 0;
    uint8_t active = 0;
    int32_t x = 0, y = 0;
    Level* level = nullptr;
    int32_t index = 0;

    // The bomb, or its blast by its countdown: 0.
    int32_t draw(Renderer& renderer);
};
