// The falling bomb: its glow, its fall over the last 70 % of the fuse, the
// blast's reach and damage, and the end of its record's use.
#include "actors/objects/FallingBomb.h"
#include "tests/actors/objects/LevelObjectFixture.h"

namespace {

// Drives one bomb record through its whole use: place sets the mark, the fuse, the damage and the
// radius, each update burns one tick, and draw positions the glow, the bomb or the blast. The
// record has to know its level and own its models before it is placed. A record can be placed
// again while its last blast is still playing, which the damage cases make use of.
class FallingBombTest : public LevelObjectTest {
protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        record = createZeroed<FallingBomb>();
        ASSERT_NE(record, nullptr);
        record->level = &level();
        ASSERT_EQ(record->createModels(), 0);
        // Called for its effect: it creates the level's shadow model, with which the glow is
        // drawn, before the first draw.
        shadow();
    }
    void TearDown() override {
        // The two models go first, while the record still holds the pointers to them, and all
        // three go before the level is torn down.
        destroyZeroed(record->blast);
        destroyZeroed(record->bomb);
        destroyZeroed(record);
        LevelObjectTest::TearDown();
    }
    FallingBomb& bomb() { return *record; }
    // Whether the draw put the bomb's model in the air this frame.
    bool bombDrawn() {
        // The flag is cleared so that finding it set afterwards can only come from this draw.
        bomb().bomb->flags &= ~kSceneDirty;
        bomb().draw(*renderer);
        return (bomb().bomb->flags & kSceneDirty) != 0;
    }
    FallingBomb* record = nullptr;
};

TEST_F(FallingBombTest, TheGlowGrowsAndTheBombFallsOverTheLastSeventyPercent) {
    // Far outside the radius of 300, so the blast does not touch the hero.
    placeHero(3000, 3000);
    ASSERT_EQ(bomb().place(100, 200, 10, 50, 300), 0);
    EXPECT_EQ(bomb().groundZ, 10) << "the floor plus 10";
    EXPECT_EQ(bomb().active, 1);
    EXPECT_FALSE(bombDrawn());
    EXPECT_EQ(shadow().scale, 768 - 512);
    // The glow alone for three ticks, then the bomb from 2000 up.
    const int32_t heights[] = {-1, -1, -1, 2000, 1666, 1333, 1000, 666, 333};
    for (int32_t t = 0; t < 9; t++) {
        bomb().update();
        EXPECT_EQ(bombDrawn(), heights[t] >= 0) << t;
        if (heights[t] >= 0) {
            EXPECT_EQ(bomb().height, 10 + heights[t]) << t;
            EXPECT_EQ(bomb().bomb->transform.m[11], toSixteenths(10 + heights[t]));
        }
        // The glow grows from 256 towards 768 as the fuse burns: with 9 ticks left 768 - 460 =
        // 308, with none left the full 768.
        EXPECT_EQ(shadow().scale, 768 - (9 - t) * 512 / 10) << t;
        EXPECT_EQ(shadow().transform.m[11], toSixteenths(10));
    }
    bomb().update();
    EXPECT_EQ(bomb().fuse, 0);
    EXPECT_EQ(bomb().height, 10);
    EXPECT_EQ(gPendingSoundId.load(), 29);
    // Active until the blast's four frames have played, drawn at the mark.
    EXPECT_EQ(bomb().active, 1);
    bomb().draw(*renderer);
    EXPECT_EQ(bomb().blast->transform.m[11], toSixteenths(10));
    for (int32_t t = 0; t < 10 && bomb().active; t++) bomb().update();
    EXPECT_EQ(bomb().active, 0);
}

TEST_F(FallingBombTest, TheBlastHurtsByDistanceUpToItsDamage) {
    const int32_t radius = 300, damage = 50;
    const struct {
        const char* name;
        int32_t dx, dy, dz;
        // Health lost is damage * (radius - distance + 100) / radius, at most the damage itself:
        // at 200 it is 50 * 200 / 300 = 33. From the radius on it is 0, although the formula alone
        // would still give 16 there. Height only decides whether the blast reaches, and does not
        // weaken it.
        int32_t lost;
    } cases[] = {
        {"at the centre", 0, 0, 0, damage},
        // The distance is the level's integer root, which may fall short of the exact one.
        {"radius - 1 away", radius - 1, 0, 0, damage * (radius - isqrt((radius - 1) * (radius - 1)) + 100) / radius},
        {"100 from the centre", 100, 0, 0, damage},
        {"200 from the centre", 0, 200, 0, damage * 200 / radius},
        {"at the radius", radius, 0, 0, 0},
        {"inside the square, outside the circle", 250, 250, 0, 0},
        {"89 above the mark", 0, 0, 89, damage},
        {"90 above the mark", 0, 0, 90, 0},
        {"269 below the mark", 0, 0, -269, damage},
        {"270 below the mark", 0, 0, -270, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hero().setState(HeroStand);
        hero().setHealth(200);
        placeHero(100 + c.dx, 200 + c.dy, 10 + c.dz);
        Npc* guard = guardAt(100 + c.dx, 200 + c.dy, 10 + c.dz);
        const int32_t guardHealth = guard->health;
        // With a fuse of 1 the single update below is already the blast.
        bomb().place(100, 200, 1, damage, radius);
        bomb().update();
        EXPECT_EQ(200 - hero().health, c.lost);
        // The guard may have less health than the blast takes, and his stops at zero.
        EXPECT_EQ(guardHealth - guard->health, std::min(c.lost, guardHealth));
        guard->flags &= ~kEntityLive;
    }
}

TEST_F(FallingBombTest, AFuseOfNoTicksBlastsAtOnce) {
    for (int32_t fuse : {0, -4}) {
        hero().setState(HeroStand);
        hero().setHealth(200);
        placeHero(100, 200, 10);
        bomb().place(100, 200, fuse, 40, 300);
        bomb().update();
        EXPECT_EQ(hero().health, 160) << fuse;
        // Only once.
        hero().setHealth(200);
        // Made active again by hand with the fuse already spent: the damage belongs to the moment
        // the fuse runs out and must not repeat on later updates.
        bomb().active = 1;
        bomb().update();
        EXPECT_EQ(hero().health, 200) << fuse;
    }
}

TEST_F(FallingBombTest, ItsModelsNeedTheLibrary) {
    FallingBomb other{};
    other.level = &level();
    // Makes the very first allocation fail; -1 below turns the failing off again before anything
    // else allocates.
    setAllocationFailureAfter(0);
    EXPECT_EQ(other.createModels(), -1);
    setAllocationFailureAfter(-1);
    destroyZeroed(other.bomb);
    other.bomb = nullptr;
}

class FallingBombWithoutModels : public LevelObjectTest {
protected:
    // Set in the constructor because the library is filled during SetUp, which googletest runs
    // afterwards; a later change would come too late.
    FallingBombWithoutModels() { missingModels = {kFallingBombModel}; }
};

TEST_F(FallingBombWithoutModels, AMissingModelIsMinusTwo) {
    FallingBomb other{};
    other.level = &level();
    // -2 tells a model missing from the library apart from a failed allocation, which gives -1.
    EXPECT_EQ(other.createModels(), -2);
    destroyZeroed(other.bomb);
    destroyZeroed(other.blast);
}

}  // namespace
