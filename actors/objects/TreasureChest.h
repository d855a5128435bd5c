// A chest that opens to give the hero its contents.
#pragma once

#include <cstdint>

class ModelObject;
struct Level;

struct TreasureChest {
    ModelObject* models[2] = {};  // owned: closed and open
    Level* level = nullptr;
    uint8_t state = 0;  // 0 closed, 3 open and waiting
    uint8_t kind = 0;   // the contents, in the low three bits
};
