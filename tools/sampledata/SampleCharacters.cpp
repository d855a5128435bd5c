#include "tools/sampledata/SampleCharacters.h"

#include "level/data/LevelItem.h"

namespace {

LevelDataFile::Item character(int16_t type, int16_t variant, int16_t x, int16_t y) {
    LevelDataFile::Item item;
    item.type = type;
    item.x = x;
    item.y = y;
    item.listA = {0, variant};
    // He starts at his one waypoint, where he stands.
    item.waypoints = {{kWaypointSpawn, 0, 0, 0}};
    return item;
}

}  // namespace

void addSquareCharacters(LevelDataFile& data) {
    for (LevelDataFile::Item item : {character(kSquareGuardType, kSquareGuardVariant, kSquareGuardX, kSquareGuardY),
                                     character(kSquareCivilianType, kSquareCivilianVariant, kSquareCivilianX, kSquareCivilianY)}) {
        item.id = static_cast<int16_t>(data.items.size());
        data.items.push_back(item);
    }
}
