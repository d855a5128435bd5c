// No move of the hero carries him out of the sample towns: from every top
// he stands on inside the walls, and from the ground beside each wall, he
// runs at each of the eight ways with the jump key held and pressed again
// at every landing, so that his jumps chain, with the pad held on through
// the air; the real hero in the loaded level, tick by tick. He jumps off
// the hook's swing and the hanging rope, each swung high, at moments over
// a whole swing; he climbs every ledge and beam and jumps from its top; he
// jumps at every wall, the wall jump turned on. Wherever he goes, he stays
// inside the walls' inner faces.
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
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Rope.h"
#include "level/collision/CollisionMath.h"
#include "core/screens/Input.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleObjects.h"

#include <algorithm>
#include <functional>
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
    // and where; what he stood on as the run began, and how high he flew.
    struct Escape {
        double past = -1e9;
        double x = 0, y = 0, z = 0;
        const CollisionBox* startedOn = nullptr;
        int32_t startZ = 0, highest = INT32_MIN;
    };
    // A fall that ended the last run in his death starts the mission again,
    // played on until the level is on top with him standing.
    void readyToRun() {
        if (!level().hero || level().hero->state >= HeroDying || level().levelEndCode != 0 || !onTop<GameplayScreen>()) {
            for (int pass = 0; pass < 400 && !(onTop<GameplayScreen>() && level().hero && level().hero->state < HeroDying); pass++)
                run(1);
            if (!level().hero || level().hero->state >= HeroDying) loadAgain();
        }
    }
    Escape runAt(const Inner& inner, double x, double y, double z, int way, int jumpAt) {
        static constexpr ButtonMask kWays[8] = {Button::Up,   Button::Up | Button::Right,   Button::Right, Button::Down | Button::Right,
                                                Button::Down, Button::Down | Button::Left, Button::Left,  Button::Up | Button::Left};
        readyToRun();
        teleportHero(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
        for (int32_t& v : level().hero->velocity) v = 0;
        for (int f = 0; f < 3; f++) tick(0, 0);
        Escape worst;
        worst.startedOn = level().hero->onGroundByte ? level().hero->standingNode : nullptr;
        worst.startZ = level().hero->z;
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
            worst.highest = std::max(worst.highest, now->z);
            // Beyond a wall's outer face, or up on a wall.
            double past = std::max({inner.west - px, px - inner.east, inner.south - py, py - inner.north});
            if (past > -50 && pz >= inner.height - 10) past = std::max(past, 1.0);
            if (past > worst.past) worst.past = past, worst.x = px, worst.y = py, worst.z = pz;
            if (past > 0) break;
            // Back on the ground of the square after his jumps: done.
            if (jumps >= 4 && now->onGroundByte && pz <= 0) break;
        }
        return worst;
    }

    // The walls' outer (or inner) faces of a level, and the lowest of their tops.
    static Inner wallFaces(int32_t number, bool outerFaces) {
        Inner faces{-1e9, 1e9, -1e9, 1e9, 1e9};
        for (const SampleWall& w : sampleTownWalls(number)) {
            if (w.nx > 0) faces.west = outerFaces ? w.x0 : w.x1;
            if (w.nx < 0) faces.east = outerFaces ? w.x1 : w.x0;
            if (w.ny > 0) faces.south = outerFaces ? w.y0 : w.y1;
            if (w.ny < 0) faces.north = outerFaces ? w.y1 : w.y0;
            faces.height = std::min<double>(faces.height, w.height);
        }
        return faces;
    }
    static Inner outerWalls(int32_t number) { return wallFaces(number, true); }
    // How far he is past the walls' outer faces (positive: out, or up on a wall).
    double pastWalls(const Inner& outer) {
        const Hero& h = *level().hero;
        double past = std::max({outer.west - h.x, h.x - outer.east, outer.south - h.y, h.y - outer.north});
        if (past > -50 && h.z >= outer.height - 10) past = std::max(past, 1.0);
        return past;
    }
    // The level's own level loaded: the one it holds, or the other.
    void loadLevel(int32_t number) {
        if (number == gGame->currentLevel) return;
        gGame->currentLevel = number;
        gGame->currentMission = 0;
        loadAgain();
    }
    // A hero left on a rope jumps off it, as a player lets go, and lands;
    // after a run that ended in his death, the mission starts again.
    void standAgain() {
        if (level().hero && level().hero->state == HeroOnRope) {
            tick(0, 0);
            for (int f = 0; f < 10 && level().hero->state == HeroOnRope; f++) tick(Button::Action, Button::Action);
            for (int f = 0; f < 200 && level().hero && level().hero->state < HeroDying &&
                            !(level().hero->state == HeroStand && level().hero->onGroundByte);
                 f++)
                tick(0, 0);
        }
        if (!level().hero || level().hero->state >= HeroDying || level().levelEndCode != 0 || !onTop<GameplayScreen>()) {
            for (int pass = 0; pass < 400 && !(onTop<GameplayScreen>() && level().hero && level().hero->state < HeroDying); pass++)
                run(1);
            if (!level().hero || level().hero->state >= HeroDying) loadAgain();
        }
    }
    // Puts him on his feet at (x, y, z) facing `degrees` (180 north), still.
    void placeHero(double x, double y, double z, int16_t degrees) {
        standAgain();
        ASSERT_FALSE(HasFatalFailure());
        teleportHero(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
        ASSERT_FALSE(HasFatalFailure());
        faceHero(degrees);
        ASSERT_FALSE(HasFatalFailure());
        for (int32_t& v : level().hero->velocity) v = 0;
        for (int f = 0; f < 3; f++) tick(0, 0);
    }

    // From a moment of his in the air (or about to leave, the jump key
    // pressed at the first tick when `jumpNow`), the pad held toward `way`
    // and the jump key held, pressed again at each landing (three more
    // jumps), and on a wall he runs or climbs after `wallWait` ticks, so
    // that a wall jump leaves it. The farthest he gets past the walls.
    Escape fly(const Inner& outer, int way, bool jumpNow, int wallWait = 4, int ticks = 140) {
        Escape worst;
        bool jumpHeld = jumpNow, wasInAir = true;
        int chains = 0, onWall = 0;
        for (int f = 0; f < ticks && !HasFatalFailure(); f++) {
            if (!level().hero || level().hero->state >= HeroDying) break;
            const Hero& h = *level().hero;
            ButtonMask held = kWays[way], pressed = f == 0 ? held : 0;
            const bool inAir = !h.onGroundByte;
            const bool wall = h.state == HeroWallRun || h.state == HeroWallRunUp || h.state == HeroHangFaceHold ||
                              h.state == HeroHangFaceClimb || h.state == HeroWallClimb;
            onWall = wall ? onWall + 1 : 0;
            bool press = (f == 0 && jumpNow) || (wasInAir && !inAir && chains < 3) || onWall == wallWait + 1;
            if (press && f > 0) {
                if (wasInAir && !inAir) chains++;
                tick(held, 0);  // let go for a tick
                pressed |= Button::Action;
                jumpHeld = true;
            } else if (press) {
                pressed |= Button::Action;
            }
            if (jumpHeld) held |= Button::Action;
            wasInAir = inAir;
            tick(held, pressed);
            if (!level().hero) break;
            const double past = pastWalls(outer);
            if (past > worst.past) worst = {past, double(level().hero->x), double(level().hero->y), double(level().hero->z)};
            if (past > 0) break;
            if (chains >= 3 && level().hero->onGroundByte) break;
        }
        return worst;
    }
    static constexpr ButtonMask kWays[8] = {Button::Up,   Button::Up | Button::Right,   Button::Right, Button::Down | Button::Right,
                                            Button::Down, Button::Down | Button::Left, Button::Left,  Button::Up | Button::Left};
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
        const Inner outer = wallFaces(number, true), inner = wallFaces(number, false);
        const std::vector<SampleWall> walls = sampleTownWalls(number);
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
        // A break of the gathering above would leave him only the ground.
        EXPECT_FALSE(tops.empty()) << "no top inside the walls in the collision world";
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
                    EXPECT_LT(e.past, 0) << "from " << t.what << " (" << t.x0 << ", " << t.y0 << ") to (" << t.x1 << ", " << t.y1
                                         << ") at " << t.z << ", running " << way << " and jumping at tick " << jumpAt
                                         << ", he gets out to " << e.x << ", " << e.y << ", " << e.z;
                }
            }
    }
}

