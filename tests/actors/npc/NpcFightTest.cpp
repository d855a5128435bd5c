// The guards' side of the sword fight: the reach tests, the start of their
// paired moves against a hero on guard or not, the counters and the hit on
// the hero, the block and counter rolls, the fight states with their
// recoveries and clash sounds, the attack choice and the health bar.
#include "tests/characters/hero/HeroFightFixture.h"

#include "core/SharedRuntime.h"

namespace {

// Each test builds a guard beside the hero, sets both to a chosen point of the fight, calls one
// step of the guard's logic and checks the two sides together. `guard` resets the pair, `pairUp`
// puts them in the middle of a move without the checks of `startPairedMove`, and
// `combatUntilLeaving` runs whole states. The tables make a new guard for each case but share one
// hero, so whatever a case changes on him has to be set again.
class NpcFightTest : public HeroFightTest {
protected:
    // The fight's models again, with a guard body whose block (195) runs
    // across the guard's own clash window.
    void SetUp() override {
        // The base set-up comes first because the hero used at the end of this method has to exist
        // before he can be given a body from the new library.
        HeroFightTest::SetUp();
        SkeletalModelLayout blocking = foeBody();
        // The times are negative but the fields take unsigned values, so the casts wrap modulo
        // 2^32. Only animation 195 is changed; the rest of this body equals the ordinary foe body.
        blocking.animations[195].start = static_cast<uint32_t>(-437500);
        blocking.animations[195].end = static_cast<uint32_t>(-437900);
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : heroModelIds()) items.push_back({id, stillKeyframeModel()});
        items.push_back({kFightBody, writeSkeletalModel(fightBody())});
        items.push_back({kFoeBody, writeSkeletalModel(foeBody())});
        items.push_back({kKeyframeBody, animatedModel(4)});
        items.push_back({kBlockingBody, writeSkeletalModel(blocking)});
        for (uint16_t id : {uint16_t{54}, uint16_t{55}, uint16_t{170}}) items.push_back({id, animatedModel(5)});
        // The items are added by kind and not by number (54 comes after 504), so they are put in
        // ascending id order before the library is written.
        std::sort(items.begin(), items.end(),
                  [](const ObjectLibraryItem& a, const ObjectLibraryItem& b) { return a.id < b.id; });
        writeLibrary(items);
        // The new library let the hero's body go.
        ASSERT_EQ(hero().loadModel(kFightBody), 0);
        // The body was loaded afresh, so the hero gets a current animation here, before a test
        // asks which one is playing.
        hero().setAnimation(1, 17);
    }
    static constexpr uint16_t kBlockingBody = 504;

    // A sword guard at (100, 0) facing the hero in the fight stance, its sword drawn.
    Npc* guard(int32_t skill = 0, int32_t npcState = kNpcIdle) {
        // The stance, the cleared opponent and the full health undo what the last case of a table
        // left on the shared hero. A test that wants another hero state must therefore set it
        // after calling this.
        fightStance();
        hero().opponent = nullptr;
        hero().setHealth(hero().maxHealth());
        Npc* npc = foe(100, 0, kNpcSwordGuard, skill, npcState);
        // The flag and the visible sword are separate: `weaponDrawn` says the guard is armed,
        // `drawWeapon` shows the model. Both are set so that they agree at the start.
        npc->weaponDrawn = 1;
        npc->drawWeapon();
        return npc;
    }
    // Its animation one tick from its end.
    void nearEnd(Character& c) { c.animation->time = kLastFrameTime - 1; }
    // Runs the fight part of its think until the state leaves `from` (at most 60 ticks).
    int32_t combatUntilLeaving(Npc& npc, int32_t from) {
        // The result counts updates, so 0 means the guard was not in `from` at all, and 60 means
        // it left only on the last update or not at all. Callers compare the count with a lower
        // bound to tell a finished state from a stuck one.
        int32_t ticks = 0;
        while (npc.state == from && ticks < 60) npc.updateCombat(), ticks++;
        return ticks;
    }
    // The move running on both, the guard in a paired move and the hero in a state.
    void pairUp(Npc& npc, int32_t move, int32_t heroState) {
        Hero& h = hero();
        // Both sides must carry the same move number and point at each other, as they do after a
        // real start. The range, kind and state checks are passed over, so any move can be
        // combined with any hero state, and the hero's animation is left alone.
        npc.pairedMove = h.pairedMove = move;
        npc.state = kNpcPairedMove;
        npc.startSequenceFrom(pairedMoveRow(move).attacker.animations);
        npc.opponent = &h;
        h.opponent = &npc;
        h.state = heroState;
    }
};

