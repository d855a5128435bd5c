#include "actors/objects/Pendulum.h"

// The record keeps, for now, the live flag, position and heading; the
// rest of it comes with the object's motion.
void Pendulum::save(MemoryStream& stream) const { writePlacement(stream); }

void Pendulum::load(MemoryStream& stream) { readPlacement(stream); }
