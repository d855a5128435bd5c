/*
 * Simulates and draws a rope as a chain of segments in one vertical plane through its anchor. Each
 * update() turns that plane toward its target heading, swings the segments between anchor and grip
 * as one stiff pendulum, then lets trail() bend the rest after it. Both steps depend on gripIndex,
 * which grabbing, stringing and climbing set and which grows back to segmentCount once a free rope
 * has straightened. Segment positions are relative to the anchor; planePoint() turns them into
 * world points. The segment array has to exist before a hook line can be strung.
 */
#include "actors/objects/Rope.h"

#include "actors/objects/TimedEntity.h"
#include "characters/hero/Hero.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The hands hang 1.8 m above the feet.
constexpr int32_t kHangDrop = 117964;
// Below the anchor the hands start 0.64 m down; they reach 1.5 m around it.
constexpr int32_t kGrabDepthStart = 41943;
constexpr int32_t kGrabReach = 98304;
// The square of the 1.5 m reach. A squared 16.16 difference carries 32 fraction bits, so it is
// shifted down by 16 before it is compared with this.
constexpr int64_t kGrabReachSquared = 147456;  // 2.25, 16.16
// Within this many angle units of the vertical the rope counts as hanging.
constexpr int32_t kHangingAngle = 55;
constexpr int32_t kClimbAngle = 56;
constexpr int32_t kHeadingTurn = 113;
constexpr int32_t kRestUnits = 4;
// Both factors turn a speed in 16.16 m a tick into 16.16 angle units: 0.5 m a tick adds 22.5 units
// of angle and 64 units a tick of velocity.
constexpr int32_t kGrabImpulseAngle = 45;
constexpr int32_t kGrabImpulseVelocity = 128;
constexpr int64_t kMostGrabAngle = 0x4000000;    // 1024 units
constexpr int32_t kGrabTimerStart = -5;
constexpr int32_t kKickChance = 10;  // in 101
constexpr int32_t kStraightWithin = 10;
constexpr int32_t kTrailTurnLimit = 512;
constexpr int32_t kTrailAngleLimit = 1024;
constexpr int32_t kTrailEase = 11;
constexpr int32_t kUnrollTicks = 5;
constexpr int16_t kShadowSize = 384;
constexpr int32_t kRingHalfWidth = 4;
// Four shades of red; face k of a rope whose heading lies in quarter q takes shade (k + q) & 3.
constexpr uint8_t kRopeShades[4][3] = {{115, 6, 11}, {230, 13, 23}, {172, 9, 17}, {57, 3, 5}};

// The shift rounds down, not toward zero: half a unit reads as 0, minus half a unit as -1.
int32_t units(int32_t angle) { return angle >> 16; }

// Within one step of zero the result is exactly 0, so damping cannot overshoot and change the
// sign.
int64_t towardZero(int64_t v, int64_t step) {
    if (v > step) return v - step;
    if (v < -step) return v + step;
    return 0;
}

int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The square of one 16.16 difference, stopping at INT64_MAX like every
// squared distance.
int64_t square(int64_t v) { return squaredDistance(v, 0); }

}  // namespace

Rope::Rope() = default;

Rope::~Rope() { freeCounted(segments); }

int32_t Rope::allocSegments() {
    freeCounted(segments);
    segments = allocCounted<RopeSegment>(kHookRopeSegments);
    // The count follows the pointer: after a failed allocation it is 0 and the loops over the
    // segments visit nothing.
    segmentCount = segments ? kHookRopeSegments : 0;
    return segments ? 0 : -1;
}

// The grip starts at n, so the whole rope is rigid and trail() has nothing to bend until a hero
// takes hold. With n below 1 nothing changes; when memory runs out the anchor has already moved,
// but the count is 0.
int32_t Rope::initHanging(int32_t px, int32_t py, int32_t pz, int32_t n) {
    if (n <= 0) return -1;
    anchor = worldToFixed(Vec3{px, py, pz});
    groundBelow = (level ? fixedToWorld(level->groundHeight(anchor.x, anchor.y, anchor.z)) : 0) + 8;
    swingHeading = swingTargetHeading = 0;
    freeCounted(segments);
    segments = allocCounted<RopeSegment>(n);
    segmentCount = segments ? n : 0;
    if (!segments) return -1;
    swingAngle = swingVelocity = 0;
    gripIndex = n;
    holder = nullptr;
    grabTimer = 0;
    x = px;
    y = py;
    z = pz;
    for (int32_t i = 0; i < n; i++) segments[i] = RopeSegment{0, 0, 0, -(i + 1) * kRopeLaidSegment};
    isHook = 0;
    hangOffset = Vec3{};
    return 0;
}

