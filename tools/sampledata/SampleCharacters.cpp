#include "tools/sampledata/SampleCharacters.h"

#include "level/data/LevelItem.h"

namespace {

// A route script's kind and its wait and animation steps.
constexpr int16_t kRouteScriptKind = 2;
constexpr int16_t kRouteStepWait = 1, kRouteStepAnimation = 2;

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
    const auto guard = static_cast<int16_t>(data.items.size());
    const auto node = static_cast<int16_t>(guard + 2);
    LevelDataFile::Item route = character(kSquareGuardType, kSquareGuardVariant, kRouteNodeX, kRouteNodeY);
    // A second spot, free, for the guard who comes over.
    route.waypoints.push_back({0, 0, 0, 0});
    route.listB = {guard};
    route.script = static_cast<int16_t>(data.scripts.size());
    LevelDataFile::Item first = character(kSquareGuardType, kSquareGuardVariant, kSquareGuardX, kSquareGuardY);
    first.listB = {node};
    for (LevelDataFile::Item item :
         {first, character(kSquareCivilianType, kSquareCivilianVariant, kSquareCivilianX, kSquareCivilianY), route}) {
        item.id = static_cast<int16_t>(data.items.size());
        data.items.push_back(item);
    }
    // The route script: a wait, then an animation played to its end.
    LevelDataFile::Script script;
    script.id = route.script;
    script.kind = kRouteScriptKind;
    script.commands = {{kRouteStepWait, {kRouteWaitTicks, -1}, {}}, {kRouteStepAnimation, {kRouteAnimation}, {}}};
    data.scripts.push_back(script);
}

void addTerraceThrower(LevelDataFile& data) {
    // Its look comes with its type; the variant is not read.
    LevelDataFile::Item thrower = character(kThrowerType, 0, kTerraceThrowerX, kTerraceThrowerY);
    thrower.z = kTerraceThrowerZ;
    thrower.id = static_cast<int16_t>(data.items.size());
    data.items.push_back(thrower);
}
