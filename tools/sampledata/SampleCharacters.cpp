#include "tools/sampledata/SampleCharacters.h"

#include "tools/sampledata/SampleIds.h"

#include "level/data/LevelItem.h"
#include "level/scripts/ScriptOp.h"

namespace {

// A route script's kind and its wait and animation steps.
constexpr int16_t kRouteScriptKind = 2;
constexpr int16_t kRouteStepWait = 1, kRouteStepAnimation = 2;
// The watch zone's band.
constexpr int16_t kZoneBand = 300;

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

void addThrower(LevelDataFile& data) {
    // Its look comes with its type; the variant is not read.
    LevelDataFile::Item thrower = character(kThrowerType, 0, kThrowerX, kThrowerY);
    thrower.id = static_cast<int16_t>(data.items.size());
    data.items.push_back(thrower);
}

void addGuardWatchAndArcher(LevelDataFile& data) {
    for (size_t i = 0; i < data.items.size(); i++) {
        const LevelDataFile::Item& item = data.items[i];
        if (item.type != kSquareGuardType || item.x != kSampleGuardX || item.y != kSampleGuardY) continue;
        const auto guard = static_cast<int16_t>(i);
        const int16_t zone = addOneShotZone(data, kGuardWatchZoneX, kGuardWatchZoneY, kGuardWatchZoneRadius, kZoneBand,
                                            {{kOpCharsHearingRule, {guard, kGuardWatchHearingRule}, {}}});
        data.items[static_cast<size_t>(zone)].id = zone;
        break;
    }
    LevelDataFile::Item archer = character(kArcherType, kArcherVariant, kArcherAreaX, kArcherAreaY);
    archer.waypoints[0].y = kArcherY - kArcherAreaY;
    archer.z = kArcherZ;
    archer.shape = kItemShapeCircle;
    archer.size1 = kArcherAreaRadius;
    archer.id = static_cast<int16_t>(data.items.size());
    data.items.push_back(archer);
}
