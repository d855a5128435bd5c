// The combat and search groups: the new member's place around the hero,
// the spread of the angles, losing the hero, the walk home and the search
// group's sheathed swords.
#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "tests/actors/npc/NpcFixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The tests mostly call the controller's update() themselves and leave out think(), so a member
// gets orders and changes state but does not travel, and positions are set by hand where needed.
// The hero is put on the ground before each test.
class CombatGroupControllerTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        hero().onGroundByte = 1;
    }
    // A guard of a type at a point, joined to a group kind.
    Npc* member(int32_t kind, int32_t type, int32_t px, int32_t py) {
        Npc* npc = spawn(type, 0, px, py);
        EXPECT_EQ(npc->setController(kind), 1);
        return npc;
    }
    // The cast is unchecked, so this holds only while the character is in one of the two groups.
    // After an update that may have sent it back to a patrol, check kind() first.
    AlertGroupController& group(Npc& npc) { return *static_cast<AlertGroupController*>(npc.controller); }
    // The slot is looked up anew each time because a member's index can change when another
    // leaves. A character that is not in the group would give -1 and reach outside the slots.
    AlertMemberSlot& slotOf(Npc& npc) { return group(npc).slots[group(npc).indexOf(&npc)]; }
    // Circular distance of two angles.
    static int32_t apart(int32_t a, int32_t b) {
        const int32_t d = std::abs((a & 4095) - (b & 4095));
        return std::min(d, 4096 - d);
    }
};

TEST_F(CombatGroupControllerTest, ANewMemberStandsAroundTheHeroOnItsSideAtOneAndAHalfToTwoMetres) {
    placeHero(0, 0);
    for (const int32_t kind : {kControllerCombatGroup, kControllerSearchGroup}) {
        for (uint32_t seed : {1u, 77u, 5000u, 123456u, 99999999u}) {
            gGame->randomSeed = seed;
            Npc* npc = member(kind, 0, 300, 0);
            const AlertMemberSlot& s = slotOf(*npc);
            // The member stands on the hero's +x side, which is angle 1024, a quarter turn. It may
            // be given a place up to 341 to either side of that, about 30 degrees, so it need not
            // cross behind him.
            EXPECT_LE(apart(s.approachAngle, 1024), 341) << seed;
            EXPECT_GE(s.approachDistance, 150);
            EXPECT_LE(s.approachDistance, 200);
            EXPECT_GE(s.replanTimer, 5);
            EXPECT_LE(s.replanTimer, 50);
            // Home is the spot where the character joined, which is where it walks when it gives
            // up.
            EXPECT_EQ(s.homeX, 300);
            EXPECT_EQ(s.engaged, kind == kControllerCombatGroup ? 1 : 0);
            // The group is one shared object, so the member has to leave it before the next round;
            // otherwise the members would pile up from seed to seed.
            npc->setController(kControllerPatrol);
            npc->flags &= ~kEntityLive;
        }
    }
}

TEST_F(CombatGroupControllerTest, CloseApproachAnglesArePushedApartAcrossTheSeamToo) {
    struct Case {
        int32_t a, b, c;
    };
    // Each row has one pair closer than 256. In the first it is 100 and 150; in the others it lies
    // across the seam: 50 and 4050 are 96 apart, 4000 and 10 are 106 apart.
    for (const Case k : {Case{100, 150, 3900}, Case{50, 4050, 2000}, Case{4000, 10, 2048}}) {
        for (uint32_t seed : {3u, 4000u, 777777u}) {
            SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.c << " seed " << seed);
            Npc* m[3] = {member(kControllerCombatGroup, 0, 0, 0), member(kControllerCombatGroup, 0, 10, 0),
                         member(kControllerCombatGroup, 0, 20, 0)};
            CombatGroupController& g = *getCombatGroupController();
            // The random angles from joining are replaced here, and the seed is set only
            // afterwards, so it governs the draws of the spreading alone.
            g.slots[0].approachAngle = k.a;
            g.slots[1].approachAngle = k.b;
            g.slots[2].approachAngle = k.c;
            const int32_t before[3] = {k.a, k.b, k.c};
            gGame->randomSeed = seed;
            g.spreadApproachAngles();
            for (int32_t i = 0; i < 3; i++)
                for (int32_t j = i + 1; j < 3; j++) {
                    const int32_t d = apart(g.slots[i].approachAngle, g.slots[j].approachAngle);
                    // Only pairs that began too close are held to the range of 256 to 512, an
                    // eighth of a turn at most. The old angles come from the copy because the
                    // spreading changes the slots in place.
                    if (apart(before[i], before[j]) < 256) {
                        EXPECT_GE(d, 256) << i << " " << j;
                        EXPECT_LE(d, 512) << i << " " << j;
                    }
                }
            for (Npc* npc : m) {
                npc->setController(kControllerPatrol);
                npc->flags &= ~kEntityLive;
            }
        }
    }
}

