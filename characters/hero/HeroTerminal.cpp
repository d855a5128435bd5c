// The end of the hero's play and the poses others put him in: dying, the
// wait after death or a failed mission, the shop's poses and the poses of
// the level objects he uses.
#include "characters/hero/Hero.h"

#include "graphics/models/AnimationPlayer.h"

namespace {

// Back to the stand, or to the fight stand with the sword drawn.
void endPose(Hero& h) {
    if (!h.animationEnded) return;
    h.enterFightStance();
    h.playStandAnimation(1);
}

}  // namespace

void Hero::updateTerminalState() {
    switch (state) {
    case HeroDying:
        if (animationEnded) die();
        break;
    case HeroDead:
    case HeroFailed:
        // The level restarts once the wait is over.
        if (stateTimer > 0) stateTimer--;
        break;
    case HeroShopPoseAlt:
        drawWeapon();
        endPose(*this);
        break;
    case HeroShopPose:
    case HeroEndOfUse:
        endPose(*this);
        break;
    case HeroUseObjectTimed:
        if (animationEnded) {
            setAnimation(456, kPlayLoopForward);
            setState(HeroEndOfUse);
        }
        break;
    default:
        // 118: the level object that set it ends it.
        break;
    }
}
