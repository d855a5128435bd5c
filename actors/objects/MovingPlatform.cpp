#include "actors/objects/MovingPlatform.h"

// The record keeps, for now, the live flag, position and heading; the
// rest of it comes with the object's motion.
void MovingPlatform::save(MemoryStream& stream) const { writePlacement(stream); }

void MovingPlatform::load(MemoryStream& stream) { readPlacement(stream); }