TEST_F(CombatGroupControllerTest, AnOutrunMemberReapproachesAndAGrapplerGoesBackToItsPatrol) {
    placeHero(0, 0);
    struct Case {
        int32_t type, kindAfter;
    };
    for (const Case k : {Case{0, kControllerCombatGroup}, Case{12, kControllerPatrol}}) {
        Npc* npc = member(kControllerCombatGroup, k.type, 100, 0);
        npc->weaponDrawn = 1;
        placeHero(-300, 0);  // 400 units away now
        npc->controller->update();
        ASSERT_NE(npc->controller, nullptr);
        EXPECT_EQ(npc->controller->kind(), k.kindAfter) << k.type;
        if (k.kindAfter == kControllerCombatGroup) {
            EXPECT_EQ(slotOf(*npc).engaged, 0);
            // A new member's timer starts at a random value from 5 to 50, so it is set by hand to
            // make the walk begin on the very next update.
            slotOf(*npc).replanTimer = 21;
            npc->controller->update();
            EXPECT_TRUE(npc->state == kNpcWalk || npc->state == kNpcRun) << npc->state;
            // Adding 300 measures from the hero at x -300. The bounds are the 150 to 200 of the
            // approach distance with one unit either way for rounding, and the squares are
            // compared so that no root is needed.
            const int64_t dx = npc->moveTarget.x + 300, dy = npc->moveTarget.y;
            EXPECT_GE(dx * dx + dy * dy, 149 * 149) << "to an approach point around him";
            EXPECT_LE(dx * dx + dy * dy, 201 * 201);
        } else {
            EXPECT_EQ(npc->weaponDrawn, 0) << "it put its sword away";
        }
        npc->setController(kControllerPatrol);
        npc->flags &= ~kEntityLive;
        placeHero(0, 0);
    }
}

TEST_F(CombatGroupControllerTest, AMemberThatLostTheHeroWalksHomeAndPatrolsAgainUnaware) {
    Npc* npc = member(kControllerCombatGroup, 0, 0, 0);
    npc->awareness = 2;
    npc->heading = 0;  // the hero stands behind it
    placeHero(0, 100);
    slotOf(*npc).homeX = 400;
    for (int32_t t = 0; t < 120; t++) npc->controller->update();
    EXPECT_NE(npc->moveTarget.x, 400) << "120 unseen ticks are not enough";
    // Standing with its sword put away, it sets off on the 121st.
    npc->state = kNpcIdle;
    npc->weaponDrawn = 0;
    npc->orderHeld = 0;
    npc->controller->update();
    EXPECT_EQ(npc->state, kNpcWalk);
    EXPECT_EQ(npc->moveTarget.x, 400);
    // Within 20 units of home counts as arrived; the member need not reach the exact point.
    npc->x = 380;
    npc->controller->update();
    ASSERT_NE(npc->controller, nullptr);
    EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
    // Awareness has to be cleared on the way out, because a patrol whose sword guard is still at 2
    // would send him straight back to the group.
    EXPECT_EQ(npc->awareness, 0);
    EXPECT_EQ(npc->state, kNpcIdle);
}

TEST_F(CombatGroupControllerTest, AStuckMemberWalksHomeFiftyTicksAndGivesUpWhereItStands) {
    Npc* npc = member(kControllerCombatGroup, 0, 0, 0);
    // The hero is close and in front of the member, which faces -y at heading 0, so the walk home
    // comes from being stuck and not from losing sight of him.
    placeHero(0, -150);
    npc->heading = 0;
    slotOf(*npc).homeX = 5000;
    npc->controller->onStuck(0);
    EXPECT_EQ(slotOf(*npc).giveUpCountdown, 50);
    // The countdown of 50 drops by one with each update: 49 leave the member in the group, and the
    // fiftieth ends it wherever it stands, here still at x 0 and far from home at 5000.
    for (int32_t t = 0; t < 49; t++) {
        npc->controller->update();
        ASSERT_EQ(npc->controller->kind(), kControllerCombatGroup) << t;
    }
    EXPECT_EQ(npc->moveTarget.x, 5000) << "on its way home";
    npc->controller->update();
    EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
    EXPECT_EQ(npc->x, 0);
}

TEST_F(CombatGroupControllerTest, TheAlarmsEndSendsEveryMemberHome) {
    placeHero(0, -150);
    Npc* m[3];
    for (int32_t i = 0; i < 3; i++) {
        m[i] = member(kControllerCombatGroup, 0, 100 * i, 0);
        m[i]->heading = 0;
        // Each member gets a home of its own, so one sent to another's home would show up.
        slotOf(*m[i]).homeX = 2000 + i;
    }
    // This only marks the members; the update that follows turns the marks into walking orders.
    getCombatGroupController()->setAllMemberFlags();
    getCombatGroupController()->update();
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(m[i]->state, kNpcWalk) << i;
        EXPECT_EQ(m[i]->moveTarget.x, 2000 + i) << i;
    }
}

TEST_F(CombatGroupControllerTest, ASearchMemberClosesInAndFacesTheHeroButNeverDraws) {
    placeHero(0, -600);
    Npc* npc = member(kControllerSearchGroup, 0, 0, 0);
    EXPECT_EQ(npc->state, kNpcIdle);
    for (int32_t t = 0; t < 300; t++) {
        npc->controller->update();
        // Here the character does think, so it really walks toward the hero and the controller
        // sees its changing position. The sword is checked on each tick, since one drawn and put
        // away again would not show at the end.
        think(*npc);
        EXPECT_EQ(npc->weaponDrawn, 0) << t;
        EXPECT_NE(npc->state, kNpcDrawingSword) << t;
    }
    EXPECT_EQ(slotOf(*npc).engaged, 1) << "it reached him";
    EXPECT_LT(std::abs(npc->y + 600), 500);
}

}  // namespace