// The lift's slab is a top that moves: risen to its height it stands 2 m
// up, and from there, at times over its wait up there and its slide, he
// runs each of the eight ways and chains his jumps; he stays inside the
// walls. Each run starts with him standing on the risen slab, and the
// jump at the first tick takes him up off it.
TEST_F(SampleReachTest, NoJumpOffTheRisenLiftCarriesTheHeroOverTheWalls) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << number);
        loadLevel(number);
        ASSERT_FALSE(HasFatalFailure());
        const Inner outer = wallFaces(number, true);
        readyToRun();
        ASSERT_FALSE(HasFatalFailure());
        // He waits for the slab where the mission starts him, out of the
        // canal and from under the slab.
        const int32_t startX = level().hero->x, startY = level().hero->y, startZ = level().hero->z;
        for (int way = 0; way < 8; way++)
            for (int jumpAt : {1, 4, 8, 12, 16}) {
                readyToRun();
                ASSERT_FALSE(HasFatalFailure());
                teleportHero(startX, startY, startZ);
                ASSERT_FALSE(HasFatalFailure());
                for (int32_t& v : level().hero->velocity) v = 0;
                ASSERT_EQ(level().listCounts[kListPlatforms], 1);
                const MovingPlatform& lift = *static_cast<MovingPlatform*>(level().lists[kListPlatforms][0]);
                ASSERT_NE(lift.box, nullptr);
                // It comes round to its height afresh, and on for a time
                // of its wait up there and its slide.
                for (int f = 0; f < 600 && fixedToWorld(lift.box->maxZ) >= kSampleLiftRise; f++) tick(0, 0);
                for (int f = 0; f < 600 && fixedToWorld(lift.box->maxZ) < kSampleLiftRise; f++) tick(0, 0);
                for (int f = 0; f < 8 * way; f++) tick(0, 0);
                const CollisionBox& b = *lift.box;
                ASSERT_GE(fixedToWorld(b.maxZ), kSampleLiftRise) << "risen";
                // A run that ends in the canal starts the mission again, the
                // lift with it: only its slab's place is kept.
                const CollisionBox* const slab = lift.box;
                const Escape e = runAt(outer, fixedToWorld(b.minX / 2 + b.maxX / 2), fixedToWorld(b.minY / 2 + b.maxY / 2),
                                       fixedToWorld(b.maxZ), way, jumpAt);
                ASSERT_FALSE(HasFatalFailure());
                SCOPED_TRACE(testing::Message() << "running " << way << " and jumping at tick " << jumpAt);
                EXPECT_EQ(e.startedOn, slab) << "standing on the slab";
                EXPECT_EQ(e.startZ, kSampleLiftRise) << "up where it rose";
                if (jumpAt == 1) {
                    EXPECT_GT(e.highest, e.startZ) << "a jump up off it";
                }
                EXPECT_LT(e.past, 0) << "off the lift he gets out to " << e.x << ", " << e.y << ", " << e.z;
            }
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


