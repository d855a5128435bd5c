// The hero on the level's boxes: onto beams and low ledges, balancing and
// stopping on a beam, hanging from and vaulting up ledges, the side jump,
// the hang faces and the climbable walls.
#include "characters/hero/Hero.h"

#include "characters/hero/HeroSteps.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/collision/CollisionMath.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"

#include <algorithm>

namespace {

bool isBeam(const CollisionBox* box) { return box && box->kind == kBoxKindBeam; }

void moveByVelocity(Hero& h) {
    h.physPosition.x = heldInExtent(int64_t{h.physPosition.x} + h.velocity[0]);
    h.physPosition.y = heldInExtent(int64_t{h.physPosition.y} + h.velocity[1]);
    h.physPosition.z = heldInExtent(int64_t{h.physPosition.z} + h.velocity[2]);
}

// Moves him along dir8 of his heading (back when negative) and up.
void stepAlongHeading(Hero& h, int32_t forward, int32_t up) {
    h.physPosition.x += dir8X(h.facing) * forward;
    h.physPosition.y += dir8Y(h.facing) * forward;
    h.physPosition.z += up;
}

// Keeps him at least `margin` inside the ends of the beam along its length.
void keepInsideEnds(Hero& h, const CollisionBox& box, int32_t margin) {
    int32_t& along = runsAlongX(box) ? h.physPosition.x : h.physPosition.y;
    const int32_t low = (runsAlongX(box) ? box.minX : box.minY) + margin;
    const int32_t high = (runsAlongX(box) ? box.maxX : box.maxY) - margin;
    if (along < low) {
        along = low;
    } else if (along > high) {
        along = high;
    }
}

// The ground under a point at or below z, as the level finds it.
int32_t groundBelow(const Hero& h, int32_t x, int32_t y, int32_t z) { return h.level ? h.level->groundHeight(x, y, z) : kNoGround; }

void dropAndFall(Hero& h, int32_t drop) {
    h.physPosition.z -= drop;
    startFall(h, 19);
}

void updateOntoBeam(Hero& h) {
    if (!h.animationEnded) return;
    moveByRootMotion(h);
    CollisionBox* node = h.standingNode;
    if (node) h.physPosition.z = node->maxZ;
    h.onGroundByte = 1;
    if (!isBeam(node)) {
        h.enterFightStance();
        h.playStandAnimation(1);
        return;
    }
    h.stateTimer = 20;
    // Across the beam he stays 0.16 m inside its sides.
    const bool alongX = runsAlongX(*node);
    const int32_t across = alongX ? dir8Y(h.facing) : dir8X(h.facing);
    if (across != 0) {
        int32_t& side = alongX ? h.physPosition.y : h.physPosition.x;
        const int32_t low = (alongX ? node->minY : node->minX) + cm(16);
        const int32_t high = (alongX ? node->maxY : node->maxX) - cm(16);
        if (side < low) {
            side = low;
        } else if (side > high) {
            side = high;
        }
    }
    const CollisionHit ground{h.physPosition.x, h.physPosition.y, h.physPosition.z, kHitBox, nullptr, node};
    h.playLandingAnimation(ground);
    h.setState(HeroBalance);
}

void updateStepOntoBeam(Hero& h) {
    if (!h.animationEnded) return;
    moveByRootMotion(h);
    if (!h.tryHangWhenSteppingOff(1)) dropAndFall(h, cm(180));
}

// After stepping off the beam: when the hang he found leaves no room below
// on the far side, he turns round and tries once more from where he was.
void recheckHangBeside(Hero& h, const Vec3& before) {
    CollisionBox* node = h.standingNode;
    if (!node) {
        stepAlongDir4(h, cm(96));
        startFall(h, 19);
        return;
    }
    if (!isBeam(node)) return;
    keepInsideEnds(h, *node, cm(64));
    int32_t testX = h.physPosition.x, testY = h.physPosition.y;
    const int32_t a = dir4X(h.facing), b = dir4Y(h.facing);
    if (a == 1) testX = node->minX - cm(64);
    if (a == -1) testX = node->maxX + cm(64);
    if (b == 1) testY = node->minY - cm(64);
    if (b == -1) testY = node->maxY + cm(64);
    if (h.canStandAt(testX, testY, h.physPosition.z - cm(189))) return;
    h.facing = h.targetHeading = (squaredHeading(h.facing) - 2048) & 4095;
    h.physPosition = before;
    if (!h.tryHangWhenSteppingOff(1)) startFall(h, 19);
}

void updateBalance(Hero& h) {
    // A pending knife goes while one of the beam's throws (382, 383, 122) plays.
    h.releasePendingKnife();
    h.stateTimer--;
    if (h.stateTimer <= 0) {
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        h.setAnimation(120, kPlayLoopForward);
        h.setState(HeroBeamTurn);
        h.stateTimer = 40;
        return;
    }
    if (!h.onGroundByte) {
        // He walked off the beam.
        const Vec3 before = h.physPosition;
        if (!h.tryHangWhenSteppingOff(1)) {
            stepAlongDir4(h, cm(96));
            startFall(h, 19);
        } else if (h.state != 15) {
            recheckHangBeside(h, before);
        }
        return;
    }
    if (!h.padHeld) {
        if (!h.animationEnded && h.targetHeading == h.facing) return;
        h.setAnimation(beamStandPose(h), kPlayLoopForward);
    } else if (h.animationEnded && (h.velocity[0] != 0 || h.velocity[1] != 0)) {
        h.setAnimation(89, kPlayLoopForward);
    }
}

// Puts him 0.64 m beyond the beam's side that his heading points at.
void stepBesideBeam(Hero& h, const CollisionBox& box) {
    const int32_t sx = dir8X(h.facing), sy = dir8Y(h.facing);
    if (!runsAlongX(box)) {
        if (sy == 1) h.physPosition.x = box.maxX + cm(64);
        if (sy == -1) h.physPosition.x = box.minX - cm(64);
        if (sy == 0 && sx == 1) h.physPosition.x = box.minX - cm(64);
        if (sy == 0 && sx == -1) h.physPosition.x = box.maxX + cm(64);
    } else {
        if (sx == 1) h.physPosition.y = box.minY - cm(64);
        if (sx == -1) h.physPosition.y = box.maxY + cm(64);
        if (sx == 0 && sy == 1) h.physPosition.y = box.minY - cm(64);
        if (sx == 0 && sy == -1) h.physPosition.y = box.maxY + cm(64);
    }
}

void updateBeamStop(Hero& h) {
    h.stateTimer--;
    if (h.stateTimer > 0 && !h.animationEnded) return;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.facing = h.targetHeading = squaredHeading(h.facing);
    CollisionBox* node = h.standingNode;
    if (node) keepInsideEnds(h, *node, cm(64));
    if (h.tryHangWhenSteppingOff(0)) return;
    if (node) {
        // A quarter turn, and one more try at a hang.
        const int32_t heading = h.facing;
        const int32_t step = runsAlongX(*node) ? dir8X(heading) : dir8Y(heading);
        h.facing = h.targetHeading = (heading + (step == 0 ? 1024 : -1024)) & 4095;
        if (h.tryHangWhenSteppingOff(0)) return;
        h.facing = h.targetHeading = heading;
    }
    const Vec3 before = h.physPosition;
    if (node) stepBesideBeam(h, *node);
    h.standingNode = nullptr;
    if (h.tryHangWhenSteppingOff(0)) return;
    // Over ground nearer than the drop, the drop would leave him under it
    // and his fall would land him on the beam again, stopping there for
    // ever: with room beside the beam he drops there instead, down to the
    // ground there at most, out of the beam's reach below his feet.
    if (node && groundBelow(h, before.x, before.y, node->minZ - 1) > before.z - kDropBesideBeam) {
        const int32_t z = std::max(before.z - kDropBesideBeam, groundBelow(h, h.physPosition.x, h.physPosition.y, before.z));
        if (h.canStandAt(h.physPosition.x, h.physPosition.y, z)) {
            h.physPosition.z = z;
            startFall(h, 19);
            return;
        }
    }
    h.physPosition.x = before.x;
    h.physPosition.y = before.y;
    dropAndFall(h, kDropBesideBeam);
}

void updateVaultUp(Hero& h) {
    if (!h.animationEnded) return;
    CollisionBox* node = h.standingNode;
    if (!isBeam(node)) {
        stepAlongHeading(h, cm(52), cm(189));
        h.onGroundByte = 1;
        h.playStandAnimation(1);
        h.setState(HeroStand);
        return;
    }
    // Onto a beam: beside his hands and within the beam along his facing.
    moveByRootMotion(h);
    h.physPosition.z += kHandRise;
    const int32_t sx = dir8X(h.facing), sy = dir8Y(h.facing);
    Vec3& p = h.physPosition;
    if (sy == -1) {
        p.x += cm(16);
        if (p.y > node->maxY) p.y = node->maxY;
    } else if (sy == 1) {
        p.x -= cm(16);
        if (p.y < node->minY) p.y = node->minY;
    } else if (sx <= 0) {
        p.y -= cm(16);
        if (p.x > node->maxX) p.x = node->maxX;
    } else {
        p.y += cm(16);
        if (p.x < node->minX) p.x = node->minX;
    }
    h.onGroundByte = 1;
    h.stateTimer = 40;
    h.setAnimation(88, kPlayLoopForward);
    h.setState(HeroBalance);
}

void updateLowerToLedge(Hero& h) {
    if (!h.animationEnded) return;
    const int32_t current = h.currentAnimationId();
    if ((current == 90 || current == 119) && isBeam(h.standingNode)) {
        moveByRootMotion(h);
        h.physPosition.z -= cm(189);
        h.facing = h.targetHeading = h.wallHeading;
    } else {
        stepAlongHeading(h, -cm(36), -cm(189));
    }
    if (h.grabWallInAir(h.physPosition)) return;
    h.onGroundByte = 1;
    h.setAnimation(24, kPlayLoopForward);
    h.setState(HeroHang);
}

void hangHere(Hero& h) {
    h.setAnimation(24, kPlayLoopForward);
    h.setState(HeroHang);
}

void updateSideJump(Hero& h) {
    if (h.animationEnded) {
        hangHere(h);
        return;
    }
    // His hands must keep finding the ledge along the way.
    const int32_t index = ((h.facing + 512) >> 9) & 6;
    const int32_t a = kEightDirectionX[index], b = kEightDirectionY[index];
    const Vec3 hands{h.physPosition.x + h.velocity[0] - a * cm(8), h.physPosition.y + h.velocity[1] - b * cm(8),
                     h.physPosition.z + h.velocity[2] + kHandRise};
    EdgeProbe probe{};
    if (!h.probeLedgeAhead(hands, a, b, probe) || probe.found != 1) {
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        hangHere(h);
        return;
    }
    takeStandingNode(h, h.ledgeNode);
    moveByVelocity(h);
}

void updateHangFaceClimb(Hero& h) {
    const CollisionBox* node = h.standingNode;
    const int64_t nextZ = static_cast<int64_t>(h.physPosition.z) + h.velocity[2];
    if (node && nextZ + cm(180) > node->maxZ) {
        stopMoving(h);
        h.setAnimation(83, kPlayLoopForward);
        h.setState(HeroVaultUp);
        return;
    }
    // Below the face's bottom, or with the face gone, he lets go.
    if (!node || nextZ < node->minZ) {
        letGo(h);
        h.standingGround = h.groundRecord;
        startFall(h, 22);
        return;
    }
    moveByVelocity(h);
    if (h.animationEnded) h.setAnimation(81, kPlayLoopForward);
}

void updateWallHold(Hero& h) {
    h.stateTimer--;
    if (h.stateTimer <= 0) {
        letGo(h);
        startFall(h, 22);
    } else if (h.animationEnded) {
        h.setAnimation(h.state == 28 ? 252 : 255, kPlayLoopForward);
    }
}

}  // namespace