Vec3 Rope::planePoint(int32_t sx, int32_t sz) const {
    // The sine and cosine are 4096-based, hence the shift by 12. The products need 64 bits: 8 m
    // (524288) times 4096 is already 2^31.
    const int64_t c = cosFixed(swingHeading), s = sinFixed(swingHeading);
    return Vec3{static_cast<int32_t>(anchor.x + ((sx * c) >> 12)), static_cast<int32_t>(anchor.y + ((sx * s) >> 12)),
                anchor.z + sz};
}

int32_t Rope::findGrabSegment(const Vec3& hand) const {
    const int32_t n = segmentCount;
    // A rope under four segments leaves no segment between 2 and n - 2.
    if (holder || grabTimer > 0 || !segments || n < 4) return -1;
    const int64_t dx = int64_t{hand.x} - anchor.x, dy = int64_t{hand.y} - anchor.y;
    const int64_t depth = int64_t{anchor.z} - hand.z - kGrabDepthStart;
    const int32_t a = units(swingAngle);
    // Near the vertical the test is an upright cylinder of 1.5 m radius around the anchor's axis,
    // starting 0.64 m below the anchor and as tall as the rope is long.
    if (a >= -kHangingAngle && a <= kHangingAngle) {
        if (std::llabs(dx) > kGrabReach || std::llabs(dy) > kGrabReach) return -1;
        if (depth < 0 || depth > int64_t{n} * kRopeSegmentLength) return -1;
        if ((square(dx) >> 16) + (square(dy) >> 16) > kGrabReachSquared) return -1;
        // Every 0.32 m of depth is one segment: 2 m (131072) / 20971 gives 6. The clamp leaves two
        // segments beyond the hands, which trail() hangs straight down.
        return static_cast<int32_t>(std::clamp<int64_t>(depth / kRopeSegmentLength, 2, n - 2));
    }
    // Swung wide: the segment at the hand's share of the rope's height, when
    // the hand lies near it and near the rope's line.
    const int64_t extent = int64_t{n} * kRopeSegmentLength * cosFixed(a) / 4096;
    // A cosine of zero or less means the rope is level with the anchor or above it. It then has no
    // height to take a share of, and the division below needs a positive extent.
    if (extent <= 0 || depth < 0 || depth > extent) return -1;
    // Ten segments swung out 60 degrees span about 1.6 m of height, so hands 1 m into that take
    // segment 10 / 1.6 = 6.
    const int32_t s = static_cast<int32_t>(std::clamp<int64_t>(depth * n / extent, 2, n - 2));
    const Vec3 at = planePoint(segments[s].x, segments[s].z);
    const int64_t ex = int64_t{hand.x} - at.x, ey = int64_t{hand.y} - at.y, ez = int64_t{hand.z} - at.z;
    if ((square(ex) >> 16) + (square(ey) >> 16) + (square(ez) >> 16) > kGrabReachSquared) return -1;
    // Distance to the line from the anchor to the end, in 1/256 m so that
    // the products stay in 64 bits.
    const Vec3 end = planePoint(segments[n - 1].x, segments[n - 1].z);
    const int64_t lx = (int64_t{end.x} - anchor.x) >> 8, ly = (int64_t{end.y} - anchor.y) >> 8,
                  lz = (int64_t{end.z} - anchor.z) >> 8;
    const int64_t hx = dx >> 8, hy = dy >> 8, hz = (int64_t{hand.z} - anchor.z) >> 8;
    // The length of this cross product is the hand's distance from the line times the line's
    // length. Comparing squares, with the squared length in `line`, needs neither a root nor a
    // division.
    const int64_t cx = hy * lz - hz * ly, cy = hz * lx - hx * lz, cz = hx * ly - hy * lx;
    const int64_t line = squaredDistance(lx, ly, lz);
    const int64_t reach = kGrabReach >> 8;
    // A line too long for reach^2 x line in 64 bits (only a rope across the
    // wrap of the 16.16 world) holds that product at INT64_MAX too.
    const int64_t within = line > INT64_MAX / (reach * reach) ? INT64_MAX : reach * reach * line;
    if (line == 0 || squaredDistance(cx, cy, cz) > within) return -1;
    return s;
}

