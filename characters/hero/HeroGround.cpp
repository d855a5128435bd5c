// The hero on the ground: stand, crouch, crouch move and slide, walk, the
// run family with its obstacle mount, the step up, the bump and the barge.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isRunFamily(int32_t state) { return state == 4 || state == 42 || state == 43 || state == 80; }

bool isBlending(const Hero& h) { return (h.modeFlags & kHeroBlending) != 0; }
bool inWalkMode(const Hero& h) { return (h.modeFlags & kHeroWalkMode) != 0; }

// The run, or its wading form while a trap area's grace frames last.
int32_t runAnimation(const Hero& h) { return h.trapArea && h.trapAreaGrace > 0 ? 352 : 5; }
int32_t walkAnimation(const Hero& h) { return isBlending(h) ? 210 : 3; }

// On the ground on a triangle whose normal z is at most that of 15 degrees;
// the walk and the run count the 15 degrees themselves as steep.
bool isOnSteepGround(const Hero& h) {
    return h.onGroundByte && h.standingGround.kind == kHitTriangle && h.standingGround.triangle &&
           h.standingGround.triangle->normal.z <= kCos15;
}

// Not facing downhill along dir8 of the heading.
bool isFacingUphill(const Hero& h) { return !h.isFacingDownhill(dir8X(h.facing), dir8Y(h.facing)); }

// Off the ground a ledge below or beside may catch him; else he falls.
void leaveGround(Hero& h) {
    if (h.tryHangWhenSteppingOff(1)) return;
    int32_t animation = 19;
    if (h.state == 0) {
        const int32_t current = h.currentAnimationId();
        if (isDyingAnimation(current) || current == 272) animation = 236;
    }
    if (isRunFamily(h.state)) {
        h.velocity[0] /= 4;
        h.velocity[1] /= 4;
    }
    startFall(h, animation);
}

void updateStand(Hero& h) {
    if (!h.onGroundByte) {
        leaveGround(h);
        return;
    }
    h.releasePendingKnife();
    if (h.forceVolumeByte) {
        h.playStandAnimation(184);
        return;
    }
    const bool blending = isBlending(h);
    const int32_t current = h.currentAnimationId();
    if (h.animationEnded || (current == 145 && h.standingGround.kind != kHitTriangle) ||
        ((current == 1 || current == 444) && blending) || (current == 220 && !blending)) {
        h.playStandAnimation(1);
    }
}

void updateCrouch(Hero& h) {
    if (!h.onGroundByte) {
        leaveGround(h);
    } else if (h.animationEnded) {
        h.setAnimation(187, kPlayLoopForward);
    }
}

void updateCrouchMove(Hero& h) {
    if (!h.onGroundByte) {
        leaveGround(h);
        return;
    }
    if (!h.animationEnded) {
        h.velocity[0] = alongX(cm(24), h.facing);
        h.velocity[1] = alongY(cm(24), h.facing);
        h.velocity[2] = 0;
        return;
    }
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.setAnimation(187, kPlayLoopForward);
    h.setState(HeroCrouch);
}

void updateWalk(Hero& h) {
    if (!h.onGroundByte) {
        leaveGround(h);
        return;
    }
    const bool walkMode = inWalkMode(h);
    const bool blending = isBlending(h);
    const int32_t current = h.currentAnimationId();
    if (isOnSteepGround(h)) {
        const bool uphill = isFacingUphill(h);
        if (!walkMode) {
            h.setAnimation(uphill ? 145 : 146, kPlayLoopForward);
        } else if (h.animationEnded) {
            h.setAnimation(uphill ? 145 : walkAnimation(h), kPlayLoopForward);
        } else if (uphill) {
            if (current != 145) h.setAnimation(145, kPlayLoopForward);
        } else if (current != 3 && current != 210) {
            h.setAnimation(walkAnimation(h), kPlayLoopForward);
        }
        return;
    }
    // A draw asked for while walking takes over the walk.
    if (h.weaponDrawSync == 2) {
        h.weaponDrawn = 1;
        h.setAnimation(359, kPlayLoopForward);
        h.setState(HeroDrawWalking);
        return;
    }
    if (!walkMode) {
        h.setAnimation(runAnimation(h), kPlayLoopForward);
        h.setState(HeroRun);
    } else if (h.animationEnded) {
        h.setAnimation(walkAnimation(h), kPlayLoopForward);
    } else if (!blending && (current == 145 || current == 210)) {
        h.setAnimation(3, kPlayLoopForward);
    } else if (blending && (current == 145 || current == 3)) {
        h.setAnimation(210, kPlayLoopForward);
    }
}

