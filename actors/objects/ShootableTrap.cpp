#include "actors/objects/ShootableTrap.h"

// The parts and their animations come with the traps' own set-up.
int32_t ShootableTrap::build() { return 0; }

void ShootableTrap::update() {}

// The trap's parts come with the level objects; until then it shows nothing.
void ShootableTrap::draw(Renderer&) {}
