#include "characters/hero/Hero.h"

bool isDyingAnimation(int32_t) { return false; }

int32_t Hero::setHealth(int32_t value) { return Character::setHealth(value); }
int32_t Hero::addHealth(int32_t delta) { return Character::addHealth(delta); }
void Hero::takeDamage(int32_t amount, int32_t) { addHealth(amount); }
void Hero::reactToHit(int32_t) {}
void Hero::applyFallDamage() {}
void Hero::landHard(int32_t, int32_t) {}
bool Hero::startFallIfUnsupported(int32_t) { return false; }
void Hero::die() {}
void Hero::throwKnife() {}
Character* Hero::findThrowTarget(int32_t&) { return nullptr; }
void Hero::sweepNearby(bool) {}
void Hero::playLandingAnimation(const CollisionHit&) {}
