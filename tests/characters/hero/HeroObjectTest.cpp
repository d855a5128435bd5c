// The hero object: spawn, the animation rules, his boxes, swords, health
// maximum and stance.
#include "tests/characters/hero/HeroFixture.h"

#include "actors/objects/Rope.h"
#include "core/SharedRuntime.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/models/AnimationPlayer.h"

#include <vector>

// The fixture under this file's name, which a filter by it finds.
class HeroObjectTest : public HeroTest {};

// Each field is read straight after spawning, before any update runs. The -1 values mark idle
// timers, headings and slots, so they are checked apart from fields that start at 0.
TEST_F(HeroObjectTest, SpawnedHeroStandsReadyWithHisSevenSlots) {
    Hero& h = hero();
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(h.pendingFightAction, -1);
    EXPECT_EQ(h.speedFactor, 256);
    EXPECT_EQ(h.attackMode, 1);
    EXPECT_EQ(h.spareWord, -1);
    EXPECT_EQ(h.turnTimer, -1);
    EXPECT_EQ(h.pushHeading, -1);
    EXPECT_EQ(h.maxJumpChain, 2);
    EXPECT_EQ(h.wallProbe[0], -1);
    EXPECT_EQ(h.lightColour[2], 255);
    EXPECT_EQ(h.classMask, -1);
    EXPECT_EQ(h.attachmentCount, kHeroAttachmentSlots);
    EXPECT_EQ(h.health, 300);
    EXPECT_EQ(h.itemCounts[0], 0);
    EXPECT_EQ(h.itemCounts[2], -1) << "the level gives him his sword";
    EXPECT_TRUE(h.ownsSword());
    // His own look draws his body alone.
    EXPECT_EQ(h.variant, 0);
    EXPECT_EQ(h.firstDrawnPart, 0);
    EXPECT_EQ(h.endDrawnPart, 1);
    ASSERT_NE(h.grapplingRope, nullptr);
    EXPECT_EQ(countedSize(h.grapplingRope->segments), 16);
    EXPECT_EQ(h.ropeAnchor, &h.grappleAnchor) << "the rope is fixed to the embedded anchor by default";
    EXPECT_EQ(h.grapplingRope->anchorObject, &h.grappleAnchor);
    EXPECT_EQ(h.grapplingRope->pushStrength, 0xE000);
    ASSERT_NE(h.swordTrail, nullptr);
    EXPECT_EQ(h.swordTrail->capacity, 10);
    EXPECT_EQ(h.swordTrail->duration, 1);
    EXPECT_EQ(h.swordTrail->fadeStart, 31);
    EXPECT_EQ(h.swordTrail->fadeEnd, 511);
    EXPECT_EQ(h.grappleAnchor.script, -1);
    // Every sword hangs hidden; the bag is shown only late in the game.
    for (int32_t slot = 0; slot < kHeroAttachmentSlots; slot++) EXPECT_EQ(h.attachmentBones[slot], -1) << slot;
}

// The swap happens inside setAnimation, so the test reads back the animation that really started
// instead of the id it asked for.
TEST_F(HeroObjectTest, SwordDrawnRemapsTheStandWalkAndRunAnimations) {
    struct Case {
        uint8_t drawn;
        int32_t asked, started;
    };
    // With the sword drawn, 1 and 444 both end at 105, 3 becomes 107 and 5 becomes 224. Animation
    // 7 has no entry in the swap and passes through, and with weaponDrawn at 0 every id asked for
    // here starts as it is.
    const Case cases[] = {{1, 444, 105}, {1, 1, 105}, {1, 3, 107}, {1, 5, 224}, {1, 7, 7},
                          {0, 444, 444}, {0, 5, 5}};
    for (const Case& c : cases) {
        hero().weaponDrawn = c.drawn;
        hero().setAnimation(c.asked, kPlayLoopForward);
        EXPECT_EQ(animationId(), c.started) << c.asked << " drawn " << int(c.drawn);
    }
}

