// The sample levels' archives and mission blocks as the game reads them:
// the mission tables, the town's scenery, items and scripts, level 2's
// town away from the origin, the mini-game doors, and every mission the
// level select starts.
#include "tools/sampledata/SampleCharacters.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleProps.h"

#include "actors/npc/Npc.h"
#include "characters/Character.h"
#include "core/Game.h"
#include "core/files/BoundedReader.h"
#include "core/files/LevelArchive.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "graphics/models/KeyframeModel.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "level/data/LevelScript.h"
#include "level/scripts/ScriptOp.h"
#include "tests/tools/SampleDataTest.h"

#include <map>
#include <set>
#include <vector>

namespace {

// The sample data fixture under this file's name, which a filter by it finds.
class SampleTownTest : public SampleDataTest {};

TEST_F(SampleTownTest, LevelsOneAndTwoOpenWithTheirMissionTables) {
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(number);
        gGame->currentLevel = number;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(number), 0);
        const LevelArchive* record = gGame->levelArchives[number];
        EXPECT_EQ(record->missionCount, kSampleLevelMissions);
        EXPECT_GE(record->valueCount, 12 * kSampleLevelMissions);
        EXPECT_EQ(record->valueTypes[0], 3);
        for (int32_t m = 0; m < kSampleLevelMissions; m++) {
            EXPECT_EQ(record->missionRecords[m].words[0], number == 1 ? 37 : 38) << m;  // the level's music
            // The mission's texture list names no texture the town or the hero uses.
            for (uint16_t i = 0; i < record->listCounts[1][m]; i++) {
                const uint16_t id = record->lists[1][m][i];
                for (uint16_t used : sampleTextureIds()) EXPECT_NE(id, used);
            }
            for (int list : {0, 2, 3}) EXPECT_EQ(record->listCounts[list][m], 0) << list;
        }
    }
}

