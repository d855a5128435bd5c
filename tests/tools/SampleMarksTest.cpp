// The gold marks over the sample missions' goals as a player sees them:
// each over the middle of the zone it marks, hung above the hero's head,
// and, from the mission's start, in view where the heads-up display draws
// nothing over it at any health the shop sells; and from every place he
// can stand near a mark, none covers his head.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleFigures.h"
#include "tools/sampledata/SampleMissions.h"

#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/KeyframeModel.h"
#include "level/data/LevelItem.h"
#include "level/messages/Objectives.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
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
    // The parameter's mission from its start, once the level has faded in.
    void playTheMission() {
        const auto [number, mission] = GetParam();
        startLevel(number, mission);
        ASSERT_FALSE(HasFatalFailure());
        expectPlaying(number, mission);
    }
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
    // Where target i's mark shows: the corners of its extent through the
    // renderer's projection of the frame just drawn.
    Rect markOnScreen(int32_t i, const Extent& e) {
        const Vec3 p = level().objectiveTargetPoints[i];
        return boxOnScreen(p.x + e.min[0], p.y + e.min[1], p.z + e.min[2], p.x + e.max[0], p.y + e.max[1], p.z + e.max[2]);
    }
};

// Seen from the mission's start, as the camera controller stands there
// once the level has faded in: every goal's mark over the middle of its
// zone, its lowest point above the top of the hero's body, and all of it
// on the screen where the heads-up display draws nothing at any health
// level the shop sells.
TEST_P(SampleMarksTest, EachMarkStandsOverItsGoalAboveTheHeroAndClearOfTheHud) {
    const auto [number, mission] = GetParam();
    playTheMission();
    ASSERT_FALSE(HasFatalFailure());
    const Extent mark = markExtent();
    const Surface& s = gGame->frameSurface;
    const std::vector<bool> hud = hudPixelsAtEveryHealth();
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
        EXPECT_EQ(pixelsIn(hud, r), 0) << "the mark at " << r.x0 << ".." << r.x1 << ", " << r.y0 << ".." << r.y1
                              << " lies under the heads-up display";
    }
}

