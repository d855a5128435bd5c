#include "characters/Hero.h"

#include "core/Game.h"
#include "frontend/Progress.h"
#include "level/Level.h"

int32_t healthPerLevel(int32_t difficulty) {
    static const int32_t kPerLevel[3] = {60, 40, 20};
    return kPerLevel[difficulty <= 0 ? 0 : difficulty >= 2 ? 2 : difficulty];
}

void Hero::setState(int32_t newState) {
    previousState = state;
    state = newState;
}

// The body and its animation player come with the hero's model.
void Hero::setAnimation(int32_t id, int32_t) { animationId = id; }

void Hero::selectWeapon(int32_t item, int32_t keep) {
    weapon = static_cast<uint8_t>(keep ? item : kNoItem);
    if (!gGame) return;
    if (gGame->level) {
        gGame->level->aimFlag = 0;
        gGame->level->aimView = 0;
    }
    gGame->hud.hudRedraw = 1;
}

void Hero::playStandAnimation(int32_t) {}

void Hero::applyVariantTexture() {}

int32_t Hero::maxHealth() const {
    const Progress* p = gGame ? gGame->progress : nullptr;
    return p ? healthPerLevel(p->difficulty) * p->healthLevel : 0;
}
