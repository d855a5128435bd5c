/*
 * Plays models whose parts each hold their own frames, while an animation is a range of frames
 * shared by all parts. Vertices and root translations are blended between two frames, but tags and
 * root rotations are taken from a single frame. Requests for something absent are mostly not
 * reported as errors: the tag queries return 0 and leave their outputs as they were, so callers
 * should fill them beforehand.
 */
#include "graphics/models/KeyframePlayerV2.h"

#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/FramePair.h"
#include "graphics/models/KeyframeModelV2.h"

#include <algorithm>

// The cast is unchecked, and the constructor accepts any Model, so this player must only be made
// for a KeyframeModelV2.
const KeyframeModelV2& KeyframePlayerV2::frames() const { return static_cast<const KeyframeModelV2&>(*animated); }

bool KeyframePlayerV2::tagValues(int32_t part, int32_t tag, const int16_t*& values) const {
    const KeyframeModelV2& m = frames();
    const KeyframeV2Part* p = m.part(part);
    const KeyframeV2Animation* a = m.animation(animationId);
    if (!p || !a || tag < 0 || tag >= p->tagCount) return false;
    const int32_t f = a->firstFrame + FramePair::at(time, a->frameCount).first;
    if (f < 0 || f >= p->frameCount) return false;
    // Within a frame the tags follow the vertices and the extra points. With 10 vertices and 2
    // extra points, tag 1 starts at value 30 + 6 + 7 = 43. The pointer leads into the model's own
    // frames, so it must not outlive them.
    values = p->frame(f) + 3 * p->vertexCount + 3 * p->extraCount + kKeyframeV2TagValues * tag;
    return true;
}

int32_t KeyframePlayerV2::tagPosition(Vec3& position, int32_t part, int32_t tag, int32_t) {
    const int16_t* v;
    if (tagValues(part, tag, v)) position = Vec3{v[0], v[1], v[2]};
    return 0;
}

int32_t KeyframePlayerV2::tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t part, int32_t tag, int32_t) {
    const int16_t* v;
    if (!tagValues(part, tag, v)) return 0;
    position = Vec3{v[0], v[1], v[2]};
    for (int k = 0; k < 4; k++) rotation[k] = v[3 + k];
    return 0;
}

int32_t KeyframePlayerV2::animationParameter() {
    const KeyframeV2Animation* a = frames().animation(animationId);
    return a ? animationParameterAt(a->start, a->end, a->frameCount, time) : 0;
}

const PartTracks* KeyframePlayerV2::partTracks(int32_t part) const {
    const KeyframeV2Part* p = frames().part(part);
    return p ? &p->tracks : nullptr;
}

int32_t KeyframePlayerV2::writeVertices(MeshInstance& instance, int32_t part, int32_t) {
    const KeyframeModelV2& m = frames();
    const KeyframeV2Part* p = m.part(part);
    const KeyframeV2Animation* a = m.animation(animationId);
    Mesh* mesh = instance.mesh;
    if (!p || !a || !mesh || p->frameCount < 1 || a->frameCount < 1) return 0;
    const FramePair pair = FramePair::at(time, a->frameCount);
    // Frames beyond the part's own are not there: the last one stands.
    const int32_t g0 = std::min<int32_t>(a->firstFrame + pair.first, p->frameCount - 1);
    // With firstFrame 20, pair frame 5 and a part of 24 frames, 25 is cut to 23. The tag lookup
    // differs: it refuses such a frame.
    const int32_t g1 = std::min<int32_t>(a->firstFrame + pair.second, p->frameCount - 1);
    const int16_t* f0 = p->frame(g0);
    const int16_t* f1 = p->frame(g1);
    Vertex* vertices = mesh->vertexArray();
    const int32_t n = std::min<int32_t>(mesh->usableVertexCount(), p->vertexCount);
    for (int32_t k = 0; k < n; k++) {
        vertices[k].modelX = pair.lerp(f0[3 * k], f1[3 * k]);
        vertices[k].modelY = pair.lerp(f0[3 * k + 1], f1[3 * k + 1]);
        vertices[k].modelZ = pair.lerp(f0[3 * k + 2], f1[3 * k + 2]);
    }
    // The tracks are sampled by the animation's start-to-end parameter rather than by frame
    // number, so they need the current time converted first.
    applyCornerTracks(*mesh, p->flags, p->tracks, p->faceCount, static_cast<uint32_t>(animationParameter()));
    return 0;
}

void KeyframePlayerV2::rootPosition(Vec3& out, int32_t t, int32_t animation) {
    const auto& m = frames();
    const KeyframeV2Animation* a = m.animation(animation);
    // Without an animation the pair is made for 0 frames and goes unused, since the next line then
    // answers a zero vector.
    const FramePair pair = FramePair::at(t, a ? a->frameCount : 0);
    out = a ? pair.translation(m.rootKey(*a, pair.first), m.rootKey(*a, pair.second)) : Vec3{};
}

void KeyframePlayerV2::rootPositionShifted(Vec3& out, int32_t t, int32_t animation) {
    rootPosition(out, t, animation);
    out = Vec3{out.x >> 4, out.y >> 4, out.z >> 4};
}

// Here frame is an index counted from the animation's start, not a time, and the key's rotation is
// returned without blending. The fallback is the identity.
void KeyframePlayerV2::rootRotation(Quaternion& out, int32_t animation, int32_t frame) {
    const KeyframeModelV2& m = frames();
    const KeyframeV2Animation* a = m.animation(animation);
    out = a ? m.rootKey(*a, frame).rotation : Quaternion{0, 0, 0, 4096};
}
