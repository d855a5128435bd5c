#include "characters/hero/Hero.h"

// The input handling comes with the hero's own update.
void Hero::handleInput(ButtonMask&, ButtonMask&) {}
