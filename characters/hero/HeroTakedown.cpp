// The hero's takedowns and paired moves: the takedown, the leap kill with
// its flight and its misses, the steps into an interrogation, the shove,
// the animation sequences of a counter or a foe's grab, and being grabbed
// in a paired move.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/hero/HeroFight.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"

namespace {

// The leap: 0.64 m a frame along the heading and 0.44 m up.
constexpr int32_t kLeapSpeed = cm(64);
constexpr int32_t kLeapRise = cm(44);
// Squared world distances: the target turns to face him inside 3 m and
// takes the blow inside 1 m.
constexpr int64_t kLeapTurnSquared = 90000;
constexpr int64_t kLeapBlowSquared = 10000;
constexpr int32_t kFollowsAfterKill = 5;
// The steps into the interrogation's pose.
constexpr int32_t kFacingStepAlong = cm(97);
constexpr int32_t kFacingStepAside = cm(8);
constexpr int32_t kBehindStepAlong = cm(26);
// What a shove breaks, and which of those break without the sound.
constexpr int32_t kShovedBreaks = 0x80022;
constexpr int32_t kShovedBreaksSilently = 0x80020;
constexpr int32_t kShoveSound = 12;
// The fight state after a foe's grab, and its frames.
constexpr int32_t kAfterGrabState = 54;
constexpr int32_t kAfterGrabFrames = 40;
static_assert(kAfterGrabFrames <= kGameOverWait);

void holdMusic(Hero& h) {
    if (h.level) h.level->musicHoldFrames = kKillMusicHold;
}

// The leap's target while it can still take the blow: present, live, with
// health and not already down.
Npc* leapTarget(Hero& h) {
    Npc* t = dynamic_cast<Npc*>(h.attacker);
    if (!t || !t->isLive() || t->health <= 0 || isDeadOrDyingState(t->state)) return nullptr;
    return t;
}

void jumpToLastFrame(AnimationPlayer* player) {
    if (player) player->time = player->lastFrameTime();
}

void updateTakedown(Hero& h) {
    const int32_t current = h.currentAnimationId();
    if ((current == 63 || current == 65 || current == 67) && h.isAtAnimationFrame(9)) holdMusic(h);
    if (!h.animationEnded) return;
    if (current == 337) {
        h.setAnimation(338, kPlayLoopForward);
        holdMusic(h);
        return;
    }
    h.playStandAnimation(1);
    h.setState(HeroStand);
}

// The flight at the target: it turns to face him on the way and dies when
// he reaches it. True when the blow fell this frame.
bool flyAtTarget(Hero& h) {
    if (h.animationEnded) h.setAnimation(386, kPlayLoopForward);
    Npc* target = leapTarget(h);
    if (!target) return false;
    const int64_t r2 = squaredDistanceXY(h, *target);
    if (r2 >= kLeapTurnSquared) return false;
    if (target->state != kNpcPairedAction) {
        target->state = kNpcPairedAction;
        target->setAnimation(40, kPlayForward);
        target->heading = (h.facing - 2048) & 4095;
    }
    if (r2 >= kLeapBlowSquared) return false;
    if (h.level) h.level->setGameSpeed(100, false);
    stopMoving(h);
    h.physPosition.z = h.groundHeightAt(h.physPosition.x, h.physPosition.y, h.physPosition.z);
    h.setAnimation(394, kPlayLoopForward);
    holdMusic(h);
    target->die(41);
    target->setHealth(0);
    jumpToLastFrame(h.animation);
    jumpToLastFrame(target->animation);
    return true;
}

void finishLeapKill(Hero& h) {
    // The kill's end is written straight over both states, so that the
    // stand that follows takes over from no move at all.
    h.state = h.previousState = HeroStand;
    if (CameraController* camera = h.level ? h.level->cameraController : nullptr) {
        camera->snapTo(Vec3{h.x, h.y, h.z});
        for (int32_t i = 0; i < kFollowsAfterKill; i++) camera->followHero();
    }
    h.playStandAnimation(1);
    h.setState(HeroStand);
    stopMoving(h);
    h.showRandomHint();
}

// A leap that met a wall, a drop or the ground ends like a jump.
void endLeapInFlight(Hero& h) {
    if (h.collisionStatus == kStoppedInY || h.collisionStatus == kStoppedInX) {
        hitWallInFlight(h);
        holdMusic(h);
        return;
    }
    if (h.collisionStatus == kStoppedInZ && h.tryHangWhenSteppingOff(1)) {
        holdMusic(h);
        return;
    }
    if (h.onGroundByte) {
        h.setAnimation(17, kPlayLoopForward);
        h.setState(HeroJump);
        holdMusic(h);
    }
}

void updateLeapKill(Hero& h) {
    switch (h.currentAnimationId()) {
    case 439:
        // The crouch on the ground before the leap.
        if (h.animationEnded) {
            h.setAnimation(38, kPlayLoopForward);
            h.leapStart = 1;
        }
        return;
    case 38:
        if (h.leapStart) {
            if (!h.animation || h.animation->time < 1024) return;
            h.leapStart = 0;
            setAlong(h, kLeapSpeed, h.facing);
            h.velocity[2] = kLeapRise;
            h.onGroundByte = 0;
            h.standingNode = nullptr;
            h.jumpChain = 0;
            h.fallStartZ = h.physPosition.z;
        }
        if (h.animationEnded) h.setAnimation(39, kPlayLoopForward);
        break;
    case 39:
    case 386:
        if (flyAtTarget(h)) return;
        break;
    case 394:
        if (h.animationEnded) {
            finishLeapKill(h);
            return;
        }
        break;
    default:
        break;
    }
    endLeapInFlight(h);
}

void updateInterrogationStart(Hero& h) {
    if (!h.animationEnded) return;
    const int32_t current = h.currentAnimationId();
    if (current == 116) return;
    const int32_t hd = h.facing;
    if (current == 112) {
        // Round to face the partner from the other side.
        const int32_t asideX = static_cast<int32_t>((static_cast<int64_t>(kFacingStepAside) * cosFixed(hd)) >> 12);
        h.physPosition.x += alongX(kFacingStepAlong, hd) + asideX;
        h.physPosition.y += alongY(kFacingStepAlong, hd) + alongX(kFacingStepAside, hd);
        h.facing = (h.facing + 2048) & 4095;
        h.targetHeading = (h.targetHeading + 2048) & 4095;
    } else if (current == 114) {
        h.physPosition.x += alongX(kBehindStepAlong, hd);
        h.physPosition.y += alongY(kBehindStepAlong, hd);
    }
    h.setAnimation(116, kPlayLoopForward);
    Game* g = gGame;
    if (!g || !g->progress) return;
    // Without the memory the out-of-memory screen shows and nothing is pushed.
    if (Screen* screen = createZeroed<InterrogationScreen>(g, g->progress->interrogationConfig))
        g->screenStack.push(g, screen);
}

void updateShove(Hero& h) {
    h.sweepNearby(false);
    Prop* object = dynamic_cast<Prop*>(h.carriedObject);
    if (object && !(object->flags & kEntityTakenOut) && (object->classMask & kShovedBreaks)) {
        if (!(object->classMask & kShovedBreaksSilently)) requestSound(kShoveSound);
        object->breakApart();
        h.carriedObject = nullptr;
    }
    if (!h.animationEnded) return;
    h.playStandAnimation(1);
    h.setState(HeroStand);
}

void enterAfterGrab(Hero& h) {
    h.setAnimation(312, kPlayLoopForward);
    h.setState(kAfterGrabState);
    h.stateTimer = kAfterGrabFrames;
}

void updateSequence(Hero& h) {
    if (!h.stepSequence(h.animationEnded != 0)) return;
    if (h.state == HeroCounterStep) {
        h.setAnimation(105, kPlayLoopForward);
        h.setState(HeroFightStand);
    } else {
        enterAfterGrab(h);
    }
}

void updatePairedGrab(Hero& h) {
    if (!h.animationEnded) return;
    if (!h.onGroundByte) {
        startFall(h, 19);
        return;
    }
    const int32_t current = h.currentAnimationId();
    if (current == 311) {
        enterAfterGrab(h);
        return;
    }
    h.enterFightStance();
    if (isDyingAnimation(current)) {
        h.setAnimation(272, kPlayLoopForward);
    } else {
        h.playStandAnimation(1);
    }
}

}  // namespace

void Hero::updateTakedownState() {
    switch (state) {
    case HeroPairedGrab: updatePairedGrab(*this); break;
    case HeroTakedown: updateTakedown(*this); break;
    case HeroKillMove: updateLeapKill(*this); break;
    case HeroInterrogate: updateInterrogationStart(*this); break;
    case HeroShove: updateShove(*this); break;
    case HeroCounterStep:
    case HeroGrabbedByFoe: updateSequence(*this); break;
    default: break;
    }
}
