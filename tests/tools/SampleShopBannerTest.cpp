// The hint that the shop has something to buy, as level 1 shows it: the
// coin that makes the price up comes to the hero, the banner "Press Enter
// to go on" holds the level, and the Enter or 5 that ends it goes on and
// does nothing else: the hero, standing or running on with the arrow held,
// does not jump, neither with the press nor while the key stays down.
#include "tests/tools/SamplePlayFixture.h"
#include "tests/support/GoOnPressCases.h"

#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "frontend/Progress.h"
#include "graphics/FixedMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kShopAffordable = 0x800;

class SampleShopBannerTest : public SamplePlayFixture, public testing::WithParamInterface<GoOnPress> {
protected:
    // The live coin of the pool nearest a point, or null.
    const Prop* nearestCoin(int32_t x, int32_t y) {
        const Prop* best = nullptr;
        int64_t bestD = INT64_MAX;
        for (int32_t i = kPoolCollectibleFirst; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++) {
            const Prop& p = level().propPool->props[i];
            if (!p.isLive() || p.state == kPropFlyToHero) continue;
            const int64_t dx = p.x - x, dy = p.y - y, d = dx * dx + dy * dy;
            if (d < bestD) {
                bestD = d;
                best = &p;
            }
        }
        return best;
    }
    // The point `distance` from the coin toward (x, y), where he can stand.
    SamplePoint besideCoin(const Prop& coin, int32_t x, int32_t y, int32_t distance) {
        const double dx = x - coin.x, dy = y - coin.y, length = std::hypot(dx, dy);
        const SamplePoint p{static_cast<int16_t>(coin.x + dx * distance / length),
                            static_cast<int16_t>(coin.y + dy * distance / length), static_cast<int16_t>(coin.z)};
        EXPECT_EQ(level().hero->canStandAt(worldToFixed(p.x), worldToFixed(p.y), worldToFixed(p.z)), 1)
            << p.x << ", " << p.y;
        return p;
    }
    bool offTheGround() {
        const Hero& h = *level().hero;
        const int32_t s = h.state;
        return s == HeroJumpWindUp || s == HeroJump || s == HeroFall || s == HeroHardLanding || !h.onGroundByte ||
               h.z > level().groundHeightCm(h.x, h.y, h.z + kPropPickupHeight) + 1;
    }
};

TEST_P(SampleShopBannerTest, ThePressThatEndsTheShopsBannerDoesNotJump) {
    const GoOnPress c = GetParam();
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    Hero& hero = *level().hero;
    const int32_t startX = hero.x, startY = hero.y;
    const Prop* coin = nearestCoin(startX, startY);
    ASSERT_NE(coin, nullptr);
    const int32_t coinX = coin->x, coinY = coin->y;
    // He has gathered all the price but this coin on the way before.
    Progress& progress = *gGame->progress;
    ASSERT_EQ(progress.tutorialBits & kShopAffordable, 0u);
    const int32_t swordPrice = nextUpgradePrice() >= 0 ? nextUpgradePrice() : INT_MAX;
    progress.currency = static_cast<uint16_t>(std::min(healthUpgradePrice(), swordPrice) - 1);

    // Running at it from 5 m off, or standing 2 m from it, inside its reach.
    const SamplePoint at = besideCoin(*coin, startX, startY, c.running ? 500 : 200);
    ASSERT_FALSE(HasFatalFailure());
    teleportHero(at.x, at.y, at.z);
    ASSERT_FALSE(HasFatalFailure());
    if (c.running) holdPad(padToward(coinX, coinY));
    for (int f = 0; f < 60 && level().tutorialEvent != kShopAffordable; f++) playFrame();
    ASSERT_EQ(level().tutorialEvent, kShopAffordable) << "the coin made the price up";
    const int32_t moving = hero.state;
    ASSERT_EQ(moving, c.running ? HeroRun : HeroStand);
    for (int f = 0; f < 10; f++) playFrame();
    // A notice shown on the way takes the first Enter, as its own.
    closeNotice();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(level().tutorialEvent, kShopAffordable) << "the banner holds the level";
    ASSERT_EQ(hero.state, moving);

    keyDown(c.key);
    for (int t = 0; t < c.held + 6; t++) {
        if (t == c.held) keyUp(c.key);
        playFrame();
        SCOPED_TRACE("tick " + std::to_string(t));
        if (t == 0) {
            EXPECT_EQ(level().tutorialEvent, 0) << "the key goes on";
        }
        EXPECT_FALSE(offTheGround()) << "state " << hero.state << ", " << hero.z << " cm up";
        EXPECT_EQ(hero.state, moving);
    }
    holdPad(0);
}

INSTANTIATE_TEST_SUITE_P(LevelOne, SampleShopBannerTest, everyGoOnPress(), goOnPressName);

}  // namespace
