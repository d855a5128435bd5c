// A chest that opens to give the hero its contents.
#pragma once

#include <cstdint>

class ModelObject;
struct Level;

struct TreasureChest {
    ModelObject* models[2] = {};  // owned: closed and open
    Level* level = nullptr;
};
