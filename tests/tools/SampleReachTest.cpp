// No move of the hero carries him out of the sample towns: from every top
// he stands on inside the walls, and from the ground beside each wall, he
// runs at each of the eight ways with the jump key held and pressed again
// at every landing, so that his jumps chain, with the pad held on through
// the air; the real hero in the loaded level, tick by tick. Wherever he
// goes, he stays inside the walls' inner faces.
#include "tests/tools/SamplePlayFixture.h"

#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "core/screens/ButtonMask.h"
#include "graphics/Camera.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "level/data/LevelItem.h"
#include "level/data/LevelScript.h"
#include "level/scripts/ScriptOp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class SampleReachTest : public SamplePlayFixture {
protected:
    // A place he starts from: a point on a top, and its height.
    struct Top {
        double x0, y0, x1, y1, z;
        std::string what;
    };
    // The walls' outer faces and their height.
    struct Inner {
        double west, east, south, north, height;
    };

    // One tick of the level with these buttons held, `pressed` of them new.
    void tick(ButtonMask held, ButtonMask pressed) {
        gGame->heldButtons = held;
        gGame->pressedButtons = pressed;
        level().update();
    }

    // From (x, y) on a top of height z he runs toward `way` (0..7, 0 north,
    // clockwise), the jump key going down at tick `jumpAt` and held; each
    // landing lets it go for a tick and presses it again. The farthest he
    // gets past the walls' outer faces (positive: out, or up on a wall),
    // and where.
    struct Escape {
        double past = -1e9;
        double x = 0, y = 0, z = 0;
    };
    Escape runAt(const Inner& inner, double x, double y, double z, int way, int jumpAt) {
        static constexpr ButtonMask kWays[8] = {Button::Up,   Button::Up | Button::Right,   Button::Right, Button::Down | Button::Right,
                                                Button::Down, Button::Down | Button::Left, Button::Left,  Button::Up | Button::Left};
        // A fall that ended the last run in his death starts the mission again.
        if (!level().hero || level().hero->state >= HeroDying || level().levelEndCode != 0 || !onTop<GameplayScreen>()) {
            for (int pass = 0; pass < 400 && !(onTop<GameplayScreen>() && level().hero && level().hero->state < HeroDying); pass++)
                run(1);
            if (!level().hero || level().hero->state >= HeroDying) loadAgain();
        }
        teleportHero(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
        for (int32_t& v : level().hero->velocity) v = 0;
        for (int f = 0; f < 3; f++) tick(0, 0);
        Escape worst;
        bool jumpHeld = false;
        int jumps = 0;
        bool wasInAir = false;
        for (int f = 0; f < 160 && !HasFatalFailure(); f++) {
            if (!level().hero) break;
            const Hero& h = *level().hero;
            ButtonMask held = kWays[way];
            ButtonMask pressed = f == 0 ? held : 0;
            const bool inAir = !h.onGroundByte;
            // The first press, then one at each landing.
            bool press = (f == jumpAt) || (jumps > 0 && wasInAir && !inAir && jumps < 4);
            if (press && jumpHeld) {
                tick(held, 0);  // let go for a tick
                jumpHeld = false;
            }
            if (press) {
                jumpHeld = true;
                pressed |= Button::Action;
                jumps++;
            }
            if (jumpHeld) held |= Button::Action;
            wasInAir = inAir;
            tick(held, pressed);
            const Hero* now = level().hero;
            if (!now) break;
            const double px = now->x, py = now->y, pz = now->z;
            // Beyond a wall's outer face, or up on a wall.
            double past = std::max({inner.west - px, px - inner.east, inner.south - py, py - inner.north});
            if (past > -50 && pz >= inner.height - 10) past = std::max(past, 1.0);
            if (past > worst.past) worst = {past, px, py, pz};
            if (past > 0) break;
            // Back on the ground of the square after his jumps: done.
            if (jumps >= 4 && now->onGroundByte && pz <= 0) break;
        }
        return worst;
    }
};