void Rope::addImpulse(int32_t speed) {
    swingAngle = clampToInt32(std::min<int64_t>(int64_t{swingAngle} + int64_t{speed} * kGrabImpulseAngle, kMostGrabAngle));
    swingVelocity =
        clampToInt32(std::min<int64_t>(int64_t{swingVelocity} + int64_t{speed} * kGrabImpulseVelocity, kRopeMostSwing));
}

// The heading and the sign of the swing are settled before the speed is added, so that the push
// acts along the final heading. The closing update() then lays the rope for the new grip in the
// same tick. The segment is expected in the range findGrabSegment() returns.
void Rope::grab(Hero* hero, int32_t segment, int32_t speed) {
    // swing() stops the rope only when it passes from clear to blocked. Starting as blocked lets
    // the first step through even where the holder could not stand.
    blocked = 1;
    holder = hero;
    gripIndex = segment;
    const int32_t f = hero && (hero->facing & 4095) >= 2048 ? 2048 : 0;
    const int32_t a = units(swingAngle);
    if (a >= -kHangingAngle && a <= kHangingAngle) {
        swingHeading = swingTargetHeading = f;
    } else {
        // Both headings are rounded to eighths of a turn and d is their difference. One eighth
        // apart, the rope takes the hero's heading; at 3 to 5 it is turned round; at 0, 2 or 6 it
        // keeps its own.
        const int32_t r = ((swingHeading + 256) / 512) & 7, o = ((f + 256) / 512) & 7;
        const int32_t d = (r - o) & 7;
        if (d == 1 || d == 7) {
            swingHeading = swingTargetHeading = f;
        } else if (d >= 3 && d <= 5) {
            // The rope swings the other way round in the hero's plane.
            swingHeading = swingTargetHeading = ((r - 4) & 7) * 512;
            // Half a turn of the heading mirrors the plane's x, so the sign change leaves the rope
            // about where it was: 300 units at heading 2048 is the same place as -300 at heading
            // 0.
            swingAngle = clampToInt32(-int64_t{swingAngle});
            swingVelocity = clampToInt32(-int64_t{swingVelocity});
        }
    }
    addImpulse(speed);
    // The update() below already counts this to -4, so the easing toward the grip ends with the
    // fourth update after that one.
    grabTimer = kGrabTimerStart;
    update();
}

// Runs on every climb attempt, refused ones included. Each try takes 1/32 off the velocity, which
// helps a wide swing narrow until climbing is possible. On the hook line it damps as well but
// refuses the climb.
int32_t Rope::prepareClimb() {
    swingVelocity = static_cast<int32_t>(int64_t{swingVelocity} * 31 / 32);
    swingAngle = static_cast<int32_t>(towardZero(swingAngle, 1));
    return isHook ? 0 : 1;
}

int32_t Rope::climbDown() {
    // The grip counts from the anchor, so a smaller one is nearer to it: 4 may become 2, but 3 may
    // not become 1.
    if (!prepareClimb() || gripIndex - 2 < 2) return -1;
    const int32_t a = units(swingAngle);
    if (a < -kClimbAngle || a > kClimbAngle) return -2;
    gripIndex -= 2;
    return 0;
}

int32_t Rope::climbUp() {
    // Two segments have to remain beyond the hands: of ten, grip 6 moves to 8 while 7 stays.
    if (!prepareClimb() || gripIndex + 2 > segmentCount - 2) return -1;
    const int32_t a = units(swingAngle);
    if (a < -kClimbAngle || a > kClimbAngle) return -2;
    gripIndex += 2;
    return 0;
}

