#include "actors/objects/Rope.h"

#include "graphics/meshes/CountedArray.h"

Rope::Rope() = default;

Rope::~Rope() { freeCounted(segments); }

int32_t Rope::allocSegments() {
    freeCounted(segments);
    segments = allocCounted<RopeSegment>(kHookRopeSegments);
    segmentCount = segments ? kHookRopeSegments : 0;
    return segments ? 0 : -1;
}

void Rope::attachToward(int32_t, int32_t, int32_t, Entity*) {}

int32_t Rope::update() { return 0; }

// Until the rope's swing comes the hands stay where they hold, as on a
// rope swinging too wide, and a jump takes no push from it.
int32_t Rope::climbUp() { return -2; }
int32_t Rope::climbDown() { return -2; }
void Rope::addSwingVelocity(Vec3&) const {}

// Until the rope's reach comes it answers what it was told; a grab or a
// hook takes the holder, the grip and the speed, and the hands stay put.
int32_t Rope::findGrabSegment(const Vec3&) { return holder ? -1 : grabSegmentAnswer; }

void Rope::grab(Hero* hero, int32_t segment, int32_t speed) {
    holder = hero;
    gripIndex = segment;
    lastGrabSpeed = speed;
}

void Rope::updateHangingPosition(Vec3&) {}

void Rope::attachHook(Hero* hero, Entity* anchorEntity, int32_t speed) {
    holder = hero;
    anchorObject = anchorEntity;
    isHook = 1;
    lastGrabSpeed = speed;
}

// The segments and their swing come with the ropes' own set-up.
int32_t Rope::initHanging(int32_t px, int32_t py, int32_t pz, int32_t segments) {
    if (segments <= 0) return -1;
    x = px;
    y = py;
    z = pz;
    segmentCount = segments;
    return 0;
}
