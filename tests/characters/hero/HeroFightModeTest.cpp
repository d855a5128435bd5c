// The hero's frame in fight mode: the opponent search and the lock-on, the
// calm that puts the sword away, the draw and sheathe states, the catches,
// the swing sounds and the sword trail, the spacing of a pair and the fight
// states' root motion.
#include "graphics/effects/TrailEffect.h"
#include "graphics/scene/ModelObject.h"
#include "tests/characters/hero/HeroFightFixture.h"

namespace {

using HeroFightModeTest = HeroFightTest;

TEST_F(HeroFightModeTest, TheLockOnTakesOnlyTheGuardsItMayPull) {
    // The accepted distances begin at 223, with 222 already too near, and 801 is too far. Skill 2
    // still passes, skill 3 does not. The hero looks along 1024, which is +x, so each guard stands
    // straight ahead of him.
    const struct {
        const char* what;
        uint8_t areaFlag;
        int32_t kind, skill, distance, heroState;
        bool found;
    } cases[] = {
        {"a sword guard ahead", 1, kNpcSwordGuard, 2, 400, HeroStand, true},
        {"the area forbids it", 0, kNpcSwordGuard, 2, 400, HeroStand, false},
        {"a skill-3 guard", 1, kNpcSwordGuard, 3, 400, HeroStand, false},
        {"223 units away", 1, kNpcSwordGuard, 0, 223, HeroFightRun, true},
        {"nearer than 223", 1, kNpcSwordGuard, 0, 222, HeroStand, false},
        {"a provokable guard", 1, kNpcProvokableGuard, 0, 400, HeroWalk, true},
        {"a civilian", 1, kNpcCivilian, 0, 400, HeroStand, false},
        {"while jumping", 1, kNpcSwordGuard, 0, 400, HeroJump, false},
        {"beyond 800", 1, kNpcSwordGuard, 0, 801, HeroStand, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* guard = foe(c.distance, 0, c.kind, c.skill);
        Hero& h = hero();
        h.areaFlag = c.areaFlag;
        h.state = c.heroState;
        EXPECT_EQ(h.findLockOnTarget(), c.found ? guard : nullptr);
        // The guard leaves play after his row; otherwise an earlier one at 400 could answer for a
        // later row.
        guard->flags &= ~kEntityLive;
    }
}

TEST_F(HeroFightModeTest, TheOpponentSearchPrefersByKindAndState) {
    const struct {
        const char* what;
        std::vector<std::array<int32_t, 4>> foes;  // kind, skill, state, distance along +x
        int32_t winner;                            // index, -1 none
    } cases[] = {
        {"a skilled guard over a plain one", {{kNpcSwordGuard, 0, 1, 100}, {kNpcSwordGuard, 2, 1, 150}}, 1},
        {"the first among equals", {{kNpcSwordGuard, 1, 1, 150}, {kNpcSwordGuard, 1, 1, 100}}, 0},
        {"a provokable guard over a heavy one", {{kNpcHeavyFighter, 0, 1, 100}, {kNpcProvokableGuard, 0, 1, 150}}, 1},
        {"a downed foe over all", {{kNpcProvokableGuard, 0, 1, 100}, {kNpcSwordGuard, 0, kNpcDown, 150}}, 1},
        {"no civilian once a fighter was met", {{kNpcSwordGuard, 0, 1, 350}, {kNpcCivilian, 0, 1, 100}}, -1},
        {"a civilian met before the fighter", {{kNpcCivilian, 0, 1, 100}, {kNpcSwordGuard, 0, 1, 350}}, 0},
        {"a civilian alone", {{kNpcCivilian, 0, 1, 100}}, 0},
        {"a heavy fighter reaches 300", {{kNpcHeavyFighter, 0, 1, 300}}, 0},
        {"a guard beyond 200", {{kNpcSwordGuard, 0, 1, 201}}, -1},
        {"not one dying", {{kNpcSwordGuard, 0, kNpcDying, 100}}, -1},
        {"not a levelled fighter", {{kNpcLevelledFighter, 0, 1, 100}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Npc*> made;
        // The order of creation matters. A guard at 350 and a civilian at 100 give no opponent
        // when the guard comes first, and the civilian when he does. The guard is himself beyond
        // the reach of 200, yet meeting him rules out a civilian after him.
        for (const auto& f : c.foes) made.push_back(foe(f[3], 0, f[0], f[1], f[2]));
        EXPECT_EQ(hero().findOpponent(nullptr, -1, 4096), c.winner < 0 ? nullptr : made[c.winner]);
        for (Npc* n : made) n->flags &= ~kEntityLive;
    }
}

TEST_F(HeroFightModeTest, AfterFortyEightCalmFramesTheSwordGoesAway) {
    // The 49th calm frame sets weaponDrawSync to 1, and the tick after it turns that request into
    // HeroSheathe. In the pass with 48, the extra tick is just the 49th frame, so he is still in
    // the stance and the pass ends there.
    for (int32_t frames : {48, 49}) {
        SCOPED_TRACE(frames);
        fightStance();
        Hero& h = hero();
        // The count and the request must start from 0, or the second pass would inherit the calm
        // frames of the first.
        h.counterFrames = 0;
        h.weaponDrawSync = 0;
        for (int32_t i = 0; i < frames; i++) tick();
        EXPECT_EQ(h.weaponDrawSync, frames > 48 ? 1 : 0);
        EXPECT_EQ(h.state, HeroFightStand);
        tick();
        if (frames == 48) {
            EXPECT_EQ(h.state, HeroFightStand) << "a guard in combat nearby would keep it out";
            continue;
        }
        EXPECT_EQ(h.state, HeroSheathe);
        EXPECT_EQ(animationNow(), 100);
        EXPECT_EQ(h.weaponDrawn, 0);
        // The limit of 20 ticks keeps the test from hanging if the state does not end; the check
        // after the loop then fails.
        for (int32_t i = 0; i < 20 && h.state == HeroSheathe; i++) tick();
        EXPECT_EQ(h.state, HeroStand);
        EXPECT_FALSE(h.isWeaponDrawn());
        EXPECT_EQ(h.weapon, kNoItem);
        EXPECT_EQ(h.weaponDrawSync, 0);
    }
    // A guard of a fighting group near him keeps the count at 0.
    Npc* guard = npcAt(1400, 0, kControllerCombatGroup);
    fightStance();
    // At 48 one more calm frame would ask for the sword to go away. The guard at 1400 is near
    // enough to set the count back to 0 instead.
    hero().counterFrames = 48;
    tick();
    EXPECT_EQ(hero().counterFrames, 0);
    guard->controller = nullptr;
}

TEST_F(HeroFightModeTest, ASteepSlopeNotFacingDownhillSheathesTheSword) {
    const struct {
        const char* what;
        bool steep;
        int32_t heading;
        int32_t state;
    } cases[] = {
        {"uphill", true, 1024, HeroSheathe},
        {"downhill", true, 3072, HeroFightStand},
        {"flat", false, 1024, HeroFightStand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fightStance();
        Hero& h = hero();
        if (c.steep) standOnSlope();
        // fightStance turns him to 1024 in each row, so uphill and downhill differ in
        // targetHeading alone. The slope rises towards +x.
        h.targetHeading = c.heading;
        // A fresh calm count leaves the slope as the reason for the sheathing.
        h.counterFrames = 0;
        h.updateFightMode();
        EXPECT_EQ(h.state, c.state);
        if (c.state == HeroSheathe) {
            // The calm route plays animation 100, but here animation 1 is expected, with 121
            // stored in pendingFightAction.
            EXPECT_EQ(h.pendingFightAction, 121);
            EXPECT_EQ(h.weaponDrawn, 0);
            EXPECT_EQ(animationNow(), 1);
        }
    }
}

TEST_F(HeroFightModeTest, TheSwordTrailFollowsTheStrokes) {
    TrailEffect* trail = hero().swordTrail;
    ASSERT_NE(trail, nullptr);
    const struct {
        const char* what;
        bool drawn;
        int32_t state, animation;
        bool segment;
    } cases[] = {
        {"a stroke in fight mode", true, HeroFightFirstMove, 191, true},
        {"the second stroke", true, HeroFightFirstMove, 213, true},
        {"the fight stance", true, HeroFightStand, 105, false},
        {"a stroke's animation out of fight mode", false, HeroStand, 191, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hero& h = hero();
        // This has to come before the row's values: it sets weaponDrawn, state and animation
        // itself and would overwrite them.
        fightStance();
        h.weaponDrawn = c.drawn ? 1 : 0;
        h.state = c.state;
        h.setAnimation(c.animation, 17);
        // The trail needs fight mode and a stroke's animation together: the last row plays 191
        // without fight mode and gets none.
        EXPECT_EQ(h.isAttackAnimationPlaying(), c.segment);
        trail->reset();
        for (int32_t i = 0; i < 3; i++) {
            // A frame can move him on to another state or animation, so both are put back before
            // each of the three frames.
            h.state = c.state;
            h.setAnimation(c.animation, 17);
            frame();
            EXPECT_EQ(trail->active, c.segment ? 1 : 0);
            // The first frame lays the trail's first edge, each later one a segment.
            EXPECT_EQ(trail->liveSegments > 0, c.segment && i > 0);
        }
    }
}

TEST_F(HeroFightModeTest, TheSwordTrailRunsFromTheHandAlongTheBlade) {
    TrailEffect* trail = hero().swordTrail;
    ASSERT_NE(trail, nullptr);
    Hero& h = hero();
    fightStance();
    // Away from the origin, with a different value on each axis, a missing offset or a swapped
    // axis would show in the vertices.
    placeHero(worldToFixed(500), worldToFixed(-300), worldToFixed(40));
    h.facing = 1024;
    h.state = HeroFightFirstMove;
    h.setAnimation(191, 17);
    // After the reset the next frame lays the first edge at the start of the vertex array, so
    // vertex 0 is the hand's end and vertex 1 the blade's tip.
    trail->reset();
    frame();
    ASSERT_EQ(trail->active, 1);
    // The stroke's pose turns the hand half round his feet, his facing a
    // quarter more.
    const Vertex* v = trail->mesh->vertexArray();
    const Vec3 base{v[0].modelX, v[0].modelY, v[0].modelZ}, tip{v[1].modelX, v[1].modelY, v[1].modelZ};
    // The hand tag is (12, -25, 120). The half turn of the stroke makes it (-12, 25), and the
    // quarter turn of the facing, (x, y) to (-y, x), makes that (-25, -12). So x gains kHand[1]
    // and y loses kHand[0], while the height is untouched.
    EXPECT_EQ(base.x, h.x + kHand[1]);
    EXPECT_EQ(base.y, h.y - kHand[0]);
    EXPECT_EQ(base.z, h.z + kHand[2]);
    EXPECT_EQ(tip.x, h.x + kBladeTip[1]);
    EXPECT_EQ(tip.y, h.y - kBladeTip[0]);
    EXPECT_EQ(tip.z, h.z + kBladeTip[2]);
    // The drawn sword hangs at that hand.
    EXPECT_EQ(h.attachmentBones[kSwordSlot + gGame->progress->weaponUpgrade], 1);
}

TEST_F(HeroFightModeTest, TheSwordKeyInTheWalk) {
    Hero& h = hero();
    h.weapon = kItemSword;
    // With the sword away the key draws it: the walk turns into the draw.
    enter(HeroWalk, 3);
    standAt(0, 0, 0);
    h.modeFlags = kHeroWalkMode;
    tick(Button::PromptAction2, Button::Star);
    EXPECT_EQ(h.state, HeroDrawWalking);
    EXPECT_EQ(animationNow(), 359);
    EXPECT_EQ(h.weaponDrawn, 1);
    // weaponDrawSync carries the request: 2 asks for the draw, 1 for putting the sword away, and 0
    // means that nothing is pending.
    EXPECT_EQ(h.weaponDrawSync, 2);
    for (int32_t i = 0; i < 12 && h.state == HeroDrawWalking; i++) tick();
    EXPECT_TRUE(h.isWeaponDrawn());
    EXPECT_EQ(h.weaponDrawSync, 0) << "the draw takes the request";
    // A draw begun in the walk ends in HeroRangedAim with animation 101, whereas the standing draw
    // ends in HeroFightStand with 105.
    EXPECT_EQ(h.state, HeroRangedAim);
    EXPECT_EQ(animationNow(), 101);

    // Drawn, in the fight walk, the key asks for the sword to go away.
    fightStance();
    h.state = HeroFightWalk;
    h.weaponDrawSync = 0;
    // No frame follows here: the request is written while the buttons are read, and carrying it
    // out is left to a later frame.
    input(Button::PromptAction2 | Button::Star, Button::PromptAction2);
    EXPECT_EQ(h.weaponDrawSync, 1);
}

TEST_F(HeroFightModeTest, TheSwingSoundsFollowTheAnimationParameter) {
    gSoundEnabled = 1;
    // Each stroke's parameter runs linearly over 16 keys of 1024.
    const struct {
        int32_t animation, keyTime, sound;
    } cases[] = {
        {191, 0, -1},     {191, 8192, 34},  {191, 14000, -1},  // -444400 .. -444800: its window 444520..444651
        {193, 2048, 34},  {193, 11000, 9},  {193, 7000, -1},   // two windows
        {240, 3000, 34},  {240, 13000, 9},  {230, 8192, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animation << " " << c.keyTime);
        fightStance();
        Hero& h = hero();
        h.state = HeroFightFirstMove;
        h.pairedMove = 1;
        h.startSequence(c.animation, 213, -1, -1);
        // The 16 keys span 15 * 1024 = 15360. For 191 at 8192 the parameter is -444400 - 400 *
        // 8192 / 15360, about -444613, inside the window and so sound 34. At 14000 it is about
        // -444765, past the window, and no sound is asked for.
        h.animation->time = c.keyTime;
        h.animationEnded = 0;
        // Rows that expect silence compare with -1, so a sound left by the row before must be
        // wiped.
        gPendingSoundId.store(-1);
        h.updateFightMode();
        EXPECT_EQ(lastSound(), c.sound);
    }
}

TEST_F(HeroFightModeTest, TheFightStatesRootMotionFloorsEachProductAndStopsAtDrops) {
    const struct {
        const char* what;
        int32_t rootX, rootY, offsetX, offsetY, facing;
        int32_t vx, vy;
    } cases[] = {
        {"a whole unit", 16, 0, 0, 0, 0, 655, 0},
        {"less than a unit is floored away", 10, 0, 0, 0, 0, 0, 0},
        {"backwards floors down", -10, 0, 0, 0, 0, -655, 0},
        {"the pair offset counts 16 a unit", 0, 0, 3, 0, 0, 1966, 0},
        {"turned by the facing", 0, 32, 0, 0, 1024, -1310, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hero& h = hero();
        standAt(0, 0, 0);
        // 16 of the root's steps make a unit, and a unit is 65536 / 100 = 655 in velocity. The
        // floor comes before that conversion: 10 / 16 becomes 0, but -10 / 16 becomes -1 and so
        // -655. A pair offset of 3 is 48 steps, 3 units, 1966.
        h.rootSample = Vec3{c.rootX, c.rootY, 0};
        h.pairOffset[0] = c.offsetX;
        h.pairOffset[1] = c.offsetY;
        // Facing 1024 turns (0, 32) into (-32, 0), which is -2 units along x and a velocity of
        // -1310.
        h.facing = c.facing;
        // 77 is a marker for the vertical speed, which root motion must leave as it is.
        h.velocity[2] = 77;
        h.applyRootMotion();
        EXPECT_EQ(h.velocity[0], c.vx);
        EXPECT_EQ(h.velocity[1], c.vy);
        EXPECT_EQ(h.velocity[2], 77);
        // The offset is spent by the call, so the next frame does not apply it a second time.
        EXPECT_EQ(h.pairOffset[0], 0);
        EXPECT_EQ(h.rootMotionUsed, 1);
    }
    // On a floor that ends at x = 0.1 m, a step over the edge keeps only its y.
    useBoxes({}, 6554);  // 0.1 m
    Hero& h = hero();
    standAt(0, 0, 0);
    h.facing = 0;
    // 640 steps are 40 units, 0.4 m on each axis: past the edge at 0.1 m along x, but still over
    // the floor along y. The axes are judged apart, so he moves on along the edge instead of
    // stopping dead.
    h.rootSample = Vec3{16 * 40, 16 * 40, 0};
    h.applyRootMotion();
    EXPECT_EQ(h.velocity[0], 0) << "0.64 m or more below the feet";
    EXPECT_NE(h.velocity[1], 0);
}

TEST_F(HeroFightModeTest, ThePairKeepsTheDistanceOfItsStep) {
    // Steps 12 to 14 aim at 122 units and step 17 at 128. heroMoves picks the mover together with
    // the direction: with 0 the hero closes a gap and the foe opens one, with 1 it is the other
    // way round. The hero's 78 units become 51118 in 16.16 and come back as 77. The square of
    // 3000000 is 9 * 10^12, far beyond 32 bits.
    const struct {
        const char* what;
        int32_t step, distance, heroMoves, apply;
        int32_t heroX, foeX;
    } cases[] = {
        {"too far, the hero steps in", 12, 200, 0, 1, 77, 200},  // 78 units through 16.16 and back
        {"too far, the foe steps in", 13, 200, 1, 1, 0, 122},
        {"too close, the foe steps back", 14, 100, 0, 1, 0, 122},
        {"too close, the hero steps back", 17, 100, 1, 1, -28, 100},
        {"without apply nothing moves", 12, 200, 0, 0, 0, 200},
        {"a plain step keeps its distance", 1, 200, 0, 1, 0, 200},
        {"far beyond 32-bit squares", 12, 3000000, 0, 1, 2999877, 3000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* partner = foe(c.distance, 0);
        // The step, and with it the distance to keep, is read from the partner's pairedMove, not
        // from the hero's.
        partner->pairedMove = c.step;
        fightStance();
        Hero& h = hero();
        h.adjustFightSpacing(*partner, c.heroMoves, c.apply);
        EXPECT_EQ(h.x, c.heroX);
        EXPECT_EQ(fixedToWorld(h.physPosition.x), c.heroX);
        EXPECT_EQ(partner->x, c.foeX);
        // The correction goes straight into the positions. An offset left here would be added
        // again by the root motion.
        EXPECT_EQ(h.pairOffset[0], 0);
        EXPECT_EQ(partner->pairOffset[0], 0);
        partner->flags &= ~kEntityLive;
    }
}

TEST_F(HeroFightModeTest, FightStatesByTheirTable) {
    const struct {
        const char* what;
        int32_t state, animation;
        bool ended, onGround;
        int32_t time, pending, sync;
        int32_t nextState, nextAnimation;
    } cases[] = {
        {"the draw shows the sword", HeroDraw, 99, false, true, 6500, 0, 2, HeroDraw, 99},
        {"the draw ends in the stance", HeroDraw, 99, true, true, 0, 0, 0, HeroFightStand, 105},
        {"a pending knife puts the sword away", HeroSheathe, 100, false, true, 0, 105, 0, HeroStand, 1},
        {"the run's sheathe runs on", HeroSheathe, 224, true, true, 9300, 0, 0, HeroRun, 5},
        {"the fight run puts the sword away", HeroFightRun, 224, true, true, 0, 0, 1, HeroSheatheRunning, 358},
        {"the fight walk out of walk mode", HeroFightWalk, 107, false, true, 0, 0, 0, HeroFightRun, 224},
        {"the special fighter's next move", 67, 396, true, true, 0, 0, 0, 69, 402},
        {"step 18's hold heals, which breaks it", 62, 61, false, true, 0, 0, 0, HeroGuardBroken, 341},
        {"the countered reaction turns round", 66, 259, true, true, 0, 0, 0, HeroFightStand, 105},
        {"the draw while walking, in the air", HeroDrawWalking, 359, false, false, 0, 0, 0, HeroFall, 19},
        {"the fight run, in the air", HeroFightRun, 224, false, false, 0, 0, 0, HeroFall, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fightStance();
        Hero& h = hero();
        h.state = c.state;
        h.startSequence(c.animation, -1, -1, -1);
        h.animation->time = c.time;
        h.animationEnded = c.ended ? 1 : 0;
        h.onGroundByte = c.onGround ? 1 : 0;
        h.pendingFightAction = c.pending;
        h.weaponDrawSync = c.sync;
        h.stateTimer = 0;
        // fightStance has put the sword in his hand. It has to go away first, or the check for a
        // drawn sword below would pass without the draw doing anything.
        if (c.state == HeroDraw) h.sheatheWeapon();
        const int32_t healthBefore = h.health;
        // A single call per row, so each row shows one step of the table and not where a chain of
        // states ends.
        h.updateFightMode();
        EXPECT_EQ(h.state, c.nextState);
        EXPECT_EQ(animationNow(), c.nextAnimation);
        // At 6500, with the draw's animation still running, the sword must already be in his hand
        // and the request of 2 taken.
        if (c.state == HeroDraw && c.time > 6400) {
            EXPECT_TRUE(h.isWeaponDrawn());
            EXPECT_EQ(h.weaponDrawSync, 0);
        }
        if (c.pending == 105) {
            EXPECT_EQ(h.weapon, kItemKnives);
        }
        if (c.state == 62) {
            // The hold gives 10 health but not beyond the maximum, so a hero who starts at full
            // health gains nothing.
            EXPECT_EQ(h.health, std::min(healthBefore + 10, h.maxHealth())) << "the hold heals";
        }
    }
    // In the air over the floor nothing catches him and he falls; a beam
    // just below his feet catches him, and he balances on it.
    const int32_t beamTop = -metres(1) / 10;
    // The beam runs 1 m to either side along x, 0.1 m along y, and from 0.3 m to 0.1 m below his
    // feet. Without it this is the table's fight run in the air, which ends in HeroFall.
    useBoxes({boxOf(-metres(1), metres(1), -metres(1) / 10, metres(1) / 10, 3 * beamTop, beamTop, kBoxKindBeam)});
    fightStance();
    Hero& h = hero();
    h.state = HeroFightRun;
    h.onGroundByte = 0;
    h.updateFightMode();
    EXPECT_EQ(h.state, HeroBalance);
    EXPECT_EQ(animationNow(), 121);
    EXPECT_EQ(h.standingNode, worldBox(0));
    // He is moved from height 0 down onto the beam's top at -0.1 m, and standingNode must name
    // that beam.
    EXPECT_EQ(h.physPosition.z, beamTop);
    EXPECT_EQ(h.onGroundByte, 1);
}

TEST_F(HeroFightModeTest, OutOfFightModeTheSwordIsPutAway) {
    fightStance();
    Hero& h = hero();
    // The flag is cleared while the sword is still in his hand. updateFightMode has to bring the
    // hand into line with the flag, except in the shove.
    h.weaponDrawn = 0;
    h.state = HeroJump;
    h.updateFightMode();
    EXPECT_FALSE(h.isWeaponDrawn());
    EXPECT_EQ(h.weapon, kNoItem);
    // The first half took the sword from him, so the stance is set up again before the shove is
    // tried.
    fightStance();
    h.weaponDrawn = 0;
    h.state = HeroShove;
    h.updateFightMode();
    EXPECT_TRUE(h.isWeaponDrawn()) << "the shove keeps it";
}

TEST_F(HeroFightModeTest, TheStunEffectStandsOverHisHeadOrBehindHim) {
    // placeEffect moves an existing model, so the level's effect models have to be created first.
    ASSERT_EQ(level().createEffectModels(), 0);
    ModelObject* effect = level().weaponEffectModel;
    ASSERT_NE(effect, nullptr);
    Hero& h = hero();
    placeHero(worldToFixed(500), worldToFixed(-300), worldToFixed(40));
    h.facing = 1024;
    const int32_t z = h.z;
    const struct {
        int32_t state;
        bool placed;
        int32_t x, y, z;
    } cases[] = {
        {53, true, h.x, h.y, z + 180 - 10},
        {54, true, h.x - 70, h.y, z + 50},
        {HeroFightStand, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Zeros and a cleared flag make the last row tell: a state without the effect must leave
        // both alone, and a flag left from the row before would look like a new placement.
        effect->transform.m[9] = effect->transform.m[10] = effect->transform.m[11] = 0;
        effect->flags &= ~kSceneDirty;
        h.state = c.state;
        h.placeEffect(*renderer);
        // The matrix holds sixteenths of a unit. In state 53 the effect stands 170 units above his
        // position; in 54 it is 50 up and 70 behind him, which at facing 1024 means 70 less on x.
        EXPECT_EQ(effect->transform.m[9], c.x * 16);
        EXPECT_EQ(effect->transform.m[10], c.y * 16);
        EXPECT_EQ(effect->transform.m[11], c.z * 16);
        EXPECT_EQ((effect->flags & kSceneDirty) != 0, c.placed);
    }
}

}  // namespace
