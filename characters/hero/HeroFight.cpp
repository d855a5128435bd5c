#include "characters/hero/Hero.h"

void Hero::placeEffect(Renderer&) {}

// Until the fight comes its frame and input do nothing, and no attack
// animation plays.
void Hero::updateFightMode() {}

void Hero::handleFightInput(ButtonMask&, ButtonMask&, int32_t) {}

bool Hero::isAttackAnimationPlaying() const { return false; }

int32_t Hero::startAttackStep(int32_t, int32_t) { return 0; }

// Nothing to lock on to until the fight's opponent search comes.
Npc* Hero::findLockOnTarget() { return nullptr; }
