// The event script interpreter: the commands with their effects, the
// arguments a script leaves out, names that point at nothing, and the
// suspension of a script by a cutscene and its resumption.
#include "actors/controllers/AreaController.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TriggerVolume.h"
#include "core/SharedRuntime.h"
#include "graphics/Camera.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/scene/ModelObject.h"
#include "level/collision/CollisionMath.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "tests/level/LevelRuntimeFixture.h"

#include <functional>

namespace {

// Items of the scripted level.
enum : int16_t {
    // These values are indices into the level's items, and the scripts name items by them. A new
    // item has to go before kItemCount, which is 12 here and doubles as the first index that does
    // not exist.
    kStart,
    kGuards,
    kCrate,
    kZone,
    kArea,
    kSpares,
    kPendulumItem,
    kVolume,
    kPlatform,
    kRope,
    kCountdownZone,
    kTarget,
    kItemCount,
};

// Loads one small level with an item for each kind of command. The tests hand command lists to run
// and then look at the level, the hero or the spawned objects, all of which keep their state
// between runs within a test.
class ScriptInterpreterTest : public LevelRuntimeTest {
protected:
    void SetUp() override {
        LevelRuntimeTest::SetUp();
        writeLevelModels({{50, keyframeModelStream(3)}, {60, keyframeModelStream(3)}});
        MissionContent mission;
        // A block one metre along each side from the origin. Command 301 lowers and raises it, and
        // it is the one piece of ground in the level.
        mission.collision.boxes.push_back(CollisionBlock::Box{0, metres(1), 0, metres(1), 0, metres(1)});
        // Props 0 and 2 share model 50 and so form a group, while prop 1 is alone with model 60.
        // The group commands rely on this.
        for (uint16_t model : {50, 60, 50}) {
            ScenePlacement p;
            p.model = model;
            mission.placements.push_back(p);
        }
        std::vector<Item>& items = mission.data.items;
        // Every slot gets a plain item first, so all the indices are valid before the special ones
        // are filled in.
        items.assign(kItemCount, itemOf(5));
        items[kStart] = itemOf(6, 100, 200, 0);
        items[kGuards] = itemOf(0, 1000, 0, 0);
        for (int16_t flags : {2, 2, 0}) {
            LevelDataFile::Waypoint w;
            w.flags = flags;
            // The size is read before the waypoint is added, which puts the three at 0, 10 and 20
            // from the item. The first two spawn guards at 1000 and 1010.
            w.x = static_cast<int16_t>(items[kGuards].waypoints.size() * 10);
            items[kGuards].waypoints.push_back(w);
        }
        items[kGuards].listB = {kSpares};
        items[kCrate] = itemOf(8, 0, 0, 0);
        items[kCrate].listA = {0, 0, 0, 0x80, 0};
        items[kZone] = zone(0, 0, 0, 0, 10, 10, 0);
        items[kArea] = itemOf(10);
        items[kArea].listA = {0};
        items[kSpares] = itemOf(7, 3000, 0, 0);
        // Two spares, which become entries 2 and 3 behind the two guards.
        items[kSpares].listA = {2};
        items[kPendulumItem] = itemOf(14);
        // Unlike the item's index, 6. Commands 167 and 168 are given the index and still find the
        // pendulum, so the id plays no part in that.
        items[kPendulumItem].id = 44;
        items[kPendulumItem].listA = {3, 0, 40, 0, 30};
        items[kVolume] = itemOf(11);
        // Strength 10, heading 20 and tag 7. Command 310 finds the volume by this tag and not by
        // its item.
        items[kVolume].listA = {1, 1, 1, 10, 20, 7};
        items[kPlatform] = itemOf(13);
        // Makes the path item start a platform; the 9 in its values is the tag that the platform
        // commands use.
        items[kPlatform].flags = 1;
        items[kPlatform].listA = {9};
        items[kRope] = itemOf(9);
        items[kRope].listA = {3};
        items[kCountdownZone] = zone(0x40, 0, 0, 0, 10, 10, 0);
        // The 12 is the countdown that enabling the zone loads again.
        items[kCountdownZone].listA = {12, 0, 0};
        items[kTarget] = itemOf(5, 100, 1200, 50);
        // Script 0 is the one that run borrows. Scripts 1 and 2 leave 91 and 92 behind, which
        // tells which of them ran.
        mission.data.scripts = {scriptOf({Command{339, {}}}), scriptOf({Command{143, {91}}}),
                                scriptOf({Command{143, {92}}})};
        LevelDataFile::Cutscene cutscene;
        mission.data.cutscenes = {cutscene};
        putLevel(3, wholeLevelLayout({mission}));
        ASSERT_EQ(loadSteps(), 0) << failedAt;
    }

    // Runs these commands as script 0 for an item; the script's own
    // commands come back afterwards.
    int32_t run(const std::vector<Command>& commands, int32_t forItem = kZone) {
        // Both vectors get their full size first, because the commands keep pointers into the
        // argument lists and must not be moved afterwards.
        storage.assign(commands.size(), {});
        scratch.assign(commands.size(), ScriptCommand{});
        for (size_t k = 0; k < commands.size(); k++) {
            storage[k] = commands[k].arguments;
            scratch[k].opcode = commands[k].opcode;
            scratch[k].argumentCount = static_cast<int16_t>(storage[k].size());
            // A command without arguments has a null pointer and a count of 0.
            scratch[k].arguments = storage[k].empty() ? nullptr : storage[k].data();
        }
        LevelScript& script = level().levelData.scripts[0];
        // The whole script record is kept and put back after the run, so the level does not go on
        // holding the test's commands.
        const LevelScript saved = script;
        script.commands = scratch.data();
        script.commandCount = static_cast<int16_t>(scratch.size());
        // The result is 0 when the script ran to its end, 1 when a cutscene suspended it and -1
        // when it failed.
        const int32_t result = level().runScript(0, forItem, 0);
        script = saved;
        return result;
    }
    // Entries 0 and 1 are the placed guards, 2 and 3 the spares.
    Npc* guard(int k = 0) { return entry<Npc>(kListNpcs, k); }
    ModelObject* prop(int k) { return level().levelProps[k]; }