// The height of what he ran into: the body box is raised in 0.64 m steps
// ahead of him until it is free. Once the box lies above the world's
// highest top there is nothing left to climb, so the search ends there
// without a mount instead of rising for ever.
bool findObstacleGround(Hero& h, const CollisionBox& node, int32_t faceHeading, int32_t& outGround) {
    const CollisionWorld* world = gGame && gGame->level ? gGame->level->collision : nullptr;
    const int32_t aheadX = h.physPosition.x + dir8X(faceHeading) * cm(64);
    const int32_t aheadY = h.physPosition.y + dir8Y(faceHeading) * cm(64);
    // The body box reaches 1.8 m above the probe, which must stay a height.
    const int64_t ceiling = std::min<int64_t>(world ? world->maxZ : node.maxZ, INT32_MAX - cm(180) - cm(64));
    int64_t height = static_cast<int64_t>(h.physPosition.z) + cm(32);
    while (!h.canStandAt(aheadX, aheadY, static_cast<int32_t>(height))) {
        // A body box already above every top that is still blocked: stop.
        if (height + cm(48) > ceiling) return false;
        height += cm(64);
    }
    int32_t ground = h.groundHeightAt(aheadX, aheadY, static_cast<int32_t>(height) + cm(48));
    if (ground < node.maxZ) ground = node.maxZ;
    outGround = ground;
    return true;
}

// The step-up animation for a rise below 0.96 m: he vaults a narrow box
// when there is room beyond it, else climbs onto it.
int32_t lowMountAnimation(Hero& h, const CollisionBox& node, int32_t a, int32_t b, int64_t rise, int32_t oldZ) {
    const int32_t room = h.probeBesideNarrowBox(&node, a, b);
    if (room != 1 && room != 2) return 75;
    if (rise < cm(64)) h.physPosition.z = oldZ;
    if (room == 1) return 73;
    const int32_t z = h.physPosition.z;
    const int32_t beyond = h.groundHeightAt(h.physPosition.x + a * cm(192), h.physPosition.y + b * cm(192), z + cm(48));
    return beyond >= z - cm(64) ? 106 : 73;
}

}  // namespace

bool tryObstacleMount(Hero& h) {
    const int32_t faceHeading = h.wallProbe[0];
    const int32_t faceKind = h.wallProbe[1];
    CollisionBox* node = h.wallHit.box;
    if (h.collisionStatus == 0 || faceHeading < 0 || (faceKind != 3 && faceKind != 1) || !node) return false;
    int32_t ground = 0;
    if (!findObstacleGround(h, *node, faceHeading, ground)) return false;
    const int32_t oldZ = h.physPosition.z;
    const int64_t rise = static_cast<int64_t>(ground) - oldZ;
    const bool tooHigh = rise >= cm(224);
    // Above 2.24 m only a wall of kind 3 is run up, and not while slowed.
    if (tooHigh && (faceKind != 3 || h.trapAreaSlowed)) return false;

    h.facing = h.targetHeading = faceHeading;
    takeStandingNode(h, node);
    if (tooHigh) {
        placeOffFace(h, *node, faceHeading, cm(35));
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        h.wallRunTop = h.physPosition.z + cm(200);
        h.setAnimation(29, kPlayLoopForward);
        h.setState(HeroWallRunUp);
        return true;
    }
    placeOffFace(h, *node, faceHeading, cm(32));
    const int32_t a = dir8X(faceHeading);
    const int32_t b = dir8Y(faceHeading);
    int32_t animationId = 79;
    if (rise < cm(96)) {
        h.physPosition.z = ground - cm(64);
        animationId = lowMountAnimation(h, *node, a, b, rise, oldZ);
    } else if (rise < cm(160)) {
        h.physPosition.z = ground - cm(128);
        const int32_t room = h.probeBesideNarrowBox(node, a, b);
        if (room == 1 || room == 2) {
            if (rise < cm(128)) h.physPosition.z = oldZ;
            animationId = 74;
        } else {
            animationId = 85;
        }
    } else {
        h.physPosition.z = ground - kHighMountDrop;
    }
    h.setAnimation(animationId, kPlayLoopForward);
    h.setState(HeroStepUp);
    return true;
}

