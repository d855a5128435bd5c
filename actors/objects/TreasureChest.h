// A chest that opens to give the hero its contents.
#pragma once

#include <cstdint>

class ModelObject;
struct Level;
struct LevelItem;

struct TreasureChest {
    // Sets the chest up at its item: 0, or -1, -2, -5 when its models fail.
    int32_t init(LevelItem* chestItem);
    void update();

    ModelObject* models[2] = {};  // owned: the marker and the chest
    Level* level = nullptr;
    LevelItem* item = nullptr;
    int32_t x = 0, y = 0, z = 0;
    // 0 closed, 3 the hero near ... 8 open.
    uint8_t state = 0;
    // Its kind in the low three bits.
    uint8_t kind = 0;
};