void Rope::updateHangingPosition(Vec3& position) {
    if (!segments || gripIndex < 1 || gripIndex > segmentCount) return;
    const RopeSegment& grip = segments[gripIndex - 1];
    Vec3 target = planePoint(grip.x, grip.z);
    target.z -= kHangDrop;
    // While the timer is negative each call covers 5/8 of the remaining way: from 1.6 m off it
    // moves 1 m and leaves 0.6 m in hangOffset. From 0 on, the position is the target itself.
    if (grabTimer < 0) {
        int32_t* p[3] = {&position.x, &position.y, &position.z};
        const int32_t t[3] = {target.x, target.y, target.z};
        int32_t* rest[3] = {&hangOffset.x, &hangOffset.y, &hangOffset.z};
        for (int k = 0; k < 3; k++) {
            const int64_t d = int64_t{t[k]} - *p[k];
            const int64_t moved = d * 5 / 8;
            *p[k] = static_cast<int32_t>(*p[k] + moved);
            *rest[k] = static_cast<int32_t>(d - moved);
        }
    } else {
        position = target;
        hangOffset = Vec3{};
    }
    // Only the drawn position takes the offset. The anchor, from which the swing and the hands are
    // computed, stays where it is.
    if (isHook) {
        x = fixedToWorld(anchor.x + hangOffset.x);
        y = fixedToWorld(anchor.y + hangOffset.y);
        z = fixedToWorld(anchor.z + hangOffset.z);
    }
}

void Rope::addSwingVelocity(Vec3& local) const {
    const int32_t a = units(swingAngle);
    // The push is a whole number, scaled by the 4096-based sine and cosine. Grip 10 at 100 units a
    // tick gives 4, so with the rope vertical local.y drops by 16384, a quarter metre a tick.
    const int64_t e = ropeSwingPush(gripIndex, swingVelocity);
    local.z = static_cast<int32_t>(local.z + sinFixed(a) * e);
    local.y = static_cast<int32_t>(local.y - cosFixed(a) * e);
}

int32_t Rope::stringFrom(Entity* anchorEntity, const Vec3& toward, bool hook) {
    const TimedEntity* point = dynamic_cast<const TimedEntity*>(anchorEntity);
    const int32_t capacity = countedSize(segments);
    // Nothing has changed yet when this fails. The array must have been allocated beforehand, and
    // its size limits the segment count below.
    if (!point || capacity <= 0) return -1;
    anchorObject = anchorEntity;
    anchor = point->point;
    groundBelow = point->groundZ;
    x = fixedToWorld(anchor.x);
    y = fixedToWorld(anchor.y);
    z = fixedToWorld(anchor.z);

    const int64_t dx = int64_t{anchor.x} - toward.x, dy = int64_t{anchor.y} - toward.y,
                  dz = int64_t{anchor.z} - toward.z;
    // The differences run from the far point to the anchor, so the heading points from the hero
    // toward the anchor and the line lies on the plane's negative side.
    swingHeading = atan2Fixed(clampToInt32(dx), clampToInt32(dy)) & 4095;
    const bool alongY = std::llabs(dx) < std::llabs(dy);
    // The plane ends up along the x axis either way. update() turns it there 113 units a tick, so
    // half a turn takes 19 ticks.
    swingTargetHeading = (alongY && dy >= 0) || (!alongY && dx < 0) ? 2048 : 0;
    blocked = 1;

    const int64_t flat = isqrt64(squaredDistance(dx, dy));
    const int64_t distance = isqrt64(squaredDistance(dx, dy, dz));
    int64_t n = distance >= int64_t{kHookRopeSegments} * kRopeSegmentLength ? kHookRopeSegments
                                                                             : distance / kRopeSegmentLength;
    // Shortens the hook line so that feet 1.8 m below its end stay above the ground.
    if (hook) n = std::min<int64_t>(n, (int64_t{anchor.z} - worldToFixed(groundBelow) - kHangDrop) / kRopeSegmentLength);
    // A distance of 4 m gives 12 segments and a grip of 10. The minimum of 4 outranks the ground
    // limit, because the grip needs two segments on either side.
    n = std::clamp<int64_t>(n, 4, std::min(capacity, kHookRopeSegments));
    segmentCount = static_cast<int32_t>(n);
    gripIndex = segmentCount - 2;

    const int32_t t = atan2Fixed(clampToInt32(flat), clampToInt32(dz));
    // Straight below the anchor t is 1024 and the swing angle 0; level with the anchor they are 0
    // and -1024.
    const int32_t a = t - 1024;
    swingAngle = static_cast<int32_t>(static_cast<uint32_t>(a) << 16);
    swingVelocity = 0;
    // As a is t - 1024, the sine of t is the cosine of a, so sx and sz are the two sides of one
    // 0.3125 m segment.
    const int32_t sx = 5 * sinFixed(a), sz = 5 * sinFixed(t);
    for (int32_t i = 0; i < segmentCount; i++) segments[i] = RopeSegment{a, (i + 1) * sx, 0, -(i + 1) * sz};
    return 0;
}

