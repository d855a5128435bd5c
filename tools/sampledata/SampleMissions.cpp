// "level01.bar" and "level02.bar": the town in three missions each. A
// mission differs from the town of level 1 mission 0 in its notice, which
// names the mission and the way on, its end zone (and in level 2's last
// mission the zones of the doors into the mini-game levels and a trail of
// coins to them), and the dusk of its level.
#include "tools/sampledata/SampleMissions.h"

#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleProps.h"
#include "tools/sampledata/SampleTutorials.h"

#include "actors/objects/Prop.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "level/data/LevelItem.h"
#include "level/scripts/ScriptOp.h"

namespace {

constexpr int32_t kFirstMissionSection = 3;
// The trigger zone's flag: its script runs while the hero is inside.
constexpr int16_t kHeroInside = 0x4;
constexpr int16_t kZoneBand = 300;  // the height of the zone's band
constexpr int16_t kItemDisabled = 0x1;
constexpr int16_t kTimedItemType = 9;
// The zone round the hero's start whose script marks the first goals.
constexpr int16_t kStartMarkRadius = 300;

// The missions' setup: no animation, material or part group dropped from
// the hero's model; an excluded texture the town never uses.
constexpr uint16_t kUnusedTexture = 999;
// Level 1 at dusk, level 2 later in the evening, each with its music.
constexpr int32_t kDuskFog[] = {0x607890, 0x404870};
constexpr int32_t kLevelMusic[] = {37, 38};

// The hook's rings: the swing ring over the way north of the terrace,
// thrown at from south of it facing north, and the pull ring on the west
// face of the crate hung west of it, thrown at facing east from against
// the north wall, where nobody stands behind the stand's mark and the view
// from the start finds the mark left of the health gauge.
constexpr int16_t kSwingRingX = 1800, kSwingRingY = 3250, kSwingRingZ = 500, kSwingStandY = 3000;
constexpr int16_t kPullRingX = 1596, kPullRingY = 3650, kPullRingZ = 380, kPullStandX = 1250, kPullStandY = 3850;
constexpr int16_t kFacingNorth = 180, kFacingEast = 90;

// The town's messages show the mission's own texts of the same index.
void retargetNotice(LevelDataFile& data, int32_t section) {
    for (LevelDataFile::Script& script : data.scripts)
        for (LevelDataFile::Command& command : script.commands)
            if (command.opcode == kOpShowMessage && !command.arguments.empty() && command.arguments[0] / 1024 == kMissionSection)
                command.arguments[0] = static_cast<int16_t>(section * 1024 + command.arguments[0] % 1024);
}

// A zone whose script leaves for `next`, and turns the zone off so that the
// hero standing in it does not start the end again.
int16_t addLeavingZone(LevelDataFile& data, SampleEndZone at, SampleNextMission next) {
    LevelDataFile::Item zone;
    zone.id = static_cast<int16_t>(data.items.size());
    zone.script = static_cast<int16_t>(data.scripts.size());
    zone.type = kTriggerZoneType;
    zone.x = at.x;
    zone.y = at.y;
    zone.flags = kHeroInside;
    zone.shape = kItemShapeCircle;
    zone.size1 = at.radius;
    zone.listA = {0, 0, kZoneBand};
    LevelDataFile::Script leave;
    leave.id = zone.script;
    leave.weight = 1;
    // The entry is the mission counted from 1.
    leave.commands = {{kOpLeaveLevel, {next.level, static_cast<int16_t>(next.mission + 1)}, {}},
                      {kOpDisableItem, {zone.id}, {}}};
    data.items.push_back(zone);
    data.scripts.push_back(leave);
    return zone.id;
}

// A mark over a zone on the ground: the icon 220 above its middle, over
// the hero's head.
LevelDataFile::Command markItem(int16_t item, int16_t id) {
    return {kOpAddMarker, {item, 0, 0, 0, 0, kSampleGoalIcon, id}, {}};
}

// The place the hero throws the hook at the pull ring from: a closed zone
// there only for the mark over it, whose script would but close it.
int16_t addPullStand(LevelDataFile& data, int32_t level) {
    const SampleHookAnchor pull = sampleHookAnchors(level)[1];
    LevelDataFile::Item stand;
    stand.id = static_cast<int16_t>(data.items.size());
    stand.script = static_cast<int16_t>(data.scripts.size());
    stand.type = kTriggerZoneType;
    stand.x = pull.stand.x;
    stand.y = pull.stand.y;
    stand.flags = kItemDisabled;
    stand.shape = kItemShapeCircle;
    stand.size1 = kSamplePullStandRadius;
    stand.listA = {0, 0, kZoneBand};
    LevelDataFile::Script close;
    close.id = stand.script;
    close.weight = 1;
    close.commands = {{kOpDisableItem, {stand.id}, {}}};
    data.items.push_back(stand);
    data.scripts.push_back(close);
    return stand.id;
}

// The mission's end zone and doors, and the marks over its goals. Mission
// 0's end zone stays closed, and the mark stays over the place to pull
// the crate's ring from, until the hook has pulled the crate down; then
// the mark moves on to the end zone.
void addEndZone(LevelDataFile& data, int32_t level, int32_t mission) {
    const int16_t end = addLeavingZone(data, sampleEndZone(level, mission), sampleNextMission(level, mission));
    std::vector<LevelDataFile::Command> marks = {{kOpRemoveMarker, {-1, -1}, {}}};
    int16_t id = 1;
    for (const SampleMiniGameDoor& door : sampleMiniGameDoors(level, mission))
        marks.push_back(markItem(addLeavingZone(data, door.zone, {door.level, 0}), id++));
    if (mission == 0) {
        data.items[static_cast<size_t>(end)].flags |= kItemDisabled;
        const int16_t stand = addPullStand(data, level);
        for (size_t i = 0; i < data.items.size(); i++) {
            LevelDataFile::Item& ring = data.items[i];
            if (ring.type != kTimedItemType || ring.script < 0) continue;
            marks.push_back(markItem(stand, id));
            std::vector<LevelDataFile::Command>& pull = data.scripts[static_cast<size_t>(ring.script)].commands;
            pull.push_back({kOpEnableItem, {end}, {}});
            pull.push_back({kOpRemoveMarker, {-1, -1}, {}});
            pull.push_back(markItem(end, static_cast<int16_t>(id + 1)));
        }
    } else {
        marks.push_back(markItem(end, id));
    }
    const SampleEndZone start = {1800, 1300, kStartMarkRadius};
    const SampleOffset at = sampleLevelOffset(level);
    const int16_t zone = addOneShotZone(data, static_cast<int16_t>(start.x + at.x), static_cast<int16_t>(start.y + at.y),
                                        start.radius, kZoneBand, marks);
    data.items[static_cast<size_t>(zone)].id = zone;
}

// The mission's rows of coins, after the town's own items.
void addCoins(LevelDataFile& data, int32_t level, int32_t mission) {
    for (const SamplePoint& c : sampleCoins(level, mission)) {
        LevelDataFile::Item coin = propItem(c.x, c.y, c.z, kSampleCoinModel, kPropCollectible);
        coin.id = static_cast<int16_t>(data.items.size());
        data.items.push_back(coin);
    }
}

// Where the doors lead on, a trail of coins from the foot of the terrace's
// north side toward them, parting for the two doors before their zones.
constexpr SamplePoint kDoorCoins[] = {{1650, 3050, 0}, {1500, 3150, 0}, {1350, 3250, 0},
                                      {1250, 3400, 0}, {kSampleDoorX[0], 3550, 0}, {kSampleDoorX[1], 3550, 0}};

void addDoorCoins(LevelDataFile& data, int32_t level) {
    const SampleOffset at = sampleLevelOffset(level);
    for (const SamplePoint coin : kDoorCoins) {
        LevelDataFile::Item item = propItem(static_cast<int16_t>(coin.x + at.x), static_cast<int16_t>(coin.y + at.y), coin.z,
                                            kSampleCoinModel, kSampleCoinKind);
        item.id = static_cast<int16_t>(data.items.size());
        data.items.push_back(item);
    }
}

Bytes townLevel(int32_t level) {
    LevelFileLayout layout;
    for (int32_t m = 0; m < kSampleLevelMissions; m++) {
        MissionSetup setup;
        setup.lists[1] = {kUnusedTexture};
        layout.setups.push_back(setup);
        // Level 1 mission 0 holds both mini-games' tutorials: its loading
        // brings their pictures.
        const int32_t games = level == 1 && m == 0 ? 1 : 0;
        const std::vector<TypedValue> values =
            missionValues(kDuskFog[level - 1], {0, 0, 0, 0}, games, {kLevelMusic[level - 1], 0, 0, 0, 0}, games);
        layout.values.insert(layout.values.end(), values.begin(), values.end());
        MissionContent mission = sampleTownMission(sampleLevelOffset(level));
        retargetNotice(mission.data, sampleMissionSection(level, m));
        addEndZone(mission.data, level, m);
        addCoins(mission.data, level, m);
        if (!sampleMiniGameDoors(level, m).empty()) addDoorCoins(mission.data, level);
        if (level == 1 && m == 0) addMiniGameTutorials(mission.data);
        layout.missionBlocks.push_back(missionBlockBytes(mission));
    }
    layout.rawBlocks = {Bytes{'t', 'o', 'w', 'n'}};
    return levelArchiveFile(layout);
}

}  // namespace

