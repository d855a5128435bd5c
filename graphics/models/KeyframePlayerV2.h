// Plays a KeyframeModelV2: interpolated part frames, the tracks as the
// skeletal player samples them, and the model's root keys.
#pragma once

#include "graphics/models/AnimationPlayer.h"

class KeyframeModelV2;

class KeyframePlayerV2 : public AnimationPlayer {
public:
    explicit KeyframePlayerV2(Model* model) : AnimationPlayer(model) {}

    int32_t tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t part, int32_t tag, int32_t shift) override;
    int32_t tagPosition(Vec3& position, int32_t part, int32_t tag, int32_t shift) override;
    int32_t animationParameter() override;
    const PartTracks* partTracks(int32_t part) const override;
    int32_t writeVertices(MeshInstance& instance, int32_t part, int32_t material) override;
    void rootPosition(Vec3& out, int32_t time, int32_t animation) override;
    void rootPositionShifted(Vec3& out, int32_t time, int32_t animation) override;
    void rootRotation(Quaternion& out, int32_t animation, int32_t frame) override;

private:
    const KeyframeModelV2& frames() const;
    // The tag's seven values at the current frame: false when the part, the
    // tag or the frame is not there.
    bool tagValues(int32_t part, int32_t tag, const int16_t*& values) const;
};
