#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "level/collision/CollisionWorld.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstdint>

namespace {

// Points of a 5 x 5 x 3 grid over the world's bounds and a metre beyond,
// inside the reach of a level's positions (world units are 16-bit).
constexpr int32_t kSteps = 4;
constexpr int64_t kMargin = 0x10000;
constexpr int64_t kFarthest = int64_t{1} << 26;

int32_t between(int64_t lo, int64_t hi, int32_t k, int32_t steps) {
    lo = std::clamp(lo - kMargin, -kFarthest, kFarthest);
    hi = std::clamp(hi + kMargin, lo, kFarthest);
    return static_cast<int32_t>(lo + (hi - lo) * k / steps);
}

// Every query the level makes of its world, from points over it.
void exercise(CollisionWorld& world) {
    for (int32_t i = 0; i <= kSteps; i++) {
        for (int32_t j = 0; j <= kSteps; j++) {
            for (int32_t k = 0; k <= 2; k++) {
                const int32_t x = between(world.minX, world.maxX, i, kSteps);
                const int32_t y = between(world.minY, world.maxY, j, kSteps);
                const int32_t z = between(world.minZ, world.maxZ, k, 2);
                const Vec3 p{x, y, z};
                const int32_t reach = 0x18000 << k;
                const AxisBox q{x - reach, x + reach, y - reach, y + reach, z - reach, z + reach};
                world.findBoxAt(p);
                world.findBoxByBounds(q);
                world.collideBox(q);
                Vec3 push{};
                world.pushOut(q, push);
                world.findBeam(q);
                EdgeProbe probe{};
                world.probeEdges(Vec3{reach, -reach, 0}, q, probe);
                CollisionHit hit{};
                world.intersectSegment(p, Vec3{x + 3 * reach, y - 2 * reach, z - 4 * reach}, hit);
                world.castMinusX(hit, x, y, z, x - 4 * reach);
                world.castPlusX(hit, x, y, z, x + 4 * reach);
                world.castMinusY(hit, x, y, z, y - 4 * reach);
                world.castPlusY(hit, x, y, z, y + 4 * reach);
                CollisionHit ground{};
                world.groundHeight(ground, x, y, z, nullptr);
                world.groundHeight(ground, x + 0x8000, y, z, &ground);
                world.toggleBox(p, (i + j) % 2 == 0);
            }
        }
    }
    // A box moved along x keeps the list in order, and can leave it.
    if (CollisionBox* box = world.head) {
        box->minX = between(world.minX, world.maxX, kSteps, kSteps);
        world.resortBox(box);
        box->minX = between(world.minX, world.maxX, 0, kSteps);
        world.resortBox(box);
        world.unlinkBox(box);
    }
}

}  // namespace

int fuzzCollisionBlock(const uint8_t* data, size_t size) {
    CollisionWorld* world = createZeroed<CollisionWorld>();
    if (!world) return 0;
    BoundedReader in(data, size);
    const bool accepted = world->load(in) == 0;
    // A failed load leaves a world that answers every query with nothing.
    world->resetStatistics();
    exercise(*world);
    destroyZeroed(world);
    return accepted ? 1 : 0;
}
