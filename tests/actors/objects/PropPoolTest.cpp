// The prop pool: its slots, the pickups' stamps and flights into the hero,
// the loot roll, the collectibles' limits, the pending collectibles and the
// pool's saved record.
#include "actors/objects/PropPool.h"

#include "core/files/ByteOrder.h"
#include "tests/actors/objects/PropFixture.h"

namespace {

class PropPoolTest : public PropFixture {
protected:
    void SetUp() override {
        PropFixture::SetUp();
        spawnLevel({});
        placeHero(0, 0);
    }
    // The live pickups of a group, in slot order.
    std::vector<const Prop*> live(int32_t first, int32_t count) {
        std::vector<const Prop*> out;
        for (int32_t i = first; i < first + count; i++)
            if (pool().props[i].isLive()) out.push_back(&pool().props[i]);
        return out;
    }
    std::vector<const Prop*> healths() { return live(kPoolHealthFirst, kPoolHealthCount); }
    std::vector<const Prop*> collectibles() { return live(kPoolCollectibleFirst, kPoolCollectibleCount); }
    void clearPool() {
        for (Prop& p : pool().props) p.leavePlay();
    }
};

// ---- Pickups reaching the hero ----------------------------------------------------------------

TEST_F(PropPoolTest, APickupHealsItsShareOfTheMaximum) {
    const int32_t most = hero().maxHealth();
    ASSERT_GE(most, 100);
    const struct {
        int32_t size, heal;
    } cases[] = {{0, most / 50}, {1, most / 20}, {2, most / 5}, {3, most / 3}, {4, most}, {7, most}, {-3, most / 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        clearPool();
        hero().setHealth(1);
        ASSERT_EQ(pool().spawnHealth(200, 0, 0, c.size, 0, 1), 0);
        const Prop& pickup = pool().props[0];
        EXPECT_EQ(pickup.variant, std::clamp(c.size, 0, 4));
        tickPool();
        EXPECT_EQ(pickup.state, kPropFlyToHero) << "the hero is within 300";
        tickPool(9);
        EXPECT_TRUE(pickup.isLive());
        EXPECT_EQ(hero().health, 1);
        tickPool();
        EXPECT_FALSE(pickup.isLive());
        EXPECT_EQ(hero().health, std::min(most, 1 + c.heal));
        EXPECT_TRUE(pool().props[kPoolHealthEffectFirst].isLive()) << "the effect at his hand";
    }
}

TEST_F(PropPoolTest, ASizeFromADamagedRecordIsTakenAsItsNearestSize) {
    const int32_t most = hero().maxHealth();
    hero().setHealth(1);
    Prop& pickup = pool().props[0];
    pool().spawnHealth(0, 0, 0, 0, 0, 1);
    // The record's size byte, past the five sizes.
    pickup.variant = 200;
    pickup.state = kPropFlyToHero;
    pickup.timer = 1;
    tickPool();
    EXPECT_EQ(hero().health, most);
}

TEST_F(PropPoolTest, APickupWhoseTimerIsSpentArrivesAtOnce) {
    for (int32_t timer : {1, 0, -5, INT32_MIN}) {
        SCOPED_TRACE(timer);
        clearPool();
        gGame->progress->currency = 0;
        ASSERT_EQ(pool().spawnCollectible(100, 0, 0, 0, 1), 0);
        Prop& c = pool().props[kPoolCollectibleFirst];
        c.state = kPropFlyToHero;
        c.timer = timer;
        tickPool();
        EXPECT_FALSE(c.isLive());
        EXPECT_EQ(gGame->progress->currency, 1);
        EXPECT_EQ(gGame->progress->collectedTotal, 1);
        gGame->progress->collectedTotal = 0;
    }
}

TEST_F(PropPoolTest, ADyingOrSpentHeroCollectsNothing) {
    const struct {
        int32_t state, health;
    } cases[] = {{HeroDying, 100}, {HeroDead, 100}, {HeroFailed, 100}, {HeroStand, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        clearPool();
        hero().state = c.state;
        hero().health = c.health;
        pool().spawnCollectible(0, 0, 0, 0, 1);
        Prop& p = pool().props[kPoolCollectibleFirst];
        p.state = kPropFlyToHero;
        p.timer = 1;
        tickPool();
        EXPECT_FALSE(p.isLive());
        EXPECT_EQ(gGame->progress->currency, 0);
        EXPECT_FALSE(pool().props[kPoolCollectibleEffectFirst].isLive());
    }
}

TEST_F(PropPoolTest, AFlyingCollectibleReachesItsPointInTenTicksThenTheHero) {
    placeHero(3000, 0);
    ASSERT_EQ(pool().spawnFlyingCollectible(0, 0, 100, 1000, 500, 100), 0);
    const Prop& c = pool().props[kPoolCollectibleFirst];
    EXPECT_EQ(c.state, kPropFlyToPoint);
    tickPool(10);
    EXPECT_EQ(c.x, 1000);
    EXPECT_EQ(c.y, 500);
    EXPECT_EQ(c.state, kPropFlyToPoint);
    tickPool();
    EXPECT_EQ(c.state, kPropFlyToHero);
    tickPool(10);
    EXPECT_FALSE(c.isLive());
    EXPECT_EQ(gGame->progress->currency, 1);
}

// ---- Stamps -----------------------------------------------------------------------------------

TEST_F(PropPoolTest, LootShowsItselfPickupByPickup800msApart) {
    const uint32_t start = pool().lastSpawnTime;
    // Two drops in one tick, each a health pickup and a collectible.
    nextRollIs(0);
    pool().dropLoot(Vec3{500, 0, 0}, 100);
    nextRollIs(0);
    pool().dropLoot(Vec3{800, 0, 0}, 100);
    ASSERT_EQ(healths().size(), 2u);
    ASSERT_EQ(collectibles().size(), 2u);
    const Prop* order[4] = {healths()[0], collectibles()[0], healths()[1], collectibles()[1]};
    for (int32_t k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(static_cast<uint32_t>(order[k]->timer), start + 800 * static_cast<uint32_t>(k + 1));
        EXPECT_EQ(order[k]->state, kPropWaiting);
        EXPECT_EQ(order[k]->fadeLevel, 0) << "invisible while it waits";
    }
    // Each shows itself once the clock passes its stamp, and flies in.
    hl::setTickCount(start + 800);
    tickPool();
    EXPECT_EQ(order[0]->state, kPropWaiting);
    hl::setTickCount(start + 801);
    tickPool();
    EXPECT_EQ(order[0]->state, kPropFlyToHero);
    EXPECT_EQ(order[0]->fadeLevel, kFadeOpaque);
    EXPECT_EQ(order[1]->state, kPropWaiting);
    hl::setTickCount(start + 1601);
    tickPool();
    EXPECT_EQ(order[1]->state, kPropFlyToHero);
    EXPECT_EQ(order[2]->state, kPropWaiting);
}

TEST_F(PropPoolTest, AStampAfterAPauseIsNowAndImmediateOnesAreNow) {
    const uint32_t start = pool().lastSpawnTime;
    hl::setTickCount(start + 5000);
    pool().spawnHealth(0, 0, 0, 1, 1, 0);
    EXPECT_EQ(static_cast<uint32_t>(pool().props[0].timer), start + 5000);
    pool().spawnHealth(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(static_cast<uint32_t>(pool().props[1].timer), start + 5000) << "immediate";
    pool().spawnHealth(0, 0, 0, 1, 1, 0);
    EXPECT_EQ(static_cast<uint32_t>(pool().props[2].timer), start + 5800);
    // Across the clock's wrap the difference counts, not the values.
    pool().lastSpawnTime = 0xFFFFFF00u;
    hl::setTickCount(0x100);
    pool().spawnHealth(0, 0, 0, 1, 1, 0);
    EXPECT_EQ(static_cast<uint32_t>(pool().props[3].timer), 0xFFFFFF00u + 800);
}

TEST_F(PropPoolTest, ASixteenthPickupIsDropped) {
    for (int32_t i = 0; i < kPoolHealthCount; i++) ASSERT_EQ(pool().spawnHealth(100 * i, 0, 0, 2, 0, 1), 0);
    const uint32_t last = pool().lastSpawnTime;
    EXPECT_EQ(pool().spawnHealth(99, 0, 0, 2, 0, 1), -1);
    EXPECT_EQ(healths().size(), 15u);
    EXPECT_EQ(pool().lastSpawnTime, last);
    for (int32_t i = 0; i < kPoolCollectibleCount; i++) ASSERT_EQ(pool().spawnCollectible(0, 0, 0, 0, 1), 0);
    EXPECT_EQ(pool().spawnCollectible(0, 0, 0, 0, 1), -1);
    EXPECT_EQ(pool().spawnFlyingCollectible(0, 0, 0, 1, 1, 1), -1);
    for (int32_t i = 0; i < kPoolEffectCount; i++) ASSERT_EQ(pool().spawnPickupEffect(1), 0);
    EXPECT_EQ(pool().spawnPickupEffect(1), -1);
    EXPECT_EQ(pool().spawnPickupEffect(0), 0) << "the other group";
}

// ---- The loot roll ----------------------------------------------------------------------------

TEST_F(PropPoolTest, OnDifficultyZeroAboveHalfHealthTheRollPicksTheSize) {
    const struct {
        int32_t roll, size;  // -1: nothing
    } cases[] = {{0, 0},  {9, 0},  {10, 1}, {24, 1}, {25, 2}, {44, 2},
                 {45, 3}, {69, 3}, {70, 4}, {99, 4}, {100, -1}};
    gGame->progress->difficulty = 0;
    hero().setHealth(hero().maxHealth() * 3 / 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        clearPool();
        nextRollIs(c.roll);
        // The three draws after the roll give the offsets of z, y and x.
        uint32_t seed = gGame->randomSeed;
        int32_t offsets[6];
        for (int32_t k = -1; k < 6; k++) {
            seed = seed * 1664525u + 1013904223u;
            if (k >= 0) offsets[k] = static_cast<int32_t>((seed >> 16) % 61) - 30;
        }
        pool().dropLoot(Vec3{1000, 2000, 300}, -1);
        ASSERT_EQ(healths().size(), c.size < 0 ? 0u : 1u);
        if (c.size < 0) continue;
        const Prop& h = *healths()[0];
        EXPECT_EQ(h.variant, c.size);
        EXPECT_EQ(h.z, 300 + offsets[0]);
        EXPECT_EQ(h.y, 2000 + offsets[1]);
        EXPECT_EQ(h.x, 1000 + offsets[2]);
        ASSERT_EQ(collectibles().size(), c.size <= 3 ? 1u : 0u) << "the smaller sizes bring a collectible";
        if (c.size <= 3) {
            EXPECT_EQ(collectibles()[0]->z, 300 + offsets[3]);
            EXPECT_EQ(collectibles()[0]->x, 1000 + offsets[5]);
        }
    }
}

TEST_F(PropPoolTest, TheRowFollowsTheHealthAndTheDifficulty) {
    const struct {
        int32_t difficulty, percent, roll, size;
    } cases[] = {
        // A jar's 0 %, whatever the hero's health: the lowest row.
        {0, 0, 4, 0},   {0, 0, 5, 1},   {0, 0, 60, 4},
        {0, 21, 4, 0},  {0, 21, 5, 1},  {0, 50, 14, 1},  {0, 50, 15, 2},
        {0, 51, 9, 0},  {0, 51, 10, 1},
        {1, 100, 29, 0}, {1, 100, 30, 1}, {1, 30, 14, 0}, {1, 10, 9, 0},
        {2, 100, 34, 0}, {2, 100, 95, 4}, {2, 40, 59, 1}, {2, 20, 19, 0}, {2, 20, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.percent << " " << c.roll);
        clearPool();
        gGame->progress->difficulty = static_cast<uint8_t>(c.difficulty);
        nextRollIs(c.roll);
        pool().dropLoot(Vec3{0, 0, 0}, c.percent);
        ASSERT_EQ(healths().size(), 1u);
        EXPECT_EQ(healths()[0]->variant, c.size);
    }
}

TEST_F(PropPoolTest, AJarRollsOnTheLowestRowAtFullHealth) {
    resetLevel();
    spawnLevel({propItem(500, 0, 0, kJarModel, kPropJar)});
    hero().setHealth(hero().maxHealth());
    gGame->progress->difficulty = 0;
    // Above half health 7 would give size 0; on the lowest row it gives 1.
    nextRollIs(7);
    prop(0)->breakApart();
    ASSERT_EQ(healths().size(), 1u);
    EXPECT_EQ(healths()[0]->variant, 1);
}

TEST_F(PropPoolTest, WithoutAHeroOrHisMaximumTheHealthCountsAsNothing) {
    gGame->progress->difficulty = 0;
    // On the lowest row 7 gives size 1; above half health it would give 0.
    hero().setHealth(hero().maxHealth());
    gGame->progress->healthLevel = 0;
    ASSERT_EQ(hero().maxHealth(), 0);
    nextRollIs(7);
    pool().dropLoot(Vec3{0, 0, 0}, -1);
    ASSERT_EQ(healths().size(), 1u);
    EXPECT_EQ(healths()[0]->variant, 1);
    gGame->progress->healthLevel = 5;
    clearPool();
    Hero* kept = level().hero;
    level().hero = nullptr;
    nextRollIs(7);
    pool().dropLoot(Vec3{0, 0, 0}, -1);
    level().hero = kept;
    ASSERT_EQ(healths().size(), 1u);
    EXPECT_EQ(healths()[0]->variant, 1);
}

// ---- The limits of the collectibles -----------------------------------------------------------

TEST_F(PropPoolTest, AtTheLimitsNoCollectibleSpawnsButHealthStillDoes) {
    const struct {
        uint16_t collected;
        uint8_t spawned;
        bool spawns;
    } cases[] = {{1499, 19, true}, {1500, 0, false}, {1600, 0, false}, {0, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.collected << " " << int(c.spawned));
        clearPool();
        gGame->progress->collectedTotal = c.collected;
        gGame->progress->levelSpawnCount = c.spawned;
        EXPECT_EQ(pool().spawnCollectible(0, 0, 0, 0, 1), 0);
        EXPECT_EQ(pool().spawnFlyingCollectible(0, 0, 0, 100, 0, 0), 0) << "a chest's";
        pool().pendingCount = 0;
        pool().addPendingSpawn(100, 0, 0);
        tickPool();
        EXPECT_EQ(pool().pending[0].pending, 0) << "a pending one is spent either way";
        EXPECT_EQ(collectibles().size(), c.spawns ? 3u : 0u);
        EXPECT_EQ(pool().spawnHealth(0, 0, 0, 1, 0, 1), 0);
        EXPECT_EQ(healths().size(), 1u);
    }
}

// ---- Pending collectibles ---------------------------------------------------------------------

TEST_F(PropPoolTest, APendingCollectibleSpawnsWithin2000OfTheHero) {
    const struct {
        int32_t offset;
        bool spawns;
    } cases[] = {{-2001, false}, {-2000, true}, {0, true}, {2000, true}, {2001, false}};
    placeHero(5000, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        clearPool();
        pool().pendingCount = 0;
        ASSERT_EQ(pool().addPendingSpawn(5000 + c.offset, 40, 7), 0);
        tickPool();
        EXPECT_EQ(pool().pending[0].pending, c.spawns ? 0 : 1);
        ASSERT_EQ(collectibles().size(), c.spawns ? 1u : 0u);
        if (!c.spawns) continue;
        const Prop& p = *collectibles()[0];
        EXPECT_EQ(p.x, 5000 + c.offset);
        EXPECT_EQ(p.y, 40);
        EXPECT_EQ(p.state, kPropIdle) << "visible, waiting for the hero to come near";
        EXPECT_EQ(static_cast<uint32_t>(p.timer), platform::tickCount()) << "immediate";
    }
}

TEST_F(PropPoolTest, PendingCollectiblesKeepTheirOrderAndTheWalkEndsPastTheWindow) {
    for (int32_t x : {300, -100, 300, 5000, 100}) ASSERT_EQ(pool().addPendingSpawn(x, x == 300 ? 1 : 0, 0), 0);
    ASSERT_EQ(pool().pendingCount, 5);
    const int16_t xs[] = {-100, 100, 300, 300, 5000};
    for (int32_t i = 0; i < 5; i++) EXPECT_EQ(pool().pending[i].x, xs[i]) << i;
    // Equal x goes after those already there.
    EXPECT_EQ(pool().pending[2].y, 1);
    EXPECT_EQ(pool().pending[3].y, 1);
    placeHero(0, 0);
    tickPool();
    EXPECT_EQ(collectibles().size(), 4u);
    EXPECT_EQ(pool().pending[4].pending, 1);
    while (pool().pendingCount < kPendingSpawnLimit) pool().addPendingSpawn(9000, 0, 0);
    EXPECT_EQ(pool().addPendingSpawn(9000, 0, 0), -1);
}

// More placed collectibles than the pool holds: the ones nearest the hero
// come into play, the others wait, and each comes once a slot is free or
// once the hero is nearer to it than to one in play; none is lost.
TEST_F(PropPoolTest, PlacedCollectiblesBeyondThePoolWaitAndComeNearestFirst) {
    // 15 m to their side, out of their reach, the order that of y.
    placeHero(1500, 0);
    constexpr int32_t kPlaced = kPoolCollectibleCount + 5;
    // Along y, 100 apart, listed far to near so that the walk meets the
    // farthest first; all at one x, inside the window.
    for (int32_t i = kPlaced - 1; i >= 0; i--) ASSERT_EQ(pool().addPendingSpawn(0, 100 * (i + 1), 0), 0);
    tickPool();
    auto liveYs = [this] {
        std::vector<int32_t> ys;
        for (const Prop* p : collectibles()) ys.push_back(p->y);
        std::sort(ys.begin(), ys.end());
        return ys;
    };
    auto waiting = [this] {
        int32_t n = 0;
        for (int32_t i = 0; i < pool().pendingCount; i++) n += pool().pending[i].pending;
        return n;
    };
    std::vector<int32_t> nearest;
    for (int32_t i = 0; i < kPoolCollectibleCount; i++) nearest.push_back(100 * (i + 1));
    EXPECT_EQ(liveYs(), nearest) << "the twenty nearest";
    EXPECT_EQ(waiting(), kPlaced - kPoolCollectibleCount);
    // Walked to the far end, he has the far ones brought in for the near.
    placeHero(1500, 100 * kPlaced);
    tickPool();
    std::vector<int32_t> far;
    for (int32_t i = kPlaced - kPoolCollectibleCount; i < kPlaced; i++) far.push_back(100 * (i + 1));
    EXPECT_EQ(liveYs(), far);
    EXPECT_EQ(waiting(), kPlaced - kPoolCollectibleCount);
    // Each one collected frees a slot for one that waits; in the end every
    // placed one has come.
    int32_t collected = 0;
    for (int32_t round = 0; round < kPlaced && !collectibles().empty(); round++) {
        const_cast<Prop*>(collectibles()[0])->leavePlay();
        collected++;
        tickPool();
    }
    EXPECT_EQ(collected, kPlaced);
    EXPECT_EQ(waiting(), 0);
}

// Loot or a chest's collectible meeting a full pool takes the place of the
// placed one farthest from the hero, which waits to come back; with no
// placed one in the pool it is dropped as before.
TEST_F(PropPoolTest, LootInAFullPoolTakesThePlaceOfTheFarthestPlacedCollectible) {
    placeHero(1500, 0);
    for (int32_t i = 0; i < kPoolCollectibleCount; i++) ASSERT_EQ(pool().addPendingSpawn(0, 100 * (i + 1), 0), 0);
    tickPool();
    ASSERT_EQ(collectibles().size(), static_cast<size_t>(kPoolCollectibleCount));
    const int32_t farthestY = 100 * kPoolCollectibleCount;
    const int32_t farthestEntry = pool().pendingCount - 1;
    ASSERT_EQ(pool().pending[farthestEntry].y, farthestY);
    ASSERT_EQ(pool().spawnFlyingCollectible(0, 0, 100, 300, 0, 100), 0) << "a chest's";
    EXPECT_EQ(pool().pending[farthestEntry].pending, 1);
    int32_t flying = 0, placedFarthest = 0;
    for (const Prop* p : collectibles()) {
        flying += p->state == kPropFlyToPoint;
        placedFarthest += p->y == farthestY;
    }
    EXPECT_EQ(flying, 1);
    EXPECT_EQ(placedFarthest, 0);
    // A jar's drop takes the next farthest.
    ASSERT_EQ(pool().spawnCollectible(0, 0, 0, 1, 0), 0);
    EXPECT_EQ(pool().pending[farthestEntry - 1].pending, 1);
    // Once the two have shown themselves and reached him, both come back.
    hl::setTickCount(platform::tickCount() + 5000);
    tickPool(30);
    int32_t back = 0;
    for (const Prop* p : collectibles()) back += p->y == farthestY || p->y == farthestY - 100;
    EXPECT_EQ(back, 2);
    EXPECT_EQ(gGame->progress->currency, 2);
    // Twenty coins of loot, and none placed among them: the next is dropped.
    clearPool();
    pool().pendingCount = 0;
    for (int32_t i = 0; i < kPoolCollectibleCount; i++) ASSERT_EQ(pool().spawnCollectible(5000, 0, 0, 1, 0), 0);
    EXPECT_EQ(pool().spawnFlyingCollectible(0, 0, 0, 1, 1, 1), -1);
}

// ---- The saved record -------------------------------------------------------------------------

TEST_F(PropPoolTest, ThePoolsRecordRoundTrips) {
    pool().addPendingSpawn(100, 0, 0);
    pool().addPendingSpawn(9000, 0, 0);
    tickPool();
    pool().spawnHealth(700, 10, 0, 3, 1, 0);
    pool().spawnCollectible(900, 0, 0, 0, 1);
    std::vector<uint8_t> bytes(8192);
    MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(pool().save(out), 1);
    // 38 idle slots of 5 bytes, three changed pickups, the count and two flags.
    const int32_t health = 15 + 8 + 1 + 36 + 16, collectible = 15 + 8 + 36 + 16;
    EXPECT_EQ(out.tell(), 38 * 5 + health + 2 * collectible + 4 + 2);

    // The spawner's fresh pool of the same level.
    resetLevel();
    spawnLevel({});
    pool().addPendingSpawn(100, 0, 0);
    pool().addPendingSpawn(9000, 0, 0);
    MemoryStream in(bytes.data(), out.tell());
    pool().load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.tell(), out.tell());
    EXPECT_EQ(pool().pending[0].pending, 0);
    EXPECT_EQ(pool().pending[1].pending, 1);
    const Prop& h = pool().props[0];
    EXPECT_TRUE(h.isLive());
    EXPECT_EQ(h.x, 700);
    EXPECT_EQ(h.variant, 3);
    EXPECT_EQ(h.state, kPropWaiting);
    std::vector<uint8_t> again(8192);
    MemoryStream second(again.data(), static_cast<int32_t>(again.size()));
    pool().save(second);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + second.tell()),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + out.tell()));
}

