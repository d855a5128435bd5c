#include "tools/sampledata/SampleCrowd.h"

#include "level/data/LevelItem.h"

namespace {

// The area item's first value: a crowd that reacts to the hero.
constexpr int16_t kReactingCrowd = 0;
// The script command that tells an area an event: 1 gathers, 0 disperses.
constexpr int16_t kAreaEventCommand = 112;
constexpr int16_t kGatherEvent = 1, kDisperseEvent = 0;
constexpr int16_t kWhileHeroInside = 0x4;
constexpr int16_t kZoneHeight = 300;

// A zone that runs a script telling the area an event while the hero is
// inside it.
void addZone(LevelDataFile& data, int16_t x, int16_t y, int16_t area, int16_t event) {
    LevelDataFile::Item zone = placedItem(kTriggerZoneType, x, y, 0, {0, 0, kZoneHeight});
    zone.id = static_cast<int16_t>(data.items.size());
    zone.flags = kWhileHeroInside;
    zone.shape = kItemShapeCircle;
    zone.size1 = kCrowdZoneRadius;
    zone.script = static_cast<int16_t>(data.scripts.size());
    data.items.push_back(zone);
    LevelDataFile::Script script;
    script.id = zone.script;
    script.weight = 1;
    script.commands = {{kAreaEventCommand, {area, event}, {}}};
    data.scripts.push_back(script);
}

}  // namespace

void addSquareCrowd(LevelDataFile& data) {
    LevelDataFile::Item area = placedItem(kAreaItemType, kCrowdAreaX, kCrowdAreaY, 0, {kReactingCrowd});
    for (int i = 0; i < 3; i++) {
        LevelDataFile::Item person = placedItem(kCrowdType, kCrowdX[i], kCrowdY[i], 0, {0, kCrowdVariants[i]});
        // Each stands at its one waypoint, where it starts.
        person.waypoints = {{kWaypointSpawn, 0, 0, 0}};
        person.id = static_cast<int16_t>(data.items.size());
        area.listB.push_back(person.id);
        area.waypoints.push_back({0, kCrowdSpotDx[i], kCrowdSpotDy[i], 0});
        data.items.push_back(person);
    }
    area.id = static_cast<int16_t>(data.items.size());
    data.items.push_back(area);
    addZone(data, kGatherZoneX, kGatherZoneY, area.id, kGatherEvent);
    addZone(data, kDisperseZoneX, kDisperseZoneY, area.id, kDisperseEvent);
}
