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
#include "level/collision/CollisionBox.h"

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

// The end of the throw: the line is fixed to the anchor, or the character
// hooked is pulled over.
void fixHookLine(Hero& h) {
    Rope* rope = h.grapplingRope;
    if (!h.ropeAnchor || !rope) {
        // Nothing to fix the line to: it is taken in at once.
        h.setAnimation(381, kPlayLoopForward);
        return;
    }
    h.heldRope = rope;
    Npc* pulled = dynamic_cast<Npc*>(h.grappleTarget);
    if (!pulled) {
        h.setAnimation(440, kPlayLoopForward);
        h.ropeCountdown = kHookLineFrames;
    } else {
        pulled->knockDownAndProvoke(bearingTo(*pulled, h));
        h.setAnimation(381, kPlayLoopForward);
        h.ropeCountdown = 3;
    }
    const int32_t script = anchorScript(h.ropeAnchor);
    if (script >= 0 && h.level) h.level->runScript(script, 0, 0);
    rope->attachToward(h.physPosition.x, h.physPosition.y, h.physPosition.z + kRopeRise, h.ropeAnchor);
    requestSound(30);
}

// The line is in: he stands, or, thrown from where nothing holds him, he
// falls from where the throw kept him, or balances on the beam he threw from.
void endHook(Hero& h) {
    if (!h.onGroundByte && h.startFallIfUnsupported(19)) return;
    CollisionBox* node = h.standingNode;
    if (h.onGroundByte && node && node->kind == kBoxKindBeam) {
        h.stateTimer = 20;
        h.setAnimation(beamStandPose(h), kPlayLoopForward);
        h.setState(HeroBalance);
        return;
    }
    // A sheathe on the run that the throw cut short is finished.
    if (h.previousState == HeroSheatheRunning && !h.weaponDrawn && h.isWeaponDrawn()) {
        h.sheatheWeapon();
        h.selectWeapon(kItemSword, 0);
        h.weaponDrawSync = 0;
    }
    h.playStandAnimation(1);
    h.setState(HeroStand);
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
        if (current == 440) {
            setAnimation(440, kPlayLoopForward);
        } else if (current == 381) {
            ropeActive = 0;
            ropeCountdown = 0;
            endHook(*this);
            return;
        } else {
            // 380, 441 or 442; a throw from the air, a beam or a running draw
            // keeps the animation it was thrown in, and that is the throw.
            fixHookLine(*this);
        }
    }
    if (currentAnimationId() == 440 && ropeActive == 0 && ropeCountdown == 0) setAnimation(381, kPlayLoopForward);
}
