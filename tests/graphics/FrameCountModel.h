// A model that only knows how many frames its animations have, and a
// player that poses nothing, for tests of the code that times animations
// without drawing them.
#pragma once

#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"

#include <cstdint>
#include <map>

class FrameCountModel : public Model {
public:
    std::map<int32_t, int32_t> frames;
    int32_t read(ModelStream&, const ModelSelection&, int64_t) override { return 0; }
    int32_t buildMeshes(Mesh*, int32_t) override { return 0; }
    int32_t frameCount(int32_t animation) const override {
        auto it = frames.find(animation);
        return it == frames.end() ? 0 : it->second;
    }
    int32_t duration(int32_t) const override { return 0; }
    int32_t partVertexCount(int32_t) const override { return 0; }
    int32_t partFlags(int32_t) const override { return 0; }
    bool hasPart(int32_t) const override { return false; }
};

class PlainPlayer : public AnimationPlayer {
public:
    explicit PlainPlayer(Model* model) : AnimationPlayer(model) {}
    int32_t tagPositionRotation(Vec3&, int32_t[4], int32_t, int32_t, int32_t) override { return 0; }
    int32_t tagPosition(Vec3&, int32_t, int32_t, int32_t) override { return 0; }
    int32_t writeVertices(MeshInstance&, int32_t, int32_t) override { return 0; }
    // No root motion: the player's steps read what these leave.
    void rootPosition(Vec3& out, int32_t, int32_t) override { out = Vec3{}; }
    void rootPositionShifted(Vec3& out, int32_t, int32_t) override { out = Vec3{}; }
    void rootRotation(Quaternion&, int32_t, int32_t) override {}
};
