// The player base: setting animations, the steps of an advance in every
// play mode, the box and the saved state.
#include "core/files/MemoryStream.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/KeyframePlayer.h"
#include "tests/graphics/ModelFixture.h"

namespace {

class AnimationPlayerTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Eight animations of ten frames; root x is the time itself.
        model = read(writeKeyframeModel(linearRootModel(8, 10)));
        ASSERT_NE(model, nullptr);
        player = createAnimationPlayer(model);
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override {
        // Reverse order of SetUp: the player was made from the model, so it goes first.
        destroyZeroed(player);
        destroyZeroed(model);
        ModelTest::TearDown();
    }
    // Null from the start, because googletest runs TearDown even after a failed assertion in
    // SetUp.
    Model* model = nullptr;
    AnimationPlayer* player = nullptr;
};

}  // namespace

TEST_F(AnimationPlayerTest, CreationTakesTheGameTimeStep) {
    rt().timeStep = 0x12345;
    AnimationPlayer* p = createAnimationPlayer(model);
    ASSERT_NE(p, nullptr);
    // The step keeps only the low bits of the time step: 0x12345 loses bit 16 and becomes 0x2345.
    EXPECT_EQ(rt().animationStep, 0x2345);
    EXPECT_EQ(p->animationId, -1);
    EXPECT_EQ(p->previousId, -1);
    EXPECT_EQ(p->time, 0);
    destroyZeroed(p);
    EXPECT_EQ(createAnimationPlayer(nullptr), nullptr);
}

TEST_F(AnimationPlayerTest, SetAnimationStartsAtTheFirstTimeOfTheMode) {
    struct Case {
        int32_t id, flags, time;
    };
    // Modes 1 and 4 start at 0, modes 2 and 8 at the last but one frame, 8 * 1024 = 8192. Id 20 is
    // not among the eight animations and gives -1024.
    const Case cases[] = {{7, 2, 8192}, {7, 1, 0}, {7, 8, 8192}, {7, 4, 0}, {7, 17, 0}, {20, 2, -1024}};
    for (const Case& c : cases) {
        // Without this, the repeated id 7 would count as the running animation and only its flags
        // would change.
        player->animationId = -1;
        player->setAnimation(c.id, c.flags, 3);
        EXPECT_EQ(player->time, c.time) << c.id << " " << c.flags;
        EXPECT_EQ(player->previousId, c.id);
        EXPECT_EQ(player->crossFadeTime, -1);
        EXPECT_EQ(player->rootMotion, 3);
    }
    // The running animation only changes its flags.
    player->setAnimation(1, 17, 0);
    player->time = 4000;
    player->rootDelta = Vec3{1, 2, 3};
    // The flags passed are 0x3E1; bits 0x3A0 are dropped and 0x40 stays, which leaves 0x41. The 9
    // for root motion is not taken either.
    player->setAnimation(1, 0x3A1 | 0x40, 9);
    EXPECT_EQ(player->time, 4000);
    EXPECT_EQ(player->flags, 0x41);
    EXPECT_EQ(player->rootMotion, 0);
    EXPECT_EQ(player->rootDelta.x, 1);
}

