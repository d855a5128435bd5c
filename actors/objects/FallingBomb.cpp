#include "actors/objects/FallingBomb.h"

// The bomb's flight and blast come with the level objects; until then a
// bomb shows nothing.
int32_t FallingBomb::draw(Renderer&) { return 0; }
