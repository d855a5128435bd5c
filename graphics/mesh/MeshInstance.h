// One drawn use of a mesh: its materials bound to texture slots of the
// level's texture library, and the state of this use.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

class Mesh;
class Renderer;
struct Texture;
struct AnimationPlayer;

class MeshInstance {
public:
    explicit MeshInstance(int16_t partIndex);
    virtual ~MeshInstance();
    MeshInstance(const MeshInstance&) = delete;
    MeshInstance& operator=(const MeshInstance&) = delete;

    // The second pass, with the renderer's matrix set to the one saved when
    // the instance was queued: 1, or 0 when nothing was drawn.
    virtual int32_t drawTranslucent(Renderer& renderer);

    Mesh* mesh = nullptr;
    uint8_t materialCount = 0;
    Texture*** textureSlots = nullptr;  // per material; never owns a texture
    uint16_t* materialIds = nullptr;    // per material
    uint8_t* alphaBytes = nullptr;      // per material, 128 unchanged
    int16_t sphereScale = 256;
    int16_t currentBox[6] = {};
    uint32_t drawFlags = 0;
    uint32_t lastQueuedDrawWord = 0;
    uint8_t materialFilter = 255;
    int32_t tintRed = 255, tintGreen = 255, tintBlue = 255;
    AnimationPlayer* animationPlayer = nullptr;  // not owned
    int16_t partIndex;
    Matrix savedMatrix{};
    int32_t visibleLower = 0, visibleUpper = 0;  // equal: no restriction
};
