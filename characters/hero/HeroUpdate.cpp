#include "characters/hero/Hero.h"

// The state machine comes with the hero's own update.
int32_t Hero::update() { return 0; }
