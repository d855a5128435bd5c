// The default camera over the sample town: wherever the hero can stand, it
// stands in the open and sees him.
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleObjects.h"

#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/BoundedReader.h"
#include "graphics/models/KeyframeModel.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "level/data/LevelScript.h"
#include "level/scripts/ScriptOp.h"
#include "level/triggers/TriggerZones.h"
#include "tests/tools/SampleDataTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The sample data fixture under this file's name, which a filter by it finds.
class SampleCameraTest : public SampleDataTest {};

// A box of the town in world units, and what it is.
struct TownExtent {
    double x0, y0, z0, x1, y1, z1;
    std::string what;
    bool pickup = false;  // a health pickup or a coin, which flies to him once he is near
};

// How far a keyframe model of the library reaches from its origin in its
// rest pose: along x and y either way, up and down; none when it is not one.
struct ModelReach {
    double x = 0, y = 0, up = 0, down = 0;
};

bool restReach(Level& level, uint16_t id, ModelReach& reach) {
    if (level.objectLibrary.loadById(id) != 0) return false;
    const auto* model = dynamic_cast<const KeyframeModel*>(level.objectLibrary.findModel(id));
    if (!model) return false;
    for (int32_t part = 0; part < model->partCount; part++)
        for (int32_t v = 0; v < model->partVertexCount(part); v++) {
            int32_t r[3];
            if (!model->restVertex(part, v, r)) continue;
            reach.x = std::max(reach.x, std::abs(double(r[0])));
            reach.y = std::max(reach.y, std::abs(double(r[1])));
            reach.up = std::max(reach.up, double(r[2]));
            reach.down = std::max(reach.down, -double(r[2]));
        }
    return true;
}

bool inside(const TownExtent& e, double x, double y, double z) {
    return x > e.x0 && x < e.x1 && y > e.y0 && y < e.y1 && z > e.z0 && z < e.z1;
}

// Whether the segment from a to b passes through the inside of the box.
bool cuts(const TownExtent& e, const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double lo[3] = {e.x0, e.y0, e.z0}, hi[3] = {e.x1, e.y1, e.z1};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 3; k++) {
        const double d = b[k] - a[k];
        if (d == 0) {
            if (a[k] <= lo[k] || a[k] >= hi[k]) return false;
            continue;
        }
        double ta = (lo[k] - a[k]) / d, tb = (hi[k] - a[k]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 >= t1) return false;
    }
    return true;
}

// The placed scenery of a mission block, each model's rest vertices turned
// and moved by its placement, then its collision boxes.
std::vector<TownExtent> townExtents(Level& level, BoundedReader& in, const CollisionWorld& world) {
    std::vector<TownExtent> extents;
    const uint16_t placements = in.u16();
    for (uint16_t p = 0; p < placements; p++) {
        const uint16_t id = in.u16();
        const double at[3] = {static_cast<double>(static_cast<int16_t>(in.u16())), static_cast<double>(static_cast<int16_t>(in.u16())),
                              static_cast<double>(static_cast<int16_t>(in.u16()))};
        double q[4];
        for (double& c : q) c = static_cast<int16_t>(in.u16()) / 16384.0;
        EXPECT_EQ(level.objectLibrary.loadById(id), 0) << id;
        const auto* model = dynamic_cast<const KeyframeModel*>(level.objectLibrary.findModel(id));
        if (!model) continue;
        TownExtent e{1e9, 1e9, 1e9, -1e9, -1e9, -1e9, "model " + std::to_string(id)};
        for (int32_t part = 0; part < model->partCount; part++)
            for (int32_t v = 0; v < model->partVertexCount(part); v++) {
                int32_t r[3];
                if (!model->restVertex(part, v, r)) continue;
                // The quaternion's turn, v + 2w (u x v) + 2 u x (u x v).
                const double u[3] = {q[0], q[1], q[2]}, w = q[3], x[3] = {double(r[0]), double(r[1]), double(r[2])};
                const double c1[3] = {u[1] * x[2] - u[2] * x[1], u[2] * x[0] - u[0] * x[2], u[0] * x[1] - u[1] * x[0]};
                const double c2[3] = {u[1] * c1[2] - u[2] * c1[1], u[2] * c1[0] - u[0] * c1[2], u[0] * c1[1] - u[1] * c1[0]};
                double out[3];
                for (int k = 0; k < 3; k++) out[k] = at[k] + x[k] + 2 * w * c1[k] + 2 * c2[k];
                e.x0 = std::min(e.x0, out[0]), e.x1 = std::max(e.x1, out[0]);
                e.y0 = std::min(e.y0, out[1]), e.y1 = std::max(e.y1, out[1]);
                e.z0 = std::min(e.z0, out[2]), e.z1 = std::max(e.z1, out[2]);
            }
        extents.push_back(e);
    }
    auto units = [](int32_t v) { return v * 100.0 / 65536; };
    for (const CollisionBox* b = world.head; b; b = b->next)
        extents.push_back({units(b->minX), units(b->minY), units(b->minZ), units(b->maxX), units(b->maxY), units(b->maxZ),
                           "box of kind " + std::to_string(b->kind)});
    return extents;
}

