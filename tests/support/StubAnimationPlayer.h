// A body's player without a model that only keeps which animation runs and
// its time, for the callers that read them.
#pragma once

#include "graphics/models/AnimationPlayer.h"

class StubAnimationPlayer : public AnimationPlayer {
public:
    StubAnimationPlayer() : AnimationPlayer(nullptr) {}
    int32_t tagPositionRotation(Vec3&, int32_t*, int32_t, int32_t, int32_t) override { return 0; }
    int32_t tagPosition(Vec3&, int32_t, int32_t, int32_t) override { return 0; }
    int32_t writeVertices(MeshInstance&, int32_t, int32_t) override { return 0; }
    void rootPosition(Vec3& out, int32_t, int32_t) override { out = Vec3{}; }
    void rootPositionShifted(Vec3& out, int32_t, int32_t) override { out = Vec3{}; }
    void rootRotation(Quaternion&, int32_t, int32_t) override {}
};
