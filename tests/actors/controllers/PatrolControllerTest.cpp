// The patrol: who leaves it for a group or a panic, the provokable guard's
// watch, the route script's steps, the saved state and the drops.
#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "level/data/LevelItem.h"
#include "tests/actors/npc/NpcFixture.h"

namespace {

// The tests put a character on its patrol, set the fields that matter and then run one step: the
// patrol's update(), a drop, or the route script. Characters from earlier rows are taken out of
// play by clearing kEntityLive, while the hero and the alarm carry over and are set again where a
// row depends on them.
class PatrolControllerTest : public NpcTest {
protected:
    // A character on its patrol, bound to node 0 when the level has one.
    Npc* patrolling(int32_t type, int32_t px, int32_t py, int32_t variant = 0) {
        Npc* npc = spawn(type, variant, px, py);
        EXPECT_EQ(npc->setController(kControllerPatrol), 1);
        return npc;
    }
    static PatrolController& patrolOf(Npc& npc) { return *static_cast<PatrolController*>(npc.controller); }
    // One node: a circle of a radius around the origin, with route script 1
    // of the given commands.
    void nodeLevel(int16_t radius, std::vector<LevelDataFile::Command> route = {}) {
        LevelDataFile file;
        LevelDataFile::Item node = item(0);
        node.shape = kItemShapeCircle;
        node.size1 = radius;
        file.items.push_back(node);
        // An empty script fills index 0 so that script 1 is found at index 1. Route numbers are
        // used as positions in this list, so leaving the filler out would shift every route by
        // one.
        file.scripts.push_back({0, 0, 0, -1, {}});
        file.scripts.push_back({1, 0, 2, -1, std::move(route)});
        useLevelData(file);
    }
};

TEST_F(PatrolControllerTest, AnAlarmedSwordGuardJoinsTheGroupAtOnceUnlessItIsKeptCalm) {
    struct Case {
        uint8_t calm, watch;
        int32_t kindAfter;
    };
    // All four combinations are tried because calm alone decides: a calm guard stays on patrol and
    // any other joins the group, whether or not the watching flag is set.
    for (const Case k : {Case{1, 1, kControllerPatrol}, Case{0, 1, kControllerCombatGroup},
                         Case{0, 0, kControllerCombatGroup}, Case{1, 0, kControllerPatrol}}) {
        Npc* npc = patrolling(0, 0, 0);
        npc->calm = k.calm;
        if (k.watch) npc->flags |= kEntityWatching;
        npc->awareness = 2;
        npc->controller->update();
        ASSERT_NE(npc->controller, nullptr);
        EXPECT_EQ(npc->controller->kind(), k.kindAfter) << int(k.calm) << " " << int(k.watch);
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(PatrolControllerTest, ACivilianWhoSeesTheHeroPanicsOnlyDuringAnAlarmOrItsOwnFright) {
    struct Case {
        int32_t look, alarm, panic, kindAfter;
    };
    // Looks 20 and 21 stay on patrol even with an alarm or a fright running. Look 3 panics when
    // either timer is set, and with both at zero it sees the hero and carries on.
    const Case cases[] = {
        {20, kAlarmTicks, 300, kControllerPatrol}, {21, kAlarmTicks, 0, kControllerPatrol},
        {3, kAlarmTicks, 0, kControllerPanic},     {3, 0, 300, kControllerPanic},
        {3, 0, 0, kControllerPatrol},
    };
    placeHero(0, -300);
    for (const Case& k : cases) {
        Npc* npc = patrolling(2, 0, 0);
        npc->variant = k.look;
        npc->heading = 0;  // facing -y, toward the hero
        npc->panicTicks = k.panic;
        // The alarm belongs to the level and not to the character, so each row has to set it, zero
        // included.
        level().alarm->timer = k.alarm;
        npc->controller->update();
        EXPECT_EQ(npc->controller->kind(), k.kindAfter) << k.look << " " << k.alarm << " " << k.panic;
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(PatrolControllerTest, AProvokableGuardRaisesItsBowAtAHeroBehindItOnlyDuringAnAlarmOrInWatchMode) {
    // With a node radius of 100 widened by 300, the area reaches 400 from the origin. The hero at
    // 250 is outside the node itself but inside the widened area.
    nodeLevel(100);
    placeHero(0, 250);  // inside the node's area widened by 300, behind the guard
    struct Case {
        int32_t alarm;
        bool watch, node;
        int32_t modeAfter;
    };
    // The first row has the hero seen but no reason to look behind, so the guard stays at its
    // node. An alarm or watch mode is enough to raise the bow, but the last row shows that not
    // even an alarm helps a guard without a node, as it has no area to see him in.
    const Case cases[] = {{0, false, true, kPatrolAtNode},
                          {kAlarmTicks, false, true, kPatrolWatching},
                          {0, true, true, kPatrolWatching},
                          {kAlarmTicks, false, false, kPatrolAtNode}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.alarm << " " << k.watch << " " << k.node);
        Npc* npc = patrolling(12, 0, 0);
        npc->navItem = k.node ? 0 : -1;
        npc->heading = 0;  // facing -y, away from the hero
        npc->orderHeld = 1;  // keeps the patrol from walking off
        if (k.watch) {
            npc->flags |= kEntityWatching;
            npc->awareness = 2;
        }
        level().alarm->timer = k.alarm;
        PatrolController& patrol = patrolOf(*npc);
        patrol.update();
        EXPECT_EQ(patrol.mode, k.modeAfter);
        EXPECT_EQ(patrol.heroSeen, k.node ? 1 : 0) << "a guard without a node sees nothing";
        EXPECT_EQ(npc->state, k.modeAfter == kPatrolWatching ? kNpcArcherRaise : kNpcIdle);
        npc->flags &= ~kEntityLive;
    }
    // Facing him, it raises the bow without an alarm.
    level().alarm->timer = 0;
    Npc* npc = patrolling(12, 0, 0);
    npc->navItem = 0;
    // 2048 is half a turn from heading 0, so the guard now faces +y, where the hero stands.
    npc->heading = 2048;
    npc->orderHeld = 1;
    patrolOf(*npc).update();
    EXPECT_EQ(patrolOf(*npc).mode, kPatrolWatching);
}

TEST_F(PatrolControllerTest, ARouteRunsItsCommandsAtOnceAndWaitsForItsWaitsAndAnimations) {
    // Steps count from 0. The first command sets alwaysAlarmed at once, the second plays animation
    // 45, the third sets calm at once, the fourth waits 3 ticks in animation 7, and the fifth
    // changes the patrol mark at once. Starting the route therefore runs step 0 and stops at step
    // 1.
    nodeLevel(0, {{670, {1}}, {2, {45}}, {511, {1}}, {1, {3, 7}}, {347, {0, 1}}});
    Npc* npc = patrolling(0, 0, 0);
    npc->startScript(1);
    PatrolController& patrol = patrolOf(*npc);
    EXPECT_EQ(npc->alwaysAlarmed, 1) << "the plain command ran";
    EXPECT_EQ(npc->scriptStep, 1);
    EXPECT_EQ(npc->state, kNpcScriptedAnimation);
    EXPECT_EQ(npc->currentAnimationId(), 45);
    EXPECT_EQ(patrol.mode, kPatrolRunningScript);
    patrol.update();
    think(*npc, 2);
    EXPECT_EQ(npc->scriptStep, 1) << "the animation step waits for its end";
    // The limit of 100 ticks keeps an animation that never ends from hanging the test; the checks
    // below would then fail instead.
    for (int32_t t = 0; t < 100 && npc->state == kNpcScriptedAnimation; t++) think(*npc);
    EXPECT_EQ(npc->calm, 1);
    // The end of the animation carries the route through step 2 and into step 3 without another
    // call to the patrol's update().
    EXPECT_EQ(npc->scriptStep, 3) << "then the route runs on to the wait";
    EXPECT_EQ(npc->state, kNpcScriptedWait);
    EXPECT_EQ(npc->waitLength, 3);
    EXPECT_EQ(npc->currentAnimationId(), 7);
    EXPECT_EQ(patrol.mode, kPatrolRunningScript);
    // The wait is 3 ticks long and the fourth carries the route on. Step 5 equals the number of
    // commands, so it lies past the last one and the route is over.
    think(*npc, 4);
    EXPECT_NE(npc->flags & kEntityPatrolMark, 0u);
    EXPECT_EQ(npc->scriptStep, 5);
    EXPECT_EQ(patrol.mode, kPatrolAtNode) << "the route ended";
}

TEST_F(PatrolControllerTest, ARouteThatChainsAnotherRunsItFromItsFirstStepAndOneThatLoopsEnds) {
    LevelDataFile file;
    file.items.push_back(item(0));
    file.scripts.push_back({0, 0, 0, -1, {}});
    // Command 4 leads to the route named by its argument: route 1 goes on to route 2, and route 3
    // goes back to itself after one plain command.
    file.scripts.push_back({1, 0, 2, -1, {{4, {2}}}});
    file.scripts.push_back({2, 0, 2, -1, {{670, {1}}, {511, {1}}}});
    file.scripts.push_back({3, 0, 2, -1, {{671, {0}}, {4, {3}}}});
    useLevelData(file);
    Npc* npc = patrolling(0, 0, 0);
    npc->startScript(1);
    // The character's script pointer moves to the chained route, so its step numbers count within
    // that one. Both of its commands are plain, so it is finished before startScript returns.
    EXPECT_EQ(npc->script, &level().levelData.scripts[2]);
    EXPECT_EQ(npc->alwaysAlarmed, 1) << "the chained route's first step ran";
    EXPECT_EQ(npc->calm, 1);
    EXPECT_EQ(patrolOf(*npc).mode, kPatrolAtNode);
    // A route that leads back into itself without a wait ends its run.
    npc->startScript(3);
    EXPECT_EQ(npc->noisy, 0);
    EXPECT_EQ(patrolOf(*npc).mode, kPatrolRunningScript);
}

TEST_F(PatrolControllerTest, TheSavedStateIsSevenBytesAndAModeItDoesNotHaveStartsOverAtTheNode) {
    Npc* npc = patrolling(0, 0, 0);
    PatrolController& patrol = patrolOf(*npc);
    patrol.mode = kPatrolWatching;
    patrol.watchTimer = 17;
    uint8_t bytes[16] = {};
    MemoryStream out(bytes, sizeof bytes);
    EXPECT_EQ(patrol.writeState(out), 1);
    // The record is the watch timer in four bytes, lowest first, then the mode in one byte, then
    // the two requests in one byte each: 17 gives 17, 0, 0, 0 and watching gives 4.
    const uint8_t expected[kPatrolRecordSize] = {17, 0, 0, 0, 4, 0, 0};
    for (int32_t i = 0; i < kPatrolRecordSize; i++) EXPECT_EQ(bytes[i], expected[i]) << i;
    for (const uint8_t mode : {uint8_t{5}, uint8_t{6}, uint8_t{255}}) {
        const uint8_t saved[kPatrolRecordSize] = {3, 0, 0, 0, mode, 1, 1};
        uint8_t copy[kPatrolRecordSize];
        std::copy(saved, saved + kPatrolRecordSize, copy);
        MemoryStream in(copy, sizeof copy);
        patrol.readState(in);
        // A mode up to kPatrolThrowLoop is kept and a higher one becomes kPatrolAtNode. The bad
        // byte spoils only the mode: the timer and the jump request of the same record are still
        // taken over.
        EXPECT_EQ(patrol.mode, mode <= kPatrolThrowLoop ? int32_t{mode} : int32_t{kPatrolAtNode}) << int(mode);
        EXPECT_EQ(patrol.watchTimer, 3);
        EXPECT_EQ(patrol.jumpRequest, 1);
    }
}

TEST_F(PatrolControllerTest, ADropIsJumpedTowardAHigherTargetAndSteppedDownOnRequest) {
    struct Case {
        int32_t targetRise, drop;
        uint8_t jumpRequest, stepRequest;
        int32_t stateAfter;
    };
    // 131072 is two metres and 327680 is five, in 65536ths. At two metres a target 30 higher is
    // jumped to, a level one leaves the guard walking unless a request asks for a jump or a step
    // down, and a lower one is stepped down to. At five metres even the lower target no longer
    // makes it step down.
    const Case cases[] = {
        {30, 131072, 0, 0, kNpcJump}, {0, 131072, 0, 0, kNpcWalk},  {0, 131072, 1, 0, kNpcJump},
        {0, 131072, 0, 1, kNpcFall},  {-30, 131072, 0, 0, kNpcFall}, {-30, 327680, 0, 0, kNpcWalk},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.targetRise << " " << k.drop);
        Npc* npc = patrolling(0, 0, 0);
        npc->walkTo(500, 0, k.targetRise);
        PatrolController& patrol = patrolOf(*npc);
        patrol.jumpRequest = k.jumpRequest;
        patrol.stepDownRequest = k.stepRequest;
        patrol.onDrop(0, k.drop);
        EXPECT_EQ(npc->state, k.stateAfter);
        // The jump uses up its request, so a later drop does not set off another. The expected
        // value would be 1 only for a request not answered by a jump, which no row has; adding 0
        // turns the bool into a number.
        EXPECT_EQ(patrol.jumpRequest, 0 + (k.jumpRequest && k.stateAfter != kNpcJump));
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(PatrolControllerTest, ASkilledGuardKnockedOverAHighDropMostlyKeepsItsFeet) {
    struct Case {
        int32_t skill, falls;
    };
    // The second number is the share of falls in percent. Over 400 trials, 10 means about 40 falls
    // and 15 about 60, each with a margin of 30; at 100 every trial must fall, so no margin is
    // given.
    for (const Case k : {Case{3, 10}, Case{2, 15}, Case{0, 100}}) {
        Npc* npc = patrolling(0, 0, 0);
        npc->skill = k.skill;
        int32_t fell = 0;
        gGame->randomSeed = 4242;
        for (int32_t i = 0; i < 400; i++) {
            // A fall changes the state, so each trial has to put the guard back into the fight
            // before the drop. 327681 is just over five metres.
            npc->state = 64;  // knocked back in a fight
            patrolOf(*npc).onDrop(0, 327681);
            fell += npc->state == kNpcLedgeFall ? 1 : 0;
        }
        EXPECT_NEAR(fell, k.falls * 4, k.falls == 100 ? 0 : 30) << k.skill;
        npc->flags &= ~kEntityLive;
    }
}

}  // namespace
