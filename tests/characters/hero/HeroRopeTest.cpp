#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "characters/hero/HeroFight.h"
#include "characters/hero/HeroUnits.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/data/LevelData.h"
#include "level/data/LevelScript.h"
#include "level/scripts/ScriptOp.h"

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

// The anchor's level script runs when the line is fixed, unless it has none.
TEST_F(HeroRopeTest, TheAnchorsScriptRunsUnlessItHasNone) {
    int16_t value = 61;
    ScriptCommand setValue{kOpScriptValue, 1, &value};
    LevelScript scripts[2] = {{0, 0, kScriptFree, 0, 1, &setValue}, {1, 0, kScriptFree, 0, 1, &setValue}};
    LevelData& data = level().levelData;
    LevelScript* const kept = data.scripts;
    const int32_t keptCount = data.scriptCount;
    data.scripts = scripts;
    data.scriptCount = 2;
    TimedEntity* anchor = place<TimedEntity>(kListTimedEntities, 300, 0, 300);
    for (int32_t script : {-1, 1}) {
        SCOPED_TRACE(script);
        anchor->script = script;
        level().scriptValue = -1;
        throwEnded(380, anchor, nullptr);
        hero().updateHookState();
        EXPECT_EQ(animationNow(), 440);
        EXPECT_EQ(level().scriptValue, script < 0 ? -1 : 61);
    }
    data.scripts = kept;
    data.scriptCount = keptCount;
}

// Thrown at a pull anchor from the air, a beam or a running draw or
// sheathe, the hook keeps the state's animation as its throw; the line
// follows and is taken in, and then he falls from where the throw held him,
// balances on the beam again, or stands.
TEST_F(HeroRopeTest, AHookThrownFromAnyStateEnds) {
    const int32_t high = metres(3);
    const struct {
        const char* what;
        int32_t state, animation, z;
        bool onBeam;
        int32_t after, afterAnimation;
    } cases[] = {
        {"jumping", HeroJump, 8, high, false, HeroFall, 19},
        {"falling", HeroFall, 19, high, false, HeroFall, 19},
        {"on a beam", HeroBalance, 89, high, true, HeroBalance, 88},
        {"sheathing on the run", HeroSheatheRunning, 358, 0, false, HeroStand, 1},
        {"drawing on the run", HeroDrawRunning, 357, 0, false, HeroStand, 105},
    };
    TimedEntity* anchor = place<TimedEntity>(kListTimedEntities, 300, 0, 0);
    anchor->script = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A beam 4 m long along x, its top 3 m up.
        if (c.onBeam) {
            useBoxes({boxOf(-metres(2), metres(2), -metres(1) / 5, metres(1) / 5, high - metres(1) / 5, high, kBoxKindBeam)});
        } else {
            useBoxes({});
        }
        enter(c.state, c.animation, c.onBeam || c.z == 0);
        Hero& h = hero();
        placeHero(0, 0, c.z);
        face(1024);
        setVelocity(0, 0, 0);
        if (c.onBeam) {
            CollisionBox* beam = worldBox(0);
            h.standingNode = beam;
            h.nodeLastPosition = Vec3{beam->minX, beam->minY, beam->minZ};
        }
        h.stateTimer = 20;
        h.heldRope = nullptr;
        h.ropeActive = h.ropeCountdown = 0;
        h.sheatheWeapon();
        h.selectWeapon(kItemSword, 0);
        h.weaponDrawn = 0;
        if (c.state == HeroSheatheRunning) {
            // The sheathe has begun: the flag is down, the sword still in hand.
            h.itemCounts[kItemSword] = 1;
            h.drawWeapon();
            h.selectWeapon(kItemSword, 1);
        } else if (c.state == HeroDrawRunning) {
            h.itemCounts[kItemSword] = 1;
            h.weaponDrawn = 1;
        }
        // A pull anchor 3 m ahead and 3 m up.
        anchor->z = fixedToWorld(c.z) + 300;
        anchor->point = worldToFixed(Vec3{300, 0, anchor->z});
        for (Entity*& slot : h.targetSlots) slot = nullptr;
        h.targetSlots[3] = anchor;
        ASSERT_EQ(h.useHook(), 1);
        ASSERT_EQ(h.state, HeroGrapple);
        EXPECT_EQ(animationNow(), c.animation) << "the throw keeps the state's animation";

        const Vec3 heldAt = h.physPosition;
        bool lined = false, takenIn = false;
        for (int32_t t = 0; t < 200 && h.state == HeroGrapple; t++) {
            frame();
            lined = lined || animationNow() == 440;
            takenIn = takenIn || animationNow() == 381;
        }
        ASSERT_EQ(h.state, c.after);
        EXPECT_TRUE(lined) << "the line was fixed to the anchor";
        EXPECT_TRUE(takenIn);
        EXPECT_EQ(animationNow(), c.afterAnimation);
        EXPECT_EQ(h.ropeActive, 0);
        EXPECT_EQ(h.ropeCountdown, 0);
        EXPECT_EQ(h.physPosition.z, heldAt.z) << "the throw held him where he threw";
        if (c.after == HeroFall) {
            EXPECT_EQ(h.fallStartZ, heldAt.z);
            for (int32_t t = 0; t < 200 && h.state == HeroFall; t++) frame();
            EXPECT_EQ(h.physPosition.z, 0) << "he came down on the floor";
            EXPECT_NE(h.state, HeroFall);
        }
        if (c.onBeam) {
            EXPECT_EQ(h.standingNode, worldBox(0));
        }
        if (c.state == HeroSheatheRunning) {
            EXPECT_FALSE(h.isWeaponDrawn()) << "the sheathe the throw cut short is finished";
            EXPECT_NE(h.weapon, kItemSword);
        }
        if (c.state == HeroDrawRunning) {
            frame();
            EXPECT_EQ(h.state, HeroFightStand) << "the draw goes on into the fight stance";
            EXPECT_TRUE(h.isWeaponDrawn());
        }
    }
}
