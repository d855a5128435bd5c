// "level01.bar" and "level02.bar": the town in three missions each. A
// mission differs from the town of level 1 mission 0 in its notice, which
// names the mission and the way on, its end zone (and in level 1 mission
// 2 the doors into the mini-game levels), and the dusk of its level.
#include "tools/sampledata/SampleMissions.h"

#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"

#include "frontend/menus/LevelSelectScreen.h"
#include "level/data/LevelItem.h"
#include "level/scripts/ScriptOp.h"

namespace {

constexpr int32_t kFirstMissionSection = 3;
// The trigger zone's flag: its script runs while the hero is inside.
constexpr int16_t kHeroInside = 0x4;
constexpr int16_t kZoneBand = 300;  // the height of the zone's band

// The missions' setup: no animation, material or part group dropped from
// the hero's model; an excluded texture the town never uses.
constexpr uint16_t kUnusedTexture = 999;
// Level 1 at dusk, level 2 later in the evening, each with its music.
constexpr int32_t kDuskFog[] = {0x607890, 0x404870};
constexpr int32_t kLevelMusic[] = {37, 38};

// The notice's script shows the mission's own notice.
void retargetNotice(LevelDataFile& data, int32_t section) {
    for (LevelDataFile::Script& script : data.scripts)
        for (LevelDataFile::Command& command : script.commands)
            if (command.opcode == kOpShowMessage && !command.arguments.empty() && command.arguments[0] == kNoticeText)
                command.arguments[0] = static_cast<int16_t>(section * 1024);
}

// A zone whose script leaves for `next`, and turns the zone off so that the
// hero standing in it does not start the end again.
void addLeavingZone(LevelDataFile& data, SampleEndZone at, SampleNextMission next) {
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
}

void addEndZone(LevelDataFile& data, int32_t level, int32_t mission) {
    addLeavingZone(data, sampleEndZone(level, mission), sampleNextMission(level, mission));
    for (const SampleMiniGameDoor& door : sampleMiniGameDoors(level, mission)) addLeavingZone(data, door.zone, {door.level, 0});
}

Bytes townLevel(int32_t level) {
    LevelFileLayout layout;
    for (int32_t m = 0; m < kSampleLevelMissions; m++) {
        MissionSetup setup;
        setup.lists[1] = {kUnusedTexture};
        layout.setups.push_back(setup);
        const std::vector<TypedValue> values =
            missionValues(kDuskFog[level - 1], {0, 0, 0, 0}, 0, {kLevelMusic[level - 1], 0, 0, 0, 0}, 0);
        layout.values.insert(layout.values.end(), values.begin(), values.end());
        MissionContent mission = sampleTownMission(sampleLevelOffset(level));
        retargetNotice(mission.data, sampleMissionSection(level, m));
        addEndZone(mission.data, level, m);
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

SampleEndZone sampleEndZone(int32_t level, int32_t mission) {
    return placed(level, mission % 2 ? SampleEndZone{1000, 3750, 150} : SampleEndZone{2600, 3750, 150});
}

std::vector<SampleMiniGameDoor> sampleMiniGameDoors(int32_t level, int32_t mission) {
    if (level != 1 || mission != 2) return {};
    return {{placed(level, {2200, 250, 150}), kSampleInterrogationLevel}, {placed(level, {2600, 250, 150}), kSampleUncoverLevel}};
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
    for (int32_t level = 1; level <= 2; level++)
        for (int32_t m = 0; m < kSampleLevelMissions; m++) {
            // Level 1 mission 0's texts are the town's own (SampleTexts.cpp).
            if (level == 1 && m == 0) continue;
            const int32_t first = sampleMissionSection(level, m) * 1024;
            const std::string name = "Level " + std::to_string(level) + " mission " + std::to_string(m);
            const bool last = sampleNextMission(level, m).level == kGameOverLevel;
            texts.push_back({first, "Town notice: " + name + ". The way on lies by the north wall, " +
                                        (m % 2 ? "west" : "east") + " of the terrace."});
            texts.push_back({first + 1, name + ": the mission's goal."});
            texts.push_back({first + 2, name + (last ? ": the last mission is done." : ": the mission is done.")});
        }
    return texts;
}

Bytes sampleLevel01() { return townLevel(1); }
Bytes sampleLevel02() { return townLevel(2); }