TEST_F(SampleTownTest, MissionBlockHoldsTheTown) {
    openLevelOne();
    ASSERT_EQ(level().objectLibrary.open(), 0);
    const Bytes block = missionBlock();
    ASSERT_FALSE(block.empty());
    BoundedReader in(block.data(), block.size());
    // The directory of its three parts.
    const uint16_t offsets = in.u16();
    ASSERT_EQ(offsets, 4);
    in.skip(4u * offsets);

    CollisionWorld world;
    ASSERT_EQ(world.load(in), 0);
    // 5 m cells under the square and the outskirts, and two rows at the
    // quay's edge, where the ground drops to the canal's bed.
    EXPECT_EQ(world.mesh.triangleCount, 2 * 18 * 20);
    for (int32_t t = 1; t < world.mesh.triangleCount; t++)
        EXPECT_LE(world.mesh.triangles[t - 1].minX, world.mesh.triangles[t].minX) << t;
    std::set<int32_t> kinds;
    int32_t boxes = 0;
    for (const CollisionBox* b = world.head; b; b = b->next, boxes++) {
        if (b->next) {
            EXPECT_LE(b->minX, b->next->minX);
        }
        kinds.insert(b->kind);
    }
    EXPECT_EQ(boxes, world.boxCount);
    EXPECT_TRUE(kinds.count(4));  // a beam
    EXPECT_TRUE(kinds.count(6));  // a ledge

    const uint16_t placements = in.u16();
    EXPECT_GT(placements, 0);
    for (uint16_t p = 0; p < placements; p++) {
        const uint16_t model = in.u16();
        in.skip(14);
        EXPECT_GE(level().objectLibrary.entryOf(model), 0) << model;
    }

    LevelData data;
    ASSERT_EQ(data.read(in), 0);
    int32_t starts = 0, notices = 0, ends = 0, bombZones = 0, slabZones = 0, watchZones = 0, waypoints = 0, ropes = 0,
            pathItems = 0, lifts = 0, pendulums = 0, chests = 0, crateZones = 0, markZones = 0, standZones = 0, canals = 0,
            endZone = -1;
    std::vector<int32_t> anchors;
    std::set<int32_t> crowdEvents;
    for (int32_t i = 0; i < data.itemCount; i++) {
        const LevelItem& item = data.items[i];
        starts += item.type == 6;
        waypoints += item.waypointCount;
        ropes += item.type == 9 && itemValueA(item, 0) > 0;
        if (item.type == 9 && itemValueA(item, 0) == 0) anchors.push_back(i);
        pathItems += item.type == 13;
        lifts += item.type == 13 && (item.flags & 1);
        // The pendulum is harmless.
        pendulums += item.type == 14 && !(item.flags & 1);
        if (item.type == 24) {
            chests++;
            ASSERT_GE(item.countB, 1);
            ASSERT_GE(item.listB[0], 0);
            ASSERT_LT(item.listB[0], data.itemCount) << "its waypoint";
        }
        if (item.type != 4) continue;
        // A zone's script shows a message that the mission's section
        // holds, leads on to mission 1, drops a bomb, gives the lift its
        // slab or sets the beam guard's hearing rule.
        const LevelScript* script = data.findScript(0, item.script);
        ASSERT_NE(script, nullptr);
        ASSERT_GE(script->commandCount, 1);
        const ScriptCommand& first = script->commands[0];
        if (first.opcode == 319) {
            bombZones++;
            continue;
        }
        if (first.opcode == kOpHurtHero) {
            // The canal: its water, all along the square's south edge from
            // the quay's edge, drowns him.
            canals++;
            EXPECT_EQ(item.flags, 0x4);
            EXPECT_LE(first.arguments[0], -10000);
            EXPECT_EQ(item.y + item.size2, -10);
            EXPECT_EQ(2 * item.size1, 4000);
            continue;
        }
        if (first.opcode == 314) {
            slabZones++;
            continue;
        }
        if (first.opcode == kOpAreaEvent) {
            // The crowd's zones: one gathers its area, one disperses it.
            ASSERT_EQ(first.argumentCount, 2);
            ASSERT_GE(first.arguments[0], 0);
            ASSERT_LT(first.arguments[0], data.itemCount);
            EXPECT_EQ(data.items[first.arguments[0]].type, kAreaItemType);
            crowdEvents.insert(first.arguments[1]);
            continue;
        }
        if (first.opcode == kOpCharsHearingRule) {
            watchZones++;
            ASSERT_GE(first.arguments[0], 0);
            ASSERT_LT(first.arguments[0], data.itemCount);
            const LevelItem& guard = data.items[first.arguments[0]];
            EXPECT_EQ(guard.type, 0);
            EXPECT_EQ(guard.x, kSampleGuardX);
            EXPECT_EQ(guard.y, kSampleGuardY);
            EXPECT_EQ(first.arguments[1], kGuardWatchHearingRule);
            continue;
        }
        if (first.opcode == kOpLeaveLevel) {
            ends++;
            EXPECT_EQ(item.x, sampleEndZone(1, 0).x);
            EXPECT_EQ(item.y, sampleEndZone(1, 0).y);
            EXPECT_EQ(first.arguments[0], 1);
            EXPECT_EQ(first.arguments[1], 2);
            // Closed until the hook has pulled the crate down.
            EXPECT_EQ(item.flags & 1, 1);
            endZone = i;
            continue;
        }
        if (first.opcode == kOpLevelPropCountdown) {
            // As the level starts, the landed crate is hidden.
            crateZones++;
            EXPECT_EQ(first.arguments[2], 0);
            // and the default camera's band is set to nothing.
            ASSERT_GE(script->commandCount, 2);
            EXPECT_EQ(script->commands[1].opcode, kOpCameraBand);
            EXPECT_EQ(script->commands[1].arguments[0], 0);
            continue;
        }
        if (first.opcode == kOpDisableItem && first.arguments[0] == i) {
            // The place to pull the crate's ring from, closed: only its mark shows it.
            standZones++;
            EXPECT_EQ(item.flags & 1, 1);
            EXPECT_EQ(item.x, sampleHookAnchors(1)[1].stand.x);
            EXPECT_EQ(item.y, sampleHookAnchors(1)[1].stand.y);
            continue;
        }
        if (first.opcode == kOpRemoveMarker) {
            // The marks of the first goals, set as the level starts.
            markZones++;
            ASSERT_EQ(script->commandCount, 3);  // the marks cleared, the pull's, the zone off
            const ScriptCommand& mark = script->commands[1];
            EXPECT_EQ(mark.opcode, kOpAddMarker);
            ASSERT_GE(mark.arguments[0], 0);
            ASSERT_LT(mark.arguments[0], data.itemCount);
            EXPECT_EQ(data.items[mark.arguments[0]].x, sampleHookAnchors(1)[1].stand.x) << "the place to pull from";
            EXPECT_EQ(data.items[mark.arguments[0]].y, sampleHookAnchors(1)[1].stand.y);
            EXPECT_EQ(mark.arguments[5], kSampleGoalIcon);
            continue;
        }
        // The start of the mini-games' tutorials (SampleTutorialsTest).
        if (first.opcode == kOpCharScriptMark) continue;
        notices++;
        EXPECT_EQ(first.opcode, kOpShowMessage);
        EXPECT_FALSE(textOf(0, first.arguments[0]).empty());
        EXPECT_EQ(first.arguments[0] / 1024, 3);
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(notices, 4);  // the mission's, the rope's and the mini-games' tutorials' two
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(crateZones, 1);
    EXPECT_EQ(markZones, 1);
    EXPECT_EQ(standZones, 1);
    EXPECT_EQ(canals, 1);
    // The hook's anchors: a swing ring of no script and a pull ring whose
    // script brings the crate down, says so, turns the ring off, opens the
    // end zone and moves the mark on to it.
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(data.items[anchors[0]].script, -1);
    const LevelScript* pull = data.findScript(0, data.items[anchors[1]].script);
    ASSERT_NE(pull, nullptr);
    std::vector<int32_t> pullOps;
    for (int32_t c = 0; c < pull->commandCount; c++) pullOps.push_back(pull->commands[c].opcode);
    EXPECT_EQ(pullOps, (std::vector<int32_t>{kOpLevelPropCountdown, kOpLevelPropCountdown, kOpRequestSound, kOpShowMessage,
                                             kOpDisableItem, kOpEnableItem, kOpRemoveMarker, kOpAddMarker}));
    EXPECT_FALSE(textOf(0, pull->commands[3].arguments[0]).empty());
    EXPECT_EQ(pull->commands[4].arguments[0], anchors[1]) << "the ring is pulled once";
    EXPECT_EQ(pull->commands[5].arguments[0], endZone);
    EXPECT_EQ(pull->commands[7].arguments[0], endZone);
    for (size_t a = 0; a < anchors.size(); a++) {
        const SampleHookAnchor anchor = sampleHookAnchors(1)[a];
        EXPECT_EQ(data.items[anchors[a]].x, anchor.ring.x);
        EXPECT_EQ(data.items[anchors[a]].y, anchor.ring.y);
        EXPECT_EQ(data.items[anchors[a]].z, anchor.ring.z);
        EXPECT_EQ(anchor.pull, a == 1);
    }
    EXPECT_GT(waypoints, 0);
    // The level objects, and the models they make.
    EXPECT_EQ(bombZones, 1);
    EXPECT_EQ(slabZones, 1);
    EXPECT_EQ(watchZones, 1);
    EXPECT_EQ(ropes, 1);
    EXPECT_EQ(pathItems, 3);
    EXPECT_EQ(lifts, 1);
    EXPECT_EQ(pendulums, 1);
    EXPECT_EQ(chests, 1);
    EXPECT_EQ(crowdEvents, (std::set<int32_t>{0, 1}));
    for (uint16_t model : {160, 164, 69, 51, 52, 29}) EXPECT_GE(level().objectLibrary.entryOf(model), 0) << model;

    // The props of the east side, by item type and prop kind (the first
    // two words of type 8's kind).
    std::map<int32_t, int32_t> types, propKinds;
    for (int32_t i = 0; i < data.itemCount; i++) {
        const LevelItem& item = data.items[i];
        types[item.type]++;
        if (item.type != 8) continue;
        propKinds[itemValueA(item, 3) | itemValueA(item, 4) << 16]++;
        // No event but the marker's, whose script saves the checkpoint at it.
        if (itemValueA(item, 3) != 0x200) {
            EXPECT_EQ(item.script, -1) << i;
            continue;
        }
        const LevelScript* save = data.findScript(0, item.script);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->commands[0].opcode, 684);
        EXPECT_EQ(save->commands[0].arguments[0], i);
    }
    for (int32_t type : {10, 11, 17, 19, 20, int32_t{kArcherType}}) EXPECT_EQ(types[type], 1) << type;
    // The coins: the lane's row, those along the mission's way and those of
    // the beam's way.
    const auto coins = static_cast<int32_t>(std::size(kCollectibleRow) + sampleCoins(1, 0).size() + sampleBeamCoins().size());
    const std::map<int32_t, int32_t> placed = {{0x1, 1}, {0x2, 2}, {0x8, 1}, {0x80, 1}, {0x100, coins}, {0x200, 1}, {0x200000, 1}};
    EXPECT_EQ(propKinds, placed);
}