TEST_F(HeroObjectTest, AnimationEndedClearsOnANewAnimationAnd394Freezes) {
    Hero& h = hero();
    h.setAnimation(5, kPlayLoopForward);
    // The flag is set by hand so that the next two calls show which of them clears it: asking
    // again for 5 must leave it, a change to 394 must not.
    h.animationEnded = 1;
    h.setAnimation(5, kPlayLoopForward);
    EXPECT_EQ(h.animationEnded, 1) << "the running animation is not a new one";
    h.setAnimation(394, kPlayLoopForward);
    EXPECT_EQ(h.animationEnded, 0);
    EXPECT_EQ(h.animationFrozen, 1);
    // The time is compared as well as the return value, because a frozen animation must neither
    // report progress nor creep forward.
    const int32_t t = h.animation->time;
    EXPECT_EQ(h.advanceAnimation(0, 0), 0);
    EXPECT_EQ(h.animation->time, t);
}

TEST_F(HeroObjectTest, GameSpeedActsTwiceOnHisAnimation) {
    struct Case {
        // The advance is timeStep * timeStep / 1706: 853 gives 426 after rounding down, and 3412
        // gives 6824. The speed factor, out of 256, counts only in the rows at 1706, where 128
        // halves the advance to 853. At 853 it changes nothing: 128 still gives 426, not 213.
        int32_t timeStep, speedFactor, advanced;
    };
    // Half speed advances a quarter; at normal speed the speed factor scales.
    const Case cases[] = {{1706, 256, 1706}, {853, 256, 426}, {853, 128, 426}, {1706, 128, 853}, {3412, 256, 6824}};
    SharedRuntime& rt = *gGame->sharedRuntime;
    for (const Case& c : cases) {
        rt.timeStep = c.timeStep;
        // The animation step starts equal to the time step, so the check at the end of the loop
        // notices if advanceAnimation leaves its own scaled step behind for the other users of the
        // shared runtime.
        rt.animationStep = c.timeStep;
        hero().speedFactor = c.speedFactor;
        hero().setAnimation(4, kPlayLoopForward);
        // Starting from 0 makes the time afterwards equal to the advance. The largest row, 6824,
        // stays short of an eight-frame animation's last frame at 7168, so no loop disturbs the
        // reading.
        hero().animation->time = 0;
        hero().advanceAnimation(0, 0);
        EXPECT_EQ(hero().animation->time, c.advanced) << c.timeStep << " " << c.speedFactor;
        EXPECT_EQ(rt.animationStep, c.timeStep) << "the step is set back";
    }
}

TEST_F(HeroObjectTest, SwitchKeepsTheTimeOnlyBeforeTheNewLastFrame) {
    struct Case {
        int32_t from, into, kept;
    };
    // Animation 2 has four frames (last at 3072), the others eight (7168).
    const Case cases[] = {{5120, 2, 0}, {3071, 2, 3071}, {3072, 2, 0}, {5120, 6, 5120}};
    // A frame lasts 1024, so the last of four begins at 3 * 1024 = 3072. The comparison is strict:
    // 3071 is kept, while 3072 already restarts the new animation at 0. Going from 5 into 6 keeps
    // 5120 because that is below 7168.
    for (const Case& c : cases) {
        hero().setAnimation(5, kPlayLoopForward);
        hero().animation->time = c.from;
        hero().switchAnimationKeepTime(c.into, kPlayLoopForward);
        EXPECT_EQ(animationId(), c.into);
        EXPECT_EQ(hero().animation->time, c.kept) << c.from << " into " << c.into;
    }
}

TEST_F(HeroObjectTest, BodyBoxIsShorterCrouchingAndCutBesideTheWall) {
    Hero& h = hero();
    AxisBox box;
    // In 16.16 metres the box reaches 0x4000, or 25 cm, to each side. It starts 48 cm above the
    // feet, so anything lower does not touch it. The top is at 1.8 m, or at 1.12 m in states 1 and
    // 2.
    for (int32_t s : {0, 1, 2, 3}) {
        h.state = s;
        h.collisionBox(box, 0x10000, 0x20000, 0x30000);
        EXPECT_EQ(box.minX, 0x10000 - 0x4000);
        EXPECT_EQ(box.maxY, 0x20000 + 0x4000);
        EXPECT_EQ(box.minZ, 0x30000 + 31457) << s;
        EXPECT_EQ(box.maxZ, 0x30000 + (s == 1 || s == 2 ? 73400 : 117964)) << s;
    }
    h.state = 0;
    struct Case {
        int32_t animation, facing;
        int32_t minX, maxX, minY, maxY;  // offsets from the centre
    };
    // The cut leaves a strip from about 9 cm to 25 cm on one side of the centre. Animations 251 to
    // 253 keep the +x side at facing 0, and the strip turns with him: +y at 1024, -x at 2048, -y
    // at 3072. Animations 254 to 256 keep the opposite side, and 250 leaves the box whole.
    const int32_t w = 0x4000, cut = 5899;
    const Case cases[] = {
        {251, 0, cut, w, -w, w},     {252, 1024, -w, w, cut, w},  {253, 2048, -w, -cut, -w, w},
        {251, 3072, -w, w, -w, -cut}, {254, 0, -w, -cut, -w, w},  {255, 1024, -w, w, -w, -cut},
        {256, 2048, cut, w, -w, w},   {254, 3072, -w, w, cut, w}, {250, 0, -w, w, -w, w},
    };
    for (const Case& c : cases) {
        h.setAnimation(c.animation, kPlayLoopForward);
        h.facing = c.facing;
        h.collisionBox(box, 0, 0, 0);
        EXPECT_EQ(box.minX, c.minX) << c.animation << " " << c.facing;
        EXPECT_EQ(box.maxX, c.maxX) << c.animation << " " << c.facing;
        EXPECT_EQ(box.minY, c.minY) << c.animation << " " << c.facing;
        EXPECT_EQ(box.maxY, c.maxY) << c.animation << " " << c.facing;
    }
}

