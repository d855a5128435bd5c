// The bodies of the ground states.
#include "characters/hero/Hero.h"

void Hero::updateGroundState() {}
