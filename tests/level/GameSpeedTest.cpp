// The game speed: slow motion glides halfway to its target each frame and
// gives the animation players their step.
#include "core/SharedRuntime.h"
#include "level/GameSpeed.h"
#include "tests/level/LevelFixture.h"

#include <vector>

namespace {

using GameSpeedTest = LevelTest;

TEST_F(GameSpeedTest, HalfSpeedGlidesDownTo853AndStays) {
    level().setGameSpeed(100, false);
    level().setGameSpeed(50, false);
    EXPECT_EQ(rt().timeStepTarget, 853);
    EXPECT_EQ(rt().timeStep, 1706) << "without snap the glide starts next frame";
    std::vector<int32_t> steps;
    for (int i = 0; i < 12; i++) {
        level().stepGameSpeed();
        steps.push_back(rt().timeStep);
    }
    const std::vector<int32_t> expected = {1279, 1066, 959, 906, 879, 866, 859, 856, 854, 853, 853, 853};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(rt().animationStep, 853 * (853 * 256 / 1706) >> 8);
    EXPECT_EQ(level().gameSpeedFactor(), 32768);
}

TEST_F(GameSpeedTest, RisingStopsOneShortUntilNormalSnaps) {
    level().setGameSpeed(50, true);
    EXPECT_EQ(rt().timeStep, 853);
    EXPECT_EQ(rt().animationStep, 426);
    level().setGameSpeed(99, false);
    const int32_t target = 99 * 1706 / 100;
    for (int i = 0; i < 40; i++) level().stepGameSpeed();
    EXPECT_EQ(rt().timeStep, target - 1);
    EXPECT_EQ(level().gameSpeedFactor(), (target - 1) * 65536 / 1706);

    // Normal speed takes both words at once, and the animations leave the
    // slow step behind with it.
    level().setGameSpeed(50, true);
    level().setGameSpeed(100, false);
    EXPECT_EQ(rt().timeStep, 1706);
    EXPECT_EQ(rt().timeStepTarget, 1706);
    EXPECT_EQ(rt().animationStep, 1706);
    EXPECT_EQ(level().gameSpeedFactor(), 65536);
    level().stepGameSpeed();
    EXPECT_EQ(rt().timeStep, 1706);
}

}  // namespace
