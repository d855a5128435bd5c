// The level's small services: its random numbers, the ground under a
// point, the nearest character, the timed entries and the hero's position
// history.
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "level/PositionHistory.h"
#include "tests/level/CollisionFixture.h"
#include "tests/level/LevelFixture.h"

#include <cstdlib>

namespace {

// The fixture under this file's name, which a filter by it finds.
class LevelServicesTest : public LevelTest {};

TEST_F(LevelServicesTest, RandomFollowsTheGamesGenerator) {
    const struct {
        int32_t a, b, lo, hi;
    } cases[] = {{5, 5, 5, 5}, {9, 3, 3, 9}, {3, 9, 3, 9}, {-4, -4, -4, -4}, {0, 1, 0, 1}};
    for (const auto& c : cases) {
        for (int draw = 0; draw < 50; draw++) {
            const uint32_t seed = gGame->randomSeed;
            const int32_t r = level().random(c.a, c.b);
            EXPECT_GE(r, c.lo) << c.a << " " << c.b;
            EXPECT_LE(r, c.hi) << c.a << " " << c.b;
            const uint32_t after = gGame->randomSeed;
            gGame->randomSeed = seed;
            EXPECT_EQ(gGame->random(c.a, c.b), r) << "one shared sequence";
            EXPECT_EQ(gGame->randomSeed, after);
        }
    }
    gGame->randomSeed = 5000;
    EXPECT_EQ(level().random(9, 3), 3 + 11392 % 7);
}

TEST_F(LevelServicesTest, GroundHeightInBothUnits) {
    EXPECT_EQ(level().groundHeight(0, 0, 0), kNoGround) << "no world";
    EXPECT_EQ(level().groundHeightCm(0, 0, 0), -1000);

    CollisionBlock block;
    block.boxes.push_back(boxOf(0, 0x20000, 0, 0x20000, 0, 0x8000));            // a step 0.5 m high
    block.boxes.push_back(boxOf(0, 0x20000, 0, 0x20000, 0x30000, 0x38000));     // a roof above it
    level().collision = createZeroed<CollisionWorld>();
    ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    const struct {
        int32_t x, y, z, ground;
    } cases[] = {
        {0x10000, 0x10000, 0x20000, 0x8000},   // between step and roof
        {0x10000, 0x10000, 0x40000, 0x38000},  // on the roof
        {0x10000, 0x10000, 0x8000, 0x8000},    // the top itself counts
        {0x30000, 0x10000, 0x40000, kNoGround},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(level().groundHeight(c.x, c.y, c.z), c.ground) << c.x << " " << c.z;
        EXPECT_EQ(level().groundHit.kind, c.ground == kNoGround ? kHitNone : kHitBox);
    }
    // 150 units is 98304 in 16.16; 0.5 m back is 50 units.
    EXPECT_EQ(level().groundHeightCm(150, 150, 300), 50);
    EXPECT_EQ(level().groundHeightCm(-150, 150, 300), -1000);
}

class LevelServicesNearestNpcTest : public LevelTest {
protected:
    Npc* place(int32_t x, int32_t y, bool live = true) {
        Npc* npc = createZeroed<Npc>();
        npc->x = x;
        npc->y = y;
        if (!live) npc->flags &= ~kEntityLive;
        placed.push_back(npc);
        return npc;
    }
    void fillList() {
        level().lists[kListNpcs] = allocZeroedArray<Entity*>(static_cast<int64_t>(placed.size()) + 1);
        level().listCounts[kListNpcs] = static_cast<int32_t>(placed.size()) + 1;
        // The last entry is left empty.
        for (size_t i = 0; i < placed.size(); i++) level().lists[kListNpcs][i] = placed[i];
    }
    std::vector<Npc*> placed;
};

TEST_F(LevelServicesNearestNpcTest, NearestLiveCharacterWithinTheBounds) {
    Npc* self = place(1000, 1000);
    place(1300, 1000);  // 300 away on x: out
    place(1000, 700);   // 300 away on y: out
    place(1010, 1000, false);
    place(1100, 1150);
    Npc* nearest = place(900, 1080);
    Npc* alone = place(5000, 5000);
    fillList();
    int32_t squared = 0;
    EXPECT_EQ(level().nearestNpc(self, &squared), nearest);
    EXPECT_EQ(squared, 100 * 100 + 80 * 80);
    EXPECT_EQ(level().nearestNpc(nearest, &squared), self);
    EXPECT_EQ(level().nearestNpc(alone, &squared), nullptr);
    EXPECT_EQ(squared, 90000);
    EXPECT_EQ(level().nearestNpc(nullptr, &squared), nullptr);
    level().lists[kListNpcs][4]->flags &= ~kEntityLive;
    level().lists[kListNpcs][5]->flags &= ~kEntityLive;
    EXPECT_EQ(level().nearestNpc(self, &squared), nullptr) << "the rest are out of bounds or not live";
    EXPECT_EQ(squared, 90000);
}

TEST_F(LevelServicesNearestNpcTest, NoCharactersNoAnswer) {
    int32_t squared = 0;
    Npc* self = place(0, 0);
    EXPECT_EQ(level().nearestNpc(self, &squared), nullptr);
    EXPECT_EQ(squared, 90000);
    destroyZeroed(self);
    placed.clear();
}

TEST_F(LevelServicesTest, TimedEntriesExpireAndTheLastTakesTheirPlace) {
    Level& l = level();
    const int16_t start[] = {1, 1, 3, 1};
    for (int i = 0; i < 4; i++) l.timedEntries[i].countdown = start[i];
    l.timedEntryCount = 4;
    l.tickTimedEntries();
    // 0 expires and takes entry 3 unticked; 1 expires and takes entry 2.
    ASSERT_EQ(l.timedEntryCount, 2);
    EXPECT_EQ(l.timedEntries[0].countdown, 1);
    EXPECT_EQ(l.timedEntries[1].countdown, 3);
    // 0 expires again and takes the 3, which is ticked from the next frame.
    l.tickTimedEntries();
    ASSERT_EQ(l.timedEntryCount, 1);
    EXPECT_EQ(l.timedEntries[0].countdown, 3);
    l.tickTimedEntries();
    l.tickTimedEntries();
    EXPECT_EQ(l.timedEntries[0].countdown, 1);
    l.tickTimedEntries();
    EXPECT_EQ(l.timedEntryCount, 0);
    l.tickTimedEntries();
    EXPECT_EQ(l.timedEntryCount, 0);
}

TEST_F(LevelServicesTest, PositionHistoryKeepsMovesAndStateEntries) {
    Hero hero;
    PositionHistory history;
    // World units as 16.16 copies; multiples of 25 come back exactly.
    auto at = [&](int32_t x, int32_t y, int32_t state) {
        hero.physPosition = Vec3{x * 65536 / 100, y * 65536 / 100, 0};
        hero.state = state;
        hero.heading = x;
        history.update(&hero);
    };
    const struct {
        int32_t x, y, state;
        int32_t pushes;  // the history's sequence afterwards
        int32_t kind;    // of the newest entry
    } steps[] = {
        {0, 0, 0, 1, kPositionMoved},      // the first position
        {50, 50, 0, 1, kPositionMoved},    // 5000 < 12001: standing nearly still
        {100, 25, 0, 1, kPositionMoved},   // 10625
        {100, 50, 0, 2, kPositionMoved},   // 12500
        {100, 50, 7, 3, kPositionState7},  // entering state 7
        {400, 0, 7, 3, kPositionState7},   // staying in it records nothing
        {400, 0, 9, 4, kPositionState9},
        {400, 0, 11, 5, kPositionState11},
        {600, 0, 0, 6, kPositionMoved},
        {600, 0, 0, 6, kPositionMoved},
    };
    for (const auto& s : steps) {
        at(s.x, s.y, s.state);
        EXPECT_EQ(history.sequence, s.pushes) << s.x << " " << s.state;
        EXPECT_EQ(history.entries[0].kind, s.kind) << s.x << " " << s.state;
    }
    EXPECT_EQ(history.pushCount, 4);
    EXPECT_EQ(history.lastState, 0);
    // Newest first, five kept.
    const int32_t sequences[] = {5, 4, 3, 2, 1};
    for (int i = 0; i < kPositionHistoryLength; i++) EXPECT_EQ(history.entries[i].sequence, sequences[i]) << i;
    EXPECT_EQ(history.entries[0].x, 600);
    EXPECT_EQ(history.entries[0].heading, 600);
    EXPECT_EQ(history.entries[4].x, 100);
    EXPECT_EQ(history.entries[4].y, 50);
    history.update(nullptr);  // no hero: nothing
    EXPECT_EQ(history.sequence, 6);
}

}  // namespace
