// The hero's state numbers and the sets of states his frame treats alike.
// Numbers missing from the enum (53, 55 to 57, 90, 95 to 101, 105 to 108,
// 115, 121, 122) are never entered.
#pragma once

#include <cstdint>

enum HeroState : int32_t {
    HeroStand = 0,
    HeroCrouch = 1,
    HeroCrouchMove = 2,
    HeroWalk = 3,
    HeroRun = 4,
    HeroStepUp = 5,
    HeroJumpWindUp = 6,
    HeroJump = 7,
    HeroWallRun = 8,
    HeroFall = 9,
    HeroHardLanding = 10,
    HeroWallRunUp = 11,
    HeroClimbOntoBeam = 12,
    HeroPairedGrab = 13,
    HeroStepOntoBeam = 14,
    HeroBalance = 15,
    HeroBeamTurn = 16,
    HeroRaisedOnBeam = 17,
    HeroHang = 18,
    HeroVaultUp = 19,
    HeroLowerToLedge = 20,
    HeroSideJump = 21,
    HeroHangFaceHold = 22,
    HeroHangFaceClimb = 23,
    HeroHangFaceClimbDown = 24,
    HeroWallClimb = 25,
    HeroClimbStep = 26,
    HeroWallSideLeap = 27,
    HeroWallHoldLeft = 28,
    HeroWallHoldRight = 29,
    HeroOnRope = 30,
    HeroGrapple = 31,
    HeroTakedown = 32,
    HeroKillMove = 33,
    HeroInterrogate = 34,
    HeroShove = 35,
    HeroBump = 36,
    HeroCounterStep = 37,
    HeroGrabbedByFoe = 38,
    HeroFightStand = 39,
    HeroSheathe = 40,
    HeroDraw = 41,
    HeroSheatheRunning = 42,
    HeroDrawRunning = 43,
    HeroDrawWalking = 44,
    // 45 to 79: fight moves, reactions and combos.
    HeroFightFirstMove = 45,
    HeroRangedAim = 47,
    HeroFightSequenceMove = 49,
    HeroStaggered = 50,
    HeroKnockedDown = 51,
    HeroFightWalk = 58,
    HeroGuardBroken = 63,
    HeroHeavySequenceFirst = 65,
    HeroKillSlowMotion = 79,
    HeroFightRun = 80,
    HeroPickUp = 81,
    HeroCarryWalk = 82,
    HeroCarryStand = 83,
    HeroThrowCarried = 84,
    HeroTakeHoldHeavy = 85,
    HeroPushHeavy = 86,
    HeroPullHeavy = 87,
    HeroHoldHeavy = 88,
    HeroLetGoHeavy = 89,
    HeroSlideCarryWalk = 91,
    HeroSlideCarryStand = 92,
    HeroSlideCarryRun = 93,
    HeroThrowSlide = 94,
    HeroDying = 102,
    HeroDead = 103,
    HeroFailed = 104,
    HeroAimThrow = 109,
    HeroThrowItem = 110,
    HeroPlaceItem = 111,
    HeroTakeItem = 112,
    HeroTakeSlide = 113,
    HeroBarge = 114,
    HeroShopPose = 116,
    HeroShopPoseAlt = 117,
    HeroUseObject = 118,
    HeroUseObjectTimed = 119,
    HeroEndOfUse = 120,
};

// Dying, dead or failed (102 to 104): the end of his play in the level.
inline bool isDyingOrAfter(int32_t state) { return state >= HeroDying && state <= HeroFailed; }

// The sets of the frame; every test is an exact list.
bool isStandSetState(int32_t state);
bool isWalkSetState(int32_t state);
bool isRunSetState(int32_t state);
// States whose motion the frame integrates; weaponDrawn adds 0, 3 and 4
// (already in the stand, walk and run sets).
bool isIntegratedState(int32_t state);
// States whose velocity comes from the root motion; animation 394 adds 33.
bool isRootMotionState(int32_t state, int32_t animationId);
// States whose body box the frame pushes out of walls.
bool isPushOutState(int32_t state);
// 39 to 80, or 0, 3 and 4 with the sword drawn.
bool isFightState(int32_t state, bool weaponDrawn);