// The default camera stands toward -y from the hero and passes through
// walls: the town is laid out so that wherever he stands, it stands in the
// open and nothing taller than his waist stands between it and him. The
// places he can stand: the square's ground inside its walls, the tops of
// the steps, the terrace, the pillar, the low wall and the crates (a metre
// at most), of the ledges he climbs and the beam he walks, and the lift's
// slab all along its way, every 25 cm where his body fits. The camera's
// places are those the level's own camera controller settles at, as a
// restore settles it, with the mission loaded and its first scripts run:
// for each of the eight ways he heads, and with his sword out. The water
// along the south wall, which drowns him, is no place to stand. A wall
// between the camera and him fails like any other block: a camera beyond a
// wall's inner face shows the outskirts and not the town he stands in.
TEST_F(SampleCameraTest, TheDefaultCameraStandsInTheOpenAndSeesTheHeroWhereverHeStands) {
    constexpr int32_t kWaist = 100, kHead = 170, kHalfWidth = 25, kBodyHeight = 180, kStep = 25, kReach = 100;
    // The ways he heads (0 toward -y, 1024 toward +x), then his sword out.
    struct Way {
        int32_t heading;
        bool armed;
    };
    static constexpr Way kWays[] = {{0, false},    {512, false},  {1024, false}, {1536, false}, {2048, false},
                                    {2560, false}, {3072, false}, {3584, false}, {0, true}};
    constexpr size_t kWayCount = std::size(kWays);
    // The controller's state for each way, kept from one place of the hero
    // to the next so that each settles in a few steps.
    std::vector<CameraController> settled;
    // Where the level's camera controller settles the camera for a hero
    // whose feet are at p: the place it eases the camera to, once its
    // updates move that place no more.
    auto cameraPlaces = [&](const std::array<double, 3>& p) {
        Hero& h = *level().hero;
        CameraController& controller = *level().cameraController;
        std::vector<std::array<double, 3>> places;
        h.x = static_cast<int32_t>(p[0]), h.y = static_cast<int32_t>(p[1]), h.z = static_cast<int32_t>(p[2]);
        h.physPosition = worldToFixed(Vec3{h.x, h.y, h.z});
        for (size_t w = 0; w < kWayCount; w++) {
            h.facing = h.targetHeading = kWays[w].heading;
            if (kWays[w].armed) h.drawWeapon();
            else h.sheatheWeapon();
            controller = settled[w];
            Vec3 at = controller.desiredCameraPoint;
            for (int32_t step = 0; step < 200; step++) {
                controller.updateDefault(true);
                const Vec3 now = controller.desiredCameraPoint;
                if (step > 0 && now == at) break;
                at = now;
            }
            settled[w] = controller;
            places.push_back({double(at.x), double(at.y), double(at.z)});
        }
        h.sheatheWeapon();
        return places;
    };
    // What holds one of the camera's places for a hero whose feet are at
    // p, or stands between it and his waist or his head.
    struct Blocker {
        const TownExtent* what = nullptr;
        std::array<double, 3> camera{};
        bool holds = false;
    };
    auto blocker = [&](const std::array<double, 3>& p, const std::vector<TownExtent>& extents) {
        const std::array<double, 3> waist = {p[0], p[1], p[2] + kWaist}, head = {p[0], p[1], p[2] + kHead};
        const std::vector<std::array<double, 3>> places = cameraPlaces(p);
        TownExtent seen{p[0], p[1], waist[2], p[0], p[1], head[2], ""};
        for (const std::array<double, 3>& c : places) {
            seen.x0 = std::min(seen.x0, c[0]), seen.x1 = std::max(seen.x1, c[0]);
            seen.y0 = std::min(seen.y0, c[1]), seen.y1 = std::max(seen.y1, c[1]);
            seen.z0 = std::min(seen.z0, c[2]), seen.z1 = std::max(seen.z1, c[2]);
        }
        for (const TownExtent& e : extents) {
            if (e.x0 > seen.x1 || e.x1 < seen.x0 || e.y0 > seen.y1 || e.y1 < seen.y0 || e.z0 > seen.z1 || e.z1 < seen.z0) continue;
            // A pickup within his reach is there no more: it has flown to him.
            const double px = (e.x0 + e.x1) / 2 - p[0], py = (e.y0 + e.y1) / 2 - p[1];
            if (e.pickup && px * px + py * py <= double{kPropPickupReach} * kPropPickupReach &&
                std::abs(e.z0 - p[2]) <= kPropPickupHeight)
                continue;
            // A wall too: seen from outside, the view through it shows
            // the outskirts and not the town he stands in.
            for (const std::array<double, 3>& c : places) {
                const bool holds = inside(e, c[0], c[1], c[2]);
                if (holds || cuts(e, c, waist) || cuts(e, c, head)) return Blocker{&e, c, holds};
            }
        }
        return Blocker{};
    };
    int32_t points = 0;
    for (int32_t number : {1, 2})
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            SCOPED_TRACE(testing::Message() << "level " << number << " mission " << mission);
            // The mission loaded as the game loads it, and its first scripts
            // run with the hero at his start.
            if (number == 1 && mission == 0) {
                bootToTheMainMenu();
                ASSERT_FALSE(HasFatalFailure());
                startMission(number, mission);
                expectPlaying(number, mission);
            } else {
                gGame->currentLevel = number;
                gGame->currentMission = mission;
                loadAgain();
                for (int f = 0; f < 5; f++) playFrame();
            }
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_NE(level().hero, nullptr);
            ASSERT_NE(level().cameraController, nullptr);
            ASSERT_EQ(level().cameraMode, 0);
            settled.assign(kWayCount, *level().cameraController);
            const Bytes block = unpackedMissionBlock(*gGame, number, mission);
            BoundedReader in(block.data(), block.size());
            in.skip(4u * in.u16());
            CollisionWorld world;
            ASSERT_EQ(world.load(in), 0);
            std::vector<TownExtent> extents = townExtents(level(), in, world);
            LevelData data;
            ASSERT_EQ(data.read(in), 0);
            // The places where the water takes him: zones whose script hurts him.
            std::vector<const LevelItem*> deadly;
            for (int32_t i = 0; i < data.itemCount; i++) {
                const LevelItem& zone = data.items[i];
                if (zone.type != 4 || zone.script < 0 || zone.script >= data.scriptCount) continue;
                const LevelScript& script = data.scripts[zone.script];
                for (int32_t c = 0; c < script.commandCount; c++)
                    if (script.commands[c].opcode == kOpHurtHero) deadly.push_back(&zone);
            }
            for (int32_t i = 0; i < data.itemCount; i++) {
                const LevelItem& item = data.items[i];
                // A prop's model, turned any way about its place.
                ModelReach prop;
                if (item.type == 8 && restReach(level(), static_cast<uint16_t>(itemValueA(item, 0)), prop)) {
                    const double reach = std::max(prop.x, prop.y), top = prop.up;
                    const bool pickup = (itemValueA(item, 3) & (kPropHealth | kPropCollectible)) != 0;
                    extents.push_back({item.x - reach, item.y - reach, double(item.z), item.x + reach, item.y + reach, item.z + top,
                                       "prop " + std::to_string(i), pickup});
                }
                // A pendulum's links and bob (its model hangs below the
                // chain, along the swing in x and across it in y), over
                // all of its swing, along x or, by its plane flag, along y.
                if (item.type == 14) {
                    ModelReach bob;
                    const auto bobModel = static_cast<uint16_t>((item.flags & 1) ? kLethalBobModel : kHarmlessBobModel);
                    ASSERT_TRUE(restReach(level(), bobModel, bob)) << "the pendulum's model " << bobModel;
                    const double along = bob.x, across = bob.y, drop = bob.down;
                    const double length = itemValueA(item, 0) * 32.0 + drop;
                    const double swing = length * std::sin(itemValueA(item, 4) * 3.14159265 / 180) + along;
                    const double alongX = itemValueA(item, 1) ? across : swing, alongY = itemValueA(item, 1) ? swing : across;
                    extents.push_back({item.x - alongX, item.y - alongY, item.z - length, item.x + alongX, item.y + alongY,
                                       double(item.z), "the pendulum " + std::to_string(i)});
                }
            }
            const std::vector<SampleWall> walls = sampleTownWalls(number);
            int32_t failures = 0;
            std::set<std::string> blockers;
            // The floors he stands on: the ground inside the walls, and the tops he reaches.
            double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
            for (const SampleWall& w : walls) {
                west = std::min<double>(west, w.x0), east = std::max<double>(east, w.x1);
                south = std::min<double>(south, w.y0), north = std::max<double>(north, w.y1);
            }
            std::vector<TownExtent> floors = {{west, south, -20, east, north, 0, "the ground"}};
            for (const CollisionBox* b = world.head; b; b = b->next) {
                const TownExtent e{b->minX * 100.0 / 65536, b->minY * 100.0 / 65536, 0, b->maxX * 100.0 / 65536,
                                   b->maxY * 100.0 / 65536, b->maxZ * 100.0 / 65536, "a top"};
                if (e.x0 < west || e.x1 > east || e.y0 < south || e.y1 > north || e.z1 <= 0) continue;
                if (e.z1 <= kReach || b->kind == kBoxKindLedge || b->kind == kBoxKindBeam) floors.push_back(e);
            }
            const SampleOffset at = sampleLevelOffset(number);
            for (int32_t rise = 0; rise <= kSampleLiftRise; rise += kStep)
                floors.push_back({at.x + kSampleLiftX - 60.0, at.y + kSampleLiftY - 60.0, 0, at.x + kSampleLiftX + 60.0,
                                  at.y + kSampleLiftY + 60.0 + (rise == kSampleLiftRise ? kSampleLiftSlide : 0), double(rise), "the lift"});
            for (const TownExtent& floor : floors)
                for (double x = floor.x0 + 1; x < floor.x1; x += kStep)
                    for (double y = floor.y0 + 1; y < floor.y1; y += kStep) {
                        const std::array<double, 3> feet = {x, y, floor.z1};
                        // Only where his body fits.
                        const TownExtent body{x - kHalfWidth, y - kHalfWidth, feet[2] + 1, x + kHalfWidth, y + kHalfWidth,
                                              feet[2] + kBodyHeight, ""};
                        bool fits = true;
                        for (const TownExtent& e : extents)
                            fits = fits && !(e.x0 < body.x1 && e.x1 > body.x0 && e.y0 < body.y1 && e.y1 > body.y0 &&
                                             e.z0 < body.z1 && e.z1 > body.z0 && e.z1 > feet[2] + 2);
                        if (!fits) continue;
                        bool drowns = false;
                        for (const LevelItem* zone : deadly) drowns = drowns || hitTestShape(int32_t(x), int32_t(y), *zone, 0);
                        if (drowns) continue;
                        points++;
                        if (const Blocker b = blocker(feet, extents); b.what && (++failures <= 3 || !blockers.count(b.what->what))) {
                            ADD_FAILURE() << "for the hero at " << x << ", " << y << ", " << feet[2] << " on " << floor.what
                                          << " with the camera at " << b.camera[0] << ", " << b.camera[1] << ", " << b.camera[2] << ", "
                                          << b.what->what << " from " << b.what->x0 << ", " << b.what->y0 << ", " << b.what->z0 << " to "
                                          << b.what->x1 << ", " << b.what->y1 << ", " << b.what->z1
                                          << (b.holds ? " holds the camera" : " stands between");
                            blockers.insert(b.what->what);
                        }
                    }
            // The rule sees a house south of the start, and not a crate.
            if (number == 1 && mission == 0) {
                const std::array<double, 3> start = {1800, 1300, 0};
                for (const auto& [top, seen] : {std::pair{500.0, true}, std::pair{100.0, false}}) {
                    std::vector<TownExtent> more = extents;
                    more.push_back({1500, 500, 0, 2100, 1100, top, "a house"});
                    EXPECT_EQ(blocker(start, more).what != nullptr, seen) << top;
                }
            }
            EXPECT_EQ(failures, 0);
        }
    EXPECT_GT(points, 2 * kSampleLevelMissions * 20000);
}

}  // namespace