// One advance at step 1706 on a ten-frame animation (end 9216).
TEST_F(AnimationPlayerTest, AdvanceStepsEveryMode) {
    struct Case {
        const char* what;
        int32_t flags, start, stopAtEnd;
        int32_t time, result;
        int32_t deltaX;
    };
    // A wrap carries the overshoot on: 8000 + 1706 = 9706, which is 490 past 9216; backward, 1000
    // - 1706 = -706 ends at 9216 - 706 = 8510. The root delta then sums both pieces, 1216 + 490 =
    // 1706. A clamp reports 0 as delta, even though the time moved. The result is 1 whenever an
    // end was reached.
    const Case cases[] = {
        {"forward", 1, 1000, 0, 2706, 0, 1706},
        {"forward clamped at the last but one frame", 1, 6500, 1, 8192, 1, 0},
        {"clamped again", 1, 8192, 1, 8192, 1, 0},
        {"forward wrap keeps the time within the frame", 1, 8000, 0, 490, 1, (9216 - 8000) + 490},
        {"the loop bit wins over stop at end", 17, 8000, 1, 490, 1, (9216 - 8000) + 490},
        {"backward", 2, 5000, 0, 3294, 0, -1706},
        {"backward wrap", 2, 1000, 0, 8510, 1, (0 - 1000) + (8510 - 9216)},
        {"backward clamped", 2, 1000, 1, 0, 1, 0},
        {"no mode bit", 0x10, 1000, 0, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        player->animationId = -1;
        player->setAnimation(3, c.flags, 0);
        // Must follow setAnimation, which sets the mode's own start time.
        player->time = c.start;
        EXPECT_EQ(player->advance(c.stopAtEnd), c.result) << c.what;
        EXPECT_EQ(player->time, c.time) << c.what;
        EXPECT_EQ(player->rootDelta.x, c.deltaX) << c.what;
    }
}

TEST_F(AnimationPlayerTest, AdvanceClearsTheTransientState) {
    player->setAnimation(2, 1, 0);
    // Bits 0x3A0 last for one advance only; the mode bit 1 survives. The previous id also catches
    // up with the current one, 2.
    player->flags = 0x3A1;
    player->blend = 300;
    player->previousId = 5;
    player->advance(0);
    EXPECT_EQ(player->flags, 1);
    EXPECT_EQ(player->blend, 0);
    EXPECT_EQ(player->previousId, 2);
}

TEST_F(AnimationPlayerTest, BounceTurnsAtTheEnds) {
    struct Case {
        const char* what;
        int32_t flags, phase, start;
        int32_t time, result, phaseAfter;
    };
    // Phase 1 runs forward and 2 backward. Mode 0x4 turns at the far end but stops back at the
    // start, and 0x8 does the opposite; the loop bit 0x10 makes the stopping end turn too. A turn
    // still wraps the time, so 8000 goes to 490 and runs backward from there.
    const Case cases[] = {
        {"0x4 phase 1 runs forward", 0x4, 1, 1000, 2706, 0, 1},
        {"0x4 phase 1 wraps and turns", 0x4, 1, 8000, 490, 1, 2},
        {"0x4 phase 2 runs backward", 0x4, 2, 5000, 3294, 0, 2},
        {"0x4 looped backward wrap turns", 0x14, 2, 1000, 8510, 1, 1},
        {"0x4 unlooped backward stops", 0x4, 2, 1000, 0, 1, 2},
        {"0x8 phase 2 runs backward", 0x8, 2, 5000, 3294, 0, 2},
        {"0x8 phase 2 wraps and turns", 0x8, 2, 1000, 8510, 1, 1},
        {"0x8 looped forward wrap turns", 0x18, 1, 8000, 490, 1, 2},
        {"0x8 unlooped forward stops", 0x8, 1, 7000, 8192, 1, 1},
    };
    for (const Case& c : cases) {
        player->animationId = -1;
        player->setAnimation(4, c.flags, 0);
        player->phase = static_cast<int16_t>(c.phase);
        player->time = c.start;
        // Stop at end is on for every row, so the rows that wrap show the mode or the loop bit
        // overriding it.
        EXPECT_EQ(player->advance(1), c.result) << c.what;
        EXPECT_EQ(player->time, c.time) << c.what;
        EXPECT_EQ(player->phase, c.phaseAfter) << c.what;
    }
}

TEST_F(AnimationPlayerTest, TimesOfTheCurrentAnimation) {
    player->setAnimation(1, 17, 0);
    EXPECT_EQ(player->lastFrameTime(), 9216);
    // Exactly one round, 10 * 1024, is already back at 0, whereas a negative time is kept as
    // given.
    player->setTime(10240);
    EXPECT_EQ(player->time, 0);
    player->setTime(-5);
    EXPECT_EQ(player->time, -5);
    player->setTime(12000);
    EXPECT_EQ(player->time, 12000 - 10240);
    // Two rounds plus 1: both come off.
    player->setTimeWrapped(20481);
    EXPECT_EQ(player->time, 1);
    // No such animation: no frames, nothing to wrap by.
    player->animationId = 99;
    // One frame before 0, as (0 - 1) * 1024.
    EXPECT_EQ(player->lastFrameTime(), -1024);
    player->setTime(5000);
    EXPECT_EQ(player->time, 0);
}

TEST_F(AnimationPlayerTest, SavedStateKeepsWholeFrames) {
    player->setAnimation(6, 0x11, 254);
    // Saved as frame 3, since 3 * 1024 = 3072; the remaining 428 units are lost on reading.
    player->time = 3500;
    player->crossFadeTime = -1;
    player->previousId = 2;
    player->blend = 400;
    player->phase = 2;
    uint8_t buffer[32] = {};
    MemoryStream out(buffer, sizeof buffer);
    EXPECT_EQ(player->writeState(out), 1);
    EXPECT_EQ(out.position, kAnimationStateRecordSize);
    // 16-bit values, low byte first: id, previous id, frame, cross-fade frame -1 and blend 400 =
    // 0x0190. Then come the flags, the phase in the high half of 0x20, and root motion.
    const uint8_t expected[13] = {6, 0, 2, 0, 3, 0, 0xFF, 0xFF, 0x90, 0x01, 0x11, 0x20, 254};
    for (int i = 0; i < 13; i++) EXPECT_EQ(buffer[i], expected[i]) << i;

    AnimationPlayer* restored = createAnimationPlayer(model);
    MemoryStream in(buffer, sizeof buffer);
    restored->readState(in);
    EXPECT_EQ(restored->animationId, 6);
    EXPECT_EQ(restored->previousId, 2);
    EXPECT_EQ(restored->time, 3072);
    // Times come back as frame * 1024, so the unset -1 returns as -1024, not as -1.
    EXPECT_EQ(restored->crossFadeTime, -1024);
    EXPECT_EQ(restored->blend, 400);
    EXPECT_EQ(restored->flags, 0x11);
    EXPECT_EQ(restored->phase, 2);
    EXPECT_EQ(restored->rootMotion, 254);
    destroyZeroed(restored);
}

TEST_F(AnimationPlayerTest, CurrentBoxFollowsTheRoot) {
    // Animation 1's part box: x 0..100, y 0..100, z 0; the root at time
    // 2048 is (2048, 0, 64), shifted to model units (128, 0, 4).
    player->setAnimation(1, 17, 0);
    player->time = 2048;
    int32_t lo[3], hi[3];
    // With root motion 0 the box takes the root's z of 4 but not its x of 128.
    player->currentBox(0, lo, hi);
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(hi[0], 100);
    EXPECT_EQ(lo[2], 4);
    EXPECT_EQ(hi[2], 4);
    // Now x is moved as well, 0..100 to 128..228, while z stays at 4.
    player->rootMotion = 254;
    player->currentBox(0, lo, hi);
    EXPECT_EQ(lo[0], 128);
    EXPECT_EQ(hi[0], 228);
    EXPECT_EQ(hi[2], 4);
    EXPECT_EQ(player->currentBoxInto(nullptr, 0), 0);
}
