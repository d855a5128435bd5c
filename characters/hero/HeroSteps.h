// Small shared steps of the hero's state bodies: distances in 16.16
// metres and the moves that several state families make alike.
#pragma once

#include "actors/objects/Prop.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroUnits.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/collision/CollisionMath.h"

#include <cstdint>

// Centimetres in 16.16 metres, as the game converts them (toward zero).
constexpr int32_t cm(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }
// The fastest launches of his jumps, in centimetres a frame upward: the
// fast jump off a run, and what each step of a chain adds to it; a wall
// jump's, and the jump off a rope, with its push along his heading.
constexpr int32_t kFastJumpLaunchCm = 44;
constexpr int32_t kChainLaunchStepCm = 10;
constexpr int32_t kWallJumpLaunchCm = 46;
constexpr int32_t kRopeJumpLaunchCm = 48;
constexpr int32_t kRopeJumpForwardCm = 32;
// The small rise of the hands over a ledge's edge, as the game keeps it.
constexpr int32_t kHandRise = 5899;
// How far below the top he stands or hangs on he is put: the drop beside
// a beam that leaves no room to hang (the deepest, before his fall), the
// step up onto a high obstacle, and the hang below a ledge.
constexpr int32_t kDropBesideBeam = cm(244);
constexpr int32_t kHighMountDrop = cm(192);
constexpr int32_t kHangBelowTop = cm(189);
static_assert(kHighMountDrop <= kDropBesideBeam && kHangBelowTop <= kDropBesideBeam);

// Makes the box the one he stands on or hangs from, its corner remembered.
inline void takeStandingNode(Hero& h, CollisionBox* box) {
    h.standingNode = box;
    if (box) h.nodeLastPosition = Vec3{box->minX, box->minY, box->minZ};
}

// Puts him `offset` outside the face of the box that a squared heading looks at.
inline void placeOffFace(Hero& h, const CollisionBox& box, int32_t faceHeading, int32_t offset) {
    switch (faceHeading) {
        case 2048: h.physPosition.y = box.minY - offset; break;
        case 0: h.physPosition.y = box.maxY + offset; break;
        case 1024: h.physPosition.x = box.minX - offset; break;
        case 3072: h.physPosition.x = box.maxX + offset; break;
        default: break;
    }
}

// The fall starts here, with the given animation (-1: the one playing).
inline void startFall(Hero& h, int32_t animation) {
    if (animation >= 0) h.setAnimation(animation, kPlayLoopForward);
    h.setState(HeroFall);
    h.fallStartZ = h.physPosition.z;
}

// A jump or a leap into a wall of kind 3 turns into a run along it; any
// other wall ends it in a fall (HeroAir.cpp).
void hitWallInFlight(Hero& h);

// A beam runs along x when it is longer in x than in y.
inline bool runsAlongX(const CollisionBox& box) {
    return static_cast<int64_t>(box.maxX) - box.minX > static_cast<int64_t>(box.maxY) - box.minY;
}

inline void stepAlongDir4(Hero& h, int32_t distance) {
    h.physPosition.x += dir4X(h.facing) * distance;
    h.physPosition.y += dir4Y(h.facing) * distance;
}

inline void stopMoving(Hero& h) {
    for (int32_t i = 0; i < 3; i++) h.velocity[i] = h.acceleration[i] = 0;
}

// The carried object as the prop it is, or null for anything else.
inline Prop* carriedProp(Entity* e) { return e && e->listIndex == kListProps ? static_cast<Prop*>(e) : nullptr; }

// x and y move by the root motion of the animation that just ended.
inline void moveByRootMotion(Hero& h) {
    int32_t dx = 0, dy = 0;
    h.rootMotionOffset(dx, dy, h.facing, h.sizeFactor);
    h.physPosition.x += worldToFixed(dx);
    h.physPosition.y += worldToFixed(dy);
}

// Running into a box: he steps or vaults onto it, or runs up a high wall
// (HeroGround.cpp). Whether he did.
bool tryObstacleMount(Hero& h);

// Letting go of a face or a wall: he stands on what lies up to 1.8 m above
// his feet, else falls from where he is.
inline void letGo(Hero& h) {
    stopMoving(h);
    const int32_t ground = h.groundHeightAt(h.physPosition.x, h.physPosition.y, h.physPosition.z + cm(180));
    if (ground > h.physPosition.z) h.physPosition.z = ground;
}

// Standing still on a beam: 88 along its length, 122 across it.
inline int32_t beamStandPose(const Hero& h) {
    const CollisionBox* node = h.standingNode;
    if (!node) return 88;
    const bool acrossLength = runsAlongX(*node) ? dir4X(h.facing) == 0 : dir4Y(h.facing) == 0;
    return acrossLength ? 122 : 88;
}

// The velocity v (16.16 per frame) along a heading; none upward.
inline void setAlong(Hero& h, int32_t v, int32_t heading) {
    h.velocity[0] = alongX(v, heading);
    h.velocity[1] = alongY(v, heading);
    h.velocity[2] = 0;
}

// Faces the pad on the spot when it points more than one step away: he
// passes through the walking state into the standing one and stops.
inline bool turnOnTheSpot(Hero& h, int32_t walking, int32_t standing) {
    if (octantDifference(h.padHeading, h.facing) <= 1) return false;
    h.setState(walking);
    h.setState(standing);
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    return true;
}
