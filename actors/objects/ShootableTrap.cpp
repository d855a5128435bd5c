#include "actors/objects/ShootableTrap.h"

// The parts and their animations come with the traps' own set-up.
int32_t ShootableTrap::build() { return 0; }

void ShootableTrap::update() {}
