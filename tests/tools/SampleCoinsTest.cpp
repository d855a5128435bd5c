// The sample missions' coins as the loaded levels hold them: every one the
// level file places waits in the pool, on what is under it, where the hero
// can stand; they lie in rows without gaps along the way each mission
// leads; and what lies within reach of that way pays, by the end of level
// 1, for the shop's first health level and, within level 2, for the
// sword's first upgrade, at the prices the shop asks on every difficulty.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleMissions.h"

#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "frontend/Progress.h"
#include "level/data/LevelData.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelItem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class SampleCoinsTest : public SamplePlayFixture {
protected:
    // The placed coins of the loaded mission, as its pool keeps them.
    std::vector<SamplePoint> placedCoins() {
        std::vector<SamplePoint> coins;
        const PropPool& pool = *level().propPool;
        for (int32_t i = 0; i < pool.pendingCount; i++) coins.push_back({pool.pending[i].x, pool.pending[i].y, pool.pending[i].z});
        return coins;
    }
    // The level file's collectible items.
    int32_t collectibleItems() {
        const LevelData& data = level().levelData;
        int32_t n = 0;
        for (int32_t i = 0; i < data.itemCount; i++) {
            const LevelItem& item = data.items[i];
            n += item.type == 8 && item.countA > 3 && (item.listA[3] & kPropCollectible);
        }
        return n;
    }
    // The horizontal distance from a point to a route.
    static double distanceToRoute(const SamplePoint& c, const std::vector<SamplePoint>& route) {
        double best = 1e9;
        for (size_t i = 0; i + 1 < route.size(); i++) {
            const double ax = route[i].x, ay = route[i].y, dx = route[i + 1].x - ax, dy = route[i + 1].y - ay;
            const double len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((c.x - ax) * dx + (c.y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(c.x - (ax + t * dx), c.y - (ay + t * dy)));
        }
        return best;
    }
    // The prices the shop asks at the start of a new game, on a difficulty.
    struct Prices {
        int32_t health, sword;
    };
    Prices pricesOn(int32_t difficulty) {
        Progress& p = *gGame->progress;
        Hero& hero = *level().hero;
        const uint8_t keptDifficulty = p.difficulty, keptUpgrade = p.weaponUpgrade;
        const int32_t keptMaximum = hero.maxHealth();
        p.difficulty = static_cast<uint8_t>(difficulty);
        p.weaponUpgrade = 0;
        hero.setMaxHealth(p.healthLevel * healthPerLevel(difficulty));
        const Prices prices{healthUpgradePrice(), nextUpgradePrice()};
        p.difficulty = keptDifficulty;
        p.weaponUpgrade = keptUpgrade;
        hero.setMaxHealth(keptMaximum);
        return prices;
    }
};

TEST_F(SampleCoinsTest, TheWayOfEveryMissionPaysForTheShopsFirstHealthAndSword) {
    int32_t withinReach[3] = {0, 0, 0};
    std::vector<Prices> prices;
    for (int32_t number : {1, 2})
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            SCOPED_TRACE(testing::Message() << "level " << number << " mission " << mission);
            if (number == 1 && mission == 0) {
                bootToTheFirstStory();
                ASSERT_FALSE(HasFatalFailure());
                pressAction();
                runUntil<LoadingScreen>(40);
                expectPlaying(number, mission);
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_EQ(gGame->progress->healthLevel, 5) << "a new game's";
                for (int32_t d = 0; d < 3; d++) prices.push_back(pricesOn(d));
            } else {
                gGame->currentLevel = number;
                gGame->currentMission = mission;
                loadAgain();
            }
            ASSERT_FALSE(HasFatalFailure());
            // None of the file's coins is lost on the way into the pool.
            const std::vector<SamplePoint> coins = placedCoins();
            EXPECT_EQ(static_cast<int32_t>(coins.size()), collectibleItems());
            EXPECT_LE(collectibleItems(), kPendingSpawnLimit);
            const Hero& hero = *level().hero;
            for (const SamplePoint& c : coins) {
                SCOPED_TRACE(testing::Message() << "coin at " << c.x << ", " << c.y << ", " << c.z);
                // Out of the water, on what is under it, where he can stand.
                EXPECT_GE(c.z, 0);
                EXPECT_NEAR(level().groundHeightCm(c.x, c.y, c.z + kPropPickupHeight), c.z, 1);
                EXPECT_EQ(hero.canStandAt(worldToFixed(c.x), worldToFixed(c.y), worldToFixed(c.z)), 1);
            }
            // The way the mission leads, goal by goal: coins within reach of
            // it, and no stretch of it without one in reach (the rows to
            // level 2's last doors are laid by the doors), but for the first
            // steps from the start and the last into the end zone.
            const std::vector<SampleMiniGameDoor> doors = sampleMiniGameDoors(number, mission);
            const std::vector<SampleGoal> goals = sampleGoals(number, mission);
            const SamplePoint start = goals.front().route.front(), end = goals.back().route.back();
            auto nearTheEnds = [&](const SamplePoint& p) {
                return std::hypot(p.x - start.x, p.y - start.y) < 2 * kPropPickupReach ||
                       std::hypot(p.x - end.x, p.y - end.y) < 2 * kPropPickupReach;
            };
            std::vector<bool> reached(coins.size(), false);
            for (const SampleGoal& goal : goals) {
                for (size_t k = 0; k < coins.size(); k++)
                    reached[k] = reached[k] || distanceToRoute(coins[k], goal.route) <= kPropPickupReach;
                const bool door = std::any_of(doors.begin(), doors.end(),
                                              [&](const SampleMiniGameDoor& d) { return d.zone.x == goal.zone.x && d.zone.y == goal.zone.y; });
                if (door) continue;
                // The first point of the way out of reach of every coin, if any.
                std::vector<SamplePoint> bare;
                for (size_t i = 0; i + 1 < goal.route.size() && bare.empty(); i++) {
                    const SamplePoint a = goal.route[i], b = goal.route[i + 1];
                    const double length = std::hypot(b.x - a.x, b.y - a.y);
                    for (double t = 0; t <= length && bare.empty(); t += 50) {
                        const SamplePoint p{static_cast<int16_t>(a.x + (b.x - a.x) * t / length),
                                            static_cast<int16_t>(a.y + (b.y - a.y) * t / length), 0};
                        const bool near = std::any_of(coins.begin(), coins.end(), [&](const SamplePoint& c) {
                            return std::hypot(c.x - p.x, c.y - p.y) <= kPropPickupReach;
                        });
                        if (!near && !nearTheEnds(p)) bare.push_back(p);
                    }
                }
                EXPECT_TRUE(bare.empty()) << "no coin in reach of the way to " << goal.zone.x << ", " << goal.zone.y << " at "
                                          << bare[0].x << ", " << bare[0].y;
            }
            withinReach[number] += static_cast<int32_t>(std::count(reached.begin(), reached.end(), true));
        }
    ASSERT_EQ(prices.size(), 3u);
    for (int32_t d = 0; d < 3; d++) {
        SCOPED_TRACE(testing::Message() << "difficulty " << d);
        ASSERT_GT(prices[d].health, 0);
        ASSERT_GT(prices[d].sword, 0);
        EXPECT_GE(withinReach[1], prices[d].health) << "the first health level by the end of level 1";
        EXPECT_GE(withinReach[2], prices[d].sword) << "the sword's first upgrade within level 2";
    }
}

}  // namespace