TEST_F(NpcFightTest, MeleeRangeAndTheReachCircle) {
    // The height limit lies between 180 and 200, and the distance limit is exclusive: 249 is in
    // reach, 250 is not.
    const struct {
        const char* what;
        int32_t hx, hz;
        int32_t inRange;
    } cases[] = {
        {"200 away, 2 m higher", 200, 200, 0},
        {"200 away, 1.8 m higher", 200, 180, 1},
        {"249 away", 249, 0, 1},
        {"250 away", 250, 0, 0},
    };
    // The helper places the guard at x 100; moving it to the origin makes the hero's coordinates
    // equal to the distances in the table.
    Npc* npc = guard();
    npc->x = npc->y = 0;
    npc->z = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hero().x = c.hx;
        hero().y = 0;
        hero().z = c.hz;
        EXPECT_EQ(npc->isInMeleeRange(hero()), c.inRange);
    }
    // A wall between them blocks the reach.
    useBoxes({boxOf(metres(1), metres(1) + 6554, -metres(2), metres(2), 0, metres(3), 1)});
    // At 200 on level ground the hero would be in reach, as the 249 case shows, so only the wall,
    // which begins at 1 m, can make this 0.
    hero().x = 200;
    hero().z = 0;
    EXPECT_EQ(npc->isInMeleeRange(hero()), 0);

    // The strike's circle: half the reach less 12 ahead, radius half the reach and 12.
    useBoxes({});
    npc->heading = 1024;  // along +x
    // With a reach of 300 the centre is 300 / 2 - 12 = 138 ahead and the radius 150 + 12 = 162.
    // The circle thus ends at 138 + 162 = 300, which still hits, while 301 misses; (138, 162) lies
    // exactly on its side edge. In the fourth row the hero is inside the circle, 138 from its
    // centre, and is missed for his height of 181.
    const struct {
        int32_t hx, hy, hz, amount;
        int32_t hit;
    } strikes[] = {{300, 0, 0, 0, 1}, {301, 0, 0, 0, 0}, {138, 162, 0, 0, 1}, {0, 0, 181, 0, 0}, {100, 0, 0, -30, 1}};
    for (const auto& s : strikes) {
        SCOPED_TRACE(s.hx * 1000 + s.hy);
        hero().x = s.hx;
        hero().y = s.hy;
        hero().z = s.hz;
        // Health and state are put back before each strike, since an earlier hit may have changed
        // both.
        hero().setHealth(100);
        hero().state = HeroStand;
        EXPECT_EQ(npc->strikeHero(s.amount, kDamageHeavyStrike, 300), s.hit);
        // The amount is added to the health, so damage is negative: -30 leaves 70. A strike of 0
        // can still report a hit without changing the health.
        EXPECT_EQ(hero().health, 100 + s.amount);
    }
    // The hero stands where the last strike has just hit him, so his state alone refuses this one.
    hero().state = HeroDead;
    EXPECT_EQ(npc->strikeHero(-30, kDamageHeavyStrike, 300), 0);
}

