// The level's queue of translucent objects: each queued with the matrix it
// was drawn under, drawn back to front near the end of the level's draw.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

class MeshInstance;

constexpr int32_t kTransparentQueueSize = 128;

struct TransparentQueue {
    int32_t count = 0;
    MeshInstance* objects[kTransparentQueueSize] = {};  // not owned
    Matrix matrices[kTransparentQueueSize] = {};
    int32_t order[kTransparentQueueSize] = {};
};