void Hero::updateClimbState() {
    switch (state) {
        case 12: updateOntoBeam(*this); break;
        case 14: updateStepOntoBeam(*this); break;
        case 15: updateBalance(*this); break;
        case 16: updateBeamStop(*this); break;
        case 18:
            if (!standingNode || forceVolumePush[0] != 0 || forceVolumePush[1] != 0) {
                dropOffEdge();
            } else if (animationEnded) {
                setAnimation(24, kPlayLoopForward);
            }
            break;
        case 19: updateVaultUp(*this); break;
        case 20: updateLowerToLedge(*this); break;
        case 21: updateSideJump(*this); break;
        case 22:
            if (animationEnded) setAnimation(77, kPlayLoopForward);
            break;
        case 23: updateHangFaceClimb(*this); break;
        case 24:
            if (animationEnded) {
                stepAlongHeading(*this, -cm(60), -cm(189));
                velocity[0] = velocity[1] = velocity[2] = 0;
                setAnimation(77, kPlayLoopForward);
                setState(HeroHangFaceHold);
            }
            break;
        case 25:
            if (animationEnded) setAnimation(237, kPlayLoopForward);
            break;
        case 26:
            if (animationEnded) {
                moveByVelocity(*this);
                setAnimation(237, kPlayLoopForward);
                setState(HeroWallClimb);
            }
            break;
        case 27:
            if (animationEnded) {
                moveByVelocity(*this);
                if (canClimbWallAt(facing, physPosition.x, physPosition.y, physPosition.z) == 0) {
                    setAnimation(237, kPlayLoopForward);
                    setState(HeroWallClimb);
                } else {
                    velocity[0] = velocity[1] = velocity[2] = 0;
                    startFall(*this, 19);
                }
            }
            break;
        case 28:
        case 29: updateWallHold(*this); break;
        default: break;  // 13 and 17 have no body of their own
    }
}