TEST_F(PropPoolTest, EveryFrameOfLootDroppedInMidAirFarPastTheEdgeLoadsAndSavesAgain) {
    // The floor spans -20 m to 20 m; a character killed 60 m north of it,
    // 20 m up in a fall, drops its loot where it is. Waiting there, it is
    // on its way to the hero: every frame's record of the pool loads and
    // saves again to the same bytes, until it has flown into him.
    gGame->progress->difficulty = 0;
    pool().dropLoot(Vec3{0, 8000, 2000}, 100);
    ASSERT_FALSE(healths().empty());
    ASSERT_EQ(healths()[0]->state, kPropWaiting);
    const auto recordOfPool = [&] {
        std::vector<uint8_t> bytes(8192);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(pool().save(out), 1);
        bytes.resize(static_cast<size_t>(out.tell()));
        return bytes;
    };
    int32_t frames = 0;
    for (; frames < 200 && !(healths().empty() && collectibles().empty()) && !HasFatalFailure(); frames++) {
        std::vector<uint8_t> saved = recordOfPool();
        MemoryStream in(saved.data(), static_cast<int32_t>(saved.size()));
        ASSERT_TRUE(pool().load(in)) << "frame " << frames;
        ASSERT_EQ(recordOfPool(), saved) << "frame " << frames;
        hl::advanceClock(100);
        tickPool();
    }
    EXPECT_GT(frames, 8) << "it waits and flies";
    EXPECT_TRUE(healths().empty()) << "it reached the hero";
}

