// What every controller does with its members' questions until its kind
// answers them itself: the detour, the step down and the takedown answer.
#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "tests/actors/npc/NpcFixture.h"

#include <functional>

namespace {

struct PlainController : BehaviourController {
    int32_t kind() const override { return kControllerTrail; }
    ~PlainController() override { clear(); }
};

class BehaviourControllerTest : public NpcTest {
protected:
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
    npc->runTo(5000, 2000, 30);
    ASSERT_EQ(npc->state, kNpcRun);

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
    for (const auto& ask : askings) {
        gGame->randomSeed = 7;
        ask();
        gGame->randomSeed = 7;
        const int32_t ty = gGame->random(-350, 350), tx = gGame->random(-350, 350);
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
        npc->orderHeld = 1;
        c.pendingOrder[0] = 1;
        c.targetX[0] = 77;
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
    for (const int32_t index : {-1, 1, 16}) {
        c.jitterMember(index, 0, 0);
        c.onObstacle(index, CollisionHit{}, 0);
        c.onDrop(index, 1000);
    }
    EXPECT_EQ(npc->state, kNpcWalk);
    EXPECT_EQ(npc->moveTarget.x, 500);
}

}  // namespace
