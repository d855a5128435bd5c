// The bodies of the beam, ledge and wall states.
#include "characters/hero/Hero.h"

void Hero::updateClimbState() {}
