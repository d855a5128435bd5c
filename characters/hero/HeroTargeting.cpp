#include "characters/hero/Hero.h"

void Hero::releaseCarriedObject(int32_t, int32_t, int32_t) {}
