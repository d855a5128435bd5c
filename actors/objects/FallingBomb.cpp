#include "actors/objects/FallingBomb.h"

// The models come with the bombs' own drawing.
int32_t FallingBomb::createModels() { return 0; }

// The ground mark, the fall and the blast come with the bombs' own update.
int32_t FallingBomb::place(int32_t px, int32_t py, int32_t fuseTicks, int32_t largestDamage, int32_t blastRadius) {
    x = px;
    y = py;
    fuse = fuseTicks;
    fuseTotal = fuseTicks;
    damage = largestDamage;
    radius = blastRadius;
    active = 1;
    return 0;
}

void FallingBomb::update() {}

// The bomb's flight and blast come with the level objects; until then a
// bomb shows nothing.
int32_t FallingBomb::draw(Renderer&) { return 0; }
