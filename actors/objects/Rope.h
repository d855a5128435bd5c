// A rope of the level that hangs from a point, and the hero's grappling rope:
// a chain of segments swinging in a vertical plane. The part above the
// hero's hands swings as a pendulum; the rest trails behind it.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct Hero;

// One segment's end relative to the anchor, in the swing plane (16.16 m):
// x along the plane, z up.
struct RopeSegment {
    int32_t angle;  // angle units
    int32_t x;
    int32_t y;  // always 0
    int32_t z;
};

// The hero's rope has this many segments.
constexpr int32_t kHookRopeSegments = 16;
// A segment laid out along an angle (5 x the 4096 table: 0.3125 m), and
// one hanging straight below the hands and in every count (0.32 m).
constexpr int32_t kRopeLaidSegment = 20480;
constexpr int32_t kRopeSegmentLength = 20971;
// The fastest the rope swings, 1000 angle units a tick (16.16): what a grab
// gives it at most and where the hero's pushes stop; its own swing only
// damps what it has.
constexpr int32_t kRopeMostSwing = 1000 * 65536;

// The swing's push on the hero who lets go with the hands `grip` segments
// below the anchor at a swing velocity: the length that the sine and the
// cosine of the swing angle (4096-based) scale into his up and forward
// speeds.
inline int64_t ropeSwingPush(int32_t grip, int32_t swingVelocity) {
    return (int64_t{grip} * kRopeSegmentLength * (swingVelocity >> 10)) >> 28;
}

struct Rope : Entity {
    Rope();
    ~Rope() override;

    // Replaces the segments by 16 zeroed ones: 0, or -1 without memory.
    int32_t allocSegments();
    // Hangs a level rope of n segments straight down from a point (world
    // units): 0, or -1 without memory or segments.
    int32_t initHanging(int32_t px, int32_t py, int32_t pz, int32_t n);
    // The segment the hands at a 16.16 point can take (2..n-2), or -1.
    int32_t findGrabSegment(const Vec3& hand) const;
    // The hero takes the rope at a segment with his speed (16.16 m a tick).
    void grab(Hero* hero, int32_t segment, int32_t speed);
    // The hero's hands two segments toward the anchor (down) or away from
    // it (up): 0 moved, -1 at an end (or on the hook line), -2 while it
    // swings too wide.
    int32_t climbUp();
    int32_t climbDown();
    // Places the hanging hero (16.16) under his grip, easing in after a grab.
    void updateHangingPosition(Vec3& position);
    // The swing's push on a hero jumping off, in his own axes (side,
    // forward, up; 16.16 m per tick).
    void addSwingVelocity(Vec3& local) const;
    // Strings the hook line from the anchor object to the hero, who holds it.
    void attachHook(Hero* hero, Entity* anchor, int32_t speed);
    // Lays the line from the anchor object toward a 16.16 point, unheld.
    void attachToward(int32_t px, int32_t py, int32_t pz, Entity* anchor);
    int32_t update() override;
    void render(Renderer& renderer) override;

    Vec3 anchor{};  // 16.16 metres
    // The ground under the anchor plus 8, world units.
    int32_t groundBelow = 0;
    // The swing plane's direction, and the one it turns toward.
    int32_t swingHeading = 0;
    int32_t swingTargetHeading = 0;
    int32_t segmentCount = 0;
    RopeSegment* segments = nullptr;  // owned, count-prefixed
    // 16.16 angle units: the rigid upper part's angle from the vertical and its change per tick.
    int32_t swingAngle = 0;
    int32_t swingVelocity = 0;
    // Segments from the anchor to the hands: the rigid part.
    int32_t gripIndex = 0;
    Hero* holder = nullptr;
    // 1 when the holder could not stand where the last swing step took him.
    int32_t blocked = 0;
    // Negative right after a grab; positive keeps the rope from being grabbed.
    int32_t grabTimer = 0;
    int32_t isHook = 0;
    // What is left of the hero's move to the grip after a grab (16.16).
    Vec3 hangOffset{};
    // The swing velocity of the idle sway's kick; a script sets it.
    int32_t pushStrength = 0xE000;
    Entity* anchorObject = nullptr;

private:
    // Takes anchor, ground and world position from the anchor object and
    // lays n straight segments toward a 16.16 point: the distance (16.16).
    int32_t stringFrom(Entity* anchorEntity, const Vec3& toward, bool hook);
    // The grab's push of a speed on the swing.
    void addImpulse(int32_t speed);
    // Damps the swing before a climb step: whether the climb may go on.
    int32_t prepareClimb();
    // A point of the swing plane (sx along it, sz up) in the world, 16.16.
    Vec3 planePoint(int32_t sx, int32_t sz) const;
    void swing();
    void trail(int32_t gripOldX);
};
