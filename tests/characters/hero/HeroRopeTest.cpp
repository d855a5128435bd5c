#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "characters/hero/HeroFight.h"
#include "characters/hero/HeroUnits.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"

class HeroRopeTest : public HeroStateTest {
protected:
    void SetUp() override {
        HeroStateTest::SetUp();
        useBoxes({});
        ASSERT_EQ(rope.initHanging(0, 0, 600, 12), 0);
        rope.swingHeading = rope.swingTargetHeading = 3500;
    }
    // Hanging on the level rope with an animation that has just ended.
    void hangWith(int32_t animationId, int32_t swing) {
        enter(HeroOnRope, animationId, false);
        hero().heldRope = &rope;
        hero().ropeSwing = swing;
        hero().animationEnded = 1;
    }
    // Throwing the hook with a throw animation that has just ended.
    void throwEnded(int32_t animationId, Entity* anchor, Entity* target) {
        enter(HeroGrapple, animationId);
        Hero& h = hero();
        h.ropeAnchor = anchor;
        h.grappleTarget = target;
        h.heldRope = nullptr;
        h.ropeActive = 1;
        h.ropeCountdown = 0;
        h.animationEnded = 1;
        gPendingSoundId.store(-1);
    }
    Rope rope;
};

// Each ended rope animation leads to the next by the swing input.
TEST_F(HeroRopeTest, TheSwingInputPicksTheNextRopeAnimation) {
    const struct {
        int32_t ended, swing, next;
    } cases[] = {
        {130, 0, 130},  {130, 1, 137},  {130, -1, 139}, {138, 0, 130}, {140, 1, 137}, {140, 7, 140},
        {137, 1, 132},  {132, 1, 132},  {132, 0, 138},  {137, -1, 138}, {139, -1, 133}, {133, -1, 133},
        {133, 0, 140},  {139, 1, 140},  {153, 1, 130},  {131, 0, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ended * 10 + c.swing);
        hangWith(c.ended, c.swing);
        hero().updateRopeState();
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(hero().state, HeroOnRope);
        EXPECT_EQ(hero().facing, (3500 + 1024) & 4095);
        EXPECT_EQ(hero().targetHeading, (3500 + 1024) & 4095);
    }
}

// The pad toward the heading's side: 137 once, 132 until let go, then 138 and 130.
TEST_F(HeroRopeTest, SwingingTowardTheHeadingAndBack) {
    hangWith(130, 1);
    const struct {
        int32_t swing, animation;
    } steps[] = {{1, 137}, {1, 132}, {1, 132}, {0, 138}, {0, 130}, {0, 130}};
    for (const auto& s : steps) {
        hero().ropeSwing = s.swing;
        hero().animationEnded = 1;
        hero().updateRopeState();
        EXPECT_EQ(animationNow(), s.animation);
    }
    // Mid-animation nothing changes but where he hangs.
    hero().animationEnded = 0;
    hero().ropeSwing = 1;
    hero().updateRopeState();
    EXPECT_EQ(animationNow(), 130);
}

// The hero is put under his grip as the rope places him, every frame.
TEST_F(HeroRopeTest, HeHangsWhereTheRopePutsHim) {
    hangWith(130, 0);
    hero().animationEnded = 0;
    rope.grabTimer = 0;
    rope.gripIndex = 4;
    Vec3 expected = hero().physPosition;
    rope.updateHangingPosition(expected);
    hero().physPosition = Vec3{};
    hero().updateRopeState();
    EXPECT_EQ(hero().physPosition.x, expected.x);
    EXPECT_EQ(hero().physPosition.z, expected.z);
}

// A restored hero on no rope lets go and falls.
TEST_F(HeroRopeTest, WithoutARopeHeLetsGo) {
    hangWith(132, 1);
    hero().heldRope = nullptr;
    hero().updateRopeState();
    EXPECT_EQ(hero().state, HeroFall);
    EXPECT_EQ(animationNow(), 19);
}

// The throw ends in the line: 6 frames at a plain anchor, 3 and a knock
// toward him on a character; sound 30 either way.
TEST_F(HeroRopeTest, TheHookAtAnAnchorOrACharacter) {
    TimedEntity* anchor = place<TimedEntity>(kListTimedEntities, 300, 0, 300);
    anchor->point = worldToFixed(Vec3{300, 0, 300});
    anchor->script = -1;
    for (int32_t throwAnimation : {380, 441, 442}) {
        SCOPED_TRACE(throwAnimation);
        throwEnded(throwAnimation, anchor, nullptr);
        hero().updateHookState();
        EXPECT_EQ(animationNow(), 440);
        EXPECT_EQ(hero().ropeCountdown, 6);
        EXPECT_EQ(hero().heldRope, hero().grapplingRope);
        EXPECT_EQ(hero().grapplingRope->anchorObject, anchor);
        EXPECT_EQ(hero().grapplingRope->holder, nullptr);
        EXPECT_EQ(lastSound(), 30);
        EXPECT_EQ(hero().state, HeroGrapple);
    }
    Npc* guard = npcAt(0, 400);
    guard->state = kNpcIdle;
    Hero& h = hero();
    h.grappleAnchor.point = worldToFixed(Vec3{0, 400, 80});
    throwEnded(380, &h.grappleAnchor, guard);
    h.updateHookState();
    EXPECT_EQ(animationNow(), 381);
    EXPECT_EQ(h.ropeCountdown, 3);
    EXPECT_EQ(guard->state, kNpcKnockedDown);
    // Knocked toward the hero, it ends up facing away from him.
    EXPECT_EQ(guard->heading, bearingTo(h, *guard));
    EXPECT_EQ(lastSound(), 30);
}

// The line stays while it is re-anchored or active; then 381 takes it in
// and the hero stands.
TEST_F(HeroRopeTest, TheLineIsTakenInAndHeStands) {
    TimedEntity* anchor = place<TimedEntity>(kListTimedEntities, 300, 0, 300);
    throwEnded(440, anchor, nullptr);
    hero().ropeCountdown = 2;
    hero().updateHookState();
    EXPECT_EQ(animationNow(), 440);
    hero().ropeCountdown = 0;
    hero().ropeActive = 0;
    hero().animationEnded = 0;
    hero().updateHookState();
    EXPECT_EQ(animationNow(), 381) << "taken in whether or not 440 ended";
    hero().ropeActive = 1;
    hero().ropeCountdown = 3;
    hero().animationEnded = 1;
    hero().updateHookState();
    EXPECT_EQ(hero().state, HeroStand);
    EXPECT_EQ(hero().ropeActive, 0);
    EXPECT_EQ(hero().ropeCountdown, 0);
    // A throw with nothing to fix the line to takes it straight in.
    throwEnded(442, nullptr, nullptr);
    hero().updateHookState();
    EXPECT_EQ(animationNow(), 381);
    EXPECT_EQ(hero().ropeCountdown, 0);
    EXPECT_EQ(lastSound(), -1);
}