// Level 2's town lies tens of metres off in x and y: none of its ground,
// boxes, scenery or items reaches the origin, and level 1's end zones and
// items come back at the same offset.
TEST_F(SampleTownTest, LevelTwoLiesAwayFromTheOrigin) {
    const SampleOffset at = sampleLevelOffset(2);
    EXPECT_GE(at.x, 3000);
    EXPECT_GE(at.y, 3000);
    constexpr int32_t kFar = 14 * 65536;  // no geometry within 14 m of the origin on either axis
    std::vector<LevelData> data(2);
    for (int32_t number : {1, 2}) {
        gGame->currentLevel = number;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(number), 0);
        const Bytes block = unpackedMissionBlock(*gGame, number, 0);
        BoundedReader in(block.data(), block.size());
        in.skip(4u * in.u16());
        CollisionWorld world;
        ASSERT_EQ(world.load(in), 0);
        const uint16_t placements = in.u16();
        std::vector<int16_t> placed;
        for (uint16_t p = 0; p < placements; p++) {
            in.skip(2);
            placed.push_back(static_cast<int16_t>(in.u16()));
            placed.push_back(static_cast<int16_t>(in.u16()));
            in.skip(10);
        }
        ASSERT_EQ(data[number - 1].read(in), 0);
        if (number == 1) continue;
        for (int32_t t = 0; t < world.mesh.triangleCount; t++) {
            EXPECT_GT(world.mesh.triangles[t].minX, kFar) << t;
            EXPECT_GT(world.mesh.triangles[t].minY, kFar) << t;
        }
        for (const CollisionBox* b = world.head; b; b = b->next) {
            EXPECT_GT(b->minX, kFar);
            EXPECT_GT(b->minY, kFar);
        }
        for (size_t p = 0; p < placed.size(); p += 2) {
            EXPECT_GE(placed[p], at.x) << p;
            EXPECT_GE(placed[p + 1], at.y) << p;
        }
    }
    // Level 1's holds the mini-games' tutorials after the town's items.
    ASSERT_GT(data[0].itemCount, data[1].itemCount);
    for (int32_t i = 0; i < data[1].itemCount; i++) {
        EXPECT_EQ(data[1].items[i].x, data[0].items[i].x + at.x) << i;
        EXPECT_EQ(data[1].items[i].y, data[0].items[i].y + at.y) << i;
        EXPECT_EQ(data[1].items[i].z, data[0].items[i].z) << i;
    }
    for (int32_t m = 0; m < kSampleLevelMissions; m++) {
        EXPECT_EQ(sampleEndZone(2, m).x, sampleEndZone(1, m).x + at.x) << m;
        EXPECT_EQ(sampleEndZone(2, m).y, sampleEndZone(1, m).y + at.y) << m;
    }
}