namespace {

void updateRun(Hero& h) {
    h.releasePendingKnife();
    if (tryObstacleMount(h)) return;
    if (!h.onGroundByte) {
        leaveGround(h);
        return;
    }
    const int32_t current = h.currentAnimationId();
    // Footsteps fall on frames 3 and 8 of the run cycle.
    if ((current == 5 || current == 269) && h.animation) {
        const int32_t frame = h.animation->time >> 10;
        if ((frame == 3 || frame == 8) && !isSoundPlaying(10)) requestSound(10);
    }
    const bool walkMode = inWalkMode(h);
    if (isOnSteepGround(h)) {
        const bool uphill = isFacingUphill(h);
        if (walkMode) {
            h.setAnimation(uphill ? 145 : walkAnimation(h), kPlayLoopForward);
            h.setState(HeroWalk);
        } else {
            const int32_t slope = uphill ? 145 : 146;
            if (h.animationEnded || current != slope) h.setAnimation(slope, kPlayLoopForward);
        }
        return;
    }
    if (walkMode) {
        h.setAnimation(walkAnimation(h), kPlayLoopForward);
        h.setState(HeroWalk);
    } else if (!h.animationEnded) {
        if (current == 145) h.setAnimation(5, kPlayLoopForward);
    } else if (h.weaponDrawSync == 2) {
        h.weaponDrawn = 1;
        h.setAnimation(357, kPlayLoopForward);
        h.setState(HeroDrawRunning);
    } else {
        h.setAnimation(runAnimation(h), kPlayLoopForward);
    }
}

// Returns true when the step up ended in a fall that must act this tick.
bool updateStepUp(Hero& h) {
    if (!h.animationEnded) {
        for (int32_t i = 0; i < 3; i++) h.velocity[i] = h.acceleration[i] = 0;
        return false;
    }
    // Where each step-up animation leaves him: forward and up.
    int32_t forward = 0, up = 0;
    switch (h.currentAnimationId()) {
        case 79: forward = cm(64), up = cm(192); break;
        case 73:
        case 74: forward = cm(128); break;
        case 75: forward = cm(64), up = cm(64); break;
        case 85: forward = cm(64), up = cm(128); break;
        case 106: forward = cm(192); break;
        default: break;
    }
    h.physPosition.x += dir8X(h.facing) * forward;
    h.physPosition.y += dir8Y(h.facing) * forward;
    h.physPosition.z += up;
    if (h.startFallIfUnsupported(19)) return true;
    if (h.padHeld) {
        h.setAnimation(5, kPlayLoopForward);
        h.setState(HeroRun);
    } else {
        h.playStandAnimation(1);
        h.setState(HeroStand);
    }
    return false;
}

void updateBarge(Hero& h) {
    if (h.animationEnded) {
        h.playStandAnimation(1);
        h.setState(HeroStand);
        return;
    }
    // Only a character of the level's character list is barged aside.
    Entity* target = h.attacker;
    if (!target || target->listIndex != 1) return;
    const int32_t dx = target->x - h.x;
    const int32_t dy = target->y - h.y;
    if (dx > -150 && dx < 150 && dy > -150 && dy < 150) {
        static_cast<Npc*>(target)->enterState(78, 350);
        h.attacker = nullptr;
    }
}

}  // namespace


void Hero::updateGroundState() {
    switch (state) {
        case 0: updateStand(*this); break;
        case 1: updateCrouch(*this); break;
        case 2: updateCrouchMove(*this); break;
        case 3: updateWalk(*this); break;
        case 4:
        case 42:
        case 43:
        case 80: updateRun(*this); break;
        case 5:
            // A step up that ends over nothing falls at once, in this tick.
            if (updateStepUp(*this)) {
                update();
                frameRunAgain = 1;
            }
            break;
        case 36:
            if (animationEnded) {
                playStandAnimation(1);
                setState(HeroStand);
            }
            break;
        case 114: updateBarge(*this); break;
        default: break;
    }
}
