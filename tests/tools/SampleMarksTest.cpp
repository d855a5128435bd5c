// The gold marks over the sample missions' goals as a player sees them:
// each over the middle of the zone it marks, hung above the hero's head,
// and, from the mission's start, in view where the heads-up display draws
// nothing over it.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleFigures.h"
#include "tools/sampledata/SampleMissions.h"

#include "graphics/Renderer.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/KeyframeModel.h"
#include "level/data/LevelItem.h"
#include "level/messages/Objectives.h"
#include "level/triggers/TriggerZones.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

// The mark's model in the object library.
constexpr uint16_t kMarkModel = 90;

class SampleMarksTest : public SamplePlayFixture, public testing::WithParamInterface<std::pair<int32_t, int32_t>> {
protected:
    struct Extent {
        int32_t min[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, max[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    };
    // The mark's model over every frame of its bob, about the point it hangs from.
    Extent markExtent() {
        Extent e;
        const auto* model = dynamic_cast<const KeyframeModel*>(level().objectLibrary.findModel(kMarkModel));
        const KeyframeAnimation* bob = model ? model->animation(0) : nullptr;
        EXPECT_NE(bob, nullptr);
        if (!bob) return e;
        for (int32_t f = 0; f < bob->frameCount; f++)
            for (int32_t v = 1; v < model->vectorCount; v++)
                for (int k = 0; k < 3; k++) {
                    e.min[k] = std::min<int32_t>(e.min[k], model->vector(*bob, f, v)[k]);
                    e.max[k] = std::max<int32_t>(e.max[k], model->vector(*bob, f, v)[k]);
                }
        return e;
    }
    // The top of the hero's body in world units, from his player's box.
    int32_t heroTop() {
        int32_t min[3], max[3];
        level().hero->animation->currentBox(0, min, max);
        return level().hero->z + max[2] / kModelUnitsPerCm;
    }
    struct Rect {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    };
    // Where target i's mark shows: the corners of its extent through the
    // renderer's projection of the frame just drawn.
    Rect markOnScreen(int32_t i, const Extent& e) {
        Rect r;
        const Vec3 p = level().objectiveTargetPoints[i];
        for (int c = 0; c < 8; c++) {
            int32_t sx = 0, sy = 0;
            level().renderer->worldToScreen(p.x + (c & 1 ? e.max[0] : e.min[0]), p.y + (c & 2 ? e.max[1] : e.min[1]),
                                            p.z + (c & 4 ? e.max[2] : e.min[2]), &sx, &sy);
            r.x0 = std::min(r.x0, sx), r.x1 = std::max(r.x1, sx);
            r.y0 = std::min(r.y0, sy), r.y1 = std::max(r.y1, sy);
        }
        return r;
    }
    // The pixels the heads-up display draws, drawn alone over a frame
    // cleared to a colour it never draws; the frame is put back after.
    std::vector<bool> hudPixels() {
        Surface& s = gGame->frameSurface;
        const std::vector<uint16_t> kept(s.pixels, s.pixels + s.width * s.height);
        constexpr uint16_t kBlank = 0x5A5A;
        std::fill(s.pixels, s.pixels + s.width * s.height, kBlank);
        gGame->drawHealthGauge();
        gGame->drawHudIcons();
        std::vector<bool> drawn(static_cast<size_t>(s.width * s.height));
        for (int32_t i = 0; i < s.width * s.height; i++) drawn[static_cast<size_t>(i)] = s.pixels[i] != kBlank;
        std::copy(kept.begin(), kept.end(), s.pixels);
        return drawn;
    }
};

// Seen from the mission's start, as the camera controller stands there
// once the level has faded in: every goal's mark over the middle of its
// zone, its lowest point above the top of the hero's body, and all of it
// on the screen where the heads-up display draws nothing.
TEST_P(SampleMarksTest, EachMarkStandsOverItsGoalAboveTheHeroAndClearOfTheHud) {
    const auto [number, mission] = GetParam();
    startLevel(number, mission);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(number, mission);
    ASSERT_FALSE(HasFatalFailure());
    const Extent mark = markExtent();
    const Surface& s = gGame->frameSurface;
    const std::vector<bool> hud = hudPixels();
    const std::vector<SampleGoal> goals = sampleGoals(number, mission);
    // The first goals are marked at the start: the doors and the end, or the pull.
    const size_t marked = mission == 0 ? 1 : goals.size();
    ASSERT_EQ(level().objectiveTargetCount, static_cast<int32_t>(marked));
    for (size_t g = 0; g < marked; g++) {
        const SampleGoal& goal = goals[g];
        SCOPED_TRACE(testing::Message() << "goal at " << goal.zone.x << ", " << goal.zone.y);
        const int32_t i = markOver(goal.zone.x, goal.zone.y);
        ASSERT_GE(i, 0) << "a mark over the goal";
        // Over the middle of a zone of the level's own.
        const LevelItem* zone = nullptr;
        for (int32_t k = 0; k < level().levelData.itemCount; k++) {
            const LevelItem& item = level().levelData.items[k];
            if (item.type == kTriggerZoneType && item.x == goal.zone.x && item.y == goal.zone.y) zone = &item;
        }
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->size1, goal.zone.radius);
        const Vec3 p = level().objectiveTargetPoints[i];
        EXPECT_TRUE(hitTestShape(p.x, p.y, *zone, 0));
        EXPECT_GT(p.z + mark.min[2], heroTop()) << "above his head";
        const Rect r = markOnScreen(i, mark);
        EXPECT_GE(r.x0, 0);
        EXPECT_GE(r.y0, 0);
        EXPECT_LT(r.x1, s.width);
        EXPECT_LT(r.y1, s.height);
        EXPECT_FALSE(level().objectiveTargetFlags[i] & kObjectiveOffScreen);
        int32_t covered = 0;
        for (int32_t y = std::max(r.y0, 0); y <= std::min(r.y1, s.height - 1); y++)
            for (int32_t x = std::max(r.x0, 0); x <= std::min(r.x1, s.width - 1); x++)
                covered += hud[static_cast<size_t>(y * s.width + x)];
        EXPECT_EQ(covered, 0) << "the mark at " << r.x0 << ".." << r.x1 << ", " << r.y0 << ".." << r.y1
                              << " lies under the heads-up display";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMission, SampleMarksTest,
                         testing::Values(std::pair{1, 0}, std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 0}, std::pair{2, 1},
                                         std::pair{2, 2}));

}  // namespace