// The mini-game levels open every unlock and the sword's last upgrade, by
// the game's own rule on level numbers: their doors stand where nothing of
// levels 1 and 2 lies before the player, in the last mission before the
// end of the game, and until then the shop sells the sword's upgrades.
TEST_F(SampleTownTest, TheMiniGameDoorsWaitUntilLevelsOneAndTwoAreBehind) {
    std::vector<SampleNextMission> order;
    for (SampleNextMission at{1, 0}; at.level != kGameOverLevel && order.size() < 20; at = sampleNextMission(at.level, at.mission))
        order.push_back(at);
    ASSERT_EQ(order.size(), 2u * kSampleLevelMissions);
    Progress& progress = *gGame->progress;
    progress.reset(true);
    int32_t doorMissions = 0;
    for (size_t k = 0; k < order.size(); k++) {
        SCOPED_TRACE(testing::Message() << "level " << order[k].level << " mission " << order[k].mission);
        gGame->currentLevel = order[k].level;
        gGame->currentMission = order[k].mission;
        progress.updateUnlocks();
        EXPECT_GE(nextUpgradePrice(), 0) << "the shop sells the sword's upgrades";
        const std::vector<SampleMiniGameDoor> doors = sampleMiniGameDoors(order[k].level, order[k].mission);
        if (doors.empty()) continue;
        doorMissions++;
        EXPECT_EQ(k + 1, order.size()) << "a mission of levels 1 and 2 follows the doors";
        for (const SampleMiniGameDoor& door : doors) {
            Progress behind = progress;
            gGame->currentLevel = door.level;
            gGame->currentMission = 0;
            behind.updateUnlocks();
            EXPECT_EQ(behind.unlockBits & 0xFFFFu, 0xFFFFu) << door.level;
            EXPECT_EQ(behind.weaponUpgrade, 3) << door.level;
        }
    }
    EXPECT_EQ(doorMissions, 1);
}