namespace {

// The key that swings him higher on a rope: the one that pushes the way
// the rope already swings.
ButtonMask pumpKey(const Rope& rope) { return rope.swingVelocity > 0 ? ButtonMask{Button::Left} : ButtonMask{Button::Right}; }

}  // namespace

// From the hook's swing ring by the north wall and from the hanging rope,
// each swung as high as the pad swings it, he lets go with the jump key at
// moments over a whole swing, the pad held toward each of the eight ways
// and the jump key held and pressed again at each landing: wherever he
// flies he stays inside the walls. In level 1 he throws the hook from a
// stand and climbs to the rope's top; in level 2 he throws it from a jump
// and keeps the rope where he caught it.
TEST_F(SampleReachTest, NoJumpFromTheSwingOrTheRopeCarriesTheHeroOverTheWalls) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    const ButtonMask context = ActionButtonTable[9];
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << number);
        loadLevel(number);
        ASSERT_FALSE(HasFatalFailure());
        const Inner outer = outerWalls(number);
        const SampleOffset at = sampleLevelOffset(number);
        const SampleHookAnchor ring = sampleHookAnchors(number)[0];
        const bool fromAJump = number == 2;
        // On the swing, thrown at from its stand, or at the top of a jump there.
        auto onTheSwing = [&]() {
            // The ring may still be cooling down from the last swing: he
            // tries again until it takes the hook.
            for (int attempt = 0; attempt < 20; attempt++) {
                placeHero(ring.stand.x, ring.stand.y, 0, 180);
                Hero& h = *level().hero;
                if (fromAJump) {
                    tick(Button::Action, Button::Action);
                    for (int f = 0; f < 40 && !(h.state == HeroJump && h.velocity[2] <= 0); f++) tick(Button::Action, 0);
                }
                tick(0, context);
                for (int f = 0; f < 30 && h.state != HeroOnRope; f++) tick(0, 0);
                if (h.state == HeroOnRope && h.heldRope) return true;
                for (int f = 0; f < 30 && h.state != HeroStand; f++) tick(0, 0);
            }
            return false;
        };
        // On the hanging rope: he runs west at it from 4 m east and jumps,
        // from nearer and sooner until he catches it and hangs clear of the
        // ground. (A mission started again makes its rope anew.)
        auto onTheRope = [&]() {
            auto theRope = [&]() -> Rope* {
                return level().listCounts[kListRopes] > 0 ? static_cast<Rope*>(level().lists[kListRopes][0]) : nullptr;
            };
            for (int attempt = 0; attempt < 24 && !(level().hero->state == HeroOnRope && level().hero->heldRope); attempt++) {
                placeHero(kSampleRopeX + at.x + 400 - 50 * (attempt / 4), kSampleRopeY + at.y, 0, 180);
                Hero& h = *level().hero;
                const int jumpAt = 6 - attempt % 4 * 2;
                for (int f = 0; f < 60 && h.state != HeroOnRope; f++) {
                    const ButtonMask jump = f >= jumpAt ? ButtonMask{Button::Action} : 0;
                    tick(Button::Left | jump, (f == 0 ? ButtonMask{Button::Left} : 0) | (f == jumpAt ? jump : 0));
                }
                for (int f = 0; f < 5 && h.state == HeroOnRope; f++) tick(0, 0);
                // However he came off it, a rope he no longer hangs on is not his.
                if (h.state != HeroOnRope && theRope() && theRope()->holder == &h) {
                    ADD_FAILURE() << "off the rope in state " << h.state << ", and it stays his";
                    return false;
                }
            }
            Hero& h = *level().hero;
            if (h.state != HeroOnRope || !h.heldRope || h.heldRope != theRope()) return false;
            const Rope& rope = *h.heldRope;
            if (number == 1) {
                // Up to the rope's top.
                const int32_t caught = rope.gripIndex;
                for (int f = 0; f < 80 && h.state == HeroOnRope; f++) tick(Button::Up, f % 2 == 0 ? ButtonMask{Button::Up} : 0);
                EXPECT_LE(rope.gripIndex, 3) << "he climbs to the rope's top from " << caught << ", state " << h.state;
            }
            return h.state == HeroOnRope && h.heldRope;
        };
        // How high the pad swings him: over 2 m under the ring 5.5 m up, and
        // on the hanging rope, whose top is 3.5 m up, a metre lower than the
        // top of 4.5 m that swung him over 2 m, over 1 m.
        struct Swing {
            const char* what;
            std::function<bool()> hangOn;
            int pump, period, high;
        };
        const Swing swings[] = {{"the swing ring", onTheSwing, 300, 54, 200}, {"the rope", onTheRope, 200, 48, 100}};
        for (const Swing& swing : swings) {
            SCOPED_TRACE(swing.what);
            double highest = -1e9;
            int32_t runs = 0;
            for (int moment = 0; moment < swing.period; moment += 6)
                for (int way = 0; way < 8; way++) {
                    const bool on = swing.hangOn();
                    ASSERT_FALSE(HasFatalFailure());
                    ASSERT_TRUE(on) << "he hangs on " << swing.what << " (run " << runs << "): state " << level().hero->state << " at "
                                    << level().hero->x << ", " << level().hero->y << ", " << level().hero->z;
                    Hero& h = *level().hero;
                    for (int f = 0; f < swing.pump + moment && h.state == HeroOnRope && h.heldRope; f++) {
                        const ButtonMask key = pumpKey(*h.heldRope);
                        tick(key, key);
                        highest = std::max<double>(highest, h.z);
                    }
                    ASSERT_EQ(h.state, HeroOnRope);
                    const double from[3] = {double(h.x), double(h.y), double(h.z)};
                    const Escape e = fly(outer, way, true);
                    ASSERT_FALSE(HasFatalFailure());
                    runs++;
                    EXPECT_LT(e.past, 0) << "from " << swing.what << " at " << from[0] << ", " << from[1] << ", " << from[2]
                                         << " after " << swing.pump + moment << " ticks, heading " << way << ", he gets out to " << e.x
                                         << ", " << e.y << ", " << e.z;
                }
            // The pad swung him well up: the test reached the swing's heights.
            EXPECT_GT(highest, swing.high) << swing.what;
            EXPECT_EQ(runs, 8 * ((swing.period + 5) / 6));
        }
    }
}