TEST_F(PropPoolTest, APendingCountThatIsNotTheTablesRestoresNoFlags) {
    pool().addPendingSpawn(100, 0, 0);
    pool().addPendingSpawn(200, 0, 0);
    std::vector<uint8_t> bytes(4096);
    MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
    pool().save(out);
    const int32_t countAt = out.tell() - 4 - 2;
    const struct {
        const char* name;
        uint32_t count;
        bool readOn;  // the stream stays in step
    } cases[] = {{"one fewer", 1, true}, {"one more", 3, true}, {"51", 51, false}, {"a huge count", 0x80000001u, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> record(bytes.begin(), bytes.begin() + out.tell());
        storeU32(record.data() + countAt, c.count);
        record.resize(record.size() + 8, 0);
        for (int32_t i = 0; i < 2; i++) pool().pending[i].pending = 1;
        MemoryStream in(record.data(), static_cast<int32_t>(record.size()));
        record[static_cast<size_t>(countAt) + 4] = 0;  // the flags the record would give
        pool().load(in);
        EXPECT_EQ(pool().pending[0].pending, 1);
        EXPECT_EQ(pool().pending[1].pending, 1);
        EXPECT_EQ(!in.failed(), c.readOn);
        if (c.readOn) {
            EXPECT_EQ(in.tell(), countAt + 4 + static_cast<int32_t>(c.count));
        }
    }
}

}  // namespace
