// A rope of the level that hangs from a point, and the hero's grappling rope:
// a chain of segments swinging in a vertical plane.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct Hero;

// One segment's end relative to the anchor, in the swing plane (16.16 m).
struct RopeSegment {
    int32_t angle;
    int32_t x;
    int32_t y;
    int32_t z;
};

// The hero's rope has this many segments.
constexpr int32_t kHookRopeSegments = 16;

struct Rope : Entity {
    Rope();
    ~Rope() override;

    // Replaces the segments by 16 zeroed ones: 0, or -1 without memory.
    int32_t allocSegments();
    // Builds the line from a 16.16 point toward the anchor object; the
    // swinging comes with the rope's own behaviour.
    void attachToward(int32_t x, int32_t y, int32_t z, Entity* anchor);
    int32_t update() override;
    // Hangs the rope from a point down toward the ground: 0, or -1.
    int32_t initHanging(int32_t px, int32_t py, int32_t pz, int32_t segments);
    // The hero's hands two segments down or up the rope: 0 moved, -1 at
    // an end (or on the hook line), -2 while it swings too wide.
    int32_t climbUp();
    int32_t climbDown();
    // The swing's push on a hero jumping off, in his own axes (side,
    // forward, up; 16.16 m per frame).
    void addSwingVelocity(Vec3& local) const;
    // The segment the hero's hands (a 16.16 point) can take, or -1.
    int32_t findGrabSegment(const Vec3& hand);
    // The hero takes the rope at a segment with his speed (16.16 m a frame).
    void grab(Hero* hero, int32_t segment, int32_t speed);
    // Places a hanging hero's 16.16 position under his grip.
    void updateHangingPosition(Vec3& position);
    // Strings the hero's rope from the anchor object to him.
    void attachHook(Hero* hero, Entity* anchorEntity, int32_t speed);

    Vec3 anchor{};  // 16.16 metres
    int32_t groundBelow = 0;
    // The swing plane's direction, and the one it turns toward.
    int32_t swingHeading = 0;
    int32_t swingTargetHeading = 0;
    int32_t segmentCount = 0;
    RopeSegment* segments = nullptr;  // owned, count-prefixed
    // 16.16 angle units: the rigid upper part's angle from the vertical and its change per tick.
    int32_t swingAngle = 0;
    int32_t swingVelocity = 0;
    int32_t gripIndex = 0;
    Hero* holder = nullptr;
    int32_t blocked = 0;
    // Negative right after a grab; positive keeps the rope from being grabbed.
    int32_t grabTimer = 0;
    int32_t isHook = 0;
    Vec3 hangOffset{};
    // The swing velocity of the idle sway's kick; a script sets it.
    int32_t pushStrength = 0xE000;
    Entity* anchorObject = nullptr;

    // Until the rope's own reach and swing come: the segment findGrabSegment
    // answers, and the speed the last grab or hook was given.
    int32_t grabSegmentAnswer = -1;
    int32_t lastGrabSpeed = 0;
};
