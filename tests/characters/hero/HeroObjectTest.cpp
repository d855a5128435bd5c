#include "tests/characters/hero/HeroFixture.h"

#include "graphics/models/AnimationPlayer.h"

TEST_F(HeroTest, SpawnedHeroStandsReadyWithHisSevenSlots) {
    Hero& h = hero();
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(h.pendingFightAction, -1);
    EXPECT_EQ(h.speedFactor, 256);
    EXPECT_EQ(h.attackMode, 1);
    EXPECT_EQ(h.attachmentCount, kHeroAttachmentSlots);
    EXPECT_EQ(h.health, 300);
    EXPECT_EQ(h.itemCounts[2], -1);
    EXPECT_EQ(h.firstDrawnPart, 0);
    EXPECT_EQ(h.endDrawnPart, 1);
    EXPECT_NE(h.grapplingRope, nullptr);
    EXPECT_NE(h.swordTrail, nullptr);
    EXPECT_EQ(h.grappleAnchor.script, -1);
}
