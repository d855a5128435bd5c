/*
 * Turns a playback time into tag values, vertex positions and root values by blending two stored
 * frames of one animation. One frame lasts 1024 time units. setTime brings the time into the
 * current animation, so the animation has to be chosen first; tag sampling and writeVertices then
 * read that stored time, while the root queries take a time and an animation of their own. Both
 * tag queries go through sampleTag, whose result keeps an absent tag apart from a left-out
 * animation.
 */
#include "graphics/models/KeyframePlayer.h"

#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/FramePair.h"
#include "graphics/models/KeyframeModel.h"

#include <algorithm>

namespace {

// What sampleTag found.
constexpr int32_t kTagSampled = 0;
constexpr int32_t kTagMissing = -1;
constexpr int32_t kTagLeftOut = -2;

}  // namespace

const KeyframeModel& KeyframePlayer::keyframes() const { return static_cast<const KeyframeModel&>(*animated); }

// Wraps t into the animation so that it loops: 4 frames last 4096 units, so t 5000 becomes 904. A
// negative t is stored unchanged, and sampleTag then answers kTagMissing.
void KeyframePlayer::setTime(int32_t t) {
    if (t == time) return;
    const KeyframeAnimation* a = keyframes().animation(animationId);
    const int32_t length = a ? a->frameCount * 1024 : 0;
    // A left-out animation (or one without frames) has no time but 0.
    if (length <= 0) time = 0;
    else time = t < length ? t : t % length;
}

int32_t KeyframePlayer::sampleTag(int32_t tag, int32_t count, int32_t out[7]) {
    const KeyframeModel& m = keyframes();
    if (animationId < 0 || animationId >= m.animationCount || tag < 0 || tag >= m.tagCount || !m.hasFrameData())
        return kTagMissing;
    const KeyframeAnimation* a = m.animation(animationId);
    // The id was range-checked above, so a null here means the animation was left out of the
    // model, which the callers answer with zeros.
    if (!a) return kTagLeftOut;
    if (time < 0 || time >= a->frameCount * 1024) return kTagMissing;
    const FramePair pair = FramePair::at(time, a->frameCount);
    int32_t v[2][7];
    for (int i = 0; i < 2; i++) {
        const int32_t f = i == 0 ? pair.first : pair.second;
        const int16_t* values = m.tag(*a, f, tag);
        for (int k = 0; k < count; k++) v[i][k] = values[k];
        // The root is vector 0 of the frame, stored 16 times finer than the tags, hence the shift:
        // a root x of 100 adds 6. It joins each frame before the blend, so count must be at least
        // 2.
        if (rootMotion) {
            const int16_t* root = m.vector(*a, f, 0);
            v[i][0] += root[0] >> 4;
            v[i][1] += root[1] >> 4;
        }
    }
    for (int k = 0; k < count; k++) out[k] = pair.lerp(v[0][k], v[1][k]);
    return kTagSampled;
}

int32_t KeyframePlayer::tagPosition(Vec3& position, int32_t, int32_t tag, int32_t) {
    int32_t v[7];
    const int32_t r = sampleTag(tag, 3, v);
    // A left-out animation gives a zero position but still returns -1; for a missing tag the
    // caller's position stays untouched.
    if (r == kTagLeftOut) position = Vec3{};
    if (r != kTagSampled) return -1;
    position = Vec3{v[0], v[1], v[2]};
    return 0;
}

int32_t KeyframePlayer::tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t, int32_t tag, int32_t) {
    int32_t v[7];
    const int32_t r = sampleTag(tag, 7, v);
    if (r == kTagLeftOut) {
        position = Vec3{};
        for (int k = 0; k < 4; k++) rotation[k] = 0;
    }
    if (r != kTagSampled) return -1;
    position = Vec3{v[0], v[1], v[2]};
    for (int k = 0; k < 4; k++) rotation[k] = v[3 + k];
    return 0;
}

int32_t KeyframePlayer::writeVertices(MeshInstance& instance, int32_t part, int32_t) {
    const KeyframeModel& m = keyframes();
    const KeyframeAnimation* a = m.animation(animationId);
    if (!a || a->frameCount < 1 || part < 0 || part >= m.partCount || !instance.mesh) return 0;
    const KeyframePart& p = m.parts[part];
    Vertex* vertices = instance.mesh->vertexArray();
    // The smaller of the two counts bounds the loop, so neither the mesh array nor the part's
    // vectors are overrun.
    const int32_t n = std::min<int32_t>(instance.mesh->usableVertexCount(), p.vertexCount);
    const FramePair pair = FramePair::at(time, a->frameCount);
    for (int32_t k = 0; k < n; k++) {
        const int16_t* v0 = m.vector(*a, pair.first, p.firstIndex + k);
        const int16_t* v1 = m.vector(*a, pair.second, p.firstIndex + k);
        vertices[k].modelX = pair.lerp(v0[0], v1[0]);
        vertices[k].modelY = pair.lerp(v0[1], v1[1]);
        vertices[k].modelZ = pair.lerp(v0[2], v1[2]);
    }
    return 0;
}

void KeyframePlayer::rootPosition(Vec3& out, int32_t t, int32_t animation) {
    const KeyframeModel& m = keyframes();
    if (!m.hasFrameData()) {
        // Scaled by 16 to match the finer units of the stored root vectors, so callers see one
        // unit whichever branch answers.
        out = Vec3{m.restPosition.x * 16, m.restPosition.y * 16, m.restPosition.z * 16};
        return;
    }
    const KeyframeAnimation* a = m.animation(animation);
    if (!a || a->frameCount < 1) {
        out = Vec3{};
        return;
    }
    const FramePair pair = FramePair::at(t, a->frameCount);
    const int16_t* r0 = m.vector(*a, pair.first, 0);
    const int16_t* r1 = m.vector(*a, pair.second, 0);
    out = Vec3{pair.lerp(r0[0], r1[0]), pair.lerp(r0[1], r1[1]), pair.lerp(r0[2], r1[2])};
}

void KeyframePlayer::rootPositionShifted(Vec3& out, int32_t t, int32_t animation) {
    const KeyframeModel& m = keyframes();
    if (!m.hasFrameData()) {
        // The rest position is already in the shifted units, so it must return before the shift
        // below.
        out = m.restPosition;
        return;
    }
    rootPosition(out, t, animation);
    out = Vec3{out.x >> 4, out.y >> 4, out.z >> 4};
}

// This format has no root rotation to report: the answer is the identity quaternion, with 4096
// standing for 1.0.
void KeyframePlayer::rootRotation(Quaternion& out, int32_t, int32_t) { out = Quaternion{0, 0, 0, 4096}; }
