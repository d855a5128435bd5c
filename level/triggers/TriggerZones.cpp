#include "level/triggers/TriggerZones.h"

#include "level/data/LevelItem.h"

#include <cstdlib>

int32_t hitTestShape(int32_t x, int32_t y, const LevelItem& item, int32_t r) {
    const int64_t dx = static_cast<int64_t>(item.x) - x, dy = static_cast<int64_t>(item.y) - y;
    if (item.shape == kItemShapeBox) return std::llabs(dx) < item.size1 + r && std::llabs(dy) < item.size2 + r;
    if (item.shape == kItemShapeCircle) {
        const int64_t reach = static_cast<int64_t>(item.size1) + r;
        return dx * dx + dy * dy < reach * reach;
    }
    return 0;
}
