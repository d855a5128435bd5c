// What the hero's state does with this frame's buttons; the reactions of
// the states come with their own moves.
#include "characters/hero/Hero.h"

void Hero::reactToButtons(ButtonMask&, ButtonMask&) {}