// Every ledge and beam climbed from each side he can reach it from: he
// runs at it, jumps, catches its edge and vaults up, and from its top he
// runs and jumps at each of the eight ways, chained and held. And at every
// wall and every box inside the walls a metre high or more he runs and
// jumps, with the wall jump turned on as a script turns it on, and on any
// wall he runs along or climbs he jumps off it. Wherever he goes he stays
// inside the walls.
TEST_F(SampleReachTest, NoClimbOrWallJumpCarriesTheHeroOverTheWalls) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    struct Box {
        double x0, y0, z0, x1, y1, z1;
        int32_t kind;
    };
    auto units = [](int32_t v) { return v * 100.0 / 65536; };
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << number);
        loadLevel(number);
        ASSERT_FALSE(HasFatalFailure());
        const Inner outer = outerWalls(number);
        const Inner inner = wallFaces(number, false);
        std::vector<Box> boxes, walls;
        for (const CollisionBox* b = level().collision->head; b; b = b->next) {
            const Box box{units(b->minX), units(b->minY), units(b->minZ), units(b->maxX), units(b->maxY), units(b->maxZ), b->kind};
            const bool inside = box.x0 >= inner.west && box.x1 <= inner.east && box.y0 >= inner.south && box.y1 <= inner.north;
            // The town's walls, and what stands inside them.
            const bool wall = box.z1 >= outer.height && !inside && box.x1 > outer.west && box.x0 < outer.east && box.y1 > outer.south &&
                              box.y0 < outer.north;
            if (inside && box.z1 > 0) boxes.push_back(box);
            if (wall || (inside && box.z1 - std::max(0.0, box.z0) >= 100)) walls.push_back(box);
        }
        // Whether his body fits on the ground at (x, y), inside the walls.
        auto open = [&](double x, double y) {
            if (x < inner.west + 30 || x > inner.east - 30 || y < inner.south + 30 || y > inner.north - 30) return false;
            for (const Box& b : boxes)
                if (b.x0 < x + 25 && b.x1 > x - 25 && b.y0 < y + 25 && b.y1 > y - 25 && b.z0 < 180 && b.z1 > 5) return false;
            return true;
        };
        // The four faces of a box: the way out of it, and the way (of the
        // eight) toward it.
        struct Face {
            int nx, ny, way;
        };
        static constexpr Face kFaces[4] = {{1, 0, 6}, {-1, 0, 2}, {0, 1, 4}, {0, -1, 0}};
        // Runs at a face from `off` away along `way` and jumps at `jumpAt`,
        // the jump key held, pressing toward the face and the jump key again
        // when he hangs, until he stands on the box's top.
        auto climb = [&](const Box& b, const Face& f, double along, int jumpAt) {
            const double mx = f.nx ? (f.nx > 0 ? b.x1 : b.x0) : b.x0 + (b.x1 - b.x0) * along;
            const double my = f.ny ? (f.ny > 0 ? b.y1 : b.y0) : b.y0 + (b.y1 - b.y0) * along;
            const double sx = mx + f.nx * 250, sy = my + f.ny * 250;
            if (!open(sx, sy)) return false;
            placeHero(sx, sy, 0, 180);
            if (HasFatalFailure()) return false;
            const Hero& h = *level().hero;
            const ButtonMask toward = kWays[f.way];
            for (int t = 0; t < 90; t++) {
                ButtonMask held = toward, pressed = t == 0 ? toward : 0;
                if (t >= jumpAt) held |= Button::Action;
                if (t == jumpAt) pressed |= Button::Action;
                if (h.state == HeroHang && t % 4 == 0) pressed |= toward | Button::Action;
                tick(held, pressed);
                if (!level().hero || level().hero->state >= HeroDying) return false;
                const bool onTop = h.onGroundByte && h.z >= b.z1 - 5 && h.x > b.x0 - 10 && h.x < b.x1 + 10 && h.y > b.y0 - 10 &&
                                   h.y < b.y1 + 10;
                if (onTop && h.state != HeroVaultUp && h.state != HeroClimbOntoBeam) {
                    for (int s = 0; s < 8; s++) tick(0, 0);
                    return level().hero && level().hero->z >= b.z1 - 5;
                }
            }
            return false;
        };
        int32_t climbs = 0, runs = 0;
        for (const Box& b : boxes) {
            if (b.kind != kBoxKindBeam && b.kind != 6) continue;
            int32_t climbed = 0;
            for (const Face& f : kFaces)
                for (double along : {0.25, 0.75}) {
                    // The way that takes him up from here, if any.
                    int jumpAt = -1;
                    for (int at : {2, 5, 8, 11}) {
                        if (climb(b, f, along, at)) {
                            jumpAt = at;
                            break;
                        }
                        ASSERT_FALSE(HasFatalFailure());
                    }
                    if (jumpAt < 0) continue;
                    climbed++;
                    for (int way = 0; way < 8; way++) {
                        if (!climb(b, f, along, jumpAt)) continue;
                        ASSERT_FALSE(HasFatalFailure());
                        climbs++;
                        const Escape e = fly(outer, way, true);
                        runs++;
                        EXPECT_LT(e.past, 0) << "climbed up the box from " << b.x0 << ", " << b.y0 << " to " << b.x1 << ", " << b.y1
                                             << " (" << b.z1 << " high) from " << f.nx << ", " << f.ny << " and jumping " << way
                                             << ", he gets out to " << e.x << ", " << e.y << ", " << e.z;
                    }
                }
            EXPECT_GT(climbed, 0) << "the box from " << b.x0 << ", " << b.y0 << " to " << b.x1 << ", " << b.y1 << " is climbed";
        }
        EXPECT_GT(climbs, 20);
        // Jumps at the walls, with wall jumps on.
        int32_t wallRuns = 0;
        for (const Box& b : walls)
            for (const Face& f : kFaces)
                for (double along : {0.2, 0.5, 0.8})
                    for (int wallWait : {0, 8}) {
                        const double mx = f.nx ? (f.nx > 0 ? b.x1 : b.x0) : b.x0 + (b.x1 - b.x0) * along;
                        const double my = f.ny ? (f.ny > 0 ? b.y1 : b.y0) : b.y0 + (b.y1 - b.y0) * along;
                        const double sx = mx + f.nx * 300, sy = my + f.ny * 300;
                        if (!open(sx, sy)) continue;
                        placeHero(sx, sy, 0, 180);
                        ASSERT_FALSE(HasFatalFailure());
                        level().scriptFlagByte = 1;
                        for (int t = 0; t < 4; t++) tick(kWays[f.way], t == 0 ? kWays[f.way] : 0);
                        const Escape e = fly(outer, f.way, true, wallWait);
                        ASSERT_FALSE(HasFatalFailure());
                        wallRuns++;
                        EXPECT_LT(e.past, 0) << "at the face " << f.nx << ", " << f.ny << " of the box from " << b.x0 << ", " << b.y0
                                             << " to " << b.x1 << ", " << b.y1 << " (" << b.z1 << " high), he gets out to " << e.x << ", "
                                             << e.y << ", " << e.z;
                    }
        EXPECT_GT(wallRuns, 50);
    }
}

