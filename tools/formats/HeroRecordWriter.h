// Writer of the hero's saved state (HeroSaveRecord with its
// HeroCharacterRecord first), little-endian and unpadded, so that tests can
// feed the reader records of their own, damaged ones among them.
#pragma once

#include "tools/formats/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct HeroRecord {
    // An EntityRef: list and slot, or the single word -1 for none.
    struct Ref {
        int32_t list = -1;
        int32_t slot = 0;
    };
    // A link of flag 0 (the hero's own default) or flag 1 with a reference.
    struct Link {
        uint8_t flag = 0;
        Ref ref{};
    };

    // HeroCharacterRecord.
    uint8_t weapon = 5;
    std::vector<int32_t> bones = std::vector<int32_t>(7, -1);
    std::optional<uint8_t> boneCount{};  // as written when set; else the bones' number
    int32_t healthFraction = 65536;      // 16.16 of the maximum
    int32_t stateTimer = 0;
    Ref heldObject{};
    int32_t heldBone = 0;
    std::array<int32_t, 3> boneVector{}, handPosition{};
    uint8_t secondBone = 255;
    uint8_t recordHandMatrix = 0;
    uint8_t animationFrozen = 0;
    std::array<int32_t, 12> handMatrix{};

    // The standing node's bounds (min x, max x, min y, max y, min z, max z),
    // and its last seen corner; none writes the flag 0 alone.
    std::optional<std::array<int32_t, 6>> standingNode{};
    std::array<int32_t, 3> nodeLastPosition{};
    std::array<int32_t, 4> sequence{-1, -1, -1, -1};
    int32_t sequencePos = 0;
    int32_t pairedMove = 0;
    uint8_t pairFollowUp = 0;
    int32_t wallHeading = 0, wallRunTop = 0, fallStartZ = 0;
    int32_t contextCountdown = 0, weaponDrawSync = 0, counterFrames = 0, carryStartFrame = 0,
            cameraHeadingOffset = 0;
    uint8_t knifeThrowStyle = 0, knifeThrowRequest = 0, padOpposite = 0;
    int32_t ropeCountdown = 0, ropeActive = 0, bumpCooldown = 0, firstJumpBoostCountdown = 0;
    uint8_t onGroundByte = 0, knockBackPending = 0, weaponDrawn = 0;
    std::array<int32_t, 3> physPosition{}, position{}, velocity{}, acceleration{};
    uint8_t previousState = 0, state = 0;
    int32_t facing = 1024, heading = 1024, targetHeading = 1024, modeFlags = 0;
    uint8_t areaFlag = 0;
    std::array<int32_t, 5> itemCounts{};
    int32_t speedFactor = 256;
    uint8_t trapAreaSlowed = 0;
    int32_t maxJumpChain = 2;
    // AnimationStateRecord: id, previous id, frame, cross-fade frame, blend,
    // flags with the phase, root-motion byte.
    std::array<int16_t, 6> animationState{1, -1, 0, 0, 0, 17};
    uint8_t animationRootMotion = 0;
    int32_t variant = 0;
    // The 136-byte anchor block.
    std::array<uint8_t, 136> anchor{};
    Link ropeAnchor{}, ownRopeAnchor{}, heldRope{};
    Ref grappleTarget{}, throwTarget{}, carriedObject{}, attacker{};
    int32_t turnCounter = 0, turnTimer = -1, ropeSwing = 0, spareWord = -1;
    uint8_t padAgainstFacing = 0, stepDownRetries = 0;
    std::array<int32_t, 3> safePosition{};
    int32_t safeHeading = 1024, standJumpSpeed = 0, jumpChain = 0, jumpBoostCountdown = 0;
    int32_t runFrames = 0, walkFrames = 0;
};

Bytes heroSaveRecord(const HeroRecord& record);
// The anchor block of a TimedEntity at rest: a point with its timer and
// script (-1 a swing anchor), list 4, the live flag and the given opaque
// words and mesh count.
std::array<uint8_t, 136> heroAnchorBlock(int32_t x, int32_t y, int32_t z, int32_t timer, int32_t script,
                                         uint32_t opaque = 0, int32_t meshCount = 0);