TEST_F(SampleReachTest, NoJumpFromAnyTopCarriesTheHeroOverTheWalls) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << number);
        if (number != gGame->currentLevel) {
            gGame->currentLevel = number;
            gGame->currentMission = 0;
            loadAgain();
            ASSERT_FALSE(HasFatalFailure());
        }
        Inner outer{-1e9, 1e9, -1e9, 1e9, 1e9}, inner = outer;
        const std::vector<SampleWall> walls = sampleTownWalls(number);
        for (const SampleWall& w : walls) {
            if (w.nx > 0) inner.west = w.x1, outer.west = w.x0;
            if (w.nx < 0) inner.east = w.x0, outer.east = w.x1;
            if (w.ny > 0) inner.south = w.y1, outer.south = w.y0;
            if (w.ny < 0) inner.north = w.y0, outer.north = w.y1;
            outer.height = std::min<double>(outer.height, w.height);
        }
        // The tops inside the walls, as the collision world holds them, and
        // the ground along each wall.
        std::vector<Top> tops;
        auto units = [](int32_t v) { return v * 100.0 / 65536; };
        for (const CollisionBox* b = level().collision->head; b; b = b->next) {
            const Top t{units(b->minX), units(b->minY), units(b->maxX), units(b->maxY), units(b->maxZ), "a top"};
            if (t.x0 < inner.west || t.x1 > inner.east || t.y0 < inner.south || t.y1 > inner.north || t.z <= 0) continue;
            // Only where he fits: the gallows' posts are no place to stand.
            if (t.x1 - t.x0 < 50 && t.y1 - t.y0 < 50) continue;
            if (t.z > 300) continue;
            tops.push_back(t);
        }
        // The south edge he stands on: the canal's quay, where the water
        // that drowns him ends.
        double quay = inner.south;
        for (int32_t i = 0; i < level().levelData.itemCount; i++) {
            const LevelItem& zone = level().levelData.items[i];
            const LevelScript* script = zone.type == 4 ? level().levelData.findScript(0, zone.script) : nullptr;
            if (script && script->commandCount > 0 && script->commands[0].opcode == kOpHurtHero && zone.shape == 2)
                quay = std::max<double>(quay, zone.y + zone.size2);
        }
        EXPECT_GT(quay, inner.south + 1000) << "the canal";
        for (double along = 0.1; along < 1; along += 0.2) {
            const double x = inner.west + (inner.east - inner.west) * along, y = inner.south + (inner.north - inner.south) * along;
            tops.push_back({inner.west + 30, y, inner.west + 330, y, 0, "the ground by the west wall"});
            tops.push_back({inner.east - 330, y, inner.east - 30, y, 0, "the ground by the east wall"});
            tops.push_back({x, quay + 30, x, quay + 330, 0, "the quay"});
            tops.push_back({x, inner.north - 330, x, inner.north - 30, 0, "the ground by the north wall"});
        }
        int32_t runs = 0;
        for (const Top& t : tops)
            for (int way = 0; way < 8; way++) {
                // He starts on the side of the top away from where he runs.
                static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
                const double inset = 30;
                const double sx = kDx[way] > 0 ? t.x0 + inset : kDx[way] < 0 ? t.x1 - inset : (t.x0 + t.x1) / 2;
                const double sy = kDy[way] > 0 ? t.y0 + inset : kDy[way] < 0 ? t.y1 - inset : (t.y0 + t.y1) / 2;
                for (int jumpAt : {1, 4, 8, 12, 16}) {
                    const Escape e = runAt(outer, std::clamp(sx, t.x0, t.x1), std::clamp(sy, t.y0, t.y1), t.z, way, jumpAt);
                    ASSERT_FALSE(HasFatalFailure());
                    runs++;
                    EXPECT_LT(e.past, 0) << "from " << t.what << " (" << t.x0 << ", " << t.y0 << ") to (" << t.x1 << ", " << t.y1
                                         << ") at " << t.z << ", running " << way << " and jumping at tick " << jumpAt
                                         << ", he gets out to " << e.x << ", " << e.y << ", " << e.z;
                }
            }
        EXPECT_GT(runs, 500);
    }
}

}  // namespace

namespace {

// Whether the segment from a to b passes through the box (world units).
bool cuts(const CollisionBox& box, const double a[3], const double b[3]) {
    const double lo[3] = {box.minX * 100.0 / 65536, box.minY * 100.0 / 65536, box.minZ * 100.0 / 65536};
    const double hi[3] = {box.maxX * 100.0 / 65536, box.maxY * 100.0 / 65536, box.maxZ * 100.0 / 65536};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 3; k++) {
        const double d = b[k] - a[k];
        if (std::abs(d) < 1e-9) {
            if (a[k] <= lo[k] || a[k] >= hi[k]) return false;
            continue;
        }
        double u = (lo[k] - a[k]) / d, v = (hi[k] - a[k]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u), t1 = std::min(t1, v);
        if (t0 >= t1) return false;
    }
    return true;
}

}  // namespace

