#include "characters/hero/Hero.h"

void Hero::placeEffect(Renderer&) {}
