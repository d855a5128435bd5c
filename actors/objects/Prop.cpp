#include "actors/objects/Prop.h"

#include "core/files/MemoryStream.h"

Prop::~Prop() {}

void Prop::breakApart() { timesBroken++; }

// The record keeps, for now, the live flag, position and heading; the
// rest of it comes with the props' own states.
void Prop::save(MemoryStream& stream) const { writePlacement(stream); }

void Prop::load(MemoryStream& stream) { readPlacement(stream); }
