// Plays a KeyframeModel: linear interpolation between two stored frames.
#pragma once

#include "graphics/models/AnimationPlayer.h"

class KeyframeModel;
struct KeyframeAnimation;

class KeyframePlayer : public AnimationPlayer {
public:
    explicit KeyframePlayer(Model* model) : AnimationPlayer(model) {}

    void setTime(int32_t t) override;
    int32_t tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t part, int32_t tag, int32_t shift) override;
    int32_t tagPosition(Vec3& position, int32_t part, int32_t tag, int32_t shift) override;
    int32_t writeVertices(MeshInstance& instance, int32_t part, int32_t material) override;
    void rootPosition(Vec3& out, int32_t time, int32_t animation) override;
    void rootPositionShifted(Vec3& out, int32_t time, int32_t animation) override;
    void rootRotation(Quaternion& out, int32_t animation, int32_t frame) override;

private:
    const KeyframeModel& keyframes() const;
    // Samples `count` values from `offset` of the current frame pair; the
    // root's x and y (>> 4) join the first two with root motion. -1 when
    // the tag or the time is not there.
    int32_t sampleTag(int32_t tag, int32_t count, int32_t out[7]);
};
