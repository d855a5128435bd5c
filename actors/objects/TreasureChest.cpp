#include "actors/objects/TreasureChest.h"

#include "core/Game.h"
#include "level/data/LevelItem.h"

// The models, the waypoint and the opening come with the chest's own
// set-up and update.
int32_t TreasureChest::init(LevelItem* chestItem) {
    if (!chestItem) return -1;
    level = gGame ? gGame->level : nullptr;
    item = chestItem;
    x = chestItem->x;
    y = chestItem->y;
    z = chestItem->z;
    state = 0;
    return 0;
}

void TreasureChest::update() {}
