// The shared marker models: the objective arrow, the overhead icons, the
// hit sparks and the weapon effect; their making, placing and playing.
#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "tests/level/LevelDrawFixture.h"

#include <cmath>

namespace {

// Model ids by icon entry: entry i uses kIconModels[i - 1], and entry 0 has no model. The order is
// that of the entries and not of the ids, 68 standing before 67, so the table must not be sorted.
constexpr uint16_t kIconModels[] = {68, 67, 87, 88, 89, 90, 91, 149, 163};

// Lets a test choose which models the library lacks and set up a single objective target, on top
// of the drawing fixture's level and renderer.
class LevelMarkersTest : public LevelDrawFixture {
protected:
    // Every marker model but the ones left out; the sparks have five frames.
    void libraryWithout(std::initializer_list<uint16_t> missing) {
        std::vector<ObjectLibraryItem> items;
        std::vector<uint16_t> ids = {54, 55, 65, 170};
        ids.insert(ids.end(), std::begin(kIconModels), std::end(kIconModels));
        // Works on a copy, so that the items are written in ascending id order while kIconModels
        // keeps its order by entry.
        std::sort(ids.begin(), ids.end());
        for (uint16_t id : ids)
            if (std::find(missing.begin(), missing.end(), id) == missing.end())
                items.push_back({id, id == 55 || id == 170 || id == 54 ? animatedModel(5) : stillModel()});
        writeLibrary(items);
    }
    // One target at a point, with its flags and age.
    void target(const Vec3& point, int32_t flags, int32_t age, int32_t sx = 200, int32_t sy = 120) {
        // Fills slot 0 and sets the count to 1, so the marker code has one target to handle. A
        // test that wants it near an edge passes its own screen position in place of 200, 120.
        level().objectiveTargetCount = 1;
        level().objectiveTargetPoints[0] = point;
        level().objectiveTargetFlags[0] = flags;
        level().objectiveTargetAge[0] = age;
        level().objectiveTargetScreen[0][0] = sx;
        level().objectiveTargetScreen[0][1] = sy;
    }
};

TEST_F(LevelMarkersTest, CreatorsMakeEachModelAsListed) {
    libraryWithout({});
    ASSERT_EQ(level().createObjectiveArrow(), 0);
    const ModelObject& arrow = *level().objectiveArrow;
    // 4096 is one in the matrix and 256 is full scale, so a scale of 220 gives 4096 * 220 / 256 =
    // 3520.
    EXPECT_EQ(arrow.transform.m[0], 4096 * 220 >> 8);
    EXPECT_EQ(arrow.transform.m[9], 0);
    EXPECT_EQ(arrow.idWord & 0xFFFF, 65u);

    ASSERT_EQ(level().createOverheadIcons(), 0);
    EXPECT_EQ(level().overheadIcons[0], nullptr);
    const struct {
        int entry;
        bool turns;
        int16_t scale;
    } icons[] = {{1, false, 256}, {2, false, 256}, {3, true, 51}, {4, true, 51}, {5, true, 51},
                 {6, false, 256}, {7, true, 51},  {8, true, 76},  {9, true, 51}};
    for (const auto& i : icons) {
        const ModelObject& m = *level().overheadIcons[i.entry];
        EXPECT_EQ(m.idWord & 0xFFFF, kIconModels[i.entry - 1]) << i.entry;
        // The entries that turn to the camera are also the ones drawn smaller, at 51 or 76 of 256;
        // the rest keep the full 256.
        EXPECT_EQ((m.flags & kSceneFaceCamera) != 0, i.turns) << i.entry;
        EXPECT_EQ(m.scale, i.scale) << i.entry;
    }

    ASSERT_EQ(level().createEffectModels(), 0);
    EXPECT_EQ(level().hitEffectModelA->transform.m[0], 4096 * 320 >> 8);
    EXPECT_EQ(level().hitEffectModelB->transform.m[0], 4096);
    const AnimationPlayer* weapon = level().weaponEffectModel->player;
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->animationId, 0);
    EXPECT_NE(weapon->flags & kPlayLoop, 0);

