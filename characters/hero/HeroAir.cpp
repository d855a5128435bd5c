// The bodies of the jumping, falling and landing states.
#include "characters/hero/Hero.h"

void Hero::updateAirState() {}