// The default camera as it runs, tick by tick, while the hero walks along
// the town's edges and climbs the ledge wall's low wall in the north-west
// corner: it stays inside the walls' inner faces, and nothing hides both
// his waist and his head from it for more than a moment.
TEST_F(SampleReachTest, TheDefaultCameraStaysInsideTheWallsAndKeepsTheHeroInView) {
    startLevel(1, 1);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 1);
    ASSERT_FALSE(HasFatalFailure());
    Inner inner{-1e9, 1e9, -1e9, 1e9, 1e9};
    for (const SampleWall& w : sampleTownWalls(1)) {
        if (w.nx > 0) inner.west = w.x1;
        if (w.nx < 0) inner.east = w.x0;
        if (w.ny > 0) inner.south = w.y1;
        if (w.ny < 0) inner.north = w.y0;
    }
    struct Step {
        ButtonMask held;
        int ticks;
    };
    struct Leg {
        const char* what;
        int32_t x, y;
        std::vector<Step> steps;
        int jumpAt;
    };
    const Leg legs[] = {
        {"east along the north wall", 2800, 3700, {{Button::Right, 160}}, -1},
        {"west to the west wall and north along it", 700, 2000, {{Button::Left, 80}, {Button::Up, 160}}, -1},
        {"west along the north wall", 1500, 3700, {{Button::Left, 160}}, -1},
        {"south along the east wall to the water", 3850, 2500, {{Button::Down, 200}}, -1},
        {"east along the quay", 300, 150, {{Button::Right, 300}}, -1},
        {"from the north-west corner onto the low wall, against the high one", 120, 3875, {{Button::Right, 160}}, 6},
        {"from the north-west corner onto the low wall, right held on", 120, 3875, {{Button::Right, 40}, {0, 5}, {Button::Right, 120}}, 3},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.what);
        if (!level().hero || level().hero->state >= HeroDying) {
            for (int pass = 0; pass < 400 && !(onTop<GameplayScreen>() && level().hero && level().hero->state < HeroDying); pass++)
                run(1);
            if (!level().hero || level().hero->state >= HeroDying) loadAgain();
            ASSERT_FALSE(HasFatalFailure());
            // Back at his start, where the mission's first script runs.
            for (int f = 0; f < 5; f++) tick(0, 0);
        }
        teleportHero(leg.x, leg.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        for (int32_t& v : level().hero->velocity) v = 0;
        for (int f = 0; f < 20; f++) tick(0, 0);
        int t = 0, hidden = 0, longestHidden = 0, outside = 0;
        for (const Step& step : leg.steps)
            for (int f = 0; f < step.ticks; f++, t++) {
                ButtonMask held = step.held, pressed = f == 0 ? step.held : 0;
                if (leg.jumpAt >= 0 && t >= leg.jumpAt && t < leg.jumpAt + 8) held |= Button::Action;
                if (t == leg.jumpAt) pressed |= Button::Action;
                tick(held, pressed);
                const Hero* h = level().hero;
                if (!h || h->state >= HeroDying) break;
                const Vec3 c = level().camera->position();
                if (c.x <= inner.west || c.x >= inner.east || c.y <= inner.south || c.y >= inner.north) {
                    if (outside++ < 3)
                        ADD_FAILURE() << "tick " << t << ": the camera at " << c.x << ", " << c.y << ", " << c.z << " for the hero at "
                                      << h->x << ", " << h->y << ", " << h->z;
                }
                const double eye[3] = {double(c.x), double(c.y), double(c.z)};
                const double waist[3] = {double(h->x), double(h->y), h->z + 100.0}, head[3] = {double(h->x), double(h->y), h->z + 170.0};
                bool waistHidden = false, headHidden = false;
                for (const CollisionBox* b = level().collision->head; b; b = b->next) {
                    if (b->maxZ <= 0) continue;
                    waistHidden = waistHidden || cuts(*b, eye, waist);
                    headHidden = headHidden || cuts(*b, eye, head);
                }
                hidden = waistHidden && headHidden ? hidden + 1 : 0;
                longestHidden = std::max(longestHidden, hidden);
            }
        EXPECT_EQ(outside, 0);
        // A moment's cover as he passes something: no more than half a second.
        EXPECT_LE(longestHidden, 8);
    }
}