void Rope::attachHook(Hero* hero, Entity* anchorEntity, int32_t speed) {
    if (!hero || stringFrom(anchorEntity, hero->physPosition, true) < 0) return;
    holder = hero;
    // stringFrom() clears the velocity, so the impulse has to come after it. The line starts at a
    // negative angle, and a forward speed drives it toward the vertical.
    addImpulse(speed);
    grabTimer = kGrabTimerStart;
    isHook = 1;
    update();
}

void Rope::attachToward(int32_t px, int32_t py, int32_t pz, Entity* anchorEntity) {
    if (stringFrom(anchorEntity, Vec3{px, py, pz}, false) < 0) return;
    holder = nullptr;
}

void Rope::swing() {
    if (swingAngle == 0 && swingVelocity == 0) return;
    const int64_t s = sinFixed(units(swingAngle));
    const int32_t damping = holder ? 64 : 32;
    // Gravity changes the velocity by 192 x s a tick, and the angle takes half of that for the
    // tick in which it builds up. With the rope level s is 4096, which makes 786432, or 12 units a
    // tick.
    const int32_t newAngle = clampToInt32(towardZero(int64_t{swingAngle} + swingVelocity - 96 * s, 1));
    // A held rope keeps 63/64 of its velocity each tick and a free one 31/32, so a free rope calms
    // down sooner.
    const int32_t newVelocity = clampToInt32((int64_t{swingVelocity} - 192 * s) * (damping - 1) / damping);
    const int32_t wasBlocked = blocked;
    blocked = 0;
    const int32_t to = units(newAngle);
    // Less than a whole unit of movement leaves the segments as they lie and only carries the
    // fractions on. Within 4 units of the vertical so slow a swing is put to rest.
    if (to == units(swingAngle)) {
        if (to >= -kRestUnits && to <= kRestUnits) {
            swingAngle = swingVelocity = 0;
        } else {
            swingAngle = newAngle;
            swingVelocity = newVelocity;
        }
        return;
    }
    const int32_t c5 = 5 * cosFixed(to), s5 = 5 * sinFixed(to);
    if (holder) {
        // Tests where the grip would arrive before any segment is written, so that a stop leaves
        // the rope and its angle as they were.
        const Vec3 hands = planePoint(gripIndex * s5, -gripIndex * c5);
        if (!holder->canStandAt(hands.x, hands.y, hands.z - kHangDrop)) blocked = 1;
    }
    if (blocked && !wasBlocked) {
        // The holder would stand in a wall: the swing stops where it was.
        swingVelocity = 0;
        return;
    }
    const int32_t rigid = std::min(gripIndex, segmentCount);
    for (int32_t i = 0; i < rigid; i++) segments[i] = RopeSegment{to, (i + 1) * s5, 0, -(i + 1) * c5};
    swingAngle = newAngle;
    swingVelocity = newVelocity;
}

