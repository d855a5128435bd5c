// A ribbon left behind by a moving point: a ring of short segments, each
// drawn as textured triangles whose v coordinate fades with the segment's
// age, in one of five colour styles. The level keeps ten for flying objects
// and the hero one for his sword.
#pragma once

#include "graphics/FixedMath.h"
#include "graphics/meshes/MeshInstance.h"

#include <cstdint>

struct Texture;

constexpr int32_t kTrailStyleCount = 5;

class TrailEffect : public MeshInstance {
public:
    explicit TrailEffect(int16_t partIndex);
    ~TrailEffect() override;

    // Builds the mesh and the age array for a ring of n segments: 1, or 0
    // when memory runs out (or n leaves no room in a mesh).
    int32_t setup(int32_t n, int32_t textureId, int32_t newDuration, int32_t newFadeStart, int32_t newFadeEnd);
    // No segments, a pending first point, the identity matrix; idle.
    void reset();
    void setWidthFromAngle(int32_t angle);
    // Appends a four-point cross-section at a point (world units).
    void addSegment(int32_t x, int32_t y, int32_t z);
    // Appends a two-point cross-section; the first one after a reset makes
    // the trail flat.
    void addFlatSegment(const Vec3& p, const Vec3& q);
    // One tick of ageing.
    void age();
    // The live segments: 1, or 0 when idle, empty or without a texture.
    virtual int32_t drawTrail(Renderer& renderer);
    // The fade of a segment of age a, 0..1023.
    int32_t fadeAt(int32_t a) const;

    int16_t scaleX = 256, scaleY = 256, scaleZ = 256;  // 8 fraction bits
    Matrix trailMatrix = Matrix::identity();
    int32_t halfWidth = 0;
    int32_t capacity = 0;
    int32_t firstSegment = 0;  // ring index of the oldest live segment
    int32_t liveSegments = 0;
    int32_t offsetX = 0, offsetY = 0;  // cross-section, world units
    uint8_t active = 0;
    uint8_t firstPointPending = 1;
    uint8_t flat = 0;
    uint16_t* ages = nullptr;  // capacity entries
    int32_t fadeStart = 0, fadeEnd = 0, delay = 0, duration = 0;
    Texture** textureSlot = nullptr;
    int32_t colourStyle = 0;

private:
    // Ring index of the next segment, after room is made for it.
    int32_t takeRingIndex();
    void dropOldest();
    bool slotLive(int32_t slot) const;
    void setTriangle(int32_t index, uint16_t a, uint16_t b, uint16_t c, uint8_t tableBCorners);
    void releaseMesh();
};