namespace {

// Collision world units (16.16 m) to world units.
int32_t worldUnits(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 100 / 65536); }

}  // namespace

// The quay as the collision world holds it: south from the square the
// ground he stands on ends at an edge over the water. On the edge, still,
// he lives; walking on south off it he falls, and only in the water,
// below the quay's top, the canal drowns him.
TEST_F(SampleReachTest, OnTheQuaysEdgeHeLivesAndOffItHeFallsIntoTheWaterAndDrowns) {
    startLevel(1, 1);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 1);
    ASSERT_FALSE(HasFatalFailure());
    const Inner inner = wallFaces(1, false);
    for (int32_t x : {300, 2000, 3700}) {
        SCOPED_TRACE(testing::Message() << "at x " << x);
        // The last centimetre south with ground at the square's height.
        auto groundAt = [&](int32_t y) {
            CollisionHit hit{};
            level().collision->groundHeight(hit, x * 65536 / 100, y * 65536 / 100, 65536, nullptr);
            return hit.kind == kHitNone ? INT32_MIN : worldUnits(hit.z);
        };
        int32_t edge = 200;
        while (edge > inner.south && groundAt(edge - 1) >= 0) edge--;
        ASSERT_GT(edge, inner.south + 1000) << "the quay ends over the water";
        EXPECT_LT(groundAt(edge - 1), -20) << "beyond the edge, nothing under him short of the canal's bed";
        placeHero(x, edge + 5, 0, 0);
        ASSERT_FALSE(HasFatalFailure());
        Hero& h = *level().hero;
        const int32_t health = h.health;
        for (int f = 0; f < 60; f++) tick(0, 0);
        EXPECT_EQ(h.health, health) << "on the quay's edge";
        EXPECT_LT(h.state, HeroDying);
        EXPECT_EQ(h.z, 0);
        // On south, walking.
        bool fell = false;
        int32_t hurtAtZ = INT32_MAX, hurtAtY = INT32_MAX;
        for (int f = 0; f < 90 && h.state < HeroDying; f++) {
            tick(Button::Down | Button::Star, f == 0 ? Button::Down | Button::Star : 0);
            fell = fell || (!h.onGroundByte && h.z < 0);
            if (h.health < health && hurtAtZ == INT32_MAX) hurtAtZ = h.z, hurtAtY = h.y;
        }
        EXPECT_TRUE(fell) << "he falls off the edge";
        EXPECT_GE(h.state, HeroDying) << "the canal drowns him";
        EXPECT_LT(hurtAtZ, -20) << "under the water's surface";
        EXPECT_LT(hurtAtY, edge);
        standAgain();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// The hanging rope hangs from a solid thing, its top under the arm of a
// gallows as the collision world holds it; on the way to it a notice
// shows; and run at and jumped into from either side, it catches him.
TEST_F(SampleReachTest, TheRopeHangsFromTheGallowsArmAndAJumpIntoItCatchesIt) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(level().listCounts[kListRopes], 1);
    const Rope& rope = *static_cast<Rope*>(level().lists[kListRopes][0]);
    const int32_t ax = worldUnits(rope.anchor.x), ay = worldUnits(rope.anchor.y);
    const Gallows gallows = ropeGallows();
    ASSERT_NE(gallows.arm, nullptr) << "a solid thing over the rope's top at " << ax << ", " << ay;
    EXPECT_FALSE(gallows.posts.empty()) << "the arm is carried by a post";

    // From the pull's place by the north wall he runs east along the wall
    // toward the rope: the notice shows before he gets to it.
    const int32_t section = sampleMissionSection(1, 0);
    placeHero(ax - 700, ay, 0, 90);
    ASSERT_FALSE(HasFatalFailure());
    level().messageBoxState = 0;
    Hero& h = *level().hero;
    int32_t shownAt = INT32_MAX;
    for (int f = 0; f < 200 && h.x < ax - 100 && shownAt == INT32_MAX; f++) {
        tick(Button::Right, f == 0 ? ButtonMask{Button::Right} : 0);
        if (level().messageBoxState == 1 && level().messageTextId == section * 1024 + kRopeText % 1024) shownAt = h.x;
    }
    EXPECT_LT(shownAt, ax - 200) << "the rope's notice shows while he is on his way";

    for (int side : {1, -1})
        for (int32_t from : {60, 90, 120, 150, 180, 210}) {
            SCOPED_TRACE(testing::Message() << "from the " << (side > 0 ? "east" : "west") << ", jumping " << from << " from it");
            // Each run from the mission's start, the rope hanging still and
            // no guard that the last runs alarmed in his way.
            loadAgain();
            ASSERT_FALSE(HasFatalFailure());
            placeHero(ax + side * 400, ay, 0, side > 0 ? 270 : 90);
            ASSERT_FALSE(HasFatalFailure());
            const Hero& runner = *level().hero;
            const ButtonMask run = side > 0 ? ButtonMask{Button::Left} : ButtonMask{Button::Right};
            bool jumped = false;
            for (int f = 0; f < 80 && runner.state != HeroOnRope; f++) {
                const bool jump = !jumped && side * (runner.x - ax) <= from;
                jumped = jumped || jump;
                tick(run | (jumped ? ButtonMask{Button::Action} : 0), (f == 0 ? run : 0) | (jump ? ButtonMask{Button::Action} : 0));
            }
            EXPECT_TRUE(jumped);
            EXPECT_EQ(runner.state, HeroOnRope);
            ASSERT_EQ(level().listCounts[kListRopes], 1);
            EXPECT_EQ(runner.heldRope, level().lists[kListRopes][0]);
        }
}