TEST_F(NpcFightTest, MovesByStateAndKindAgainstAHeroOnGuardOrNot) {
    // The kind asked for and the move already running select the next move: kind 1 leads through
    // 1, 2 and 3, kind 2 opens with 4 and goes on to 5, or follows 1 with 6, 2 with 7 and 6 with
    // 8. A move of 0 means a refusal. Being on guard does not help against every move: 7, 8 and 17
    // put even an aiming or blocking hero in state 50.
    const struct {
        int32_t npcState, running, kind, move;
        int32_t heroState, heroAfter;
    } cases[] = {
        {kNpcIdle, 0, 1, 1, HeroRangedAim, 48},         {kNpcPairedMove, 1, 1, 2, 48, 48},
        {kNpcPairedMove, 2, 1, 3, HeroRangedAim, 48},   {kNpcFacing, 0, 2, 4, HeroRangedAim, 48},
        {kNpcPairedMove, 4, 2, 5, 48, 48},              {kNpcPairedMove, 1, 2, 6, HeroRangedAim, 48},
        {kNpcPairedMove, 2, 2, 7, HeroRangedAim, 50},   {kNpcPairedMove, 6, 2, 8, 48, 50},
        {kNpcIdle, 0, 4, 16, HeroFightStand, 50},       {kNpcIdle, 0, 5, 17, HeroRangedAim, 50},
        {kNpcIdle, 0, 1, 1, HeroFightStand, 50},        {kNpcPairedMove, 3, 1, 0, HeroFightStand, HeroFightStand},
        {kNpcIdle, 0, 3, 0, HeroFightStand, HeroFightStand}, {kNpcWalk, 0, 1, 0, HeroFightStand, HeroFightStand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.npcState << " after " << c.running << " kind " << c.kind);
        Npc* npc = guard(0, c.npcState);
        npc->pairedMove = c.running;
        // Set after `guard`, which puts the hero back in the fight stance.
        hero().state = c.heroState;
        // Cleared so that a matching number afterwards can only come from this call.
        hero().pairedMove = 0;
        EXPECT_EQ(npc->startPairedMove(c.kind), c.move != 0 ? 1 : 0);
        EXPECT_EQ(hero().state, c.heroAfter);
        if (c.move != 0) {
            // The expected animations are read from the move's own row, so this checks which row
            // was chosen and which side of it the hero plays, not the numbers in the table.
            const PairedMoveRow& row = pairedMoveRow(c.move);
            EXPECT_EQ(npc->state, kNpcPairedMove);
            EXPECT_EQ(npc->pairedMove, c.move);
            EXPECT_EQ(hero().pairedMove, c.move);
            EXPECT_EQ(animationOf(*npc), row.attacker.animations[0]);
            const int32_t heroFirst = c.heroAfter == 48 ? row.block.animations[0] : row.reaction.animations[0];
            // A negative entry names no animation, so there is nothing to compare.
            if (heroFirst >= 0) {
                EXPECT_EQ(animationNow(), heroFirst);
            }
            EXPECT_EQ(npc->opponent, &hero());
            EXPECT_EQ(hero().opponent, npc);
            EXPECT_EQ(hero().facing, bearingFromHero(*npc)) << "they face each other";
        } else {
            EXPECT_EQ(npc->state, c.npcState) << "a refused kind changes nothing";
            EXPECT_EQ(npc->opponent, nullptr);
        }
        // The next case puts its own guard at the same place, so this one is first marked as no
        // longer live.
        npc->flags &= ~kEntityLive;
    }
    // Out of melee range nothing starts.
    Npc* far = guard();
    // Kind 1 from idle is accepted in the table above, so the distance is the only reason for this
    // refusal.
    far->x = 400;
    EXPECT_EQ(far->startPairedMove(1), 0);
    EXPECT_EQ(far->state, kNpcIdle);
}