SampleOffset sampleLevelOffset(int32_t level) { return level == 2 ? SampleOffset{6000, 5000} : SampleOffset{0, 0}; }

namespace {

SampleEndZone placed(int32_t level, SampleEndZone zone) {
    const SampleOffset at = sampleLevelOffset(level);
    return {static_cast<int16_t>(zone.x + at.x), static_cast<int16_t>(zone.y + at.y), zone.radius};
}

}  // namespace

// The end zones reach the north wall, so that nobody gets behind their
// marks, and lie west and east of the way ahead, where the view from the
// start finds their marks left and right of the health gauge.
SampleEndZone sampleEndZone(int32_t level, int32_t mission) {
    return placed(level, mission % 2 ? SampleEndZone{kSampleWestEndX, kSampleEndY, 150} : SampleEndZone{kSampleEastEndX, kSampleEndY, 150});
}

// The doors lead on where the mini-game levels, which open every unlock
// and the sword's last upgrade, leave nothing of levels 1 and 2 before the
// player: in level 2's last mission, whose end zone lies east of the way
// ahead. Like the end zones their zones reach the door, so that nobody
// stands behind their marks.
std::vector<SampleMiniGameDoor> sampleMiniGameDoors(int32_t level, int32_t mission) {
    if (level != 2 || mission != kSampleLevelMissions - 1) return {};
    return {{placed(level, {kSampleDoorX[0], kSampleEndY, 125}), kSampleInterrogationLevel},
            {placed(level, {kSampleDoorX[1], kSampleEndY, 125}), kSampleUncoverLevel}};
}

