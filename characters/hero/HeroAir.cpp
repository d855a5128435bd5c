// The hero in the air: the standing jump's wind-up, the jump, the wall run
// along a wall, the fall, the landing and the run up a wall.
#include "characters/hero/Hero.h"

#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"

namespace {

struct JumpSuccessor {
    int32_t playing;
    int32_t next;
    int32_t state;
};

// What follows an airborne animation that ends while he is still in the air.
constexpr JumpSuccessor kJumpSuccessors[] = {
    {8, 9, 7},    {9, 7, 9},     {12, 16, 7},   {15, 16, 7},   {16, 11, 9},  {21, 19, 9},
    {129, 177, 7}, {176, 177, 7}, {177, 11, 9}, {179, 180, 7}, {180, 11, 9},
};

struct JumpLanding {
    int32_t playing;
    int32_t landing;
};

// The landing animation of a jump that touches the ground.
constexpr JumpLanding kJumpLandings[] = {
    {21, 22}, {8, 10}, {9, 10}, {12, 17}, {15, 17}, {16, 17}, {176, 178}, {177, 178}, {179, 181}, {180, 181},
};

void updateWindUp(Hero& h) {
    // 387 takes over from the 384 that the jump key started.
    h.setAnimation(387, kPlayLoopForward);
    if (!h.animationEnded) return;
    h.velocity[2] = h.standJumpSpeed;
    h.onGroundByte = 0;
    h.standingNode = nullptr;
    h.jumpChain = 0;
    h.setAnimation(21, kPlayLoopForward);
    h.setState(HeroJump);
    h.fallStartZ = h.physPosition.z;
}

}  // namespace

void hitWallInFlight(Hero& h) {
    CollisionBox* wall = h.wallHit.box;
    if (h.wallProbe[1] != 3 || h.wallProbe[0] < 0 || !wall) {
        startFall(h, 19);
        return;
    }
    takeStandingNode(h, wall);
    h.facing = h.targetHeading = h.wallProbe[0];
    placeOffFace(h, *wall, h.facing, cm(35));
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.stateTimer = 30;
    h.setAnimation(78, kPlayLoopForward);
    h.setState(HeroWallRun);
}

namespace {

void updateJump(Hero& h) {
    if (h.collisionStatus == kStoppedInY || h.collisionStatus == kStoppedInX) {
        hitWallInFlight(h);
        return;
    }
    if (h.collisionStatus == kStoppedInZ && h.tryHangWhenSteppingOff(1)) return;
    const int32_t current = h.currentAnimationId();
    if (!h.onGroundByte) {
        if (!h.animationEnded) return;
        JumpSuccessor next{current, 16, 7};
        for (const JumpSuccessor& row : kJumpSuccessors) {
            if (row.playing == current) next = row;
        }
        // The frame keeps the fall start at the jump's highest point.
        h.setAnimation(next.next, kPlayLoopForward);
        h.setState(next.state);
        return;
    }
    for (const JumpLanding& row : kJumpLandings) {
        if (row.playing == current) h.setAnimation(row.landing, kPlayLoopForward);
    }
    h.setState(HeroHardLanding);
}

void updateWallRun(Hero& h) {
    if (h.onGroundByte) {
        h.velocity[2] = 0;
        h.setAnimation(22, kPlayLoopForward);
        h.setState(HeroHardLanding);
        return;
    }
    h.stateTimer--;
    if (h.stateTimer <= 0 || !h.standingNode) {
        h.velocity[2] = 0;
        startFall(h, 19);
    } else if (h.animationEnded) {
        // Level along the wall for ten frames, then sliding down it.
        h.setAnimation(h.stateTimer < 21 ? 393 : 78, kPlayLoopForward);
    }
}

// A ledge caught after a long fall costs health by the whole metres fallen,
// health alone: a hit's reaction would knock him off the ledge he caught.
void chargeCatch(Hero& h) {
    const CollisionBox* node = h.standingNode;
    if (!node) return;
    const int32_t amount = fallDamageForDrop(static_cast<int64_t>(h.fallStartZ) - node->maxZ);
    if (amount == 0) return;
    h.loseHealth(amount, kDamageFall);
    if (h.health <= 0) h.endFatalFall();
}

void updateFall(Hero& h) {
    // A hero stuck in the geometry gets a random shove to slide off.
    if ((h.collisionStatus == kStoppedInZ || h.collisionStatus == kStuck) && h.velocity[0] == 0 &&
        h.velocity[1] == 0) {
        h.velocity[0] = gGame->random(-1, 1) * cm(8);
        h.velocity[1] = gGame->random(-1, 1) * cm(8);
    }
    if (h.onGroundByte) {
        h.applyFallDamage();
        return;
    }
    if (!h.tryHangWhenSteppingOff(1) && h.previousState == 7) {
        // After a jump a ledge a little further on may still be caught.
        const int32_t index = ((h.facing + 512) >> 9) & 6;
        const Vec3 before = h.physPosition;
        h.physPosition.x += kEightDirectionX[index] * cm(112);
        h.physPosition.y += kEightDirectionY[index] * cm(112);
        if (!h.tryGrabLedgeAhead()) h.physPosition = before;
        return;
    }
    chargeCatch(h);
}

void updateLanding(Hero& h) {
    if (!h.onGroundByte) {
        if (!h.tryHangOnTurnBack()) startFall(h, 11);
        return;
    }
    if (!h.animationEnded) return;
    if (h.currentAnimationId() == 110) {
        // The roll carries him on.
        h.physPosition.x += dir8X(h.facing) * cm(82);
        h.physPosition.y += dir8Y(h.facing) * cm(82);
    }
    h.playStandAnimation(1);
    h.setState(HeroStand);
}

void updateWallRunUp(Hero& h) {
    if (h.collisionStatus != 0 || !h.standingNode || h.physPosition.z > h.wallRunTop) {
        h.velocity[2] = 0;
        startFall(h, 19);
        return;
    }
    if (!isSoundPlaying(14)) requestSound(14);
    if (!h.animationEnded) return;
    if (h.currentAnimationId() == 29) h.physPosition.z += cm(58);
    h.setAnimation(30, kPlayLoopForward);
}

}  // namespace

void Hero::updateAirState() {
    switch (state) {
        case 6: updateWindUp(*this); break;
        case 7: updateJump(*this); break;
        case 8: updateWallRun(*this); break;
        case 9: updateFall(*this); break;
        case 10: updateLanding(*this); break;
        case 11: updateWallRunUp(*this); break;
        default: break;
    }
}