    // Members and not locals, because a test may look at the arguments after the run: command 169
    // writes its clamped angle back, and the ending command is read later. The next run replaces
    // them.
    std::vector<std::vector<int16_t>> storage;
    std::vector<ScriptCommand> scratch;
};

// The level has scripts 0 to 2, so -1 and 3 are refused with -1. A start past the end is no error,
// it just runs nothing.
TEST_F(ScriptInterpreterTest, ScriptsByNumberAndStart) {
    EXPECT_EQ(level().runScript(-1, 0, 0), -1);
    EXPECT_EQ(level().runScript(3, 0, 0), -1);
    EXPECT_EQ(level().runScript(1, 0, 1), 0) << "a start beyond the end";
    // Still the value from the load, which proves that no command ran.
    EXPECT_EQ(level().scriptValue, -1);
    EXPECT_EQ(level().runScript(1, 0, -4), 0) << "a negative start runs from the first command";
    EXPECT_EQ(level().scriptValue, 91);
    EXPECT_EQ(run({Command{9999, {1, 2}}, Command{143, {5}}}), 0) << "an unknown code is skipped";
    EXPECT_EQ(level().scriptValue, 5);
}

// Each row is a list of commands and a condition on the level afterwards. Bit 1 of an item's flags
// means disabled. In the rows for 164, 165 and 166 the item to be enabled comes last, so it is
// disabled first wherever its flag is what the row checks.
TEST_F(ScriptInterpreterTest, ItemsAndFlow) {
    const struct {
        const char* name;
        std::vector<Command> commands;
        // Evaluated after the run, and it looks items and characters up afresh, since each case
        // loads the level again and old pointers would be stale.
        std::function<bool()> holds;
    } cases[] = {
        {"101 disables", {Command{101, {kTarget}}}, [this] { return (item(kTarget).flags & 1) != 0; }},
        {"102 enables and reloads a countdown zone",
         {Command{101, {kCountdownZone}}, Command{102, {kCountdownZone}}},
         [this] { return !(item(kCountdownZone).flags & 1) && item(kCountdownZone).countdown == 12; }},
        {"164 needs neither disabled",
         {Command{101, {kTarget}}, Command{101, {kRope}}, Command{164, {kZone, kArea, kTarget}},
          Command{164, {kZone, kRope, kCountdownZone}}},
         [this] { return !(item(kTarget).flags & 1) && item(kCountdownZone).countdown != 12; }},
        {"165 needs not both disabled",
         {Command{101, {kTarget}}, Command{101, {kZone}}, Command{165, {kZone, kArea, kTarget}}},
         [this] { return !(item(kTarget).flags & 1); }},
        {"166 chooses by the first",
         {Command{101, {kTarget}}, Command{101, {kRope}}, Command{101, {kZone}}, Command{166, {kZone, kRope, kTarget}}},
         [this] { return !(item(kTarget).flags & 1) && (item(kRope).flags & 1); }},
        {"343 clears a flag bit",
         {Command{101, {kTarget}}, Command{343, {kTarget, 0x100}}},
         [this] { return (item(kTarget).flags & 1) == 0; }},
        {"343 ignores bit 32 and above",
         {Command{101, {kTarget}}, Command{343, {kTarget, 40}}},
         [this] { return (item(kTarget).flags & 1) != 0; }},
        {"99 sets the characters' event script",
         {Command{99, {kGuards, 17}}},
         [this] { return guard(0)->eventId == 17 && guard(1)->eventId == 17 && guard(2)->eventId != 17; }},
        {"689 sets the delayed script",
         {Command{689, {2, 30, 1}}},
         [this] {
             // The one count of 30 goes into both the running countdown and the value it is
             // reloaded from.
             const Level& l = level();
             return l.delayedScript == 2 && l.delayedScriptCountdown == 30 && l.delayedScriptReload == 30 &&
                    l.delayedScriptAtFullAlarm == 1;
         }},
        {"143 stores its value; 339 does nothing", {Command{339, {8}}, Command{143, {-7}}},
         [this] { return level().scriptValue == -7; }},
        {"112 tells the area's controllers; an event it has no row for changes nothing",
         {Command{112, {kArea, 3}}, Command{112, {kArea, 6}}, Command{112, {kZone, 0}}},
         [this] { return level().areaControllers[0]->mode == kAreaGatheredLastFree; }},
    };
    for (const auto& c : cases) {
        // Each case on the level as it loads.
        ASSERT_EQ(loadSteps(), 0) << c.name;
        EXPECT_EQ(run(c.commands), 0) << c.name;
        EXPECT_TRUE(c.holds()) << c.name;
    }
}

TEST_F(ScriptInterpreterTest, ObjectiveMarkers) {
    // The arguments in order are item, class, first value, height offset, second value, kind and
    // id. An item of -1 makes the marker follow a class, as the second command does.
    run({Command{105, {kTarget, 0, 3, 40, 4, 2, 11}}, Command{105, {-1, 2, 0, 0, 0, 1, 12}},
         Command{105, {kTarget, 0, 0, 0, 0, 0, 13}}, Command{105, {kTarget, 0, 0, 0, 0, 0, 14}}});
    ASSERT_EQ(level().objectiveMarkerCount, 3) << "at most three";
    const ObjectiveMarker& m = level().objectiveMarkers[0];
    EXPECT_EQ(m.followFlag, 0);
    EXPECT_EQ(m.targetItem, kTarget);
    EXPECT_EQ(m.classMask, 0);
    EXPECT_EQ(m.valueA, 3);
    EXPECT_EQ(m.heightOffset, 40);
    EXPECT_EQ(m.valueB, 4);
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(m.id, 11);
    EXPECT_EQ(level().objectiveMarkers[1].followFlag, 1);
    EXPECT_EQ(level().objectiveMarkers[1].classMask, 2);
    // A second argument that is not 0 is looked up as an id. Marker 12 goes and 13 moves down from
    // index 2 to 1.
    run({Command{106, {0, 12}}});  // by id
    ASSERT_EQ(level().objectiveMarkerCount, 2);
    EXPECT_EQ(level().objectiveMarkers[1].id, 13);
    run({Command{106, {0, 99}}, Command{106, {5, 0}}, Command{106, {-3, 0}}});  // no such id or index
    EXPECT_EQ(level().objectiveMarkerCount, 2);
    run({Command{106, {0, 0}}});  // by index; the later one moves down
    ASSERT_EQ(level().objectiveMarkerCount, 1);
    EXPECT_EQ(level().objectiveMarkers[0].id, 13);
    run({Command{105, {kItemCount, 0}}, Command{105, {kTarget, 0, 0, 0, 0, 10}},
         Command{105, {kTarget, 0, 0, 0, 0, -1}}});  // no such item, no such icons
    EXPECT_EQ(level().objectiveMarkerCount, 1);
    // -1 in both places does take the marker that is left, while the -3 above removed nothing.
    run({Command{106, {-1, -1}}});
    EXPECT_EQ(level().objectiveMarkerCount, 0);
}

// Command 107 brings spares to life in list order. Its third argument is the item they appear at
// and its fourth the waypoint's column.
TEST_F(ScriptInterpreterTest, SpareCharactersSpawn) {
    const int32_t spare = 2;  // entries 0 and 1 are the placed guards
    ASSERT_FALSE(guard(spare)->isLive());
    EXPECT_EQ(run({Command{107, {0, 1, kGuards, 1, 1}}}), 0);
    Npc* npc = guard(spare);
    EXPECT_TRUE(npc->isLive());
    // 1000 from the item plus 10 from its waypoint 1.
    EXPECT_EQ(npc->x, 1010) << "at the item's waypoint of the column";
    EXPECT_EQ(npc->itemIndex, kGuards);
    EXPECT_EQ(npc->state, kNpcIdle);
    // Starts invisible. With steps of 128 it takes 62 of them to reach the opaque level, 31 * 256
    // = 7936.
    EXPECT_EQ(npc->fadeLevel, 0);
    EXPECT_EQ(npc->fadeStep, 128);
    EXPECT_EQ(npc->classMask, 2);
    // A column without a waypoint stands the next one at the item itself,
    // opaque at once; a walk left from an earlier life is forgotten.
    guard(spare + 1)->behaviourMode = 3;
    EXPECT_EQ(run({Command{107, {2, 0, kTarget, 7, 0}}}), 0);
    EXPECT_EQ(guard(spare + 1)->x, 100);
    EXPECT_EQ(guard(spare + 1)->behaviourMode, 0);
    EXPECT_EQ(guard(spare + 1)->fadeLevel, 31 * 256);
    // No spare left: nothing happens.
    EXPECT_EQ(run({Command{107, {0, 0, kGuards, 0, 0}}, Command{143, {3}}}), 0);
    // The command after it ran, so running out of spares is not treated as a failure.
    EXPECT_EQ(level().scriptValue, 3);
}

// Tells two bad requests apart: a type that cannot spawn ends the script with -1, while an item
// that does not exist just skips the command.
TEST_F(ScriptInterpreterTest, FailedSpawnEndsTheScript) {
    EXPECT_EQ(run({Command{107, {1, 0, kGuards, 0, 0}}, Command{143, {4}}}), -1) << "type 1 does not spawn";
    EXPECT_NE(level().scriptValue, 4);
    EXPECT_EQ(run({Command{107, {0, 0, kItemCount + 3, 0, 0}}, Command{143, {4}}}), 0) << "no such item: skipped";
    EXPECT_EQ(level().scriptValue, 4);
    // Called directly, type 4 is refused in the same way, and the spare itself is not the cause.
    EXPECT_EQ(level().spawnNpc(guard(2), 4, 0, kGuards, 0, 0), -1);
}

TEST_F(ScriptInterpreterTest, LevelFlowAndAlarm) {
    run({Command{300, {5, 2}}});
    EXPECT_EQ(level().nextLevel, 5);
    // The script counts entries from 1 and the level from 0, so 2 becomes 1.
    EXPECT_EQ(level().nextEntry, 1);
    EXPECT_EQ(level().levelEndCountdown, 15);
    EXPECT_EQ(level().levelEndCode, 1);
    EXPECT_EQ(gGame->fade.direction, 1);
    EXPECT_EQ(gGame->fade.period, 1);
    run({Command{413, {33, 0, 255, 0}}});
    // 255 in both fields means that no level follows. The ending command is remembered instead,
    // and its first argument is read later.
    EXPECT_EQ(level().nextLevel, 255);
    EXPECT_EQ(level().nextEntry, 255);
    EXPECT_EQ(level().levelEndCode, 2);
    ASSERT_NE(level().endingCommand, nullptr);
    EXPECT_EQ(level().endingCommand->arguments[0], 33);

    run({Command{683, {}}});
    EXPECT_EQ(level().alarm->timer, 240);
    // Given a value first, so it shows that 682 ends the music's hold together with the alarm.
    level().musicHoldFrames = 815;
    run({Command{682, {}}});
    EXPECT_EQ(level().alarm->timer, 0);
    EXPECT_EQ(level().musicHoldFrames, 0);

    run({Command{414, {1, 2, 3}}});
    EXPECT_EQ(hero().respawnPoint[2], 3);
    // 414 sets the hero's point and marks the level's own as unset with 255, while 512 sets both.
    EXPECT_EQ(level().respawnPoint[0], 255);
    run({Command{512, {4, 5, 6}}});
    EXPECT_EQ(level().respawnPoint[1], 5);
    EXPECT_EQ(hero().respawnPoint[1], 5);

    // The two commands read their argument differently: 217 turns 3 into 1, but 327 takes 1 as on
    // and turns 2 into 0.
    run({Command{217, {3}}, Command{327, {1}}});
    EXPECT_EQ(level().scriptFlagByte, 1);
    EXPECT_EQ(level().secondScriptFlagByte, 1);
    run({Command{327, {2}}});
    EXPECT_EQ(level().secondScriptFlagByte, 0);

    run({Command{688, {50, 1}}});
    EXPECT_EQ(gGame->sharedRuntime->timeStep, 853);

    run({Command{415, {40}}});
    EXPECT_EQ(level().tutorialEvent, 0) << "bit 40 is no bit";
    // The argument is a bit number: 2 gives 1 << 2 = 4, and 12 gives 4096.
    run({Command{415, {2}}});
    EXPECT_EQ(level().tutorialEvent, 4);
    // Hint 12 is asked for with the hero's hand empty, so that is set up first.
    hero().weapon = kNoItem;
    run({Command{415, {12}}});
    EXPECT_EQ(level().tutorialEvent, 4096) << "the action hint with no item in hand";
}

TEST_F(ScriptInterpreterTest, ScriptedFailure) {
    run({Command{514, {77}}});
    EXPECT_EQ(hero().state, HeroFailed);
    EXPECT_EQ(hero().stateTimer, 100);
    // Five frames longer than the hero's timer of 100, so the text is still up when the wait ends.
    EXPECT_EQ(level().messageFrames, 105);
    EXPECT_EQ(level().messageTextId, 77);
}

// Command 140 saves in the first two cases and in the last two does nothing, because of the
// cutscene or the dead hero. At frame 10 the save itself still happens; what is missing is the
// notice, with -1 in place of 50.
TEST_F(ScriptInterpreterTest, FullSaveOnlyOutsideCutscenesAndAfterTheFirstFrames) {
    const struct {
        int32_t running, state, frame;
        bool saves;
        int8_t notice;
    } cases[] = {{0, HeroStand, 11, true, 50}, {0, HeroStand, 10, true, -1}, {1, HeroStand, 11, false, 0},
                 {0, HeroDead, 11, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << " " << c.state << " " << c.frame);
        // Emptied for each case, so a block length above 0 means that this run wrote the save.
        gGame->saveBuffer->record[4] = gGame->saveBuffer->record[5] = 0;
        level().cutscenePlayer.running = c.running;
        hero().state = c.state;
        level().frameCounter = c.frame;
        // A 0 afterwards shows that the command left the countdown alone, since a save leaves 50
        // or -1.
        level().savedCountdown = 0;
        run({Command{140, {}}});
        EXPECT_EQ(gGame->saveBuffer->blockLength() > 0, c.saves);
        EXPECT_EQ(level().savedCountdown, c.notice);
        level().cutscenePlayer.running = 0;
    }
}

TEST_F(ScriptInterpreterTest, TheHero) {
    // The hero starts at (100, 200) and the target is at (100, 1200), straight along +y, which is
    // heading 2048. The second argument is added to it.
    run({Command{121, {kTarget, 10}}});
    EXPECT_EQ(hero().heading, 2048 + 10) << "the target lies toward +y";
    // Without an item to face, the second argument is the heading itself.
    run({Command{121, {-1, 77}}});
    EXPECT_EQ(hero().heading, 77);
    run({Command{160, {50}}});
    // A percentage of 256: 50 * 256 / 100 = 128.
    EXPECT_EQ(hero().speedFactor, 128);

    // States that the move has to clear: both the current and the previous one must end as
    // standing, or an action begun elsewhere would go on at the new place.
    hero().state = HeroShove;
    hero().previousState = 9;
    run({Command{161, {300, -200, 50}}});
    EXPECT_EQ(hero().x, 300);
    // The physics keeps its own copy of the position in fixed point, which must move along or the
    // hero would be pulled back.
    EXPECT_EQ(hero().physPosition.y, worldToFixed(-200));
    EXPECT_EQ(hero().state, HeroStand);
    EXPECT_EQ(hero().previousState, HeroStand);

    run({Command{169, {400}}});
    EXPECT_EQ(storage[0][0], 359) << "the clamp stays in the command";
    // 359 * 4096 / 360 is 4084.6, cut to 4084.
    EXPECT_EQ(hero().heading, 4084);
    EXPECT_EQ(hero().facing, 4084);
    EXPECT_EQ(hero().targetHeading, 4084);
    // A negative angle is clamped to 0, not wrapped round to 340.
    run({Command{170, {-20}}});
    EXPECT_EQ(hero().heading, 0);
    EXPECT_EQ(hero().targetHeading, 0) << "170 sets the movement heading";
    EXPECT_EQ(hero().facing, 4084) << "and leaves the facing";

    const int32_t full = hero().maxHealth();
    // 234 adds a signed amount. 302 takes the direction first: 1 gives and 0 takes. So the loss
    // goes 30, then 20, then 25.
    run({Command{234, {-30, 0}}});
    EXPECT_EQ(hero().health, full - 30);
    run({Command{302, {1, 10}}});
    EXPECT_EQ(hero().health, full - 20);
    run({Command{302, {0, 5}}});
    EXPECT_EQ(hero().health, full - 25);
    // 303 sets the health outright instead of changing it, and also asks for sound 7.
    run({Command{303, {40}}});
    EXPECT_EQ(hero().health, 40);
    EXPECT_EQ(gPendingSoundId.load(), 7);

    // An argument of 0 sets the bit and 1 clears it. 307 owns 0x08 and 311 owns 0x80, as the next
    // run shows by clearing just the first.
    run({Command{307, {0}}, Command{311, {0}}});
    EXPECT_EQ(hero().modeFlags & 0x88u, 0x88u);
    run({Command{307, {1}}});
    EXPECT_EQ(hero().modeFlags & 0x88u, 0x80u);
    run({Command{308, {0}}, Command{312, {-1}}});
    EXPECT_EQ(hero().scriptSwitch, 1);
    EXPECT_EQ(hero().maxJumpChain, -1);

    // The accepted values are moved up by 3, so 2 gives variant 5 and 3 gives 6, while -1 goes
    // back to 0.
    run({Command{235, {2}}});
    EXPECT_EQ(hero().variant, 5);
    EXPECT_EQ(hero().firstDrawnPart, 0);
    EXPECT_EQ(hero().endDrawnPart, 1);
    run({Command{235, {3}}});
    EXPECT_EQ(hero().variant, 6);
    run({Command{235, {33}}, Command{235, {35}}, Command{235, {-2}}});
    EXPECT_EQ(hero().variant, 6) << "variants outside the tables change nothing";
    run({Command{235, {-1}}});
    EXPECT_EQ(hero().variant, 0);
}

TEST_F(ScriptInterpreterTest, HeroItemsAndTheSwordHint) {
    // The sword's slot starts empty, so the -1 below is the command's doing.
    hero().itemCounts[2] = 0;
    // Slot 0 is filled to 15. Slots 5 and -1 do not exist and are passed over without an error.
    run({Command{313, {0, 1}}, Command{313, {1, 1}}, Command{313, {5, 1}}, Command{313, {-1, 1}}});
    EXPECT_EQ(hero().itemCounts[0], 15);
    EXPECT_EQ(hero().itemCounts[1], 0) << "slot 1 is not the command's";
    // The second command has 1 as its last argument and adds to the count: 4 + 2 = 6.
    run({Command{328, {3, 4, 0}}, Command{328, {3, 2, 1}}});
    EXPECT_EQ(hero().itemCounts[3], 6);
    EXPECT_EQ(level().tutorialEvent, 0);
    run({Command{313, {2, 1}}});
    // -1 marks the sword as owned, in place of a number of pieces. Getting it also starts its
    // hint, records the hint in the progress and turns the camera to the tutorial, while the sword
    // stays hidden on the hero.
    EXPECT_EQ(hero().itemCounts[2], -1);
    EXPECT_EQ(level().tutorialEvent, 4);
    EXPECT_NE(gGame->progress->tutorialBits & 4u, 0u);
    EXPECT_EQ(level().cameraController->state, kCameraTutorial);
    EXPECT_EQ(hero().attachmentBones[kSwordSlot], kHiddenBone);
    // In level 9 mission 3 the sword comes drawn and selected.
    gGame->currentLevel = 9;
    gGame->currentMission = 3;
    run({Command{313, {2, 1}}});
    EXPECT_NE(hero().attachmentBones[kSwordSlot], kHiddenBone);
    EXPECT_EQ(hero().weapon, 2);
}

TEST_F(ScriptInterpreterTest, PairedActionAndRelease) {
    Npc* npc = guard(0);
    // A character without health could not take part in the action, so the command is expected to
    // lift it to 1.
    npc->health = 0;
    run({Command{341, {kGuards, 1}}});
    EXPECT_EQ(npc->health, 1);
    EXPECT_EQ(npc->state, kNpcPairedAction);
    EXPECT_EQ(hero().state, HeroKillMove);
    // Half a turn from the hero's facing, so the two face each other.
    EXPECT_EQ(npc->heading, hero().facing - 2048);
    // Linked by hand in both directions. 340 takes no argument, finds the partner through the hero
    // and has to clear both ends, or one would keep pointing at the other.
    hero().opponent = npc;
    npc->opponent = &hero();
    run({Command{340, {}}});
    EXPECT_EQ(hero().opponent, nullptr);
    EXPECT_EQ(npc->opponent, nullptr);
    EXPECT_EQ(hero().state, HeroStand);
}

TEST_F(ScriptInterpreterTest, Characters) {
    // Both guards belong to the same item. Comparing them shows which commands act on the item's
    // first character and which on all of them.
    Npc* a = guard(0);
    Npc* b = guard(1);
    ASSERT_EQ(a->createAttachmentSlots(4), 0);
    // Each command sets its own mark or flag bit, so they can run together and still be told
    // apart.
    run({Command{306, {kGuards, 1}}, Command{309, {kGuards, 1}}, Command{324, {kGuards, 1}},
         Command{333, {kGuards, 1}}, Command{334, {kGuards, 1}}, Command{342, {kGuards, 1}},
         Command{347, {kGuards, 1}}, Command{332, {kGuards, 1}}});
    EXPECT_EQ(a->markByte, 1);
    EXPECT_EQ(b->markByte, 1);
    EXPECT_EQ(a->flags & 0x2000000u, 0x2000000u);
    EXPECT_EQ(a->flags & 0x4000000u, 0x4000000u);
    EXPECT_EQ(a->flags & 0x8000000u, 0x8000000u);
    EXPECT_EQ(a->flags & 0x100000u, 0x100000u);
    EXPECT_EQ(a->flags & 0x80000u, 0x80000u);
    EXPECT_EQ(a->flags & 0x20000u, 0x20000u);
    EXPECT_EQ(b->flags & 0x2000000u, 0u) << "only the first";
    EXPECT_EQ(b->flags & 0x10000000u, 0x10000000u) << "every one";
    // The same command with 0 takes its bit back.
    run({Command{309, {kGuards, 0}}});
    EXPECT_EQ(a->flags & 0x2000000u, 0u);

    run({Command{335, {kGuards, 77}}, Command{344, {kGuards, 12}}});
    EXPECT_EQ(a->maxHealth(), 77);
    // 344 sets the health of both guards, below the new maximum that 335 gave the first.
    EXPECT_EQ(a->health, 12);
    EXPECT_EQ(b->health, 12);
    run({Command{320, {kGuards, 0, 0, 50}}});
    EXPECT_EQ(a->sizeFactor, 16);
    run({Command{331, {kGuards, 3}}, Command{674, {kGuards, 4}}, Command{675, {kGuards, 5}},
         Command{678, {kGuards, 6}}, Command{676, {kGuards, 700}}, Command{679, {kGuards, 800}},
         Command{677, {kGuards, kTarget}}});
    // The second guard is checked here, as these commands have to reach every character of the
    // item.
    EXPECT_EQ(b->healthEventPercent, 3);
    EXPECT_EQ(b->alwaysAlarmed, 4);
    EXPECT_EQ(b->noisy, 5);
    EXPECT_EQ(b->calm, 6);
    EXPECT_EQ(b->noticeScript, 700);
    EXPECT_EQ(b->hearingRule, 800);
    // Compared by address: the character points into the level's item array.
    EXPECT_EQ(b->areaItem, &level().levelData.items[kTarget]);
    run({Command{677, {kGuards, 4000}}});
    EXPECT_EQ(b->areaItem, &level().levelData.items[kTarget]) << "no such item";
    // -1 removes the area, whereas the index 4000 before it was ignored and left the old area in
    // place.
    run({Command{677, {kGuards, -1}}});
    EXPECT_EQ(b->areaItem, nullptr);
    run({Command{331, {kGuards, 255}}});
    EXPECT_EQ(b->healthEventPercent, kHealthEventOff) << "255 is the s8 -1: off";

    run({Command{218, {kGuards}}});
    // The missing argument counts as 2 here, unlike the explicit 0 in the next run.
    EXPECT_EQ(a->pendingControllerKind, 2) << "with one argument";
    run({Command{218, {kGuards, 0}}});
    EXPECT_EQ(a->pendingControllerKind, 0);
    run({Command{509, {kGuards, 90}}, Command{510, {kGuards, 1}}});
    // The script gives degrees: 90 * 4096 / 360 = 1024.
    EXPECT_EQ(a->heading, 1024);
    EXPECT_TRUE(a->isWeaponDrawn());

    run({Command{507, {kGuards, kTarget}}});
    EXPECT_EQ(a->navItem, kTarget);
    EXPECT_EQ(a->x, 100);
    // The target at y 1200 lies outside the level's one block, so the search for ground ends at
    // its floor value.
    EXPECT_EQ(a->z, -1000) << "snapped onto no ground";

    b->navItem = kGuards;
    b->navWaypoint = 1;
    run({Command{501, {kGuards, 1, 2}}, Command{501, {kGuards, -1, 2}}});

    // With 1 the character goes into its removed state; with 0 it stops being live at once.
    run({Command{318, {kGuards, 1}}});
    EXPECT_EQ(a->state, kNpcRemoved);
    run({Command{318, {kGuards, 0}}});
    EXPECT_FALSE(b->isLive());
    // 336 names no item and works on the level's unique character. The first guard is still in the
    // removed state from above, so idle shows that it was brought back.
    level().uniqueNpc = a;
    run({Command{336, {}}});
    EXPECT_EQ(a->state, kNpcIdle);
}

TEST_F(ScriptInterpreterTest, Objects) {
    Prop* crate = entry<Prop>(kListProps, 0);
    run({Command{162, {kCrate, 0}}});
    EXPECT_FALSE(crate->isLive());
    EXPECT_EQ(crate->hiddenByScript, 1);
    EXPECT_EQ(crate->changed, 1);
    // Cleared to show that hiding an already hidden prop marks it as changed again.
    crate->changed = 0;
    run({Command{162, {kCrate, 0}}});
    EXPECT_EQ(crate->changed, 1) << "a hidden prop stays hidden";
    run({Command{162, {kCrate, 1}}});
    EXPECT_TRUE(crate->isLive());
    EXPECT_EQ(crate->hiddenByScript, 0);
    // Showing the prop also links it to the collision again, so it can be touched as well as seen.
    EXPECT_EQ(crate->collisionLinked, 1);
    run({Command{163, {kCrate, 1}}, Command{326, {kCrate, 1234}}, Command{346, {kCrate, 2}}});
    EXPECT_EQ(crate->flags & 1u, 1u);
    // Taken as it is, in units of 4096 to a turn and not in degrees.
    EXPECT_EQ(crate->heading, 1234);
    EXPECT_EQ(crate->eventId, 2);
    // Taken out and not live, as a prop that has been used up. 345 has to undo both flags and put
    // the state back to 0.
    crate->flags = (crate->flags | kEntityTakenOut) & ~kEntityLive;
    crate->state = 5;
    run({Command{345, {kCrate}}});
    EXPECT_TRUE(crate->isActive());
    EXPECT_EQ(crate->state, 0);

    Pendulum* pendulum = entry<Pendulum>(kListPendulums, 0);
    run({Command{167, {kPendulumItem, 90, 10, 4}}});
    // 90 degrees is 1024 units, moved up 16 bits like the amplitude.
    EXPECT_EQ(pendulum->rampAngle, (90 * 4096 / 360) << 16);
    EXPECT_EQ(pendulum->rampTicks, 4);
    // Whole numbers: 30 / 4 gives 7.
    EXPECT_EQ(pendulum->rampGravityStep, (40 - 10) / 4);
    // The amplitude is 341 units, for 30 degrees, and the target 1024, so the step is negative.
    EXPECT_EQ(pendulum->rampAngleStep, (pendulum->amplitude - pendulum->rampAngle) / 4) << "from the amplitude";
    EXPECT_EQ(pendulum->ramped, 1);
    run({Command{167, {kPendulumItem, 0, 0, 0}}});
    // A count of 0 is raised to 1, which also keeps the step's division valid. The gravity is
    // still 40 because the pendulum has not been updated since, so the step is (40 - 0) / 1.
    EXPECT_EQ(pendulum->rampTicks, 1) << "no frames: at once";
    EXPECT_EQ(pendulum->rampGravityStep, 40);
    run({Command{168, {kPendulumItem, 0}}});
    EXPECT_FALSE(pendulum->isLive());

    TriggerVolume* volume = entry<TriggerVolume>(kListTriggerVolumes, 0);
    // -1 leaves a value as it is: the heading keeps the item's 20 here, and the next run changes
    // just the heading.
    run({Command{310, {7, 30, -1}}});
    EXPECT_EQ(volume->strength, worldToFixed(30));
    EXPECT_EQ(volume->pushHeading, 20);
    run({Command{310, {7, -1, 5}}});
    EXPECT_EQ(volume->pushHeading, 5);

    // The platform's path leads nowhere, so it starts held (wait -1).
    MovingPlatform* platform = entry<MovingPlatform>(kListPlatforms, 0);
    ASSERT_EQ(platform->wait, -1);
    // 9 is the platform's tag. The attached prop is named by its index among the level's props.
    run({Command{314, {9, 2}}, Command{316, {9, 3}}});
    EXPECT_EQ(platform->attached, prop(2));
    EXPECT_EQ(platform->wait, 3);
    // One update takes the wait from 3 to 2, so a held platform starts counting once the script
    // gives it a wait.
    platform->update();
    EXPECT_EQ(platform->wait, 2) << "counts the script's wait down";
    run({Command{323, {9, 4}}});
    EXPECT_EQ(platform->itemIndex, 4);
    run({Command{325, {9, 6, 2}}});
    EXPECT_EQ(platform->itemIndex, 6);
    EXPECT_EQ(platform->wait, 2) << "the script's wait in place of the item's";
    // -1 holds the platform again.
    run({Command{316, {9, -1}}});
    EXPECT_EQ(platform->wait, -1);

    run({Command{680, {kRope, 55}}});
    EXPECT_EQ(entry<Rope>(kListRopes, 0)->pushStrength, 55);

    // The arguments are item, fuse, radius and damage. The two commands take the next two bombs of
    // the pool, and -1 drops the bomb at the hero.
    run({Command{319, {kTarget, 90, 300, 50}}, Command{319, {-1, 80, 200, 40}}});
    const FallingBomb* first = level().fallingBombs[0];
    EXPECT_EQ(first->active, 1);
    EXPECT_EQ(first->x, 100);
    EXPECT_EQ(first->y, 1200);
    EXPECT_EQ(first->fuse, 90);
    EXPECT_EQ(first->radius, 300);
    EXPECT_EQ(first->damage, 50);
    const FallingBomb* second = level().fallingBombs[1];
    // The drop may be 100 to the side, so both places are accepted.
    EXPECT_TRUE(second->x == hero().x || second->x == hero().x + 100);
    EXPECT_EQ(second->y, hero().y);
}

TEST_F(ScriptInterpreterTest, ToggledBoxesAreKeptUpToTwoHundredPoints) {
    // The point is in centimetres, in the middle of the one metre block, and the last argument is
    // 0 for lowered and 1 for raised.
    run({Command{301, {50, 50, 50, 0}}});
    ASSERT_EQ(level().toggledBoxes.count, 1);
    EXPECT_EQ(level().toggledBoxes.toggles[0].raised, 0);
    // The entry keeps the box it found, so a later toggle at the same point acts on that box and
    // needs no second entry.
    EXPECT_NE(level().toggledBoxes.toggles[0].box, nullptr);
    EXPECT_LT(level().collision->boxes[0].maxZ, 0) << "lowered";
    run({Command{301, {50, 50, 50, 1}}});
    EXPECT_EQ(level().toggledBoxes.count, 1) << "the same point";
    EXPECT_EQ(level().toggledBoxes.toggles[0].raised, 1);
    EXPECT_GT(level().collision->boxes[0].maxZ, 0);
    // 204 more points beside the one already kept would make 205; the first 199 fill the list and
    // the last five get no entry. These points have no box under them and are still kept.
    for (int16_t k = 1; k < 205; k++) run({Command{301, {k, 2000, 0, 1}}});
    EXPECT_EQ(level().toggledBoxes.count, 200);
}

TEST_F(ScriptInterpreterTest, PropMoversAndLevelProps) {
    // The first mover is valid. The second names prop 5 of three and the third has no frames, so
    // neither takes a slot.
    run({Command{666, {1, 10, 1001, 1001, 1, 2}}, Command{666, {5, 10, 1, 1, 1, 2}}, Command{666, {2, 0, 1, 1, 1, 2}}});
    EXPECT_EQ(level().propMovers[0].framesLeft, 10);
    EXPECT_EQ(level().propMovers[0].prop, 1);
    EXPECT_EQ(level().propMovers[0].targetAngle, 1001);
    EXPECT_EQ(level().propMovers[1].framesLeft, 0) << "no such prop, no frames";

    // With the group argument set, the countdown goes to all props that share the model of prop 0.
    // Prop 1 keeps its -1.
    run({Command{401, {0, 1, 1, 25}}});
    EXPECT_EQ(prop(0)->countdown, 25);
    EXPECT_EQ(prop(2)->countdown, 25) << "the group of model 50";
    EXPECT_EQ(prop(1)->countdown, -1);
    run({Command{407, {1, 0, 300}}, Command{405, {2, 0, 1}}, Command{406, {2, 0, 1}}, Command{409, {1, 1}},
         Command{410, {0, 1, 1}}, Command{411, {1, 0, 1}}, Command{404, {0, 1, 1}}});
    EXPECT_EQ(prop(1)->scale, 300);
    // 405 is given 0 for the group, so prop 2 fades while prop 0 of the same model does not. 410
    // is given 1 and reaches both.
    EXPECT_NE(prop(2)->flags & kSceneFade, 0u);
    EXPECT_EQ(prop(0)->flags & kSceneFade, 0u);
    EXPECT_NE(prop(2)->flags & kSceneTurnToCamera, 0u);
    EXPECT_NE(prop(1)->flags & kSceneFollowCamera, 0u);
    EXPECT_NE(prop(1)->flags & kSceneScriptA, 0u);
    EXPECT_NE(prop(0)->flags & kSceneScriptB, 0u);
    EXPECT_NE(prop(2)->flags & kSceneScriptB, 0u);
    EXPECT_NE(prop(1)->flags & kSceneCullBackFaces, 0u);
    // These two commands name the prop in their second argument, where 401 and the others have it
    // first.
    run({Command{402, {0, 2, 0, 5, 0}}, Command{412, {0, 1, 0, 5, 1, 3}}});
    EXPECT_EQ(prop(2)->playTicks, 5);
    EXPECT_EQ(prop(1)->startDelay, 3);
    run({Command{401, {9, 0, 0, 1}}, Command{402, {0, -1, 0, 0, 0}}});  // no such props
}

TEST_F(ScriptInterpreterTest, SectorsGivenAsPointsRemapTheOrbitCamera) {
    // Centre (1000, 1000); every quarter whole but quarter 1 (+x to -y of
    // the centre), which runs from the point on +x to the one at 45 degrees.
    run({Command{603, {1000, 1000}},
         Command{604, {1000, 1100, 1100, 1000, 1100, 1000, 1100, 900, 1000, 900, 900, 1000, 900, 1000, 1000, 1100}},
         Command{602, {2}}});
    // The sectors hold angles straight after the run, so 603 has to set the centre before 604
    // turns its points into angles.
    EXPECT_EQ(level().orbitSectors[2], 1024);
    // The point lies 45 degrees past +x; the angle comes out as 1538 and not exactly 1536.
    EXPECT_EQ(level().orbitSectors[3], 1538);
    const struct {
        int32_t dx, dy;
        int32_t offset;
    } cases[] = {
        {1000, 0, 1024},   // on the start point: v' 1024
        {100, -100, 4096},  // on the end point: v' 2048
        {100, -50, 423},    // v 1326 spread over the quarter: v' 1625
        {0, -100, 4096},    // -y, the start of quarter 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // The cases are offsets from the orbit's centre, and the angle alone matters.
        hero().x = 1000 + c.dx;
        hero().y = 1000 + c.dy;
        level().updateCamera();
        EXPECT_EQ(hero().cameraHeadingOffset, c.offset);
    }
}

TEST_F(ScriptInterpreterTest, CameraEffectsAndColours) {
    run({Command{601, {1, 2, 3, 4, 5, 6, 7, 8}}});
    // The values fill more than one table in turn: the second lands in the lead limits and the
    // eighth in the target heights.
    EXPECT_EQ(level().cameraLeadLimits[1], 2);
    EXPECT_EQ(level().cameraTargetHeights[1], 8);
    EXPECT_EQ(level().cameraTuningChanged, 1);
    // Stands for a turn made on the pad. Whether it survives depends on the mode that is chosen
    // next.
    hero().cameraHeadingOffset = 1024;
    run({Command{602, {2}}});
    EXPECT_EQ(level().cameraMode, 2);
    EXPECT_EQ(hero().cameraHeadingOffset, 1024) << "the orbit keeps the pad's turn";
    run({Command{602, {7}}});
    EXPECT_EQ(level().cameraMode, 2) << "no mode 7";
    run({Command{602, {1}}});
    EXPECT_EQ(level().cameraMode, 1);
    EXPECT_EQ(hero().cameraHeadingOffset, 0) << "another mode takes it back";
    run({Command{603, {100, 100}}, Command{604, {200, 100, 100, 200}}, Command{605, {7, 8, 9}}});
    // In the orbit's angles: +x of the centre is 1024, +y is 0.
    EXPECT_EQ(level().orbitSectors[0], 1024);
    EXPECT_EQ(level().orbitSectors[1], 0);
    // (0, 0) is 100 to the -x and 100 to the -y side of the centre, halfway between 2048 and 3072,
    // and comes out as 2558.
    EXPECT_EQ(level().orbitSectors[2], 2558) << "missing points read as (0, 0)";
    EXPECT_EQ(level().orbitRadius, 9);
    run({Command{607, {1, 2, 3}}, Command{608, {12, 3}}});
    EXPECT_EQ(level().cameraLookAhead[1], 3);
    EXPECT_EQ(level().cameraAltChanged, 1);
    EXPECT_EQ(level().shakeFrames, 12);
    EXPECT_EQ(level().shakeAmplitude, 3);

    // A change is accepted when none is under way, so the flag is cleared to let the first one in.
    level().fovChanging = 0;
    level().fovTarget = 30;
    run({Command{606, {50, 60, 0}}});
    EXPECT_EQ(level().fovTarget, 50);
    EXPECT_EQ(level().fovFrames, 1);
    // No frames count as one, so the whole way from 30 to 50 is a single step of 20.
    EXPECT_EQ(level().fovStep, 20);
    run({Command{606, {10, 0, 4}}});
    EXPECT_EQ(level().fovTarget, 50) << "the change still has frames left";
    level().fovChanging = 0;
    run({Command{606, {10, 0, 4}}});
    // Accepted now, the same command ends on the default field of view and not on its 10.
    EXPECT_EQ(level().fovTarget, defaultFieldOfView(gGame));

    run({Command{317, {0x10, 0x20, 0x30, 1, 1, 2, 0, 3, 0}}});
    const ColourFade& f = renderer->fade;
    EXPECT_EQ(f.colourTo, 0x102030);
    // With steps, as in the next fade, the starting colour stays at the old target and the fade
    // moves from there.
    EXPECT_EQ(f.colourFrom, 0x102030) << "no steps: at once";
    EXPECT_EQ(f.bEnabled, 1);
    EXPECT_EQ(f.rangeStart, 100);
    // Five bits for each part, with red lowest: 0x10, 0x20 and 0x30 become 2, 4 and 6, which gives
    // 2 | 4 << 5 | 6 << 10 = 0x1882.
    EXPECT_EQ(renderer->fadeColour, (0x102030u >> 19 & 31) | (0x102030u >> 6 & 0x3E0) | (0x102030u & 0xF8) << 7);
    run({Command{317, {0xFF, 0, 0, 0, 0, 0, 0, 0, 8}}});
    EXPECT_EQ(f.colourTo, 0xFF0000);
    EXPECT_EQ(f.colourFrom, 0x102030);
    EXPECT_EQ(f.stepCount, 8);
    EXPECT_EQ(f.rangeStart, 6000);

    run({Command{503, {-1, 158, 30}}, Command{500, {1}}, Command{505, {3, 0}}});
    // -1 is stored as the budget as it stands, beside the texture and the height given with it.
    EXPECT_EQ(level().footprints->budget, -1);
    EXPECT_EQ(level().footprints->textureId, 158);
    EXPECT_EQ(level().footprints->heightOffset, 30);
}

TEST_F(ScriptInterpreterTest, SoundsAndMessages) {
    const struct {
        Command command;
        int32_t requested;
    } cases[] = {{{127, {12}}, 12}, {{127, {45}}, -1}, {{127, {-1}}, -1}, {{151, {50}}, 50},
                 {{151, {-3}}, -1}, {{685, {44}}, 44}};
    for (const auto& c : cases) {
        // Set to -1 before each case, so a number that the command refuses shows as no request at
        // all.
        gPendingSoundId.store(-1);
        // The sound commands have their own ranges: 127 refuses 45, while 151 accepts 50. Negative
        // numbers are refused by both.
        run({c.command});
        EXPECT_EQ(gPendingSoundId.load(), c.requested) << c.command.opcode << " " << c.command.arguments[0];
    }
    run({Command{128, {3}}, Command{152, {3}}, Command{686, {3}}, Command{153, {}}, Command{128, {99}}});

    run({Command{304, {12, 1, 10, -1}}});
    EXPECT_EQ(level().messageBoxState, 1);
    EXPECT_EQ(level().messageTextId, 12);
    // A frame count of -1 leaves the choice to the game, which gives this text 60 frames.
    EXPECT_EQ(level().messageFrames, 60);
    run({Command{304, {13}}});
    EXPECT_EQ(level().messageFrames, 0) << "a missing frame count reads 0";
    run({Command{305, {}}});
    // The box is closing, and the next heads-up draw turns the 255 into 0.
    EXPECT_EQ(level().messageBoxState, 255);
}

TEST_F(ScriptInterpreterTest, CutsceneSuspendsTheScript) {
    // The 1 tells the caller that the script is not finished. The command after the cutscene has
    // not run, so the value is still the first one.
    EXPECT_EQ(run({Command{143, {1}}, Command{104, {0, 3}}, Command{143, {2}}}, kZone), 1);
    EXPECT_EQ(level().scriptValue, 1);
    EXPECT_EQ(level().suspendedItem, kZone);
    // The index after the cutscene's own command, so resuming does not start the cutscene again.
    EXPECT_EQ(level().resumeIndex, 2);
    EXPECT_EQ(level().cutsceneNumber, 0);
    EXPECT_EQ(level().cutsceneVariant, 3);
    EXPECT_EQ(level().savedCountdown, -1);
    EXPECT_TRUE(level().cutscenePlayer.running);
    EXPECT_NE(gGame->clock.timerPaused & FrameClock::Cutscene, 0u);

    // A cutscene that is not there, or a failed hero, starts nothing and
    // the script runs on.
    level().cutscenePlayer.running = 0;
    EXPECT_EQ(run({Command{104, {4, 0}}, Command{143, {6}}}), 0);
    EXPECT_EQ(level().scriptValue, 6);
    hero().state = HeroFailed;
    EXPECT_EQ(run({Command{104, {0, 0}}, Command{143, {7}}}), 0);
    EXPECT_EQ(level().scriptValue, 7);
    EXPECT_FALSE(level().cutscenePlayer.running);
}

// The resumed script of a zone that a cutscene suspended runs on only when
// its zone still fires as the cutscene ends.
class ScriptInterpreterSuspensionTest : public LevelRuntimeTest {
protected:
    void SetUp() override {
        LevelRuntimeTest::SetUp();
        LevelDataFile data;
        // The first zone runs script 0 and the exit zone script 1. Both cover the same area around
        // the origin, where the hero starts.
        data.items = {itemOf(6, 0, 0, 0), zone(0x4, 0, 0, 0, 50, 50, 100, 0), zone(0x20, 0, 0, 0, 50, 50, 100, 1)};
        data.scripts = {scriptOf({Command{143, {1}}, Command{104, {0, 0}}, Command{143, {2}}}),
                        scriptOf({Command{101, {2}}})};
        data.cutscenes = {LevelDataFile::Cutscene{}};
        // Ground under the zone: the cutscene puts the hero on it.
        MissionContent mission;
        // Four metres square with its top at z 0, the height of the zone's floor.
        mission.collision.boxes.push_back(CollisionBlock::Box{-metres(2), metres(2), -metres(2), metres(2), -metres(1), 0});
        mission.data = data;
        putLevel(3, wholeLevelLayout({mission}));
        ASSERT_EQ(loadSteps(), 0) << failedAt;
    }
};

TEST_F(ScriptInterpreterSuspensionTest, ResumesWhenTheZoneStillFires) {
    hero().x = 0;
    // The first update fires the zone, stores 1 and stops at the cutscene.
    level().update();
    EXPECT_EQ(level().scriptValue, 1);
    EXPECT_TRUE(level().cutscenePlayer.running);
    EXPECT_EQ(level().heroResetPending, 1) << "the frame stops before anything moves";
    level().update();  // the cutscene plays out and the script resumes
    EXPECT_FALSE(level().cutscenePlayer.running);
    EXPECT_EQ(level().scriptValue, 2);
    // The pause that the cutscene put on the clock has to be lifted, or the timers would stay
    // stopped.
    EXPECT_EQ(gGame->clock.timerPaused & FrameClock::Cutscene, 0u);
}

// The hero is moved while the script is suspended, so the check made at the cutscene's end finds
// the first zone empty.
TEST_F(ScriptInterpreterSuspensionTest, DoesNotResumeWhenTheZoneNoLongerFires) {
    hero().x = 0;
    level().update();
    ASSERT_TRUE(level().cutscenePlayer.running);
    hero().x = 500;  // out of the zone: the exit zone after it fires from its start
    level().update();
    // Not 2: the rest of the suspended script is dropped.
    EXPECT_EQ(level().scriptValue, 1);
    EXPECT_NE(item(2).flags & 1u, 0u);
}

}  // namespace