    level().clear(false);
    EXPECT_EQ(level().objectiveArrow, nullptr);
    EXPECT_EQ(level().overheadIcons[9], nullptr);
    EXPECT_EQ(level().weaponEffectModel, nullptr);
}

// Shows how far each creator gets before it returns -2, and what a second call then does with the
// half-made result.
TEST_F(LevelMarkersTest, CreatorsStopAtTheFirstMissingModel) {
    libraryWithout({65, 88, 55});
    EXPECT_EQ(level().createObjectiveArrow(), -2);
    EXPECT_NE(level().objectiveArrow, nullptr) << "left for the next clear";
    EXPECT_EQ(level().createOverheadIcons(), -2);
    // Model 88 belongs to entry 4, yet that entry is not null: the object is made before its model
    // is looked up, and it stays when the lookup fails. Nothing is made from entry 5 on.
    for (int i = 1; i <= 4; i++) EXPECT_NE(level().overheadIcons[i], nullptr) << i;
    for (int i = 5; i < kOverheadIconCount; i++) EXPECT_EQ(level().overheadIcons[i], nullptr) << i;
    EXPECT_EQ(level().createOverheadIcons(), 0) << "the table stands";
    // The second call returned 0 without going on from entry 5. Filling the rest of the table
    // takes a clear first.
    EXPECT_EQ(level().overheadIcons[5], nullptr);

    EXPECT_EQ(level().createEffectModels(), -2);
    EXPECT_NE(level().hitEffectModelB, nullptr);
    EXPECT_EQ(level().weaponEffectModel, nullptr);
    // Only what is missing is made: the weapon effect now.
    EXPECT_EQ(level().createEffectModels(), 0);
    EXPECT_NE(level().weaponEffectModel, nullptr);

    level().clear(false);
    // With the standing objects cleared and the library complete, a failed allocation is the one
    // thing left to go wrong. It gives -1, where a missing model gives -2.
    libraryWithout({});
    setAllocationFailureAfter(0);
    EXPECT_EQ(level().createObjectiveArrow(), -1);
    setAllocationFailureAfter(0);
    EXPECT_EQ(level().createOverheadIcons(), -1);
    setAllocationFailureAfter(-1);
}

TEST_F(LevelMarkersTest, SparkPlaysItsFramesThenFreesItsSlot) {
    libraryWithout({});
    ASSERT_EQ(level().createEffectModels(), 0);
    // A slot's number is 0 when free and otherwise one more than the frame to show. Starting at 1,
    // the updates set times 0, 1024, 2048 and 3072, which is 1024 per frame.
    level().hitEffectFramesB[2] = 1;
    level().hitEffectFramesA[0] = 3;
    const AnimationPlayer* b = level().hitEffectModelB->player;
    const int32_t times[] = {0, 1024, 2048, 3072};
    for (int update = 0; update < 4; update++) {
        level().updateHitEffects();
        EXPECT_EQ(level().hitEffectFramesB[2], update + 2) << update;
        EXPECT_EQ(b->time, times[update]) << update;
    }
    level().updateHitEffects();
    EXPECT_EQ(level().hitEffectFramesB[2], 0) << "free after the fifth";
    // Started at 3, this slot went to 4, then 5, and was free after the third update; the two
    // updates after that left it at 0.
    EXPECT_EQ(level().hitEffectFramesA[0], 0) << "the other group plays the same way";

    // A busy slot is drawn at its point.
    level().hitEffectFramesB[1] = 2;
    level().hitEffectPointsB[1] = Vec3{10, 20, 30};
    level().drawHitEffects();
    const ModelObject& m = *level().hitEffectModelB;
    EXPECT_EQ(m.transform.m[9], 160);
    EXPECT_EQ(m.transform.m[10], 320);
    EXPECT_EQ(m.transform.m[11], 480);
    EXPECT_EQ(m.scale, 192);
}

