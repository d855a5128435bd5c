// What every controller does with its members' questions until its kind
// answers them itself: the detour, the step down and the takedown answer.
#include "actors/controllers/AreaController.h"
#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "actors/controllers/TrailControllers.h"
#include "core/SharedRuntime.h"
#include "core/Game.h"
#include "tests/actors/npc/NpcFixture.h"

#include <functional>

namespace {

// Overrides nothing but kind(), so each answer the tests get from it comes from
// BehaviourController itself. It lives on the stack while the characters belong to the fixture and
// outlast it, so the destructor calls clear() while the members can still be reached; a character
// left pointing at it would hold a dangling pointer.
struct PlainController : BehaviourController {
    int32_t kind() const override { return kControllerTrail; }
    ~PlainController() override { clear(); }
};

class BehaviourControllerTest : public NpcTest {
protected:
    // Joining has two halves that must agree: addMember gives the character the next index, and
    // the pointer back from the character is set by hand. Indices follow the order of the calls,
    // so the first character joined is 0 and the second is 1.
    Npc* member(PlainController& c, int32_t px, int32_t py) {
        Npc* npc = spawn(0, 0, px, py);
        EXPECT_EQ(c.addMember(npc), 1);
        npc->controller = &c;
        return npc;
    }
};

TEST_F(BehaviourControllerTest, ADetourKeepsTheRealOrderAndWalksToAPointAroundTheMember) {
    PlainController c;
    Npc* other = member(c, 900, 900);
    Npc* npc = member(c, 1000, 2000);
    // This is the real order the detour has to remember: both the target and the fact that it was
    // a run.
    npc->runTo(5000, 2000, 30);
    ASSERT_EQ(npc->state, kNpcRun);

    // Setting the same seed before the call and again before the test's own draws replays the same
    // two numbers, so the expected point can be worked out without fixed values. The order of the
    // draws matters: with x drawn first the two offsets would change places.
    gGame->randomSeed = 99;
    c.jitterMember(1, 0, 0);
    gGame->randomSeed = 99;
    const int32_t dy = gGame->random(-350, 350), dx = gGame->random(-350, 350);
    EXPECT_EQ(c.pendingOrder[1], 1);
    EXPECT_EQ(c.runOrder[1], 1) << "it was running";
    EXPECT_EQ(c.targetX[1], 5000);
    EXPECT_EQ(c.targetY[1], 2000);
    EXPECT_EQ(c.targetZ[1], 30);
    EXPECT_EQ(npc->moveTarget.x, 1000 + dx) << "drawn y first, then x";
    EXPECT_EQ(npc->moveTarget.y, 2000 + dy);
    // The detour itself is walked even though the real order was a run, which is why the run has
    // to be kept apart in runOrder.
    EXPECT_EQ(npc->state, kNpcWalk);
    EXPECT_EQ(npc->orderHeld, 1);
    EXPECT_EQ(c.pendingOrder[0], 0) << "the other member is left alone";

    // Another character in the way, a wall and a ledge are gone round the
    // same way, and a second detour keeps the order the first remembered.
    const std::function<void()> askings[] = {
        [&] { c.moveMemberToward(1, *other); },
        [&] { c.onObstacle(1, CollisionHit{}, 1024); },
        [&] { c.onLedge(1, CollisionHit{}, 1024); },
    };
    // By now the member's own target is the detour point and it is walking. A detour that saved
    // the current movement again would replace 5000 with that point and lose the run, so the
    // remembered order must stay untouched while one is pending.
    for (const auto& ask : askings) {
        gGame->randomSeed = 7;
        ask();
        gGame->randomSeed = 7;
        const int32_t ty = gGame->random(-350, 350), tx = gGame->random(-350, 350);
        // The offset is taken from where the member stands, still 1000, 2000 because nothing has
        // moved it, and not from the previous detour point. Repeated detours therefore do not add
        // up.
        EXPECT_EQ(npc->moveTarget.x, 1000 + tx);
        EXPECT_EQ(npc->moveTarget.y, 2000 + ty);
        EXPECT_EQ(c.targetX[1], 5000);
        EXPECT_EQ(c.runOrder[1], 1);
        EXPECT_EQ(npc->orderHeld, 1);
    }
}

TEST_F(BehaviourControllerTest, AMemberFightingFallingOrDyingTakesNoDetour) {
    const int32_t states[] = {60, kNpcFall, kNpcDying, kNpcLedgeFall, kNpcGrabbed, kNpcRecovering, kNpcIdle};
    for (const int32_t state : states) {
        PlainController c;
        Npc* npc = member(c, 0, 0);
        npc->state = state;
        // A held order is set up first, so the test shows that the refusal also drops the order
        // and its hold rather than just declining a new detour.
        npc->orderHeld = 1;
        c.pendingOrder[0] = 1;
        c.targetX[0] = 77;
        // Idle is in the list only to carry the case of a member without health, since health is
        // zeroed for that state alone.
        if (state == kNpcIdle) npc->health = 0;
        c.jitterMember(0, 0, 0);
        EXPECT_EQ(c.pendingOrder[0], 0) << state;
        EXPECT_EQ(npc->orderHeld, 0) << state;
        EXPECT_EQ(npc->state, state) << "it does not move";
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(BehaviourControllerTest, AMemberStepsDownADropOfLessThanFiveMetres) {
    struct Case {
        int32_t drop, state;
    };
    // 327680 is 5 times 65536, five metres with 16 fraction bits. The limit itself is excluded:
    // one less makes the member fall, while exactly five metres leaves it walking.
    for (const Case c : {Case{327679, kNpcFall}, Case{327680, kNpcWalk}}) {
        PlainController controller;
        Npc* npc = member(controller, 0, 0);
        npc->walkTo(500, 0, 0);
        controller.onDrop(0, c.drop);
        EXPECT_EQ(npc->state, c.state) << c.drop;
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(BehaviourControllerTest, OnlyThePatrolLetsTheTakedownThroughAndEveryKindLetsABumpThrough) {
    PlainController plain;
    // The controller has no members here, so the answer belongs to the kind and does not depend on
    // who stands at index 0.
    EXPECT_EQ(plain.acceptsTakedown(0), 0);
    EXPECT_EQ(plain.canBeBumped(), 1);
    PatrolController* patrol = createPatrolController();
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->acceptsTakedown(0), 1);
    EXPECT_EQ(patrol->canBeBumped(), 1);
}

TEST_F(BehaviourControllerTest, QuestionsAboutAMemberItDoesNotHaveChangeNothing) {
    PlainController c;
    Npc* npc = member(c, 0, 0);
    npc->walkTo(500, 0, 0);
    // The controller has one member, at index 0. The three values lie below the range, just past
    // the last member, and at the member limit, one past the last slot that even a full controller
    // has.
    for (const int32_t index : {-1, 1, 16}) {
        c.jitterMember(index, 0, 0);
        c.onObstacle(index, CollisionHit{}, 0);
        c.onDrop(index, 1000);
    }
    EXPECT_EQ(npc->state, kNpcWalk);
    EXPECT_EQ(npc->moveTarget.x, 500);
}

}  // namespace

// ---- Members, held orders and the pools --------------------------------------------------

namespace {

class BehaviourControllerPoolTest : public NpcTest {
protected:
    // A character that joins a controller of the kind through its own setController.
    Npc* joined(int32_t kind, int32_t px = 0, int32_t py = 0) {
        Npc* npc = spawn(0, 0, px, py);
        EXPECT_NE(npc->setController(kind), 0);
        return npc;
    }
    // Kinds count from 1 and the array from 0, so kind 1 is at index 0. A kind of 0 would reach in
    // front of the array.
    ControllerPool& pool(int32_t kind) { return gGame->sharedRuntime->controllerPools[kind - 1]; }
};

TEST_F(BehaviourControllerPoolTest, ASeventeenthMemberAndADuplicateAreRefused) {
    TrailController* c = createTrailController();
    ASSERT_NE(c, nullptr);
    Npc* npcs[kControllerMemberLimit + 1];
    for (int32_t i = 0; i <= kControllerMemberLimit; i++) npcs[i] = spawn(0, 0, i * 10, 0);
    for (int32_t i = 0; i < kControllerMemberLimit; i++) {
        // The hold is set before joining because a fresh character might not have one, and then
        // its clearing would prove nothing.
        npcs[i]->orderHeld = 1;
        ASSERT_EQ(c->addMember(npcs[i]), 1);
        EXPECT_EQ(npcs[i]->orderHeld, 0) << "joining clears the hold";
        npcs[i]->controller = c;
    }
    struct Case {
        Npc* npc;
        const char* what;
    };
    // A refusal returns 0 and leaves the count as it was. indexOf tells the two apart: the
    // duplicate is still found at its first place, 3, and the character that never got in gives
    // -1.
    for (const Case k : {Case{npcs[kControllerMemberLimit], "seventeenth"}, Case{npcs[3], "duplicate"}}) {
        EXPECT_EQ(c->addMember(k.npc), 0) << k.what;
        EXPECT_EQ(c->memberCount, kControllerMemberLimit) << k.what;
        EXPECT_EQ(c->indexOf(k.npc), k.npc == npcs[3] ? 3 : -1) << k.what;
    }
    EXPECT_EQ(npcs[kControllerMemberLimit]->controller, nullptr);
}

TEST_F(BehaviourControllerPoolTest,
       TheLastMemberOutSendsAPooledControllerToItsFreeListAndTheNextFactoryCallTakesItReset) {
    Npc* npc = joined(kControllerPatrol);
    auto* patrol = static_cast<PatrolController*>(npc->controller);
    ASSERT_EQ(pool(kControllerPatrol).active, patrol);
    // These three values differ from what a new patrol has, so the checks after the next factory
    // call can tell a reset object from one handed out as it was.
    patrol->mode = kPatrolWatching;
    patrol->watchTimer = 9;
    patrol->radius = 12;
    // Taking out the only member does three things at once: it clears the character's pointer,
    // takes the patrol off the active list and puts it on the spare list. Any pointer to the
    // controller kept beyond this may later refer to a patrol in use by someone else.
    patrol->removeMemberAt(0);
    EXPECT_EQ(patrol->memberCount, 0);
    EXPECT_EQ(npc->controller, nullptr);
    EXPECT_EQ(pool(kControllerPatrol).spare, patrol);
    EXPECT_EQ(pool(kControllerPatrol).active, nullptr);

    // The factory takes the spare object before making a new one, so the address is the same and
    // its fields must be set back to their starting values.
    PatrolController* again = createPatrolController();
    EXPECT_EQ(again, patrol);
    EXPECT_EQ(pool(kControllerPatrol).spare, nullptr);
    EXPECT_EQ(pool(kControllerPatrol).active, patrol);
    EXPECT_EQ(again->mode, kPatrolAtNode);
    EXPECT_EQ(again->watchTimer, 0);
    EXPECT_EQ(again->radius, kControllerRadius);

    // The area kinds are made with the game's level, and the groups with
    // their own detour radius.
    AreaController* area = createAreaLookController();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->level, &level());
    EXPECT_EQ(area->radius, kControllerRadius);
    EXPECT_EQ(getCombatGroupController()->radius, kGroupControllerRadius);
    // Asking twice gives the same object: the search group is shared by all its members, unlike
    // the pooled kinds, where each factory call hands out a controller.
    EXPECT_EQ(getSearchGroupController(), getSearchGroupController());
}

TEST_F(BehaviourControllerPoolTest, RemovingAMemberMovesTheLastIntoTheGapWithItsOrder) {
    TrailController* c = createTrailController();
    ASSERT_NE(c, nullptr);
    Npc* m[3];
    for (int32_t i = 0; i < 3; i++) {
        m[i] = spawn(0, 0, i * 100, 0);
        ASSERT_EQ(c->addMember(m[i]), 1);
        m[i]->controller = c;
    }
    // Only the last slot gets an order, so finding these values at index 0 afterwards proves that
    // they moved along with the member.
    c->pendingOrder[2] = 1;
    c->runOrder[2] = 1;
    c->targetX[2] = 11;
    c->targetY[2] = 22;
    c->targetZ[2] = 33;
    // With three members, removing index 0 puts m[2] in its place and leaves m[1] at 1. The order
    // is not kept, so an index held across a removal can name another member or none, and every
    // per-member array has to move together with members.
    c->removeCharacter(m[0]);
    EXPECT_EQ(m[0]->controller, nullptr);
    ASSERT_EQ(c->memberCount, 2);
    EXPECT_EQ(c->members[0], m[2]);
    EXPECT_EQ(c->members[1], m[1]);
    EXPECT_EQ(c->pendingOrder[0], 1);
    EXPECT_EQ(c->runOrder[0], 1);
    EXPECT_EQ(c->targetX[0], 11);
    EXPECT_EQ(c->targetY[0], 22);
    EXPECT_EQ(c->targetZ[0], 33);
    // Index 5 is past the two that remain, and m[0] has already left; both calls must be harmless.
    c->removeMemberAt(5);
    c->removeCharacter(m[0]);
    EXPECT_EQ(c->memberCount, 2) << "outside the members nothing changes";
}

TEST_F(BehaviourControllerPoolTest, ADetouredMemberGetsItsRealOrderBackOnceItStandsFree) {
    struct Case {
        int32_t stateWhenAsked, health;
        bool givenBack;
        int32_t stateAfter;
    };
    // The order comes back only when the member stands in a state that is free for it and has
    // health. A member still walking is on its detour, and a dying one or one at zero health
    // cannot carry the order out, so for these it stays pending and held.
    const Case cases[] = {
        {kNpcIdle, 50, true, kNpcRun},   {kNpcFacing, 50, true, kNpcRun},  {kNpcLookAround, 50, true, kNpcRun},
        {kNpcWalk, 50, false, kNpcWalk}, {kNpcDying, 50, false, kNpcDying}, {kNpcIdle, 0, false, kNpcIdle},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.stateWhenAsked << " " << k.health);
        TrailController* c = createTrailController();
        ASSERT_NE(c, nullptr);
        Npc* npc = spawn(0, 0, 0, 0);
        ASSERT_EQ(c->addMember(npc), 1);
        npc->controller = c;
        npc->runTo(3000, 0, 0);
        c->jitterMember(0, 0, 0);
        ASSERT_EQ(c->pendingOrder[0], 1);
        EXPECT_EQ(c->isMemberAvailable(0), 0) << "a member with a pending order is not free";
        npc->state = k.stateWhenAsked;
        npc->health = k.health;
        // Giving the order back goes through the remembered run flag, so the member runs to 3000
        // instead of walking there.
        c->update();
        EXPECT_EQ(c->pendingOrder[0], k.givenBack ? 0 : 1);
        EXPECT_EQ(npc->orderHeld, k.givenBack ? 0 : 1);
        EXPECT_EQ(npc->state, k.stateAfter);
        if (k.givenBack) {
            EXPECT_EQ(npc->moveTarget.x, 3000);
        }
        npc->health = 50;
        c->clear();
        c->release();
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(BehaviourControllerPoolTest, AMemberHandedOnDuringThePatrolPassKeepsNoOlderPatrolFromItsUpdate) {
    Npc* older[2];
    for (Npc*& npc : older) {
        npc = joined(kControllerPatrol, 5000, 0);
        npc->nearHero = 0;
        // The mode serves as a marker: these patrols have no script running, so an update puts the
        // mode back to kPatrolAtNode. A patrol that the pass missed would still show
        // kPatrolRunningScript.
        static_cast<PatrolController*>(npc->controller)->mode = kPatrolRunningScript;
    }
    // The newest patrol's guard is alarmed: its update hands it to the group.
    Npc* alarmed = joined(kControllerPatrol, 5000, 300);
    alarmed->nearHero = 0;
    alarmed->awareness = 2;
    BehaviourController* left = alarmed->controller;
    // The newest patrol is at the head of the active list, in front of the older two. When its
    // update hands the guard on, it moves to the spare list in the middle of the pass, so the pass
    // must not find its next controller through the one that just left.
    ASSERT_EQ(pool(kControllerPatrol).active, left);
    level().update();
    EXPECT_EQ(alarmed->controller, gGame->sharedRuntime->combatGroup);
    EXPECT_EQ(pool(kControllerPatrol).spare, left);
    for (Npc* npc : older) EXPECT_EQ(static_cast<PatrolController*>(npc->controller)->mode, kPatrolAtNode);
}

TEST_F(BehaviourControllerPoolTest, TeardownLetsGoOfEveryMemberAndDeletesEveryControllerFreeOnesToo) {
    // A character the level does not own, so that it outlives the teardown.
    Npc* outside = createZeroed<Npc>();
    ASSERT_NE(outside, nullptr);
    // A character made without spawn has to be given its level by hand before setup, and the test
    // must destroy it itself.
    outside->level = &level();
    ASSERT_EQ(outside->setup(0, 0), 0);
    ASSERT_EQ(outside->setController(kControllerCombatGroup), 1);
    Npc* freed = joined(kControllerThrower);
    // Changing the kind empties the thrower's controller and leaves it spare, so the teardown has
    // a free controller to delete as well as active ones.
    freed->setController(kControllerPatrol);
    ASSERT_NE(pool(kControllerThrower).spare, nullptr);
    Npc* patrolled = joined(kControllerPatrol);
    (void)patrolled;
    level().clear(false);
    // The character is still there after the controllers are deleted, so its pointer must have
    // been cleared or it would refer to freed memory.
    EXPECT_EQ(outside->controller, nullptr);
    EXPECT_EQ(gGame->sharedRuntime->combatGroup, nullptr);
    EXPECT_EQ(gGame->sharedRuntime->searchGroup, nullptr);
    for (int32_t kind = 1; kind <= 12; kind++) {
        EXPECT_EQ(pool(kind).active, nullptr) << kind;
        EXPECT_EQ(pool(kind).spare, nullptr) << kind;
    }
    destroyZeroed(outside);
}

TEST_F(BehaviourControllerPoolTest, TheHeroIsFreeOnTheGroundOutsideHisClimbsJumpsAndHolds) {
    struct Case {
        int32_t state;
        uint8_t onGround;
        int32_t free;
    };
    // The rows sit on both sides of each change: 4 is free and 5 is not, 9 is not and 10 is, 31 is
    // not and 32 is, 101 is free and 102 is not, 104 is not and 105 is. The last row repeats free
    // state 0 off the ground, which alone makes him not free.
    const Case cases[] = {{0, 1, 1}, {4, 1, 1}, {5, 1, 0},   {9, 1, 0},   {10, 1, 1}, {11, 1, 0},
                          {31, 1, 0}, {32, 1, 1}, {101, 1, 1}, {102, 1, 0}, {104, 1, 0}, {105, 1, 1}, {0, 0, 0}};
    for (const Case& k : cases) {
        hero().state = k.state;
        hero().onGroundByte = k.onGround;
        // The cast prints the byte as a number; streamed as it is, it would come out as a
        // character.
        EXPECT_EQ(isHeroFree(), k.free) << k.state << " " << int(k.onGround);
    }
    placeHero(250, -120, 0);
    const Vec3 ground = heroGroundPosition();
    EXPECT_EQ(ground.x, 250);
    EXPECT_EQ(ground.y, -120);
    EXPECT_EQ(ground.z, 0) << "the floor under him";
}

}  // namespace
