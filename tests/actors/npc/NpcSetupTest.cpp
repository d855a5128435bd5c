// A character's setup by type and variant, its controllers and the
// animations it substitutes.
#include "actors/controllers/CombatGroupController.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "graphics/scene/ModelObject.h"
#include "tests/actors/npc/NpcFixture.h"

#include <vector>

namespace {

using NpcSetupTest = NpcTest;

// An attachment slot's model is shown by the entity made for it.
bool attached(const Npc& npc, int32_t slot) { return npc.attachments && npc.attachments[slot] != nullptr; }

// Each row spawns one character and compares what setup derived from its type and variant. For
// type 0 the health follows the skill: rows with skill 0, 2 and 3 expect 100, 200 and 300. Type 15
// has skill 0 yet expects 300, so the guard's scale does not carry over to it.
TEST_F(NpcSetupTest, TypesAndVariantsGiveTheirLookSkillHealthAndAttachments) {
    struct Case {
        int32_t type, variant;
        int32_t look, skill, health, kind;
        std::vector<int32_t> slots;  // attachment slots that hold a model
    };
    const Case cases[] = {
        {0, 6, 29, 3, 300, 2, {3}},
        {0, 5, 30, 0, 100, 2, {3}},
        {0, 2, 15, 2, 200, 2, {3}},
        {0, 9, 34, 3, 300, 2, {3}},
        {12, 2, 0, 0, 25, 8, {0, 3}},
        {12, 1, 18, 0, 25, 8, {0, 3}},
        {2, 16, 20, 0, 1, 1, {}},
        {3, 32, 37, 0, 1, 4, {}},
        {15, 0, 3, 0, 300, 16, {1}},
        {16, 3, 6, 0, 600, 32, {}},
        {18, 2, 15, 2, 200, 64, {2, 3}},
        {21, 4, 19, 0, 100, 1024, {3}},
        {23, 0, 33, 0, 25, 256, {3}},
        // Variants past the tables: the look 0, and a guard's top row.
        {0, 10, 0, 3, 300, 2, {3}},
        {0, -1, 0, 3, 300, 2, {3}},
        {18, 4, 0, 3, 300, 64, {2, 3}},
        {2, 33, 0, 0, 1, 1, {}},
        {15, -2, 0, 0, 300, 16, {1}},
    };
    for (const Case& c : cases) {
        Npc* npc = spawn(c.type, c.variant, 0, 0);
        // After setup, variant holds the look taken from the table, while spawnVariant keeps the
        // number that was asked for. Type 0 with variant 5 ends with variant 30 and spawnVariant
        // 5.
        EXPECT_EQ(npc->variant, c.look) << c.type << " " << c.variant;
        EXPECT_EQ(npc->skill, c.skill) << c.type << " " << c.variant;
        EXPECT_EQ(npc->health, c.health) << c.type << " " << c.variant;
        EXPECT_EQ(npc->maxHealth(), c.health) << c.type << " " << c.variant;
        EXPECT_EQ(npc->classMask, c.kind) << c.type << " " << c.variant;
        EXPECT_EQ(npc->npcType, c.type);
        EXPECT_EQ(npc->spawnVariant, c.variant);
        // This has to stop the test on a mismatch, because the loop below indexes slots 0 to 3
        // without checking the count.
        ASSERT_EQ(npc->attachmentCount, 4);
        for (int32_t s = 0; s < 4; s++) {
            const bool wanted = std::find(c.slots.begin(), c.slots.end(), s) != c.slots.end();
            EXPECT_EQ(attached(*npc, s), wanted) << c.type << " " << c.variant << " slot " << s;
        }
        EXPECT_EQ((npc->flags & kEntityUnshakeable) != 0, c.type == 18);
        // Look 30, reached by type 0 with variant 5, stops drawing at part 1; the other looks here
        // draw up to their full part count.
        EXPECT_EQ(npc->endDrawnPart, c.look == 30 ? 1 : characterVariant(c.look)->partCount);
        npc->flags &= ~kEntityLive;
    }
}

// The bone table runs parallel to the attachment slots. A slot can hold a model and still show
// nothing: type 12 has a model in slot 3, but its bone is kHiddenBone.
TEST_F(NpcSetupTest, AttachmentsHangAtTheirBones) {
    Npc* guard = spawn(12, 2, 0, 0);
    EXPECT_EQ(guard->attachmentBones[0], 5) << "the provokable guard's bow";
    EXPECT_EQ(guard->attachmentBones[3], kHiddenBone) << "the sword, hidden until drawn";
    Npc* fighter = spawn(18, 0, 0, 0);
    EXPECT_EQ(fighter->attachmentBones[2], 2);
    Npc* heavy = spawn(15, 0, 0, 0);
    EXPECT_EQ(heavy->attachmentBones[1], 1);
}

TEST_F(NpcSetupTest, TheUniqueCharacterHasOneHealthWhateverItsVariant) {
    for (int32_t v : {0, 7, -3, 500}) {
        // Cleared every round, so the pointer check below proves that this spawn registered itself
        // and did not just find the previous one.
        level().uniqueNpc = nullptr;
        Npc* npc = spawn(22, v, 0, 0);
        EXPECT_EQ(level().uniqueNpc, npc) << v;
        EXPECT_EQ(npc->variant, 32) << v;
        EXPECT_EQ(npc->health, 1) << v;
        EXPECT_EQ(npc->maxHealth(), 1) << v;
        EXPECT_EQ(npc->classMask, kNpcUniqueCharacter);
    }
}

// The starting guard has skill 3 and 300 health, so any value written by a refused setup would
// show up. The list includes negative types, and -22 checks that the sign of the unique
// character's type 22 is not lost.
TEST_F(NpcSetupTest, RefusedTypesChangeNothingButTheReset) {
    Npc* npc = spawn(0, 3, 0, 0);
    const int32_t meshes = npc->meshCount;
    level().uniqueNpc = nullptr;
    for (int32_t type : {1, 4, 11, 13, 14, 17, 19, 20, 24, 100, -1, -22}) {
        EXPECT_EQ(npc->setup(type, 22), -1) << type;
        EXPECT_EQ(npc->classMask, kNpcSwordGuard) << type;
        EXPECT_EQ(npc->health, 300) << type;
        EXPECT_EQ(npc->skill, 3) << type;
        EXPECT_EQ(npc->meshCount, meshes) << type;
        EXPECT_TRUE(attached(*npc, 3)) << type;
        EXPECT_EQ(level().uniqueNpc, nullptr) << type;
        // The type is recorded even when setup refuses it, so after a -1 npcType no longer matches
        // classMask and the attachments, which still belong to the earlier type.
        EXPECT_EQ(npc->npcType, type);
    }
}

TEST_F(NpcSetupTest, SetupResetsTheAiFields) {
    Npc* npc = spawn(0, 0, 0, 0);
    // Sets the low 29 bits so that the check after setup shows exactly which of them the reset
    // keeps: those in kNpcResetFlagsMask. The top three bits are left out of the comparison.
    npc->flags |= 0x1FFFFFFFu;
    npc->awareness = 2;
    npc->noisy = 0;
    npc->calm = 1;
    // Only a non-null value is needed here, since the test just checks that setup clears the
    // pointer.
    npc->areaItem = reinterpret_cast<LevelItem*>(npc);
    npc->animationQueueCount = 3;
    npc->sizeFactor = 40;
    npc->healthEventPercent = 50;
    npc->noticeScript = 4;
    ASSERT_EQ(npc->setup(2, 0), 0);
    EXPECT_EQ(npc->flags & 0x1FFFFFFFu, 0x1FFFFFFFu & kNpcResetFlagsMask);
    EXPECT_EQ(npc->awareness, 0);
    EXPECT_EQ(npc->noisy, 1);
    EXPECT_EQ(npc->calm, 0);
    EXPECT_EQ(npc->areaItem, nullptr);
    EXPECT_EQ(npc->animationQueueCount, 0);
    EXPECT_EQ(npc->sizeFactor, kNormalSize);
    EXPECT_EQ(npc->healthEventPercent, kHealthEventOff);
    EXPECT_EQ(npc->noticeScript, -1);
    EXPECT_EQ(npc->lastHeardHeroState, -1);
    EXPECT_EQ(npc->eventId, -1);
}

TEST_F(NpcSetupTest, AMissingModelFailsTheSetupWithItsCode) {
    writeCharacterModels({60});
    // The character is placed without the fixture's spawn so that setup can be called by hand and
    // its return code read. The second call, on the same character, shows that a failed setup does
    // not prevent a later one with another type.
    Npc* npc = place<Npc>(kListNpcs, 0, 0);
    EXPECT_EQ(npc->setup(15, 0), kLoadLibraryFailed) << "the heavy fighter's attachment";
    EXPECT_EQ(npc->setup(0, 0), 0);
}

TEST_F(NpcSetupTest, SlotsCountOnlyOnceBothTablesExist) {
    Npc* npc = spawn(0, 0, 0, 0);
    // The two values make the first and then the second table allocation fail. In the second case
    // the table already obtained must be given up too, so that both pointers end null and the
    // count stays 0.
    for (int32_t failAfter : {0, 1}) {
        setAllocationFailureAfter(failAfter);
        EXPECT_EQ(npc->allocSlots(), -1) << failAfter;
        // Allocation works normally again from here, before the checks and the next attempt.
        setAllocationFailureAfter(-1);
        EXPECT_EQ(npc->attachmentCount, 0) << failAfter;
        EXPECT_EQ(npc->attachments, nullptr) << failAfter;
        EXPECT_EQ(npc->attachmentBones, nullptr) << failAfter;
    }
    ASSERT_EQ(npc->allocSlots(), 0);
    EXPECT_EQ(npc->attachmentCount, 4);
    for (int32_t s = 0; s < 4; s++) {
        EXPECT_EQ(npc->attachmentBones[s], kHiddenBone);
        EXPECT_FALSE(attached(*npc, s));
    }
}

// An argument of -1 means the character's own skill; other values choose a row directly. An index
// outside the table, whether passed in or held in the skill field, gives the top row: 9 and a
// skill of -4 both read 300.
TEST_F(NpcSetupTest, CombatRowsBySkillAndKind) {
    Npc* guard = spawn(0, 1, 0, 0);
    EXPECT_EQ(guard->combatRow(-1)[kCombatHealth], 150) << "its own skill";
    EXPECT_EQ(guard->combatRow(2)[kCombatCounterChance], 200);
    EXPECT_EQ(guard->combatRow(9)[kCombatHealth], 300) << "a skill past the table reads the top row";
    guard->skill = -4;
    EXPECT_EQ(guard->combatRow(-1)[kCombatHealth], 300);
    Npc* special = spawn(21, 0, 0, 0);
    EXPECT_EQ(special->combatRow(3)[kCombatCounterChance], 4);
    Npc* civilian = spawn(2, 0, 0, 0);
    // The row's health is not what setup gives this kind: a type 2 character starts with 1 health,
    // as the first test shows, although its row says 25.
    EXPECT_EQ(civilian->combatRow(3)[kCombatHealth], 25);
    EXPECT_EQ(civilian->combatRow(3)[kCombatSweepChance], 1000);
}

// ---- Controllers ------------------------------------------------------------------------

TEST_F(NpcSetupTest, EachKindJoinsItsControllerInItsState) {
    struct Case {
        int32_t kind;
        int32_t state, animation;  // -1: as they were
    };
    // Kinds 4, 5 and 6 are absent because they attach no controller. In the row {8, 45, 326},
    // joining kind 8 moves the character from state 24 to 45 and from animation 50 to 326.
    const Case cases[] = {
        {1, -1, -1}, {2, -1, -1}, {3, -1, -1}, {7, 38, 1},   {8, 45, 326},
        {9, -1, -1}, {10, 1, 432}, {11, 1, 1}, {12, -1, -1},
    };
    for (const Case& c : cases) {
        Npc* npc = spawn(2, 0, 0, 0);
        // State 24 and animation 50 are known starting values, so a row with -1 can prove that
        // joining left them alone.
        npc->state = 24;
        npc->setAnimation(50, kPlayLoopForward);
        EXPECT_NE(npc->setController(c.kind), 0) << c.kind;
        ASSERT_NE(npc->controller, nullptr) << c.kind;
        EXPECT_EQ(npc->controller->kind(), c.kind);
        EXPECT_GE(npc->controller->indexOf(npc), 0) << "the link goes both ways";
        EXPECT_EQ(npc->state, c.state < 0 ? 24 : c.state) << c.kind;
        EXPECT_EQ(npc->currentAnimationId(), c.animation < 0 ? 50 : c.animation) << c.kind;
    }
}

TEST_F(NpcSetupTest, TheKindItHasChangesNothingAndTheAreaKindsLeaveNone) {
    Npc* npc = spawn(0, 0, 0, 0);
    ASSERT_EQ(npc->setController(1), 1);
    BehaviourController* patrol = npc->controller;
    npc->state = 24;
    // Asking for the current kind still returns 1 but must not join again; a second join would
    // raise memberCount to 2.
    EXPECT_EQ(npc->setController(1), 1);
    EXPECT_EQ(npc->controller, patrol);
    EXPECT_EQ(patrol->memberCount, 1);
    EXPECT_EQ(npc->state, 24);
    for (int32_t kind : {4, 5, 6, 0, 13, -1}) {
        // Every round needs a fresh join, because the kind tried in the previous round left the
        // character without a controller.
        ASSERT_EQ(npc->setController(1), 1);
        BehaviourController* old = npc->controller;
        EXPECT_EQ(npc->setController(kind), 0) << kind;
        EXPECT_EQ(npc->controller, nullptr) << kind;
        EXPECT_EQ(old->indexOf(npc), -1) << kind << ": the old controller let go";
    }
}

TEST_F(NpcSetupTest, TheCombatGroupShowsItsIconWhenTheLevelHasIt) {
    Npc* npc = spawn(0, 0, 0, 0);
    ASSERT_NE(npc->setController(2), 0);
    EXPECT_EQ(npc->overheadIcon, 0) << "no icon object";
    EXPECT_EQ(npc->iconCountdown, 0);
    EXPECT_EQ(npc->controller, gGame->sharedRuntime->combatGroup);

    // The icon lives on this test's stack, so the level's pointer to it is cleared right after the
    // join, before the checks.
    ModelObject icon(67, 0);
    level().overheadIcons[2] = &icon;
    Npc* other = spawn(0, 0, 0, 0);
    other->iconFrame = 5;
    ASSERT_NE(other->setController(2), 0);
    level().overheadIcons[2] = nullptr;
    EXPECT_EQ(other->overheadIcon, 2);
    EXPECT_EQ(other->iconCountdown, 32);
    EXPECT_EQ(other->iconFrame, 0);
    EXPECT_EQ(other->controller, npc->controller) << "one shared group";
    EXPECT_EQ(npc->controller->memberCount, 2);
}

TEST_F(NpcSetupTest, AFullControllerLeavesTheCharacterWithoutOne) {
    Npc* first = spawn(0, 0, 0, 0);
    ASSERT_NE(first->setController(2), 0);
    // The first character already holds one place, so counting from 1 fills the group to exactly
    // kControllerMemberLimit and the next join is the first to be refused.
    for (int32_t i = 1; i < kControllerMemberLimit; i++) ASSERT_NE(spawn(0, 0, 0, 0)->setController(2), 0) << i;
    Npc* late = spawn(0, 0, 0, 0);
    EXPECT_EQ(late->setController(2), 0);
    EXPECT_EQ(late->controller, nullptr);
    EXPECT_EQ(first->controller->memberCount, kControllerMemberLimit);
}

TEST_F(NpcSetupTest, ALastMemberSendsItsPatrolBackToThePool) {
    Npc* a = spawn(0, 0, 0, 0);
    Npc* b = spawn(0, 0, 0, 0);
    Npc* c = spawn(0, 0, 0, 0);
    ASSERT_NE(a->setController(10), 0);
    ASSERT_NE(b->setController(10), 0);
    ASSERT_NE(c->setController(10), 0);
    BehaviourController* group = a->controller;
    // Characters join in order, so index 2 belongs to c. Marking its entries shows whether the
    // per-member arrays move together with the members array.
    group->pendingOrder[2] = 1;
    group->targetX[2] = 77;
    // Removing index 0 moves the entry at index 2 into its place and lowers the count from 3 to 2.
    // Member order is therefore not kept, and an index held across a removal may name another
    // character.
    group->removeCharacter(a);
    EXPECT_EQ(a->controller, nullptr);
    EXPECT_EQ(group->members[0], c) << "the last member fills the gap";
    EXPECT_EQ(group->pendingOrder[0], 1);
    EXPECT_EQ(group->targetX[0], 77);
    EXPECT_EQ(group->memberCount, 2);

    ASSERT_EQ(a->setController(1), 1);
    BehaviourController* patrol = a->controller;
    // Kind 0 detaches the patrol's only member, and an emptied patrol moves from the pool's active
    // side to its spare side.
    ASSERT_EQ(a->setController(0), 0);
    // Pools are indexed by controller kind minus one.
    const ControllerPool& pool = gGame->sharedRuntime->controllerPools[kControllerPatrol - 1];
    EXPECT_EQ(pool.spare, patrol);
    EXPECT_NE(pool.active, patrol);
    // Joining also takes b out of the group it was in. A count of 1 shows that the reused patrol
    // carries no member over from its earlier use.
    ASSERT_EQ(b->setController(1), 1);
    EXPECT_EQ(b->controller, patrol) << "the free one is taken again";
    EXPECT_EQ(patrol->memberCount, 1);
}

// ---- Animations ---------------------------------------------------------------------------

TEST_F(NpcSetupTest, ArmedAndLevelledFormsOfTheStandWalkAndRun) {
    struct Case {
        int32_t kind;
        bool armed;
        int32_t current, asked, played;
    };
    // The result depends on the class, the drawn weapon and the animation already playing. An
    // armed kind 2 character asked for 1 gets 101 when coming from 224, 301 or 101, but 105 when
    // coming from 50. Kind 64 gets 432 for 1 even when armed, unless it is already in 101.
    const Case cases[] = {
        {2, false, 50, 1, 1},    {2, true, 224, 1, 101}, {2, true, 301, 1, 101}, {2, true, 101, 1, 101},
        {2, true, 50, 1, 105},   {2, true, 50, 3, 301},  {2, true, 50, 5, 224},  {2, false, 50, 5, 5},
        {64, false, 50, 1, 432}, {64, false, 50, 105, 432}, {64, false, 50, 3, 389}, {64, true, 50, 3, 301},
        {64, true, 50, 1, 432},  {64, true, 101, 1, 101},
    };
    for (const Case& c : cases) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->classMask = c.kind;
        // The starting animation is set before the weapon is marked as drawn, so the drawn weapon
        // affects only the second request, which is the one under test.
        npc->setAnimation(c.current, kPlayLoopForward);
        npc->weaponDrawn = c.armed ? 1 : 0;
        npc->setAnimation(c.asked, kPlayLoopForward);
        EXPECT_EQ(npc->currentAnimationId(), c.played) << c.kind << " " << c.armed << " " << c.current << " " << c.asked;
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcSetupTest, AnimationsFortyAndFortyOneHoldStill) {
    for (int32_t id : {40, 41}) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->setAnimation(id, kPlayLoopForward);
        EXPECT_EQ(npc->animationFrozen, 1) << id;
        // The time is read before and after an advance, because the flag alone would not show that
        // the animation really stands still.
        const int32_t time = animationTime(*npc);
        EXPECT_EQ(npc->advanceAnimation(0, 0), 0);
        EXPECT_EQ(animationTime(*npc), time) << id;
        // With the flag cleared by hand, asking for the same id leaves it at 0, so freezing
        // happens on a change of animation and not on every request.
        npc->animationFrozen = 0;
        npc->setAnimation(id, kPlayLoopForward);
        EXPECT_EQ(npc->animationFrozen, 0) << "the same animation again does not freeze it";
    }
    // Animation 39, just below the frozen pair, serves as the control: the same advance call moves
    // its time forward.
    Npc* npc = spawn(0, 0, 0, 0);
    npc->setAnimation(39, kPlayLoopForward);
    EXPECT_EQ(npc->animationFrozen, 0);
    npc->advanceAnimation(0, 0);
    EXPECT_GT(animationTime(*npc), 0);
}

}  // namespace