TEST_F(HeroObjectTest, StandingNeedsRoomForTheBodyAndTheCarriedCrate) {
    CollisionBlock block = floorWorld();
    // A wall box from 1 m to 2 m on x, up to 3 m.
    block.boxes.push_back(CollisionBlock::Box{0x10000, 0x20000, -0x10000, 0x10000, 0, 0x30000, 0, {}});
    useWorld(block);
    Hero& h = hero();
    EXPECT_EQ(h.canStandAt(0, 0, 0), 1);
    // His centre is at 0xD000 and the half width is 0x4000, so the body reaches 0x11000, past the
    // wall's face at 0x10000. From 0 it ends at 0x4000 and is clear.
    EXPECT_EQ(h.canStandAt(0x10000 - 0x3000, 0, 0), 0) << "the body meets the wall";

    Prop* crate = place<Prop>(kListProps, 0, 0);
    // The class bit 0x80 is what makes the carried object count as a crate; the same prop is given
    // another bit further down.
    crate->classMask = 0x80;
    crate->localBox[0] = -20;
    crate->localBox[1] = 20;
    crate->localBox[2] = -20;
    crate->localBox[3] = 20;
    // The hand is 60 cm out and the crate reaches 20 cm either way, so it spans 40 to 80 cm. The
    // box is stretched back to his own position, which puts minX at 0 and leaves no gap between
    // body and crate. In height it runs from 1.2 m to 1.94 m.
    h.handPosition = Vec3{60, 0, 100};
    h.carriedObject = crate;
    h.facing = 0;
    AxisBox box;
    h.carriedObjectBox(box, 0, 0, 0);
    EXPECT_EQ(box.minX, 0) << "the range takes in the feet";
    EXPECT_EQ(box.maxX, (80 * 65536 / 100 * 4096) >> 12);
    EXPECT_EQ(box.minZ, 100 * 65536 / 100 + 13107);
    EXPECT_EQ(box.maxZ, 100 * 65536 / 100 + 61603);
    // Half a metre from the wall the body fits, the crate beside him does not.
    EXPECT_EQ(h.canStandAt(0x8000, 0, 0), 0);
    // For any other carried object the box shrinks to the very point asked about, so the same spot
    // is judged by the body alone.
    crate->classMask = 0x2;
    h.carriedObjectBox(box, 7, 8, 9);
    EXPECT_EQ(box.minX, 7);
    EXPECT_EQ(box.maxX, 7);
    EXPECT_EQ(box.maxZ, 9);
    EXPECT_EQ(h.canStandAt(0x8000, 0, 0), 1) << "only a crate counts";
    h.carriedObject = nullptr;
}

TEST_F(HeroObjectTest, GroundQueryFillsTheRecordOrAnswersTenMetresDown) {
    Hero& h = hero();
    EXPECT_EQ(h.groundHeightAt(0, 0, 0x20000), 0);
    EXPECT_EQ(h.groundRecord.kind, kHitTriangle);
    // The point lies beyond the edge of the floor. The answer is the fixed height -0xA0000, not
    // ten metres below the height asked from, which would be -0x80000. A caller tells a miss from
    // real ground by the record's kind, not by the height.
    EXPECT_EQ(h.groundHeightAt(30 * 65536, 0, 0x20000), -0xA0000);
    EXPECT_EQ(h.groundRecord.kind, kHitNone);
    EXPECT_EQ(h.groundRecord.triangle, nullptr);
}

