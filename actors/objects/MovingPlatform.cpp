#include "actors/objects/MovingPlatform.h"

MovingPlatform::~MovingPlatform() {}

// The box it moves and the path come with the platform's own set-up.
int32_t MovingPlatform::init(int32_t platformTag, int32_t startItem, int32_t flagsOfPath) {
    tag = platformTag;
    itemIndex = startItem;
    pathFlags = flagsOfPath;
    return 0;
}

void MovingPlatform::setSegment(int32_t s) { segment = s; }

void MovingPlatform::attachObject(int32_t object) { attachedObject = object; }

// The record keeps, for now, the live flag, position and heading; the
// rest of it comes with the object's motion.
void MovingPlatform::save(MemoryStream& stream) const { writePlacement(stream); }

void MovingPlatform::load(MemoryStream& stream) { readPlacement(stream); }
