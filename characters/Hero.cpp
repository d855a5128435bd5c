#include "characters/Hero.h"

#include "core/Game.h"
#include "frontend/Progress.h"

int32_t healthPerLevel(int32_t difficulty) {
    static const int32_t kPerLevel[3] = {60, 40, 20};
    return kPerLevel[difficulty <= 0 ? 0 : difficulty >= 2 ? 2 : difficulty];
}

void Hero::setState(int32_t newState) {
    previousState = state;
    state = newState;
}

// His rope, trail and attachments come with the hero's own spawn.
int32_t Hero::spawn() { return 0; }

void Hero::playStandAnimation(int32_t) {}

void Hero::applyVariantTexture() {}

int32_t Hero::maxHealth() const {
    const Progress* p = gGame ? gGame->progress : nullptr;
    return p ? healthPerLevel(p->difficulty) * p->healthLevel : 0;
}
