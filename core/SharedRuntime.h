// The game object's working record: camera tuning, game speed, controller
// pools, decoder buffers, menu rows and the shared pose storage.
#pragma once

#include <cstdint>

struct BehaviourController;

// Head of one pool list of behaviour controllers.
struct ControllerPool {
    BehaviourController* active = nullptr;
    BehaviourController* spare = nullptr;
};

struct SharedRuntime {
    int32_t fieldOfView;
    int32_t cameraTuning[11];
    int32_t levelDrawWord;
    int16_t drawHalfA;
    int16_t drawHalfB;
    int32_t drawWord;
    ControllerPool controllerPools[12];
    // Shared by every archive: one entry is open at a time game-wide.
    uint8_t* decoderState;   // the decoder's working memory
    uint8_t* unpackBuffer;   // the open entry's unpacked data
    uint8_t* decoderWindow;  // scratch for unpacked bytes past the buffer's end
    uint8_t blockMode;       // split entries are read as one stream
    const uint32_t* blockOffsets;  // absolute offsets of the blocks' entries (not owned)
    int32_t blockOffsetCount;      // valid rows of blockOffsets
    int32_t menuVisibleRows;
    int32_t menuFirstRow;
    int32_t loadingStep;
    struct Surface* blitTarget;
    uint16_t* blitPixels;
    int32_t blitPitch;
    int32_t blitLevel;
    int32_t blitInverseLevel;
    int32_t timeStep;
    int32_t timeStepTarget;
    char markupBuffer[512];
    uint32_t glyphMask[3];
    int32_t animationStep;
    int32_t poseWords[12];
    int32_t poseMatrices[60][12];
    int16_t poseKeysA[60][4];
    int16_t poseKeysB[60][4];
    int16_t poseKeysC[60][4];
    int32_t heroWord;
    int32_t heroWords[12];

    SharedRuntime();
};
