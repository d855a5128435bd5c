#include "actors/objects/ShootableTrap.h"

// The trap's parts come with the level objects; until then it shows nothing.
void ShootableTrap::draw(Renderer&) {}
