// The game object's working record: camera tuning, game speed, controller
// pools, decoder buffers, menu rows and the shared pose storage.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

struct BehaviourController;
struct Npc;
class Model;

constexpr int32_t kGuardScratchSize = 10;

// Bones of the one skeletal pose every player shares.
constexpr int32_t kPoseBoneCount = 60;

// What the last computed pose was computed from; a pose asked for with
// the same key is already in place.
struct PoseCache {
    const Model* model = nullptr;  // null: no pose is cached
    int32_t animation = 0;
    int32_t time = 0;
    int32_t blend = 0;
    int32_t previous = 0;       // the animation itself when not cross-faded
    int32_t crossFadeTime = 0;  // 0 when not cross-faded
    uint8_t rootMotion = 0;
};

// Head of one pool list of behaviour controllers.
struct ControllerPool {
    BehaviourController* active = nullptr;
    BehaviourController* spare = nullptr;
};

struct SharedRuntime {
    int32_t fieldOfView{};
    int32_t cameraTuning[11]{};
    int32_t levelDrawWord{};
    int16_t drawHalfA{};
    int16_t drawHalfB{};
    int32_t drawWord{};
    ControllerPool controllerPools[12]{};
    // The two shared groups: the alarmed guards' combat group and the
    // search group; null while none exists.
    BehaviourController* combatGroup{};
    BehaviourController* searchGroup{};
    // Shared by every archive: one entry is open at a time game-wide.
    uint8_t* decoderState{};          // the decoder's working memory
    uint8_t* unpackBuffer{};          // the open entry's unpacked data
    uint8_t* decoderWindow{};         // scratch for unpacked bytes past the buffer's end
    uint8_t blockMode{};              // split entries are read as one stream
    const uint32_t* blockOffsets{};   // absolute offsets of the blocks' entries (not owned)
    int32_t blockOffsetCount{};       // valid rows of blockOffsets
    // The menu rows the main menu and the pause menu share (visibleRows and
    // firstRow).
    int32_t menuVisibleRows{};
    int32_t menuFirstRow{};
    int32_t loadingStep{};
    struct Surface* blitTarget{};
    uint16_t* blitPixels{};
    int32_t blitPitch{};
    int32_t blitLevel{};
    int32_t blitInverseLevel{};
    int32_t timeStep{};
    int32_t timeStepTarget{};
    char markupBuffer[512]{};
    uint32_t glyphMask[3]{};
    int32_t animationStep{};
    // The shared skeletal pose: bone b's matrix, the current and the
    // previous animation's bone rotations, the part matrix a player leaves
    // for the mesh it writes, and what the pose was computed from.
    BoneMatrix boneMatrices[kPoseBoneCount]{};
    Quaternion poseRows[2][kPoseBoneCount]{};
    Matrix partMatrix{};
    PoseCache poseCache{};
    // While set, drawing a character's attachment keeps the hand's full
    // world matrix here; the pickups take its translation as the hand point.
    uint8_t recordHandMatrix{};
    Matrix handMatrix{};
    // Set while the heavy fighter carries the hero, and where it holds him.
    uint8_t heroCarried{};
    Matrix carryTransform{};
    // The sword guards an area controller lists around a point.
    Npc* guardScratch[kGuardScratchSize]{};

    SharedRuntime();
};
