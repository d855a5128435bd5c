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