// Bends the segments below the grip, each according to how far the end above it moved this tick.
// When the grip is at the rope's end there are none.
void Rope::trail(int32_t gripOldX) {
    if (gripIndex < 1 || gripIndex >= segmentCount) return;
    const RopeSegment& top = segments[gripIndex - 1];
    int32_t px = top.x, pz = top.z;
    // The previous segment's x before and after this tick, and its angle.
    int32_t oldX = gripOldX, newX = top.x, previousAngle = top.angle;
    int32_t i = gripIndex;
    if (holder) {
        // Two segments hang straight below the hands.
        for (int32_t k = 0; k < 2 && i < segmentCount; k++, i++) {
            // The old x is read before the segment is overwritten, since the next segment down
            // compares against it.
            oldX = segments[i].x;
            pz -= kRopeSegmentLength;
            segments[i] = RopeSegment{0, px, 0, pz};
            newX = px;
            previousAngle = 0;
        }
    }
    for (; i < segmentCount; i++) {
        RopeSegment& segment = segments[i];
        const int32_t d = newX - oldX;
        const int32_t t = segment.angle;
        int32_t turned = t;
        if (d > 0) {
            // A segment lags behind the end above it, in proportion to the movement: 0.08 m (5243)
            // forward turns it back by 128 units. Beyond one segment length the turn stays at 512,
            // which also bounds the product.
            turned = d > kRopeSegmentLength ? t - kTrailTurnLimit : t - d * kTrailTurnLimit / kRopeSegmentLength;
            turned = std::max(turned, -kTrailAngleLimit);
        } else if (d < 0) {
            turned = d < -kRopeSegmentLength ? t + kTrailTurnLimit : t - d * kTrailTurnLimit / kRopeSegmentLength;
            turned = std::min(turned, kTrailAngleLimit);
        }
        // Blends the turned angle, the old one and that of the segment above 3:3:2, then shrinks
        // the result so the tail settles toward the vertical. From rest, a turn of -128 gives -48,
        // then -36, then -25.
        int32_t u = (3 * turned + 3 * t + 2 * previousAngle) / 8;
        oldX = segment.x;
        if (u == 0) {
            pz -= kRopeSegmentLength;
        } else {
            u = u * 3 / 4;
            if (u > kTrailEase) u -= kTrailEase;
            else if (u < -kTrailEase) u += kTrailEase;
            px += 5 * sinFixed(u);
            pz -= 5 * cosFixed(u);
        }
        segment = RopeSegment{u, px, 0, pz};
        newX = px;
        previousAngle = u;
    }
}

int32_t Rope::update() {
    if (grabTimer > 0) grabTimer--;
    else if (grabTimer < 0) grabTimer++;

    int32_t turn = ((swingTargetHeading - swingHeading) & 4095);
    // Takes the shorter way round: from 3000 toward 0 the turn is 1096 and the heading steps to
    // 3113, while from 4000 the remaining 96 is within one step and it lands.
    if (turn > 2048) turn -= 4096;
    swingHeading = std::abs(turn) <= kHeadingTurn ? swingTargetHeading : swingHeading + (turn > 0 ? kHeadingTurn : -kHeadingTurn);
    swingHeading &= 4095;

    if (!segments || segmentCount <= 0) return 0;
    // Read before swing() moves the grip; trail() needs the old x to see how far it went.
    const int32_t gripOldX = gripIndex >= 1 && gripIndex <= segmentCount ? segments[gripIndex - 1].x : 0;
    swing();
    trail(gripOldX);
    if (holder) return 0;

    // A free rope straightens from the grip down.
    while (gripIndex >= 1 && gripIndex < segmentCount &&
           std::abs(segments[gripIndex].angle - segments[gripIndex - 1].angle) <= kStraightWithin) {
        // A segment within 10 units of the one above joins the rigid part, and the next step that
        // lays the rope straightens it with the rest.
        segments[gripIndex].angle = segments[gripIndex - 1].angle;
        gripIndex++;
    }
    // Only a wholly rigid rope sways. From rest the kick goes to the negative side: the default
    // 0xE000 brings the angle to -57343, which units() reads as -1, so swing() moves the rope
    // instead of resting it again.
    if (gripIndex != segmentCount) return 0;
    if (swingHeading != 0 && swingVelocity == 0 && swingAngle >= 0 && swingAngle <= 65535)
        swingHeading = swingTargetHeading = 0;
    // The idle sway: about one tick in ten a kick.
    if (level && level->random(0, 100) < kKickChance)
        swingVelocity = swingVelocity > 0 ? swingVelocity + pushStrength : swingVelocity - pushStrength;
    return 0;
}

