// The vertex-animated model format: every frame of every animation stores
// every vertex; the player interpolates two stored frames.
#pragma once

#include "graphics/FixedMath.h"
#include "graphics/models/Model.h"

#include <cstdint>

// Part flags of the keyframe stream.
constexpr uint8_t kKeyframeTextured = 0x01;
constexpr uint8_t kKeyframeColoured = 0x02;
constexpr uint8_t kKeyframeExtraWord = 0x04;
constexpr uint8_t kKeyframePaletteRow = 0x08;
constexpr uint8_t kKeyframeRunMode = 0x10;

// Values of one tag in a frame: position x, y, z, then four rotation values.
constexpr int32_t kKeyframeTagValues = 7;

struct KeyframeFace {
    int16_t a, b, c;
    uint16_t textureId;
    int16_t uv[6];  // u, v of a, b, c
    uint32_t colours[3];  // bytes 0, 1, 2: red, green, blue
    int16_t flags;
    int16_t extra;
    uint8_t paletteRow;
};

struct KeyframePart {
    int16_t vertexCount;
    int16_t faceCount;
    int16_t extraCount;
    int16_t flags;       // 0x01, 0x02, 0x04 of the part flags
    int32_t firstIndex;  // the part's first vector in a frame (the root is vector 0)
    KeyframeFace* faces;
};

struct KeyframeAnimation {
    int16_t frameCount;
    // frameCount frames of frameStride values: the root vector, the parts'
    // vertices and extra points, then the tags.
    int16_t* values;
};

class KeyframeModel : public Model {
public:
    ~KeyframeModel() override;

    int32_t read(ModelStream& stream, const ModelSelection& selection, int64_t size) override;
    int32_t readHeader(ModelStream& stream) override;
    int32_t buildMeshes(Mesh* meshes, int32_t primary) override;
    int32_t frameCount(int32_t animation) const override;
    int32_t duration(int32_t) const override { return 0; }
    int32_t partVertexCount(int32_t part) const override;
    int32_t partFlags(int32_t) const override { return 0; }
    bool hasPart(int32_t) const override { return true; }
    ModelKind kind() const override { return ModelKind::Keyframe; }

    void destroy();
    bool hasFrameData() const { return parts != nullptr; }
    // The kept animation, or null (unknown, left out, or no frame data).
    const KeyframeAnimation* animation(int32_t id) const;
    // Vector v of frame f of a kept animation (f inside its frames).
    const int16_t* vector(const KeyframeAnimation& a, int32_t f, int32_t v) const {
        return a.values + static_cast<int64_t>(f) * frameStride + 3 * v;
    }
    const int16_t* tag(const KeyframeAnimation& a, int32_t f, int32_t t) const {
        return a.values + static_cast<int64_t>(f) * frameStride + 3 * vectorCount + kKeyframeTagValues * t;
    }
    // First-frame position of vertex `index` of a part: false when the model
    // has no such vertex or no first frame.
    bool restVertex(int32_t part, int32_t index, int32_t out[3]) const;

    KeyframePart* parts = nullptr;
    KeyframeAnimation** animations = nullptr;
    int32_t vectorCount = 0;  // root, vertices and extra points of a frame
    int32_t frameStride = 0;  // values of a frame
    Vec3 restPosition{};

private:
    int32_t readPart(ModelStream& s, KeyframePart& part, int32_t& nextIndex, int32_t& facesLeft, bool& runMode);
    void readFrame(ModelStream& s, bool packed, int16_t* out);
    void computeBoxes();

    int16_t vertexTotal = 0;
    int16_t faceTotal = 0;
    int8_t extraTotal = 0;
};