// Every cell of the level select on the cards of the sample levels starts
// its mission as the screen starts it: the town loads with the hero, the
// guard and the townsman, the mission's notice in the mission's own texts,
// and an end zone that leads to the next mission, or ends the game after
// level 2's last; level 2's last mission has its doors into the mini-games.
TEST_F(SampleTownTest, EveryCellTheLevelSelectStartsLoads) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    gGame->progress->allLevelsOpen = 1;
    for (int32_t card = 0; card < 2; card++)
        for (int32_t cell = 0; cell < LevelSelectScreen::cellCount(card); cell++) {
            const int32_t levelNumber = card + 1, mission = LevelSelectScreen::missionOf(card, cell);
            SCOPED_TRACE(testing::Message() << "level " << levelNumber << " mission " << mission);
            LevelSelectScreen* select = createZeroed<LevelSelectScreen>(gGame);
            ASSERT_NE(select, nullptr);
            // Over the main menu, or in place of the last cell's play.
            if (onTop<GameplayScreen>()) gGame->screenStack.replaceTop(gGame, select);
            else gGame->screenStack.push(gGame, select);
            run(2);
            ASSERT_EQ(top(), select);
            select->selected = card;
            select->cell = cell;
            select->onItemActivated(0, 0);
            runUntil<GameplayScreen>(100);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(level().loadedLevel, levelNumber);
            EXPECT_EQ(level().loadedMission, mission);
            ASSERT_NE(level().hero, nullptr);
            int32_t guards = 0, civilians = 0;
            for (int32_t i = 0; i < level().listCounts[kListNpcs]; i++) {
                const Npc* npc = static_cast<const Npc*>(level().lists[kListNpcs][i]);
                if (!npc->isLive()) continue;
                guards += npc->classMask == kNpcSwordGuard;
                civilians += npc->classMask == kNpcCivilian;
            }
            EXPECT_GE(guards, 1);
            EXPECT_GE(civilians, 1);
            const SampleNextMission next = sampleNextMission(levelNumber, mission);
            const int32_t section = sampleMissionSection(levelNumber, mission);
            int32_t ends = 0, notices = 0;
            std::vector<SampleEndZone> doors;
            std::vector<int16_t> doorLevels;
            for (int32_t i = 0; i < level().levelData.itemCount; i++) {
                const LevelItem& item = level().levelData.items[i];
                const LevelScript* script = item.type == kTriggerZoneType ? level().levelData.findScript(0, item.script) : nullptr;
                if (!script || script->commandCount < 1) continue;
                const ScriptCommand& first = script->commands[0];
                if (first.opcode == kOpShowMessage) {
                    notices++;
                    EXPECT_EQ(first.arguments[0] / 1024, section);
                    EXPECT_STRNE(getText(first.arguments[0]), "");
                } else if (first.opcode == kOpLeaveLevel && item.x == sampleEndZone(levelNumber, mission).x &&
                           item.y == sampleEndZone(levelNumber, mission).y) {
                    ends++;
                    EXPECT_EQ(first.arguments[0], next.level);
                    EXPECT_EQ(first.arguments[1], next.mission + 1);
                } else if (first.opcode == kOpLeaveLevel) {
                    // A door into a mini-game level, at its first round.
                    doors.push_back({item.x, item.y, static_cast<int16_t>(item.size1)});
                    EXPECT_EQ(first.arguments[1], 1);
                    doorLevels.push_back(first.arguments[0]);
                }
            }
            // The mission's and the rope's; level 1 mission 0 adds its
            // mini-games' tutorials' two.
            EXPECT_EQ(notices, levelNumber == 1 && mission == 0 ? 4 : 2);
            EXPECT_EQ(ends, 1);
            const std::vector<SampleMiniGameDoor> expected = sampleMiniGameDoors(levelNumber, mission);
            ASSERT_EQ(doors.size(), expected.size());
            for (size_t d = 0; d < doors.size(); d++) {
                EXPECT_EQ(doors[d].x, expected[d].zone.x);
                EXPECT_EQ(doors[d].y, expected[d].zone.y);
                EXPECT_EQ(doors[d].radius, expected[d].zone.radius);
                EXPECT_EQ(doorLevels[d], expected[d].level);
            }
        }
}

}  // namespace