void Rope::render(Renderer& renderer) {
    if (segments && segmentCount > 0) {
        // The matrix pushed here and the eight live vertices added below are both given back at
        // the end of this block.
        Matrix& m = renderer.pushMatrix();
        Matrix place = Matrix::identity();
        place.m[9] = toSixteenths(x);
        place.m[10] = toSixteenths(y);
        place.m[11] = toSixteenths(z);
        rotateMatrixZ(place, swingHeading);
        multiplyMatrix(m, place);

        // The hook line unrolls over five ticks after it is thrown.
        const int32_t hidden = isHook && grabTimer < 0 ? std::min(-grabTimer * segmentCount / kUnrollTicks, segmentCount) : 0;
        // The ring lies flat across a rope that hangs more than it reaches out, upright across one that reaches out.
        const int32_t ax = std::abs(segments[0].x), az = std::abs(segments[0].z);
        const int32_t h = ax < az ? kRingHalfWidth : 0, v = ax > az ? kRingHalfWidth : 0;
        const int32_t corners[4][3] = {{-h, 0, -v}, {0, -kRingHalfWidth, 0}, {h, 0, v}, {0, kRingHalfWidth, 0}};
        const int32_t quarter = (swingHeading & 4095) >> 10;

        // Two rings take turns: the lower ring of one segment becomes the upper ring of the next,
        // so eight vertices serve a rope of any length.
        Vertex rings[2][4] = {};
        adjustLiveVertices(8);
        auto setRing = [&](Vertex (&ring)[4], int32_t rx, int32_t ry, int32_t rz) {
            for (int k = 0; k < 4; k++) {
                ring[k].modelX = rx + corners[k][0];
                ring[k].modelY = ry + corners[k][1];
                ring[k].modelZ = rz + corners[k][2];
                renderer.transformVertex(ring[k]);
            }
        };
        int32_t upper = 0;
        // An unrolling line shows its far end first and grows back to the anchor: of 16 segments,
        // 12 are skipped at timer -4, then 9, 6 and 3.
        if (hidden == 0) setRing(rings[0], 0, 0, 0);
        else {
            const RopeSegment& s = segments[hidden - 1];
            setRing(rings[0], fixedToWorld(s.x), fixedToWorld(s.y), fixedToWorld(s.z));
        }
        for (int32_t i = hidden; i < segmentCount; i++) {
            const RopeSegment& s = segments[i];
            Vertex (&a)[4] = rings[upper];
            Vertex (&b)[4] = rings[upper ^ 1];
            setRing(b, fixedToWorld(s.x), fixedToWorld(s.y), fixedToWorld(s.z));
            for (int k = 0; k < 4; k++) {
                const int n = (k + 1) & 3;
                const uint8_t* c = kRopeShades[(k + quarter) & 3];
                renderer.drawTriangle(a[k], a[n], b[n], c[0], c[1], c[2], false);
                renderer.drawTriangle(a[k], b[n], b[k], c[0], c[1], c[2], false);
            }
            upper ^= 1;
        }
        adjustLiveVertices(-8);
        renderer.popMatrix();
    }
    // The hook line has no shadow and keeps the ground height that stringFrom() took from its
    // anchor object.
    if (isHook || !level) return;
    int32_t ground = kNoGround;
    if (level->collision) {
        level->collision->groundHeight(level->groundHit, anchor.x, anchor.y, anchor.z, &level->groundHit);
        if (level->groundHit.kind != kHitNone) ground = level->groundHit.z;
    }
    groundBelow = fixedToWorld(ground) + 8;
    // The model belongs to the level, so its size and place are set right before the draw.
    if (ModelObject* shadow = level->shadowModel) {
        shadow->scale = kShadowSize;
        shadow->transform.m[9] = toSixteenths(x);
        shadow->transform.m[10] = toSixteenths(y);
        shadow->transform.m[11] = toSixteenths(groundBelow);
        shadow->flags |= kSceneDirty;
        shadow->draw(renderer, kDrawCullBackFaces, 0, 0);
    }
}
