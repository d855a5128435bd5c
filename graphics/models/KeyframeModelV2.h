// The second vertex-animated format: every part stores its vertices at
// every frame, with the faces and tracks of the skeletal format and a
// model-wide table of root keys.
#pragma once

#include "graphics/Matrix.h"
#include "graphics/models/Model.h"
#include "graphics/models/PartTracks.h"

#include <cstdint>

struct KeyframeV2Animation {
    uint32_t start;  // parameter range
    uint32_t end;
    int32_t firstFrame;  // into the root keys and every part's frames
    int32_t frameCount;
};

// Values of one tag in a frame: x, y, z, then the quaternion.
constexpr int32_t kKeyframeV2TagValues = 7;

struct KeyframeV2Part {
    int16_t vertexCount;
    int16_t faceCount;
    int16_t frameCount;
    int16_t extraCount;
    int16_t tagCount;
    int16_t flags;
    ModelFace* faces;
    // frameCount frames of frameStride values: vertices, extra points, tags.
    int16_t* frames;
    int32_t frameStride;
    PartTracks tracks;

    const int16_t* frame(int32_t f) const { return frames + static_cast<int64_t>(f) * frameStride; }
};

class KeyframeModelV2 : public Model {
public:
    ~KeyframeModelV2() override;

    int32_t read(ModelStream& stream, const ModelSelection& selection, int64_t size) override;
    int32_t buildMeshes(Mesh* meshes, int32_t primary) override;
    int32_t frameCount(int32_t animation) const override;
    int32_t duration(int32_t animation) const override;
    int32_t partVertexCount(int32_t part) const override;
    int32_t partFlags(int32_t part) const override;
    bool hasPart(int32_t) const override { return true; }
    ModelKind kind() const override { return ModelKind::KeyframeV2; }

    void destroy();
    const KeyframeV2Part* part(int32_t p) const { return parts && p >= 0 && p < partCount ? parts[p] : nullptr; }
    const KeyframeV2Animation* animation(int32_t a) const {
        return animations && a >= 0 && a < animationCount ? &animations[a] : nullptr;
    }
    // Root key of frame f of an animation, kept inside its frames.
    const RootKey& rootKey(const KeyframeV2Animation& a, int32_t f) const;

    int32_t frameTotal = 0;
    KeyframeV2Part** parts = nullptr;
    RootKey* keys = nullptr;
    KeyframeV2Animation* animations = nullptr;

private:
    int32_t readPart(ModelStream& s, KeyframeV2Part& p);
    void computeBoxes();
};