std::vector<SampleHookAnchor> sampleHookAnchors(int32_t level) {
    const SampleOffset at = sampleLevelOffset(level);
    auto moved = [&](SamplePoint p) { return SamplePoint{static_cast<int16_t>(p.x + at.x), static_cast<int16_t>(p.y + at.y), p.z}; };
    return {{moved({kSwingRingX, kSwingRingY, kSwingRingZ}), false, moved({kSwingRingX, kSwingStandY, 0}), kFacingNorth},
            {moved({kPullRingX, kPullRingY, kPullRingZ}), true, moved({kPullStandX, kPullStandY, 0}), kFacingEast}};
}

std::vector<SampleGoal> sampleGoals(int32_t level, int32_t mission) {
    const SampleOffset at = sampleLevelOffset(level);
    auto route = [&](std::vector<SamplePoint> points) {
        for (SamplePoint& p : points) {
            p.x = static_cast<int16_t>(p.x + at.x);
            p.y = static_cast<int16_t>(p.y + at.y);
        }
        return points;
    };
    // From the start north past the notice, up the steps, across the
    // terrace and down its north side, where the camera sees over it.
    const std::vector<SamplePoint> north = {{1800, 1300, 0}, {1800, 1700, 0}, {1800, 2000, 0}, {1800, 2350, 100},
                                            {1800, 2650, 100}, {1800, 2950, 0}};
    auto then = [](std::vector<SamplePoint> a, std::vector<SamplePoint> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const SampleEndZone end = sampleEndZone(level, mission);
    std::vector<SampleGoal> goals;
    for (const SampleMiniGameDoor& door : sampleMiniGameDoors(level, mission)) {
        const auto x = static_cast<int16_t>(door.zone.x - at.x), y = static_cast<int16_t>(door.zone.y - at.y);
        goals.push_back({door.zone, 0, route(then(north, {{x, 2950, 0}, {x, y, 0}}))});
    }
    if (mission == 0) {
        // The pull first: to the place to throw from; then south of the
        // gallows east to the end.
        const SampleHookAnchor pull = sampleHookAnchors(level)[1];
        goals.push_back({{pull.stand.x, pull.stand.y, kSamplePullStandRadius}, 0,
                         route(then(north, {{kPullStandX, 2950, 0}, {kPullStandX, kPullStandY, 0}}))});
        goals.push_back({end, 0, route({{kPullStandX, kPullStandY, 0}, {kPullStandX, 3500, 0}, {kSampleEastEndX, 3500, 0},
                                        {kSampleEastEndX, kSampleEndY, 0}})});
    } else if (mission % 2) {
        goals.push_back({end, 0, route(then(north, {{kSampleWestEndX, 2950, 0}, {kSampleWestEndX, kSampleEndY, 0}}))});
    } else {
        goals.push_back({end, 0, route(then(north, {{kSampleEastEndX, 2950, 0}, {kSampleEastEndX, kSampleEndY, 0}}))});
    }
    return goals;
}

SampleNextMission sampleNextMission(int32_t level, int32_t mission) {
    if (mission + 1 < kSampleLevelMissions) return {static_cast<int16_t>(level), static_cast<int16_t>(mission + 1)};
    return {level == 1 ? int16_t{2} : kGameOverLevel, 0};
}

int32_t sampleMissionSection(int32_t level, int32_t mission) {
    int32_t section = kFirstMissionSection + mission;
    for (int32_t l = 0; l < level; l++) section += MissionCountTable[l];
    return section;
}

std::vector<std::pair<int32_t, std::string>> sampleMissionTexts() {
    std::vector<std::pair<int32_t, std::string>> texts;
    for (int32_t level = 1; level <= 2; level++) {
        ShownLevelNumbers before{-1, -1};
        for (int32_t m = 0; m < kSampleLevelMissions; m++) {
            const int32_t first = sampleMissionSection(level, m) * 1024;
            // Named as the loading screen numbers it, from 1; a mission that
            // shares its number with the one before is its second part.
            const ShownLevelNumbers shown = shownLevelNumbers(level, m);
            std::string name = "Level " + std::to_string(shown.level) + " mission " + std::to_string(shown.mission + 1);
            if (shown.level == before.level && shown.mission == before.mission) name += ", part two";
            before = shown;
            const bool last = sampleNextMission(level, m).level == kGameOverLevel;
            const std::string mark = " The mark over it shows the way.";
            std::string notice, goal;
            if (m == 0) {
                notice = name + ": up the steps and across the terrace. North of it, by the north wall west of the "
                                "gallows, face the hung crate's ring and press 8 to pull it down with the hook.";
                // The first message of a new game says how a message closes.
                if (level == 1) notice += " Enter or 5, or a tap on the red button, closes this message.";
                goal = "Pull the hung crate down with the hook (8), from by the north wall west of the gallows; then "
                       "go to the end by the north wall, east of the terrace." + mark;
            } else if (!sampleMiniGameDoors(level, m).empty()) {
                notice = name + ": two doors stand by the north wall, west of the terrace: the one nearer the west "
                                "wall leads to a questioning, the other to a search. Both open every unlock and the "
                                "sword's last upgrade. The end is by the north wall, east of the terrace.";
                goal = "Try the two doors by the north wall, west of the terrace, kept for the last mission as they "
                       "open every unlock and the sword's last upgrade, or go up the steps, across the terrace and "
                       "on to the end by the north wall, east of it." + mark;
            } else if (m % 2) {
                notice = name + ": up the steps and across the terrace. The way on lies by the north wall, west of it.";
                goal = "Go up the steps, across the terrace and to the end by the north wall, west of it." + mark;
            } else {
                notice = name + ": up the steps and across the terrace. The way on lies by the north wall, east of it.";
                goal = "Go up the steps, across the terrace and to the end by the north wall, east of it." + mark;
            }
            texts.push_back({first, notice});
            texts.push_back({first + 1, name + ": " + goal});
            texts.push_back({first + 2, name + (last ? " is done: the last mission." : " is done.")});
            texts.push_back({first + kCrateDownText % 1024, "The crate is down. The way on is open: follow the mark."});
            texts.push_back({first + kRopeText % 1024,
                             "A rope hangs from the gallows here: run at it and jump with Enter to catch it. On it, Q Z D W: "
                             "Z climbs, W slides down and lets go off its end, Q and D swing it, and Enter jumps off."});
        }
    }
    return texts;
}

Bytes sampleLevel01() { return townLevel(1); }
Bytes sampleLevel02() { return townLevel(2); }
