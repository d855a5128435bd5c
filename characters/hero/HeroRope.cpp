// The hero hanging on a rope, and throwing the grappling hook until its
// line is taken in again.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "characters/hero/HeroFight.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

namespace {

// The rope animation that follows the one that ended, by the swing input.
int32_t nextRopeAnimation(int32_t ended, int32_t swing) {
    switch (ended) {
    case 130: case 138: case 140:
        if (swing == 0) return 130;
        if (swing == 1) return 137;
        if (swing == -1) return 139;
        return ended;
    case 132: case 137:
        return swing == 1 ? 132 : 138;
    case 133: case 139:
        return swing == -1 ? 133 : 140;
    default:
        return 130;
    }
}

// The level script a pull anchor runs, -1 for none.
int32_t anchorScript(Entity* anchor) {
    const TimedEntity* point = dynamic_cast<const TimedEntity*>(anchor);
    return point ? point->script : -1;
}

}  // namespace

void Hero::updateRopeState() {
    // A restored hero may hang on nothing: he lets go.
    if (!heldRope) {
        startFall(*this, 19);
        return;
    }
    if (animationEnded) {
        const int32_t current = currentAnimationId();
        const int32_t next = nextRopeAnimation(current, ropeSwing);
        if (next != current) setAnimation(next, kPlayLoopForward);
    }
    facing = targetHeading = (heldRope->swingHeading + 1024) & 4095;
    heldRope->updateHangingPosition(physPosition);
}

void Hero::updateHookState() {
    if (animationEnded) {
        const int32_t current = currentAnimationId();
        if (current == 380 || current == 441 || current == 442) {
            if (!ropeAnchor || !grapplingRope) {
                // Nothing to fix the line to: it is taken in at once.
                setAnimation(381, kPlayLoopForward);
            } else {
                heldRope = grapplingRope;
                Npc* pulled = dynamic_cast<Npc*>(grappleTarget);
                if (!pulled) {
                    setAnimation(440, kPlayLoopForward);
                    ropeCountdown = 6;
                } else {
                    pulled->knockDownAndProvoke(bearingTo(*pulled, *this));
                    setAnimation(381, kPlayLoopForward);
                    ropeCountdown = 3;
                }
                const int32_t script = anchorScript(ropeAnchor);
                if (script >= 0 && level) level->runScript(script, 0, 0);
                grapplingRope->attachToward(physPosition.x, physPosition.y, physPosition.z + kRopeRise, ropeAnchor);
                requestSound(30);
            }
        } else if (current == 440) {
            setAnimation(440, kPlayLoopForward);
        } else if (current == 381) {
            ropeActive = 0;
            ropeCountdown = 0;
            playStandAnimation(1);
            setState(HeroStand);
            return;
        }
    }
    if (currentAnimationId() == 440 && ropeActive == 0 && ropeCountdown == 0) setAnimation(381, kPlayLoopForward);
}
