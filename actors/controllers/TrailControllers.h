// The follower that walks the path the hero actually took, climbing,
// jumping and dropping where he did, and the thrower's controller, which
// runs at a distant hero, throws from middle distance, side-steps when he
// comes closer and turns into a sword guard when he is very close.
#pragma once

#include "actors/controllers/BehaviourController.h"

#include <cstdint>

// Why a trail point was recorded.
enum TrailTag : int32_t {
    kTrailMoved = 0,   // the hero moved far enough
    kTrailWallRun = 1, // he started running up a wall (HeroState 11)
    kTrailFall = 2,    // he started falling (9)
    kTrailJump = 3,    // he jumped (7)
};

// A recorded point of the hero's path (world units) with his heading then.
struct TrailPoint {
    int32_t x, y, z;
    int32_t heading;
    int32_t tag;
};

constexpr int32_t kTrailLength = 4;
// The last jump point before the follower reached one.
constexpr int32_t kNoJumpPoint = 9999999;

struct TrailController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerTrail; }
    void onObstacle(int32_t index, const CollisionHit& hit, int32_t side) override;
    void onLedge(int32_t index, const CollisionHit& hit, int32_t side) override;
    void onClimbDone(int32_t index) override;
    void onDrop(int32_t index, int32_t drop) override;
    void reset() override;
    void update() override;

    // Records where the hero jumps, falls or runs up a wall, and where he
    // has moved far enough from the last point.
    void recordHeroPosition();
    // The point becomes the newest; the oldest of four is dropped.
    void pushPoint(const TrailPoint& point);
    // Moves the current point along the trail as the follower reaches it,
    // skipping the points behind it when the hero is nearer.
    void followTrail();
    // Where the follower heads: the current point, or the hero himself.
    Vec3 currentTarget() const;

    TrailPoint current{};
    uint8_t currentActive = 0;
    TrailPoint lastJump{};
    // Newest first.
    TrailPoint trail[kTrailLength] = {};
    int32_t trailCount = 0;
    int32_t lastHeroState = -1;

private:
    // The oldest point becomes the current one.
    void takeOldest();
};

struct ThrowerController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerThrower; }
    void reset() override;
    void update() override;

    int32_t throwTimer = -1;  // ticks
};

// A controller of the kind from its free list, or a new one; null without
// memory.
TrailController* createTrailController();
ThrowerController* createThrowerController();
