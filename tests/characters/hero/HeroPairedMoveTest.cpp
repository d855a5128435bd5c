// The paired moves: the step tables and the hero's placement at a tag of
// his partner's skeleton.
#include "tests/characters/hero/HeroFightFixture.h"

namespace {

using HeroPairedMoveTest = HeroFightTest;

// A sequence is empty only if every slot is -1; a single animation id anywhere makes it count as
// filled.
bool isEmpty(const PairedMove& m) {
    for (int32_t id : m.animations)
        if (id != -1) return false;
    return true;
}

TEST(HeroPairedMoveTableTest, ColumnsThatStayEmpty) {
    for (int32_t step = 0; step < kPairedMoveSteps; step++) {
        SCOPED_TRACE(step);
        const PairedMoveRow& row = pairedMoveRow(step);
        // Block sequences therefore exist for steps 1 to 6 and for 13 alone. Step 16 is the odd
        // one: it has an attacker's sequence but no reaction to go with it.
        const bool noBlock = step == 0 || (step >= 7 && step <= 12) || step >= 14;
        EXPECT_EQ(isEmpty(row.block), noBlock) << "a guard never blocks the steps without a block sequence";
        EXPECT_EQ(isEmpty(row.reaction), step == 0 || step == 16);
        EXPECT_EQ(isEmpty(row.attacker), step == 0);
    }
    EXPECT_EQ(pairedMoveRow(15).attacker.animations[0], 243);
    EXPECT_EQ(pairedMoveRow(15).reaction.animations[0], 246);
    EXPECT_EQ(pairedMoveRow(15).attacker.animations[1], -1) << "step 15 is a one-animation pair";
    EXPECT_EQ(pairedMoveRow(13).block.animations[0], 447);
    // Both ends are tried, -1 below the first step and 20 just past the last, so callers may pass
    // a step without checking its range.
    EXPECT_TRUE(isEmpty(pairedMoveRow(-1).attacker)) << "a step outside the table is the empty row";
    EXPECT_TRUE(isEmpty(pairedMoveRow(20).reaction));
}

TEST(HeroPairedMoveTableTest, DeathAnimationsReadFromTheTable) {
    // Steps 0, 16 and 18 hold 0, which is also the answer for a step outside the table, so 0 does
    // not tell the two apart.
    const int32_t expected[kPairedMoveSteps] = {0,   207, 208, 207, 207, 208, 208, 279, 281, 433,
                                                207, 257, 287, 290, 293, 303, 0,   448, 0,   454};
    for (int32_t step = 0; step < kPairedMoveSteps; step++) {
        // The lookup function and the row's own field must agree, since a caller may use either.
        EXPECT_EQ(pairedDeathAnimation(step), expected[step]) << step;
        EXPECT_EQ(pairedMoveRow(step).deathAnimation, expected[step]) << step;
    }
    EXPECT_EQ(pairedDeathAnimation(-5), 0);
    EXPECT_EQ(pairedDeathAnimation(1000), 0);
}

TEST_F(HeroPairedMoveTest, TheHeroStandsAtTheTagOfThePartnersStartPose) {
    // A full turn is 4096, so each row turns the tag's offset by another quarter: (x, y) becomes
    // (-y, x) at 1024, (-x, -y) at 2048 and (y, -x) at 3072.
    const struct {
        int32_t heading;
        int32_t tag;
        int32_t dx, dy;  // the tag's offset turned by the heading
    } cases[] = {
        {0, 8, tagX(8), tagY(8)},
        {1024, 8, -tagY(8), tagX(8)},
        {2048, 12, -tagX(12), -tagY(12)},
        {3072, 16, tagY(16), -tagX(16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        Npc* partner = foe(300, 200);
        partner->heading = c.heading;
        partner->setAnimation(399, 17);
        // Half-way the root has turned a quarter: the tag stands elsewhere.
        partner->animation->time = 8 * 1024;
        // The tag is taken from the start pose although the partner is half-way through his
        // animation. The record saved here proves that reading that pose leaves his animation,
        // phase and root motion as they were.
        const AnimationStateRecord before = partner->animation->stateRecord();
        Hero& h = hero();
        const int32_t z = h.physPosition.z;
        const int32_t answer = h.alignToPartnerBone(partner, c.tag);
        EXPECT_EQ(h.physPosition.x, worldToFixed(300 + c.dx));
        EXPECT_EQ(h.physPosition.y, worldToFixed(200 + c.dy));
        EXPECT_EQ(h.physPosition.z, z) << "the height is left";
        // At heading 3072 the answer is 4096 and not 0, so a caller that needs a heading within
        // one turn has to wrap it.
        EXPECT_EQ(answer, c.heading + 1024) << "the tag's x axis, not reduced";
        const AnimationStateRecord after = partner->animation->stateRecord();
        EXPECT_EQ(partner->animation->time, 8 * 1024) << "the partner's own time is unchanged";
        EXPECT_EQ(after.animationId, before.animationId);
        EXPECT_EQ(after.flagsAndPhase, before.flagsAndPhase);
        EXPECT_EQ(after.rootMotion, before.rootMotion);
    }
}

TEST_F(HeroPairedMoveTest, WithoutTheTagTheHeroStaysAndKeepsHisHeading) {
    Npc* tagged = foe(300, 0);
    Npc* keyframed = foe(300, 100);
    // Loading another body replaces the skeleton the foe came with, leaving a partner who has a
    // model but no tags to stand at.
    ASSERT_EQ(keyframed->loadModel(kKeyframeBody), 0);
    Npc* bare = npcAt(300, 200);
    const struct {
        const char* what;
        Character* partner;
        int32_t tag;
    } cases[] = {
        {"no partner", nullptr, 8},
        {"no animation player", bare, 8},
        {"a keyframe skeleton", keyframed, 8},
        {"a tag past the last", tagged, 17},
        {"a negative tag", tagged, -1},
    };
    for (const auto& c : cases) {
        Hero& h = hero();
        const Vec3 before = h.physPosition;
        // The odd value 777 makes the fallback visible: when no tag can be found the answer is the
        // hero's own heading, so a caller can use it without testing for failure.
        h.heading = 777;
        EXPECT_EQ(h.alignToPartnerBone(c.partner, c.tag), 777) << c.what;
        EXPECT_EQ(h.physPosition.x, before.x) << c.what;
        EXPECT_EQ(h.physPosition.y, before.y) << c.what;
    }
}

// Both partners resolve a move's hit on the same rule: moves 11 and 15 on
// their follow-up cue once the animation passes 3072, which spends the cue;
// every other move on the tick its sequence steps from the first animation
// to the second.
TEST_F(HeroPairedMoveTest, AMoveResolvesItsHitOnItsCueOrItsSecondAnimation) {
    // The field before holds the sequence position ahead of the tick and position the one after
    // it; a step from 0 to 1 is what makes an ordinary move due.
    struct Case {
        const char* what;
        int32_t move, before, position, cue, time;
        bool due;
    };
    // Moves 11 and 15 ignore that step: move 15 goes from 0 to 1 with its cue set and is still not
    // due at 3072, only at 3073. Ordinary moves ignore time and cue instead, so move 4 at time
    // 9000 is not due while it stays at position 0.
    const Case cases[] = {
        {"second animation starts", 1, 0, 1, 0, 0, true},
        {"still in the first", 4, 0, 0, 0, 9000, false},
        {"already past it", 2, 1, 2, 0, 0, false},
        {"a cue does not count for move 1", 1, 1, 1, 1, 5000, false},
        {"move 15 on its cue past 3072", 15, 0, 1, 1, 3073, true},
        {"move 15 at 3072", 15, 0, 1, 1, 3072, false},
        {"move 11 without its cue", 11, 0, 1, 0, 5000, false},
        {"move 11 on its cue", 11, 1, 1, 1, 4000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* partner = foe(300, 200);
        partner->pairedMove = c.move;
        partner->sequencePos = c.position;
        partner->pairFollowUp = static_cast<uint8_t>(c.cue);
        partner->animation->time = c.time;
        EXPECT_EQ(pairedHitDue(*partner, c.before), c.due);
        // Only a hit that fires on the cue uses it up. Move 1 keeps its cue, and so does move 15
        // at 3072, which can then still fire on a later tick.
        const bool cueKept = c.cue && !(c.due && (c.move == 11 || c.move == 15));
        EXPECT_EQ(partner->pairFollowUp != 0, cueKept) << "a cue that fires is spent";
        // Each row places a new foe at the same point, so the old one is taken out of the live
        // characters first.
        partner->flags &= ~kEntityLive;
    }
}

}  // namespace
