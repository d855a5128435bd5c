/*
 * Pins the seed start() leaves and its first two draws.
 */
#include "GameFixture.h"

using RandomTest = GameFixture;

TEST_F(RandomTest, SequenceFromTheStartSeed) {
    start();
    EXPECT_EQ(gGame->randomSeed, 5000u);
    EXPECT_EQ(gGame->random(0, 99), 92);
    EXPECT_EQ(gGame->random(0, 99), 57);
}