TEST_F(HeroObjectTest, TheSwordOfTheUpgradeIsDrawnAndPutAway) {
    Hero& h = hero();
    for (int32_t upgrade : {0, 2, 3, 9}) {
        gGame->progress->weaponUpgrade = static_cast<uint8_t>(upgrade);
        // Slots 3 to 6 hold the swords. Upgrades 0, 2 and 3 choose slots 3, 5 and 6, and 9 is held
        // at the last slot, 6.
        const int32_t slot = 3 + std::min(upgrade, 3);
        h.sheatheWeapon();
        EXPECT_FALSE(h.isWeaponDrawn());
        // A sword other than the right one is shown first: slot 4 when slot 3 is due, otherwise
        // slot 3. Drawing must therefore hide the others, not just show its own.
        h.attachmentBones[3 + (slot == 3 ? 1 : 0)] = 1;
        h.drawWeapon();
        for (int32_t s = 3; s < 7; s++) EXPECT_EQ(h.attachmentBones[s], s == slot ? 1 : -1) << upgrade << " " << s;
        EXPECT_TRUE(h.isWeaponDrawn());
    }
    gGame->progress->weaponUpgrade = 0;
    h.sheatheWeapon();
    for (int32_t s = 3; s < 7; s++) EXPECT_EQ(h.attachmentBones[s], -1);
}

TEST_F(HeroObjectTest, MaximumHealthFollowsDifficultyAndHealthLevel) {
    struct Case {
        uint8_t difficulty;
        int32_t level, maximum, setTo, levelAfter;
    };
    // A health level is worth 60, 40 or 20 points at difficulty 0, 1 or 2, and difficulty 7 counts
    // like 2. Setting a maximum divides by that and rounds down: 130 gives levels 2, 3 and 6, and
    // 59 / 20 gives 2.
    const Case cases[] = {{0, 5, 300, 130, 2}, {1, 5, 200, 130, 3}, {2, 5, 100, 130, 6}, {7, 5, 100, 59, 2}};
    for (const Case& c : cases) {
        gGame->progress->difficulty = c.difficulty;
        gGame->progress->healthLevel = c.level;
        hero().health = 90;
        EXPECT_EQ(hero().maxHealth(), c.maximum) << int(c.difficulty);
        hero().setMaxHealth(c.setTo);
        EXPECT_EQ(gGame->progress->healthLevel, c.levelAfter) << int(c.difficulty);
        // The last row is the telling one: level 2 at 20 points makes a maximum of 40, and the 90
        // he has still stays.
        EXPECT_EQ(hero().health, 90) << "not lowered";
    }
}

TEST_F(HeroObjectTest, StandAnimationByHealthBlendingAndSword) {
    Hero& h = hero();
    struct Case {
        int32_t health;
        uint8_t drawn;
        uint32_t modeFlags;
        int32_t id, started;
    };
    // 60 is exactly 20 % of 300.
    const Case cases[] = {{57, 0, 0, 1, 444}, {57, 1, 0, 1, 105}, {60, 0, 0, 1, 1},      {57, 0, 0, 149, 149},
                          {57, 0, 0x4, 1, 220}, {300, 0, 0x4, 4, 220}, {300, 0, 0x4, 149, 149}};
    // Low health turns a request for 1 into 444, but only strictly below a fifth of the maximum,
    // so 60 still plays 1. With the sword drawn the result is 105. Flag 0x4 outranks low health
    // and gives 220 for both 1 and 4, while 149 is left alone in either case.
    for (const Case& c : cases) {
        h.health = c.health;
        h.weaponDrawn = c.drawn;
        h.modeFlags = c.modeFlags;
        // Another animation runs first, so a row cannot pass on what the row before it left
        // playing.
        h.setAnimation(7, kPlayLoopForward);
        h.playStandAnimation(c.id);
        EXPECT_EQ(animationId(), c.started) << c.health << " " << c.id;
    }
}

