// The hero's attack steps, the opponent's block or hit, the hit's damage,
// the combo and the counter window.
#include "tests/characters/hero/HeroFightFixture.h"

namespace {

using HeroFightStepTest = HeroFightTest;

// Works in two passes. The first lets step 1 play out with no second press and counts the ticks
// until the guard's health drops. The second replays the step seven times, with the press one
// frame earlier each time. The count is what lets a press be placed relative to the hit, so both
// passes start step 1 through the same lambda.
TEST_F(HeroFightStepTest, ASecondStrikeChainsOnlyWhenPressedShortlyBeforeTheHit) {
    // A guard without its sword drawn takes step 1; the frames to its hit are counted first.
    auto startStep1 = [&] {
        Npc* guard = foe(100, 0);
        fightStance();
        // A pass that chained leaves pairedMove at 2 and the old guard as opponent. Both are
        // cleared so that the press starts step 1 afresh and does not continue a chain.
        hero().pairedMove = 0;
        hero().opponent = nullptr;
        tick(Button::Digit6);
        EXPECT_EQ(hero().pairedMove, 1);
        EXPECT_EQ(guard->state, kNpcHitReaction);
        return guard;
    };
    Npc* first = startStep1();
    // The limit of 40 ends the loop if the hit never comes, and the second assertion below then
    // stops the test.
    int32_t toHit = 0;
    while (first->health == 100 && toHit < 40) frame(), toHit++;
    // The loop further down presses at tick toHit - frames + 1 with frames up to 7. A hit sooner
    // than tick 7 would put that press at 0 or below, where it would never be sent.
    ASSERT_GE(toHit, 7);
    ASSERT_LT(toHit, 40);
    EXPECT_EQ(first->health, 80) << "step 1 hits for 15 + 5";
    EXPECT_EQ(hero().pairedMove, 1) << "no second press, no chain";
    first->flags &= ~kEntityLive;

    // The second press lives through `frames` frames up to and including the hit.
    for (int32_t frames = 1; frames <= 7; frames++) {
        SCOPED_TRACE(frames);
        Npc* guard = startStep1();
        // With a hit at tick 20, one frame presses on tick 20 itself, six frames on tick 15 and
        // seven on tick 14.
        const int32_t pressAt = toHit - frames + 1;
        // Exactly toHit ticks run and a single one carries the button, so the checks below see the
        // very tick on which the hit lands.
        for (int32_t t = 1; t <= toHit; t++) tick(t == pressAt ? ButtonMask{Button::Digit6} : ButtonMask{0});
        const bool chains = frames <= 6;
        // The health is the same with or without the chain: step 2 has started by now, but its own
        // damage has not been dealt.
        EXPECT_EQ(guard->health, 80);
        EXPECT_EQ(hero().pairedMove, chains ? 2 : 1);
        if (chains) {
            EXPECT_EQ(animationNow(), 192);
            EXPECT_EQ(guard->pairedMove, 2);
        }
        guard->flags &= ~kEntityLive;
    }
}

// Calls startAttackStep directly, without a button or a tick, so each row isolates the choice of
// step. Type 1 stands for Digit6 and type 2 for Digit9. The paths covered are 1 to 6 to 8, 2 to 3,
// 2 to 7, 4 to 5 and 5 to 9, some of them open only from a certain grade.
TEST_F(HeroFightStepTest, StepsByStateButtonAndGrade) {
    const struct {
        const char* what;
        // The value of after is the step already under way, 0 for none, and grade is the hero's
        // abilityGrade when the next one is asked for.
        int32_t state, after, type, grade;
        int32_t result, step;
    } cases[] = {
        {"Digit6 from the stance", HeroFightStand, 0, 1, 1, 1, 1},
        {"Digit9 from the stance", HeroFightStand, 0, 2, 1, 1, 4},
        {"Digit9 during step 4", HeroFightFirstMove, 4, 2, 1, 1, 5},
        {"Digit6 during step 2", HeroFightFirstMove, 2, 1, 1, 1, 3},
        {"step 3 ends the chain", HeroFightFirstMove, 3, 1, 5, 0, 3},
        {"1 to 6 below grade 3", HeroFightFirstMove, 1, 2, 2, 0, 1},
        {"1 to 6 from grade 3", HeroFightFirstMove, 1, 2, 3, 1, 6},
        {"2 to 7 below grade 2", HeroFightFirstMove, 2, 2, 1, 0, 2},
        {"2 to 7 from grade 2", HeroFightFirstMove, 2, 2, 2, 1, 7},
        {"5 to 9 below grade 4", HeroFightFirstMove, 5, 1, 3, 0, 5},
        {"5 to 9 from grade 4", HeroFightFirstMove, 5, 1, 4, 1, 9},
        {"6 to 8", HeroFightFirstMove, 6, 2, 3, 1, 8},
        {"type 3 never chains", HeroFightFirstMove, 1, 3, 5, 0, 1},
        {"the run starts step 1", HeroFightRun, 0, 1, 1, 1, 1},
        {"not from the guard", HeroRangedAim, 0, 1, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* guard = foe(100, 0);
        fightStance();
        Hero& h = hero();
        // The last case's guard, still within reach, is no opponent of this one.
        h.opponent = nullptr;
        h.state = c.state;
        h.pairedMove = c.after;
        h.abilityGrade = c.grade;
        EXPECT_EQ(h.startAttackStep(c.type, c.state == HeroFightStand), c.result);
        // A refusal must leave the running step alone, so in the rows with result 0 the expected
        // step equals after.
        EXPECT_EQ(h.pairedMove, c.step);
        if (c.result) {
            EXPECT_EQ(h.state, HeroFightFirstMove);
            // The expected animations come from the step's own row, which shows that hero and
            // guard play the two halves of the same pair.
            EXPECT_EQ(animationNow(), pairedMoveRow(c.step).attacker.animations[0]);
            EXPECT_EQ(h.opponent, guard);
            // The link has to run both ways: the hero holds the guard as opponent and the guard
            // holds the hero.
            EXPECT_EQ(guard->opponent, &h);
            EXPECT_EQ(guard->pairedMove, c.step);
            EXPECT_EQ(animationOf(*guard), pairedMoveRow(c.step).reaction.animations[0]);
        }
        guard->flags &= ~kEntityLive;
    }
}

// Only a countered or stunned foe is open to these attacks, and the button picks the step: Action
// and Digit5 give 14, Digit9 gives 13 and Digit6 gives 12. A distance of 150 is still accepted,
// while 160 is refused.
TEST_F(HeroFightStepTest, TheHeavyButtonAttacksOnlyACounteredFoeClose) {
    const struct {
        const char* what;
        bool present;
        int32_t state, distance, button;
        int32_t step;  // 0: refused
    } cases[] = {
        {"countered, close", true, kNpcCountered, 100, Button::Action, 14},
        {"stunned, close", true, kNpcStunned, 150, Button::Digit5, 14},
        {"stunned, Digit9", true, kNpcStunned, 100, Button::Digit9, 13},
        {"stunned, Digit6", true, kNpcStunned, 100, Button::Digit6, 12},
        {"stunned, too far", true, kNpcStunned, 160, Button::Action, 0},
        {"standing guard", true, kNpcIdle, 100, Button::Action, 0},
        {"nobody", false, kNpcIdle, 100, Button::Action, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* guard = c.present ? foe(c.distance, 0, kNpcSwordGuard, 0, c.state) : nullptr;
        fightStance();
        // Cleared before the press, so that the 0 expected in a refused row means that no step
        // started.
        hero().pairedMove = 0;
        tick(c.button);
        EXPECT_EQ(hero().pairedMove, c.step);
        EXPECT_EQ(hero().state == HeroFightFirstMove, c.step != 0);
        // The row with nobody present has no guard to retire, hence the check for null.
        if (guard) guard->flags &= ~kEntityLive;
    }
}

// The height limit is strict and works in both directions: a difference of 59 up or down is
// accepted, 60 is not. Digit9 at equal height shows that the button alone can refuse the finisher.
TEST_F(HeroFightStepTest, TheFinisherOnADownedFoeNeedsDigit6AndTheSameHeight) {
    const struct {
        int32_t dz, button, step;
    } cases[] = {
        {0, Button::Digit6, 15}, {59, Button::Digit6, 15}, {-59, Button::Digit6, 15},
        {60, Button::Digit6, 0}, {-60, Button::Digit6, 0}, {0, Button::Digit9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dz << " " << c.button);
        Npc* downed = foe(100, 0, kNpcSwordGuard, 0, kNpcKnockedDown);
        downed->stateTimer = 30;
        downed->z = c.dz;
        fightStance();
        hero().pairedMove = 0;
        tick(c.button);
        EXPECT_EQ(hero().pairedMove, c.step);
        if (c.step == 15) {
            // Step 15 also sets the follow-up mark, and the two fighters play matching animations,
            // 243 for the hero and 246 for the foe.
            EXPECT_EQ(hero().pairFollowUp, 1);
            EXPECT_EQ(animationNow(), 243);
            EXPECT_EQ(animationOf(*downed), 246);
        }
        downed->flags &= ~kEntityLive;
    }
}

using HeroFightHitTest = HeroFightTest;

// A guard blocks when the random draw is below a limit chosen by difficulty and skill. The rows
// sit on both sides of such limits: at difficulty 0 and skill 3 the limit is 500, so 499 blocks
// and 500 does not. Without a drawn sword even a draw of 0 fails to block.
TEST_F(HeroFightHitTest, AGuardWithItsSwordDrawnBlocksByTheTable) {
    const struct {
        int32_t difficulty, skill, draw;
        bool sword, blocks;
    } cases[] = {
        {0, 3, 499, true, true},   {0, 3, 500, true, false},  {2, 3, 799, true, true},
        {2, 3, 800, true, false},  {0, 3, 0, false, false},   {1, 0, 199, true, true},
        {1, 0, 200, true, false},  {9, 3, 799, true, true},   // a difficulty past the table takes its last row
        {0, 7, 999, true, true},   {0, -4, 99, true, true},   // skills past either end take the end columns
        {0, -4, 100, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.skill << " " << c.draw);
        gGame->progress->difficulty = static_cast<uint8_t>(c.difficulty);
        Npc* guard = foe(100, 0, kNpcSwordGuard, c.skill);
        if (c.sword) drawSword(*guard);
        fightStance();
        // Seeded last, directly before the step, so that nothing in the setup can use up the
        // chosen draw.
        gGame->randomSeed = seedForDraw(c.draw);
        // The step starts and returns 1 whether or not it is blocked; the difference shows only in
        // the guard's state and animation.
        ASSERT_EQ(hero().startAttackStep(1, 1), 1);
        EXPECT_EQ(guard->state, c.blocks ? kNpcBlocking : kNpcHitReaction);
        EXPECT_EQ(animationOf(*guard), c.blocks ? 195 : 201);
        guard->flags &= ~kEntityLive;
    }
}

// Skill 3, a drawn sword and a draw of 0 would block step 1, as the table test above shows. Step 7
// still lands, so the refusal to block comes from the step itself.
TEST_F(HeroFightHitTest, StepsWithoutABlockAreNeverBlocked) {
    Npc* guard = foe(100, 0, kNpcSwordGuard, 3);
    drawSword(*guard);
    fightStance();
    Hero& h = hero();
    h.state = HeroFightFirstMove;
    h.pairedMove = 2;
    // Step 2 leads to step 7 only from grade 2 on; with less the call would return 0 and the
    // assertion below would stop the test.
    h.abilityGrade = 2;
    gGame->randomSeed = seedForDraw(0);
    ASSERT_EQ(h.startAttackStep(2, 0), 1);
    EXPECT_EQ(h.pairedMove, 7);
    EXPECT_EQ(guard->state, kNpcHitReaction);
    EXPECT_EQ(animationOf(*guard), 242);
}

// Reads the damage off as the loss from 1000 health. The largest loss here is 325, so no row kills
// its guard and cuts the result short.
TEST_F(HeroFightHitTest, TheHitTakesTheDamageOfDifficultyStepAndUpgrade) {
    const struct {
        int32_t difficulty, upgrade, step, skill, damage;
    } cases[] = {
        {0, 3, 1, 0, 40},   {0, 0, 1, 0, 20},   {1, 2, 4, 0, 45},   {2, 0, 5, 0, 30},
        {2, 3, 12, 2, 50},  {0, 3, 12, 0, 325}, {9, 9, 1, 0, 25},   // past the tables: their last rows
        {0, 0, 10, 0, 0},   {0, 0, 19, 0, 0},   // the counters hurt nobody
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.upgrade << " " << c.step);
        gGame->progress->difficulty = static_cast<uint8_t>(c.difficulty);
        gGame->progress->weaponUpgrade = static_cast<uint8_t>(c.upgrade);
        // The guard has to be in its hit reaction: one that merely stands idle loses nothing, as
        // the next test shows.
        Npc* guard = landStep(c.step, kNpcSwordGuard, c.skill, kNpcHitReaction, 1000);
        EXPECT_EQ(guard->health, 1000 - c.damage);
        guard->flags &= ~kEntityLive;
    }
}

// Animation 1 in the expected column means that the hit started no new one. Step 8 sweeps its
// target down without killing it, from 500 to 425. In the last row a downed foe with 10 health
// ends at exactly 0, so health does not go negative.
TEST_F(HeroFightHitTest, AFatalHitPlaysTheStepsDeathAndKindsThatStandTheSwordTakeNothing) {
    const struct {
        const char* what;
        int32_t kind, state, health, step;
        int32_t npcState, animation, healthAfter;
    } cases[] = {
        {"killed by step 1", kNpcSwordGuard, kNpcHitReaction, 20, 1, kNpcFatal, 207, 0},
        {"swept by step 8", kNpcSwordGuard, kNpcHitReaction, 500, 8, kNpcSweptDown, 281, 425},
        {"lives through step 1", kNpcSwordGuard, kNpcHitReaction, 500, 1, kNpcHitReaction, 1, 480},
        {"a heavy fighter", kNpcHeavyFighter, kNpcHitReaction, 500, 1, kNpcHitReaction, 1, 500},
        {"not reacting", kNpcSwordGuard, kNpcIdle, 500, 1, kNpcIdle, 1, 500},
        {"downed", kNpcSwordGuard, kNpcKnockedDown, 10, 15, kNpcFatal, 303, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* guard = landStep(c.step, c.kind, 0, c.state, c.health);
        EXPECT_EQ(guard->state, c.npcState);
        EXPECT_EQ(animationOf(*guard), c.animation);
        EXPECT_EQ(guard->health, c.healthAfter);
        guard->flags &= ~kEntityLive;
    }
}

// Step 1 deals more than the 10 health left here, but striking the civilian also alerts its
// controller, and the hero has no opponent once the update is over. The update must notice this
// before it writes a death to the civilian, and return the hero to his stance.
TEST_F(HeroFightHitTest, AnOpponentLostToItsOwnScriptEndsTheStepSafely) {
    Npc* civilian = foe(100, 0, kNpcCivilian, 0, kNpcHitReaction);
    civilian->setHealth(10);
    RemovingAreaController area(hero());
    area.mode = kAreaGatheredAll;
    civilian->controller = &area;
    Hero& h = hero();
    h.state = HeroFightFirstMove;
    h.pairedMove = 1;
    h.opponent = civilian;
    h.updateOpponent();
    EXPECT_EQ(area.mode, kAreaDispersed) << "the struck civilian's crowd disperses";
    EXPECT_EQ(h.opponent, nullptr);
    EXPECT_EQ(h.state, HeroFightStand);
    EXPECT_EQ(animationNow(), 105);
    EXPECT_EQ(civilian->state, kNpcHitReaction) << "the lost opponent is left alone";
    // The controller is a local of this test, so the civilian must let go of it before it is
    // destroyed.
    civilian->controller = nullptr;
}

// No opponent is set, so the update takes the path of a strike that meets nobody. The two jars lie
// at equal distances on opposite sides, which shows that direction and not just reach decides
// which one breaks.
TEST_F(HeroFightHitTest, ASwingAtTheAirChainsAndBreaksAJarAhead) {
    Prop* jar = place<Prop>(kListProps, 100, 0);
    jar->classMask = kPropJar;
    Prop* behind = place<Prop>(kListProps, -100, 0);
    behind->classMask = kPropJar;
    Hero& h = hero();
    fightStance();
    h.state = HeroFightFirstMove;
    h.pairedMove = 1;
    // These two fields together stand for a second press made shortly before.
    h.attackMode = 1;
    h.attackStepFrames = 3;
    h.updateOpponent();
    EXPECT_EQ(jar->brokenPart, 1);
    EXPECT_EQ(behind->brokenPart, 0);
    EXPECT_EQ(h.pairedMove, 2) << "a buffered strike chains at once";
}

// Asks the window directly, with the frame count set by hand. Against step 1 it spans frames 0 to
// 6, against step 17 only frames 1 and 2. The last two rows use frames that would pass for a sword
// guard, so there it is the kind that refuses.
TEST_F(HeroFightHitTest, TheCounterWindow) {
    const struct {
        int32_t kind, step, frames, answer;
    } cases[] = {
        {kNpcSwordGuard, 1, 0, 1},     {kNpcSwordGuard, 1, 6, 1},     {kNpcSwordGuard, 1, 7, 0},
        {kNpcSwordGuard, 17, 0, 0},    {kNpcSwordGuard, 17, 1, 1},    {kNpcSwordGuard, 17, 2, 1},
        {kNpcSwordGuard, 17, 3, 0},    {kNpcHeavyFighter, 1, 0, 0},   {kNpcLevelledFighter, 17, 1, 0},
    };
    for (const auto& c : cases) {
        Npc* guard = foe(100, 0, c.kind);
        Hero& h = hero();
        h.opponent = guard;
        h.pairedMove = c.step;
        h.attackStepFrames = c.frames;
        EXPECT_EQ(h.isInCounterWindow(), c.answer) << c.kind << " " << c.step << " " << c.frames;
        guard->flags &= ~kEntityLive;
    }
}

// Type 2 within reach makes this fighter throw the hero, and his health picks the throw: 50 gives
// state 88, 40 gives state 94. From 200 away, or with type 1, he stays in state 86 and only the
// pair's step and opponent are recorded.
TEST_F(HeroFightHitTest, TheSpecialFighterThrowsByHisHealth) {
    const struct {
        int32_t health, distance, type;
        int32_t npcState, heroState, heroAnimation;
    } cases[] = {
        {50, 150, 2, 88, 67, 396},
        {40, 150, 2, 94, 71, 406},
        {50, 200, 2, 86, HeroFightStand, 105},  // too far: only the pair's step is set
        {50, 150, 1, 86, HeroFightStand, 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " " << c.distance << " " << c.type);
        Npc* special = foe(c.distance, 0, kNpcSpecialFighter, 0, 86);
        special->setHealth(c.health);
        fightStance();
        // The result is 0 even when a throw begins, because the hero has not started an attack
        // step of his own.
        EXPECT_EQ(hero().startAttackStep(c.type, 1), 0);
        EXPECT_EQ(special->state, c.npcState);
        EXPECT_EQ(hero().state, c.heroState);
        EXPECT_EQ(animationNow(), c.heroAnimation);
        if (c.npcState != 86) {
            // Placed at tag 8 of the throw's first pose, turned along its x axis.
            EXPECT_EQ(hero().physPosition.x, worldToFixed(c.distance - tagY(8)));
            EXPECT_EQ(hero().targetHeading, 2048);
        } else {
            EXPECT_EQ(special->pairedMove, c.type == 1 ? 1 : 4);
            EXPECT_EQ(special->opponent, &hero());
        }
        special->flags &= ~kEntityLive;
        hero().opponent = nullptr;
        // A throw moves the hero, and the next row's distance is measured from the origin, so he
        // is put back there.
        standAt(0, 0, 0);
    }
}

// The grab moves the hero and not the charging fighter: from the origin to 100, which is 300 less
// the 200 units kept between them. The fighter's heading of 3072 and the hero's 1024 are opposite,
// so they end face to face.
TEST_F(HeroFightHitTest, TheHeavyFightersChargeIsCaughtFromTheFront) {
    Npc* heavy = foe(300, 0, kNpcHeavyFighter, 0, kNpcHeavyCharge);
    heavy->strikesLeft = 3;
    heavy->heading = 3072;  // toward the hero
    fightStance();
    EXPECT_EQ(hero().startAttackStep(2, 1), 1);
    EXPECT_EQ(hero().state, HeroPairedGrab);
    EXPECT_EQ(animationNow(), 270);
    EXPECT_EQ(heavy->state, kNpcHeavyCountered);
    EXPECT_EQ(animationOf(*heavy), 271);
    EXPECT_EQ(hero().physPosition.x, worldToFixed(100)) << "200 units in front of him";
    EXPECT_EQ(hero().facing, 1024);
}

TEST_F(HeroFightHitTest, AGrapplerReachingOutIsThrown) {
    Npc* grappler = foe(150, 0, kNpcSwordGuard, 0, 46);
    // The fixture's list owns the controller and the grappler only borrows it, so the pointer is
    // cleared again at the end.
    controllers.push_back(std::make_unique<KindController>(kControllerGrapple));
    grappler->controller = controllers.back().get();
    fightStance();
    EXPECT_EQ(hero().startAttackStep(2, 1), 1);
    EXPECT_EQ(hero().state, HeroCounterStep);
    EXPECT_EQ(animationNow(), 318);
    EXPECT_EQ(grappler->state, 51);
    EXPECT_EQ(animationOf(*grappler), 320);
    // The hero's place is measured back from the grappler at 150 by the offset of tag 12, so that
    // the two poses meet.
    EXPECT_EQ(hero().physPosition.x, worldToFixed(150 - tagY(12)));
    grappler->controller = nullptr;
}

}  // namespace