// Each row changes one condition around the case that shows the arrow: the 0x8000 flag, an age of
// at least 30, the switch turned on and no cutscene. Age 29 is just too young, and age 60 without
// the flag gets no arrow either.
TEST_F(LevelMarkersTest, IconsMarkTargetsAndTheArrowPointsOffTheScreen) {
    libraryWithout({});
    ASSERT_EQ(level().createObjectiveArrow(), 0);
    ASSERT_EQ(level().createOverheadIcons(), 0);
    gGame->progress->objectiveArrowFlag = 1;
    ModelObject& arrow = *level().objectiveArrow;
    const Vec3 point{-3000, 500, 220};

    struct Case {
        int32_t flags, age;
        uint8_t arrowSwitch;
        bool cutscene;
        bool arrowDrawn;
    } cases[] = {
        {3 | 0x8000, 29, 1, false, false}, {3 | 0x8000, 30, 1, false, true}, {3, 60, 1, false, false},
        {3 | 0x8000, 30, 0, false, false}, {3 | 0x8000, 30, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.age << " " << int(c.arrowSwitch) << " " << c.cutscene);
        target(point, c.flags, c.age, 10, 120);
        gGame->progress->objectiveArrowFlag = c.arrowSwitch;
        level().cutscenePlayer.running = c.cutscene;
        // 12345 is a marker value: if it is still there after the call, the arrow was not placed.
        arrow.transform.m[9] = arrow.transform.m[10] = arrow.transform.m[11] = 12345;
        level().overheadIcons[3]->transform.m[9] = 0;
        level().placeObjectiveMarkers();
        EXPECT_EQ(arrow.transform.m[9] != 12345, c.arrowDrawn);
        // The low part of the flags, 3, picks the icon. It is placed whether or not the arrow
        // shows, at -3000 * 16 = -48000, and only the cutscene keeps it from moving.
        EXPECT_EQ(level().overheadIcons[3]->transform.m[9], c.cutscene ? 0 : point.x * 16);
    }
    level().cutscenePlayer.running = 0;

    // 400 units out from the camera, toward the left edge it was held at.
    target(point, 3 | 0x8000, 40, 10, 120);
    level().placeObjectiveMarkers();
    const Vec3 eye = renderer->camera->position();
    // The eye is in whole units and the transform in sixteenths, so the eye is scaled up before
    // subtracting. The expected distance is then 400 * 16 = 6400, with some room for fixed-point
    // rounding.
    const double dx = arrow.transform.m[9] - eye.x * 16.0, dy = arrow.transform.m[10] - eye.y * 16.0,
                 dz = arrow.transform.m[11] - eye.z * 16.0;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 6400, 200);
    EXPECT_LT(dx, 0);
    EXPECT_GT(dy, 0);
    EXPECT_EQ(arrow.scale, 64);
    EXPECT_EQ(arrow.alpha, 31);
}

// The hero and the target share the same x and y, so there is no horizontal offset to take a
// direction from. The arrow must still get a usable row and not one of zeros.
TEST_F(LevelMarkersTest, ArrowOfATargetLevelWithTheHeroStillHasADirection) {
    libraryWithout({});
    ASSERT_EQ(level().createObjectiveArrow(), 0);
    gGame->progress->objectiveArrowFlag = 1;
    hero->x = 0;
    hero->y = 500;
    target(Vec3{0, 500, 0}, 1 | 0x8000, 30);
    level().placeObjectiveMarkers();
    const Matrix& m = level().objectiveArrow->transform;
    // Its direction row points along (0, 1, 1), as the fixed-point
    // normalising gives it for so short a vector.
    EXPECT_EQ(m.m[6], 0);
    // Exact normalising of (0, 1, 1) would give about 2896 in both places, so these values also
    // hold the result to the fixed-point routine's own rounding.
    EXPECT_EQ(m.m[7], 4096);
    EXPECT_EQ(m.m[8], 4096);
    // Icon numbers outside the table show no icon and no fault.
    target(Vec3{0, 500, 0}, 12, 0);
    // The highest entry with an icon is 9, so 12 must be turned away before it is used as an
    // index. There is no check after the call; returning from it is the result.
    level().placeObjectiveMarkers();
}

}  // namespace
