// A set of screen-facing textured quads drawn through the renderer's
// billboard primitive: the level's screen-space quads and the particles.
// Quads that blend are queued on the level's transparent queue and drawn
// in its second pass.
#pragma once

#include "graphics/meshes/MeshInstance.h"

#include <cstdint>

struct Level;
struct Texture;

class BillboardSet : public MeshInstance {
public:
    BillboardSet();
    ~BillboardSet() override;

    // A fresh mesh and arrays for n quads (a set that already holds n quads
    // is refreshed in place): 0, -1 (mesh), -6 (material arrays) or -2
    // (per-quad arrays).
    int32_t allocate(int32_t n);
    // Defines quad i (nothing when i is not a quad of the set). Kind 3 an
    // opaque sprite rectangle (texel 0 transparent), 4 an alpha one.
    void setQuad(int32_t i, int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, uint8_t anchor,
                 Texture** slot, uint16_t uA, uint16_t vA, uint16_t uB, uint16_t vB, int32_t kind);
    // One quad at the origin, alpha (mode 1) or opaque: 0, or -1.
    int32_t setupSingle(int32_t mode, int32_t width, int32_t height, Texture** slot, uint16_t uA, uint16_t vA,
                        uint16_t uB, uint16_t vB);
    // Draws an opaque set now, or queues the set; with every other set only
    // every second quad counted from the last is drawn. 1.
    virtual int32_t drawOrQueue(Renderer& renderer, uint32_t drawWord, int32_t everyOther);
    virtual int32_t drawDefault(Renderer& renderer, uint32_t drawWord);
    // The second pass: every quad whose alpha is not 0. 1.
    int32_t drawQuads(Renderer& renderer);
    int32_t drawTranslucent(Renderer& renderer) override { return drawQuads(renderer); }

    Level* level;
    int32_t quadCount = 0;
    int16_t primitiveKind = 0;
    int16_t* widths = nullptr;
    int16_t* heights = nullptr;
    uint8_t* alphas = nullptr;  // 0..31, 0 not drawn

    // Quads the mesh has room for.
    int32_t capacity() const;

private:
    void release();
    void refresh();
    int32_t drawnQuads() const;
    void transformQuads(Renderer& renderer, int32_t n);
    void drawQuad(Renderer& renderer, int32_t i);
};