TEST_F(NpcFightTest, TheGrabIsReversedOnlyAgainstALesserGuard) {
    for (const int32_t skill : {1, 3}) {
        SCOPED_TRACE(skill);
        Npc* npc = guard(skill);
        pairUp(*npc, 17, HeroStaggered);
        // A low count lets the hero answer the move, a high one does not: the table in the next
        // test parries at 3 and takes the hit at 100. Both guards here face the same quick answer,
        // so their skill decides.
        hero().attackStepFrames = 1;
        // One call settles the move: against skill 1 the pair switches to move 18 with the roles
        // turned, against skill 3 move 17 stays and costs the hero 15.
        npc->updatePairedMove();
        if (skill == 1) {
            EXPECT_EQ(npc->pairedMove, 18);
            EXPECT_EQ(hero().pairedMove, 18);
            EXPECT_EQ(npc->state, kNpcHitReaction);
            EXPECT_EQ(animationOf(*npc), 449);
            EXPECT_EQ(hero().state, 46);
            EXPECT_EQ(animationNow(), 450);
        } else {
            EXPECT_EQ(npc->pairedMove, 17);
            EXPECT_EQ(hero().health, hero().maxHealth() - 15) << "the grab hits";
        }
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcFightTest, TheHitOnTheHeroAndHisCounters) {
    // Three things decide the outcome: the hero's state, his frame count and his attack mode. From
    // state 48 a count of 100 only blocks, while 3 lets mode 1 turn move 1 into 10, mode 2 turn
    // move 4 into 11 and, at grade 5, mode 3 turn move 6 into 19. From the staggered state a count
    // of 3 parries move 1 but not move 7. Move 1 costs 10, so a hero with 10 health falls at 0. An
    // animation of -1 is not checked.
    const struct {
        const char* what;
        int32_t move, heroState, heroHealth, frames, mode, grade;
        int32_t heroAfter, heroAnimation, healthAfter, npcState, moveAfter;
    } cases[] = {
        {"move 1 hits", 1, HeroStaggered, 100, 100, 1, 1, HeroStaggered, -1, 90, kNpcPairedMove, 1},
        {"move 1 kills: down with 207", 1, HeroStaggered, 10, 100, 1, 1, HeroKnockedDown, 207, 0, kNpcPairedMove, 1},
        {"move 7 knocks down", 7, HeroStaggered, 100, 100, 1, 1, HeroKnockedDown, 279, 50, kNpcPairedMove, 7},
        {"parried", 1, HeroStaggered, 100, 3, 1, 1, 48, 196, 100, kNpcPairedMove, 1},
        {"a parry of move 7 is none", 7, HeroStaggered, 100, 3, 1, 1, HeroKnockedDown, 279, 50, kNpcPairedMove, 7},
        {"a block", 1, 48, 100, 100, 1, 1, 48, -1, 100, kNpcPairedMove, 1},
        {"counter 1", 1, 48, 100, 3, 1, 1, 46, 229, 100, kNpcCountered, 10},
        {"counter 2", 4, 48, 100, 3, 2, 1, 46, 258, 100, kNpcHitReaction, 11},
        {"counter 3 at grade 5", 6, 48, 100, 3, 3, 5, 46, 451, 100, kNpcHitReaction, 19},
        {"counter 3 below grade 5", 6, 48, 100, 3, 3, 4, 48, -1, 100, kNpcPairedMove, 6},
        {"no counter on move 2", 2, 48, 100, 3, 1, 1, 48, -1, 100, kNpcPairedMove, 2},
        {"the hero's own counter hurts him not", 10, 52, 100, 100, 1, 1, 52, -1, 100, kNpcPairedMove, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = guard(0);
        pairUp(*npc, c.move, c.heroState);
        Hero& h = hero();
        h.setHealth(c.heroHealth);
        h.attackStepFrames = c.frames;
        h.attackMode = c.mode;
        h.abilityGrade = c.grade;
        // A known starting animation, so that 207, 196 or a counter's animation can only have been
        // set by the update below.
        h.setAnimation(1, 17);
        npc->comboStep = 5;  // no combo follows
        npc->updatePairedMove();
        EXPECT_EQ(h.state, c.heroAfter);
        if (c.heroAnimation >= 0) {
            EXPECT_EQ(animationNow(), c.heroAnimation);
        }
        EXPECT_EQ(h.health, c.healthAfter);
        EXPECT_EQ(npc->state, c.npcState);
        EXPECT_EQ(npc->pairedMove, c.moveAfter);
        EXPECT_EQ(h.pairedMove, c.moveAfter);
        if (c.moveAfter == 11) {
            EXPECT_EQ(h.pairFollowUp, 1);
        }
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcFightTest, BlockAndCounterRolls) {
    // The kind is looked at before the skill: levelled and heavy fighters succeed at skill 0, a
    // provokable guard fails at skill 3. Rows that must succeed whatever the draw use 999 and rows
    // that must fail whatever the draw use 0. The limits are exclusive: 99 succeeds and 100 fails,
    // 499 succeeds and 500 fails.
    const struct {
        const char* what;
        int32_t kind, skill, move, draw;
        int32_t result;
    } cases[] = {
        {"a levelled fighter always", kNpcLevelledFighter, 0, 3, 999, 1},
        {"a heavy fighter always", kNpcHeavyFighter, 0, 0, 999, 1},
        {"skill 0 on move 1", kNpcSwordGuard, 0, 1, 0, 0},
        {"skill 0 on move 4", kNpcSwordGuard, 0, 4, 0, 0},
        {"skill 2 blocks below 100", kNpcSwordGuard, 2, 1, 99, 1},
        {"skill 2 not at 100", kNpcSwordGuard, 2, 4, 100, 0},
        {"skill 1 counters below 100", kNpcSwordGuard, 1, 10, 99, 1},
        {"skill 3 counters 11 always", kNpcSwordGuard, 3, 11, 999, 1},
        {"move 19 needs skill 3", kNpcSwordGuard, 2, 19, 0, 0},
        {"skill 3 on move 19 below 500", kNpcSwordGuard, 3, 19, 499, 1},
        {"skill 3 on move 19 at 500", kNpcSwordGuard, 3, 19, 500, 0},
        {"other moves", kNpcSwordGuard, 3, 2, 0, 0},
        {"a provokable guard never", kNpcProvokableGuard, 3, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = foe(100, 0, c.kind, c.skill);
        npc->pairedMove = c.move;
        // Seeded right before the roll, after the guard is made, so that no other use of the
        // random numbers can take the chosen draw.
        gGame->randomSeed = seedForDraw(c.draw);
        EXPECT_EQ(npc->rollBlockOrCounter(), c.result);
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcFightTest, RecoveriesAfterCountersAndSweeps) {
    // A quick recovery goes straight to idle with the timer at 0; a slow one waits 60 in the
    // stunned or down state. Skill 2 escapes the daze of move 10 only on a draw above 300, so 301
    // recovers and 300 does not. `kEntityFightSwitch` gives even skill 0 the quick recovery.
    // Missing health comes before skill: a guard of skill 3 swept at 0 health dies.
    const struct {
        const char* what;
        int32_t state, move, skill, health, draw;
        uint32_t fightFlag;
        int32_t after, animation, timer;
    } cases[] = {
        {"countered by 10, skill 3", kNpcCountered, 10, 3, 100, 0, 0, kNpcIdle, 277, 0},
        {"countered by 10, skill 2 above 300", kNpcCountered, 10, 2, 100, 301, 0, kNpcIdle, 277, 0},
        {"countered by 10, skill 2 at 300", kNpcCountered, 10, 2, 100, 300, 0, kNpcStunned, 277, 60},
        {"countered by 11, skill 3", kNpcCountered, 11, 3, 100, 0, 0, kNpcStunned, 277, 60},
        {"countered, skill 0", kNpcCountered, 10, 0, 100, 0, 0, kNpcStunned, 277, 60},
        {"countered with the flag", kNpcCountered, 11, 0, 100, 0, kEntityFightSwitch, kNpcIdle, 277, 0},
        {"swept by 7, skill 3", kNpcSweptDown, 7, 3, 100, 0, 0, kNpcIdle, 272, 0},
        {"swept by 11, skill 3", kNpcSweptDown, 11, 3, 100, 0, 0, kNpcIdle, 272, 0},
        {"swept by 7, skill 2", kNpcSweptDown, 7, 2, 100, 0, 0, kNpcIdle, 272, 0},
        {"swept by 8, skill 2", kNpcSweptDown, 8, 2, 100, 0, 0, kNpcDown, 303, 60},
        {"swept, skill 0", kNpcSweptDown, 7, 0, 100, 0, 0, kNpcDown, 303, 60},
        {"swept with the flag", kNpcSweptDown, 8, 0, 100, 0, kEntityFightSwitch, kNpcIdle, 272, 0},
        {"swept without health", kNpcSweptDown, 7, 3, 0, 0, 0, kNpcDying, 227, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = guard(c.skill, c.state);
        npc->flags |= c.fightFlag;
        npc->pairedMove = c.move;
        npc->setHealth(c.health);
        npc->stateTimer = 0;
        // The sequence holds a single animation, so with `nearEnd` one update finishes it and
        // reaches the choice of the recovery.
        npc->startSequence(c.state == kNpcCountered ? 228 : 281, -1, -1, -1);
        nearEnd(*npc);
        gGame->randomSeed = seedForDraw(c.draw);
        npc->updateCombat();
        EXPECT_EQ(npc->state, c.after);
        EXPECT_EQ(animationOf(*npc), c.animation);
        EXPECT_EQ(npc->stateTimer, c.timer);
        npc->flags &= ~kEntityLive;
    }

    // Dazed and down count their ticks, then stand or die.
    const struct {
        int32_t state, health;
        int32_t after, animation;
    } waits[] = {{kNpcStunned, 100, kNpcIdle, 277}, {kNpcDown, 100, kNpcIdle, 272}, {kNpcDown, 0, kNpcDying, 227}};
    for (const auto& w : waits) {
        SCOPED_TRACE(w.state * 1000 + w.health);
        Npc* npc = guard(0, w.state);
        npc->setHealth(w.health);
        npc->stateTimer = 3;
        npc->setAnimation(303, 17);
        // A timer of 3 lasts until the fourth update. By the same count the 60 set by a real
        // recovery would outlast the helper's limit of 60 updates, so a short timer is used here.
        EXPECT_EQ(combatUntilLeaving(*npc, w.state), 4);
        EXPECT_EQ(npc->state, w.after);
        EXPECT_EQ(animationOf(*npc), w.animation);
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcFightTest, AMoveRunsToItsHitAndEndsUnlinked) {
    Npc* npc = guard(0);
    // Started the regular way, not with `pairUp`, so that the links removed at the end are those
    // the start itself made.
    ASSERT_EQ(npc->startPairedMove(1), 1);
    ASSERT_EQ(hero().state, HeroStaggered);
    hero().attackStepFrames = 100;  // no parry
    const int32_t full = hero().health;
    npc->comboStep = 5;
    // The clash sounds on the stroke's window, the hit as its second animation starts.
    bool clashed = false;
    int32_t ticks = 0;
    // Position 0 is the first animation of the sequence. The limit of 40 ends the loop if the
    // sequence never moves on, and the animation check below then fails.
    while (npc->sequencePos == 0 && ticks < 40) {
        // Emptied before every update so that a sound found afterwards belongs to that update;
        // `clashed` then remembers it across the loop.
        gPendingSoundId.store(-1);
        npc->updateCombat();
        clashed = clashed || gPendingSoundId.load() == 34;
        ticks++;
    }
    EXPECT_TRUE(clashed);
    EXPECT_EQ(animationOf(*npc), 213);
    EXPECT_EQ(hero().health, full - 10) << "move 1 at the middle difficulty's damage";
    // The hero is held in his reaction so that only the guard's sequence ends it.
    hero().state = HeroStaggered;
    EXPECT_LT(combatUntilLeaving(*npc, kNpcPairedMove), 40);
    EXPECT_EQ(npc->state, kNpcIdle);
    EXPECT_EQ(animationOf(*npc), 105);
    // Both links must go: one left behind would keep a fighter tied to a move that is over.
    EXPECT_EQ(npc->opponent, nullptr);
    EXPECT_EQ(hero().opponent, nullptr);

    // A blocking guard's clash.
    Npc* blocker = guard(0, kNpcBlocking);
    // The body is changed before the sequence starts, because animation 195 has to come from the
    // model whose times cross the clash window.
    ASSERT_EQ(blocker->loadModel(kBlockingBody), 0);
    ASSERT_EQ(blocker->createAttachmentSlots(4), 0);
    blocker->startSequence(195, -1, -1, -1);
    gPendingSoundId.store(-1);
    bool blocked = false;
    for (int32_t t = 0; t < kKeys && blocker->state == kNpcBlocking; t++) {
        blocker->updateCombat();
        blocked = blocked || gPendingSoundId.load() == 31;
    }
    EXPECT_TRUE(blocked);
    EXPECT_EQ(blocker->state, kNpcIdle);
    EXPECT_EQ(animationOf(*blocker), 101);
}

TEST_F(NpcFightTest, TheAttackChoiceAndTheCombo) {
    // Skill 1 grabs on a draw below 300, else opens with the sequence.
    const struct {
        // The skill sets the opening: move 1 for skills 0, 1 and 3, move 4 for skill 2, as its
        // kind is 2. Skill 3 draws 0 in both of its rows, so only the hero being on guard makes it
        // grab.
        const char* what;
        int32_t skill, draw;
        uint32_t flag;
        int32_t heroState, move;
    } cases[] = {
        {"skill 1 grabs", 1, 299, 0, HeroFightStand, 17},
        {"skill 1 opens", 1, 300, 0, HeroFightStand, 1},
        {"the flag never grabs", 1, 0, kEntityFightSwitch, HeroFightStand, 1},
        {"skill 3 grabs a hero on guard", 3, 0, 0, HeroRangedAim, 17},
        {"skill 3 opens on a fighting hero", 3, 0, 0, HeroFightStand, 1},
        {"skill 0 opens", 0, 0, 0, HeroFightStand, 1},
        {"skill 2 opens with kind 2", 2, 300, 0, HeroFightStand, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = guard(c.skill);
        npc->flags |= c.flag;
        hero().state = c.heroState;
        gGame->randomSeed = seedForDraw(c.draw);
        npc->chooseAttack();
        EXPECT_EQ(npc->pairedMove, c.move);
        // A grab counts as the first step just as an opening move does.
        EXPECT_EQ(npc->comboStep, 1);
        npc->flags &= ~kEntityLive;
    }
    // The sequence goes on: skill 3 plays 1, 2 and then 2 again only on a draw of 300 or less.
    Npc* npc = guard(3);
    hero().state = HeroFightStand;
    // The flag rules out the grab, so the opening is move 1 whatever the draw.
    npc->flags |= kEntityFightSwitch;
    npc->chooseAttack();
    ASSERT_EQ(npc->pairedMove, 1);
    hero().state = HeroStaggered;
    EXPECT_EQ(npc->continueCombo(), 1);
    // Kind 2 asked for while move 1 runs gives move 6, and asked for again while 6 runs gives 8,
    // the same chain as in the table of moves.
    EXPECT_EQ(npc->pairedMove, 6);
    gGame->randomSeed = seedForDraw(301);
    EXPECT_EQ(npc->continueCombo(), 0);
    // A refused draw does not use up the step, so the next call tries the same one again with the
    // new seed.
    EXPECT_EQ(npc->comboStep, 2);
    gGame->randomSeed = seedForDraw(300);
    EXPECT_EQ(npc->continueCombo(), 1);
    EXPECT_EQ(npc->pairedMove, 8);
    EXPECT_EQ(npc->continueCombo(), 0) << "the sequence ends";
    // A hero in a state no move starts from.
    hero().state = HeroJump;
    npc->comboStep = 0;
    npc->chooseAttack();
    // The step advances only when a move has really started; here it stays at 0.
    EXPECT_EQ(npc->comboStep, 0);
}

TEST_F(NpcFightTest, DrawingAndPuttingAwayTheSword) {
    Npc* npc = guard();
    // The helper hands over an armed guard, so both the flag and the visible sword are taken back
    // before the draw.
    npc->weaponDrawn = 0;
    npc->sheatheWeapon();
    npc->drawSword();
    EXPECT_EQ(npc->state, kNpcDrawingSword);
    EXPECT_EQ(animationOf(*npc), 99);
    EXPECT_EQ(gPendingSoundId.load(), 26);
    EXPECT_FALSE(npc->isWeaponDrawn()) << "shown only as the draw goes on";
    EXPECT_LT(combatUntilLeaving(*npc, kNpcDrawingSword), kKeys + 1);
    EXPECT_TRUE(npc->isWeaponDrawn());
    EXPECT_EQ(npc->state, kNpcIdle);

    npc->sheatheSword();
    EXPECT_EQ(npc->state, kNpcSheathingSword);
    // The flag falls as soon as the sheathing starts, whereas the sword is expected to be hidden
    // once the state has ended.
    EXPECT_EQ(npc->weaponDrawn, 0);
    EXPECT_LT(combatUntilLeaving(*npc, kNpcSheathingSword), kKeys + 1);
    EXPECT_FALSE(npc->isWeaponDrawn());
    EXPECT_EQ(animationOf(*npc), 1);

    // Only sword and provokable guards draw, and not on a beam.
    npc->classMask = kNpcLevelledFighter;
    npc->drawSword();
    EXPECT_EQ(npc->state, kNpcIdle);
    // The kind is put back so that the beam alone can refuse the draw.
    npc->classMask = kNpcSwordGuard;
    npc->onBeam = 1;
    npc->drawSword();
    EXPECT_EQ(npc->state, kNpcIdle);
    // Without health the sword only goes.
    npc->onBeam = 0;
    npc->weaponDrawn = 1;
    npc->drawWeapon();
    npc->setHealth(0);
    npc->sheatheSword();
    // No sheathing state is entered: at 0 health the sword is hidden within the call itself.
    EXPECT_EQ(npc->state, kNpcIdle);
    EXPECT_FALSE(npc->isWeaponDrawn());

    // Outside the fight the sword is hidden except while standing or moving.
    npc->setHealth(100);
    npc->drawWeapon();
    npc->state = kNpcJump;
    npc->updateCombat();
    EXPECT_FALSE(npc->isWeaponDrawn());
    // Only the flag is set, without `drawWeapon`, so the update itself has to show the sword
    // again.
    npc->weaponDrawn = 1;
    npc->state = kNpcWalk;
    npc->updateCombat();
    EXPECT_TRUE(npc->isWeaponDrawn()) << "drawn, it is shown again while walking";
}

TEST_F(NpcFightTest, PairedRootMotionAndTheStunEffect) {
    Npc* npc = foe(100, 0, kNpcHeavyFighter);
    npc->heading = 0;
    npc->state = kNpcHeavyReady;
    npc->setAnimation(1, 17);
    npc->rootTotal = Vec3{0, -50, 0};
    int32_t ex = 0, ey = 0;
    // The expected shift is worked out with the same rotation the entity uses, so the test does
    // not depend on which way heading 0 points. The check that it is not 0 keeps the later
    // comparisons from passing on no movement.
    Entity::rotateOffset(ex, ey, 0, 0, -50, kNormalSize);
    ASSERT_NE(ey, 0);
    // Starting values that match neither expected result, so the call has to write both.
    int32_t dx = 7, dy = 7;
    EXPECT_EQ(npc->applyPairedRootMotion(dx, dy), 1);
    EXPECT_EQ(dx, ex);
    EXPECT_EQ(dy, ey);
    // The shift is both applied to the position and handed back through `dx` and `dy`, which tells
    // the caller how much of the position is temporary.
    EXPECT_EQ(npc->y, ey) << "a temporary offset";
    // The position is put back by hand so that the second shift is again measured from 0.
    npc->x = 100;
    npc->y = 0;

    // Under animation 260 the shift comes from `rootSample` and not from `rootTotal`. The call
    // still returns 1 but reports an offset of 0, as nothing is left to take back.
    npc->setAnimation(260, 17);
    npc->rootSample = Vec3{0, -30, 0};
    Entity::rotateOffset(ex, ey, 0, 0, -30, kNormalSize);
    EXPECT_EQ(npc->applyPairedRootMotion(dx, dy), 1);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(npc->y, ey) << "moved for good";

    // The root sample is still set, so the idle state is what stops the movement: the result is 0
    // and y keeps its last value.
    npc->state = kNpcIdle;
    EXPECT_EQ(npc->applyPairedRootMotion(dx, dy), 0);
    EXPECT_EQ(npc->y, ey);
}

}  // namespace