// From every place he can stand within 4 m of a mark's zone, as the
// collision world holds the town (on the ground or a top, with room for
// his body, outside every zone that would take him away or drown him),
// facing east and west so that the camera leads him either way: once the
// camera has settled behind him, no mark on the screen covers his head and
// shoulders.
TEST_P(SampleMarksTest, NoMarkCoversTheHeroWhereverHeStandsNearIt) {
    const int32_t number = GetParam().first;
    playTheMission();
    ASSERT_FALSE(HasFatalFailure());
    const Extent mark = markExtent();
    const int32_t marks = level().objectiveTargetCount;
    ASSERT_GT(marks, 0);
    std::vector<Vec3> points(level().objectiveTargetPoints, level().objectiveTargetPoints + marks);
    auto metres = [](int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 100 / 65536); };
    // The zones a place must be outside: any the hero sets off, but for
    // the closed stand of the pull, which only carries a mark.
    // (Copies: a mission started again holds its items anew.)
    std::vector<LevelItem> zones;
    for (int32_t k = 0; k < level().levelData.itemCount; k++) {
        const LevelItem& item = level().levelData.items[k];
        if (item.type == kTriggerZoneType && item.script >= 0 && !(item.flags & 0x1) && item.size1 < 1000) zones.push_back(item);
        if (item.type == kTriggerZoneType && item.shape == kItemShapeBox) zones.push_back(item);
    }
    constexpr int32_t kNear = 400, kStep = 50, kRoom = 30, kBody = 180;
    // Where he stands at (x, y): the highest top under 3 m with room for
    // his body over it, or -1 for nowhere.
    auto standAt = [&](int32_t x, int32_t y) -> int32_t {
        CollisionHit hit{};
        level().collision->groundHeight(hit, x * 65536 / 100, y * 65536 / 100, 300 * 65536 / 100, nullptr);
        if (hit.kind == kHitNone || metres(hit.z) < 0) return -1;
        const int32_t z = metres(hit.z);
        for (const CollisionBox* b = level().collision->head; b; b = b->next) {
            const bool over = metres(b->minX) < x + kRoom && metres(b->maxX) > x - kRoom && metres(b->minY) < y + kRoom &&
                              metres(b->maxY) > y - kRoom;
            if (over && metres(b->maxZ) > z && metres(b->minZ) < z + kBody) return -1;
        }
        for (const LevelItem& zone : zones)
            if (hitTestShape(x, y, zone, kRoom)) return -1;
        return z;
    };
    // Inside the walls' inner faces.
    int32_t west = INT32_MIN, east = INT32_MAX, south = INT32_MIN, north = INT32_MAX;
    for (const SampleWall& w : sampleTownWalls(number)) {
        if (w.nx > 0) west = w.x1;
        if (w.nx < 0) east = w.x0;
        if (w.ny > 0) south = w.y1;
        if (w.ny < 0) north = w.y0;
    }
    int32_t places = 0;
    for (int32_t i = 0; i < marks; i++) {
        const Vec3 p = points[static_cast<size_t>(i)];
        for (int32_t dy = -kNear; dy <= kNear; dy += kStep)
            for (int32_t dx = -kNear; dx <= kNear; dx += kStep) {
                const int32_t x = p.x + dx, y = p.y + dy;
                if (x - kRoom < west || x + kRoom > east || y - kRoom < south || y + kRoom > north) continue;
                const int32_t z = standAt(x, y);
                if (z < 0) continue;
                for (int16_t facing : {90, 270}) {
                    SCOPED_TRACE(testing::Message() << "mark " << i << ", the hero at " << x << ", " << y << ", " << z << " facing " << facing);
                    if (!level().hero || level().hero->state >= HeroDying) {
                        loadAgain();
                        ASSERT_FALSE(HasFatalFailure());
                        for (int f = 0; f < 3; f++) playFrame();
                    }
                    ASSERT_FALSE(HasFatalFailure());
                    level().messageBoxState = 0;
                    // Whole again: a guard's blows on the last place do not
                    // carry over.
                    level().hero->health = level().hero->maxHealth();
                    faceHero(facing);
                    teleportHero(x, y, z);
                    ASSERT_FALSE(HasFatalFailure());
                    for (int32_t& v : level().hero->velocity) v = 0;
                    for (int f = 0; f < 12 && level().hero && level().levelEndCode == 0; f++) playFrame();
                    ASSERT_TRUE(onTop<GameplayScreen>() && level().hero && level().levelEndCode == 0) << "a place that ends the mission";
                    const Hero& h = *level().hero;
                    // No place to stand after all, or a guard came at him:
                    // the fight's camera is not the one he stands under.
                    if (std::abs(h.x - x) > 5 || std::abs(h.y - y) > 5 || std::abs(h.z - z) > 5 || h.state != HeroStand) continue;
                    places++;
                    int32_t min[3], max[3];
                    level().hero->animation->currentBox(0, min, max);
                    const int32_t r = std::max({-min[0], max[0], -min[1], max[1]}) / kModelUnitsPerCm, top = h.z + max[2] / kModelUnitsPerCm;
                    const Rect head = boxOnScreen(h.x - r, h.y - r, top - 60, h.x + r, h.y + r, top);
                    for (int32_t m = 0; m < level().objectiveTargetCount; m++) {
                        const Rect r2 = markOnScreen(m, mark);
                        const bool overlaps = r2.x0 <= head.x1 && head.x0 <= r2.x1 && r2.y0 <= head.y1 && head.y0 <= r2.y1;
                        EXPECT_FALSE(overlaps) << "the mark over " << level().objectiveTargetPoints[m].x << ", "
                                               << level().objectiveTargetPoints[m].y << " at " << r2.x0 << ".." << r2.x1 << ", " << r2.y0
                                               << ".." << r2.y1 << " covers his head at " << head.x0 << ".." << head.x1 << ", "
                                               << head.y0 << ".." << head.y1 << "; state " << h.state << ", camera "
                                               << level().camera->position().x << ", " << level().camera->position().y << ", "
                                               << level().camera->position().z;
                        if (overlaps) return;
                    }
                }
            }
    }
    EXPECT_GT(places, 20 * marks);
}

INSTANTIATE_TEST_SUITE_P(EveryMission, SampleMarksTest,
                         testing::Values(std::pair{1, 0}, std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 0}, std::pair{2, 1},
                                         std::pair{2, 2}));

}  // namespace
