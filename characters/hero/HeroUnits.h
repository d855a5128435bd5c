// The hero's movement units: heights and slopes in 16.16 metres, the
// 16.16 product, a speed along a heading, and the steep-ground test.
#pragma once

#include "graphics/FixedMath.h"
#include "level/collision/CollisionWorld.h"

#include <cstdint>

// What the last physics step met: nothing, blocked and slid along y or x,
// stopped in z, or stuck where no single axis was free.
enum HeroCollisionStatus : int32_t {
    kMovedFreely = 0,
    kBlocked = 1,
    kStoppedInY = 2,
    kStoppedInX = 3,
    kStoppedInZ = 4,
    kStuck = 5,
};

// A bomb, fireball or sliding object thrown from his hand rises 0.44 m a frame.
constexpr int32_t kItemThrowLift = 28835;

// His gravity, 0.1073 m a frame squared, and what a held jump key takes
// off it and adds to his speed each frame while he still rises (0.0278 m).
constexpr int32_t kHeroGravity = -7034;
constexpr int32_t kJumpHold = 1822;

// A shove pushes him 0.1 m a frame squared away from who shoved him.
constexpr int32_t kShovePush = 6554;

// The hook line is held 0.8 m above his feet.
constexpr int32_t kRopeRise = 52429;

// The speed factors a script can set (a 16-bit percentage of 256).
constexpr int32_t kHighestSpeedFactor = 32767 * 256 / 100;
constexpr int32_t kLowestSpeedFactor = -32768 * 256 / 100;
// The widest speed cap of the physics, per unit of the speed factor, and
// so the fastest he can go on any axis.
constexpr int32_t kWidestSpeedCap = 163;
constexpr int32_t kFastestSpeed = kWidestSpeedCap * kHighestSpeedFactor;

// His height, 1.8 m: the top of his body box; ground queries under him
// start there.
constexpr int32_t kHeroHeight = 117964;
// His step, 0.64 m: the most the physics lifts or lowers him on steep
// ground, the drop of a knock-off, and how far above the feet the ground
// is sought after a push out of a wall or beside a beam.
constexpr int32_t kHeroStep = 41943;
// The unit normal's z of 15, 30 and 60 degree slopes.
constexpr int32_t kCos15 = 63301;
constexpr int32_t kCos30 = 56754;
constexpr int32_t kCos60 = 32768;

inline int32_t mul16(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16); }

// The integer root of a 16.16 value, in 16.16: the root of value x 65536,
// taken in 64 bits so that speeds of a metre a frame and more keep their value.
inline int32_t heroSpeedRoot(int64_t value) {
    if (value <= 0) return 0;
    const uint64_t root = exactSqrt64(static_cast<uint64_t>(value) << 16);
    return root > INT32_MAX ? INT32_MAX : static_cast<int32_t>(root);
}

// The whole length of a 16.16 velocity: in a long fall the squares pass 32
// bits, so they are summed and rooted in 64.
inline int32_t heroSpeed(const int32_t (&v)[3]) {
    int64_t sum = 0;
    for (int32_t c : v) sum += (static_cast<int64_t>(c) * c) >> 16;
    return heroSpeedRoot(sum);
}

// The horizontal length of a 16.16 velocity.
inline int64_t horizontalSpeed(const int32_t (&v)[3]) {
    return isqrt64(squaredLength(v[0], v[1]));
}

// A 16.16 length v along heading h, on x and on y.
inline int32_t alongX(int32_t v, int32_t h) { return static_cast<int32_t>((static_cast<int64_t>(v) * sinFixed(h)) >> 12); }
inline int32_t alongY(int32_t v, int32_t h) { return static_cast<int32_t>((static_cast<int64_t>(v) * -cosFixed(h)) >> 12); }

// The standing triangle when he is on the ground on one steeper than 15
// degrees, else null.
inline const CollisionTriangle* steepGround(uint8_t onGround, const CollisionHit& ground) {
    const CollisionTriangle* t = ground.kind == kHitTriangle ? ground.triangle : nullptr;
    return onGround && t && t->normal.z < kCos15 ? t : nullptr;
}

// The fight state and its animation that drawing the sword turns stand,
// walk and run into.
struct DrawnStance {
    int32_t animation;
    int32_t state;
};
inline DrawnStance drawnStance(int32_t state) {
    if (state == 3) return DrawnStance{107, 58};
    if (state == 4) return DrawnStance{224, 80};
    return DrawnStance{105, 39};
}
