// Writer of a non-player character's saved record, little-endian and
// unpadded, with the parts that only some states and controllers carry, so
// that tests can feed the reader records of their own, damaged ones among
// them.
#pragma once

#include "tools/formats/Bytes.h"
#include "tools/formats/CharacterRecordWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct NpcRecord {
    // An EntityRef: list and slot, or the single word -1 for none.
    struct Ref {
        int32_t list = -1;
        int32_t slot = 0;
    };

    // Without bit 31 the record is these four bytes alone.
    uint32_t flags = 0x81000000u;
    int32_t type = 0;
    int32_t variant = 0;
    CharacterRecord character{5, {-1, -1, -1, -1}, {}, 100, 100, 0};
    uint8_t prefersRunning = 0;
    int32_t healthEventPercent = -1;  // the s8, sign-extended
    int32_t eventScript = -1;
    int32_t noticeScript = -1;
    uint8_t hearingRule = 0, awareness = 0, alwaysAlarmed = 0, noisy = 1, calm = 0;
    uint16_t unseenTicks = 0, suspicion = 0;
    int32_t areaItemId = -1;
    std::array<int32_t, 3> position{}, velocity{}, acceleration{};
    int32_t heading = 0;
    uint8_t state = 1;
    // Written only in state 20.
    int32_t knockSpeed = 0;
    uint8_t knockSlide = 0;
    // Bound item, next item, claimed waypoint, placing item.
    std::array<int32_t, 4> navigation{-1, -1, -1, -1};
    int16_t fadeStep = 0, fadeLevel = 7936;
    int32_t behaviourMode = 0;
    uint8_t markByte = 0;
    // AnimationStateRecord: id, previous id, frame, cross-fade frame, blend,
    // flags with the phase, root-motion byte.
    std::array<int16_t, 6> animationState{1, -1, 0, 0, 0, 17};
    uint8_t animationRootMotion = 0;
    uint8_t controllerKind = 0;
    // The patrol's own record, written only with controller kind 1.
    int32_t patrolWatchTimer = 0;
    uint8_t patrolMode = 0, patrolStepDown = 0, patrolJump = 0;
    // Written only in states 37 and 56.
    uint8_t shotReleased = 0;
    std::array<int32_t, 3> aimPoint{};
    Ref aimTarget{};
    std::vector<uint16_t> queue;
    std::optional<uint8_t> queueCount{};  // as written when set; else the queue's length
    std::array<int32_t, 3> moveTarget{};
    int32_t sizeFactor = 32;
    int32_t scriptIndex = -1;
    // The climbed box's bounds (min x, max x, min y, max y, min z, max z),
    // written only in state 34.
    std::array<int32_t, 6> ledgeBox{};
};

Bytes npcSaveRecord(const NpcRecord& record);