TEST_F(HeroObjectTest, OnASlopeTheStepAgainstTheNormalChoosesTheStand) {
    // A floor rising toward +x: steeper than 15 degrees.
    CollisionBlock block;
    block.addTriangle({-0x100000, -0x100000, -0x80000}, {0x100000, -0x100000, 0x80000}, {0x100000, 0x100000, 0x80000});
    useWorld(block);
    Hero& h = hero();
    // The point has to lie inside the single triangle, where x is greater than y; the fallback
    // height would mean that the query missed it.
    ASSERT_NE(h.groundHeightAt(0x40000, -0x40000, 0x100000), -0xA0000);
    h.standingGround = h.groundRecord;
    h.onGroundByte = 1;
    // The limit 63301 is the cosine of 15 degrees times 65536. This floor climbs 1 for every 2
    // along x, about 26.6 degrees, which puts normal.z near 58600.
    ASSERT_LT(h.standingGround.triangle->normal.z, 63301);
    ASSERT_LT(h.standingGround.triangle->normal.x, 0);
    // The normal leans toward -x: a step toward +x meets it (the product is
    // not positive), one toward -x does not.
    h.targetHeading = 1024;
    // The sign of the step times the normal decides. Here normal.x is negative, so the step (1,
    // 0), which climbs the rise, answers true and leads to animation 147; the opposite step leads
    // to 145.
    EXPECT_TRUE(h.isFacingDownhill(1, 0));
    h.playStandAnimation(1);
    EXPECT_EQ(animationId(), 147);
    h.targetHeading = 3072;
    EXPECT_FALSE(h.isFacingDownhill(-1, 0));
    h.playStandAnimation(1);
    EXPECT_EQ(animationId(), 145);
    EXPECT_TRUE(h.isFacingDownhill(0, 1)) << "a flat component counts as 0";
    // Off the ground the slope no longer matters, although the standing record still holds the
    // steep triangle.
    h.onGroundByte = 0;
    h.playStandAnimation(1);
    EXPECT_EQ(animationId(), 1);
}

TEST_F(HeroObjectTest, StatesChangeWithTheirSoundsAndTheFightStance) {
    Hero& h = hero();
    h.setState(HeroJump);
    EXPECT_EQ(lastSound(), 11);
    EXPECT_EQ(h.previousState, 0);
    h.setState(HeroHardLanding);
    EXPECT_EQ(lastSound(), 13);
    EXPECT_EQ(h.previousState, HeroJump);

    h.weaponDrawn = 0;
    // Without a drawn sword the call does not leave him in the hard landing: it puts him in the
    // plain stand.
    h.enterFightStance();
    EXPECT_EQ(h.state, HeroStand);
    h.weaponDrawn = 1;
    // The redraw flag is cleared first, so the 1 found afterwards comes from entering the stance.
    gGame->hud.hudRedraw = 0;
    h.enterFightStance();
    EXPECT_EQ(h.state, HeroFightStand);
    EXPECT_EQ(h.weapon, 2);
    EXPECT_TRUE(h.isWeaponDrawn());
    EXPECT_EQ(gGame->hud.hudRedraw, 1);
    EXPECT_TRUE(h.isInFightMode());
    // State 4 is a fight state only while the sword is drawn, whereas state 80 is one even without
    // it.
    h.state = 4;
    EXPECT_TRUE(h.isInFightMode());
    h.weaponDrawn = 0;
    EXPECT_FALSE(h.isInFightMode());
    h.state = 80;
    EXPECT_TRUE(h.isInFightMode());
}

TEST_F(HeroObjectTest, DrawingLendsHisTintAndKeepsTheMatrixStack) {
    Hero& h = hero();
    Surface surface;
    std::vector<uint16_t> pixels(400 * 240, 0);
    surface.setBuffer(pixels.data(), 400, 240);
    level().frameSurface = &surface;
    // The level and the hero get different tints, 10 and 200, so a tint that is not given back
    // would show.
    level().lightColour[0] = 10;
    h.lightColour[0] = 200;
    // Both drawing calls must pop whatever they push; a single level left over would shift
    // everything drawn afterwards.
    const int32_t depth = renderer->matrixStack.current;
    for (int32_t s : {0, 102}) {
        h.state = s;
        // The rope is switched on for both passes, so the drawing runs with it in state 0 and in
        // state 102.
        h.ropeActive = 1;
        h.render(*renderer);
        h.debugDraw(*renderer);
        EXPECT_EQ(renderer->matrixStack.current, depth);
        EXPECT_EQ(level().lightColour[0], 10) << "the level's tint comes back";
    }
    h.ropeActive = 0;
}
