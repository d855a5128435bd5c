// One drawn use of a Mesh: each material bound to a texture slot of the
// level's texture library, and the per-use state (transparency, tint,
// back-face culling, the animation player, the part and the visible range).
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

class Mesh;
class Renderer;
class AnimationPlayer;
struct Texture;
struct Triangle;

// Bits of the draw word (the argument of draw, ORed with the draw flags).
constexpr uint32_t kDrawPartParameterMask = 0xFFF;
constexpr int32_t kDrawTransparencyShift = 12;
constexpr uint32_t kDrawCullBackFaces = 0x2000000;
constexpr uint32_t kDrawTint = 0x4000000;

// Corner colours at or above this leave a triangle unlit; a tint of any
// component at or above it is not applied.
constexpr int32_t kLitThreshold = 230;

class MeshInstance {
public:
    explicit MeshInstance(int16_t part);
    MeshInstance(const MeshInstance&) = delete;
    MeshInstance& operator=(const MeshInstance&) = delete;
    virtual ~MeshInstance();

    // Opaque pass: 1 drawn or queued, 0 culled or nothing matched the
    // material filter.
    virtual int32_t draw(Renderer& renderer, uint32_t drawWord, int32_t cullTest, int32_t forceUnlit);
    // Second pass, under the matrix the instance was queued with.
    virtual int32_t drawTranslucent(Renderer& renderer);
    // After the level's textures are loaded: marks each texture id as
    // needed and takes its slot.
    virtual void resolveTextures();
    // A negative material id puts the slot on every material.
    virtual void setMaterialTexture(Texture** slot, int32_t materialId);
    // Before the level's textures are loaded.
    virtual void markTextures();
    virtual void setMaterialTextureById(int32_t materialId, uint16_t textureId);

    // 0; -1 no mesh; -7, -8, -9 when the slots, ids or alpha bytes cannot be
    // allocated.
    int32_t bindMesh(Mesh* mesh);

    Mesh* mesh = nullptr;
    uint8_t materialCount = 0;
    Texture*** textureSlots = nullptr;  // per material; the instance owns no texture
    uint16_t* materialIds = nullptr;
    uint8_t* alphaBytes = nullptr;  // 128 = unchanged; only with alpha tracks
    int16_t sphereScale = 256;      // 8 fraction bits
    // min x, min y, min z, max x, max y, max z; written by the player
    int16_t currentBox[6] = {};
    uint32_t drawFlags = 0;
    uint32_t lastQueuedWord = 0;
    uint8_t materialFilter = 255;  // 255: none
    int32_t tintRed = 255, tintGreen = 255, tintBlue = 255;
    AnimationPlayer* player = nullptr;  // not owned
    int16_t partIndex;
    Matrix savedMatrix{};
    int32_t visibleLower = 0, visibleUpper = 0;  // equal: no restriction

private:
    void release();
    // Material filter as the passes apply it (255 counts as material 1).
    int32_t filterMaterial() const { return materialFilter == 255 ? 1 : materialFilter; }
    bool materialTranslucent(int32_t m) const;
    bool bandVisible(int32_t m) const;
    // The player has no animation to write this mesh's vertices with.
    bool poseMissing() const;
    Texture* materialTexture(int32_t m) const;
    // Poses the mesh, pushes the part matrix when the player leaves one
    // and transforms the vertices: whether a matrix was pushed.
    bool prepareVertices(Renderer& renderer, bool keepPartMatrix);
    bool tinted(uint32_t word) const;
    // Lit, spans and corners of each of a material's triangles, then the
    // renderer.
    void drawTriangles(Renderer& renderer, Triangle* triangles, int32_t count, Texture* texture, uint32_t cullBit,
                       bool tint, bool unlit, bool translucent, bool alphaFormat);
};
