/*
 * Loads the second keyframe format, in which each part stores its own frames and the root's
 * movement lies apart in one key array for the whole model. read() takes the animation ranges, the
 * root keys and then the parts, and computes the boxes once all of them are there. An animation is
 * a range of absolute frame numbers that indexes both the root keys and the frames of each part. A
 * part may hold fewer frames than there are keys, so code that walks a range has to limit it per
 * part.
 */
#include "graphics/models/KeyframeModelV2.h"

#include "core/Memory.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/ModelStream.h"

#include <algorithm>

namespace {

// rootKey() returns a reference, so a model without keys needs an object that outlives the call.
const RootKey kIdentityKey{{0, 0, 0, 4096}, 0, 0, 0};

}  // namespace

KeyframeModelV2::~KeyframeModelV2() { destroy(); }

// Part slots may still be null when read() stopped early. Parts are made by createZeroed() and go
// back through destroyZeroed(), while the arrays are plain blocks.
void KeyframeModelV2::destroy() {
    if (parts)
        for (int32_t p = 0; p < partCount; p++) {
            if (!parts[p]) continue;
            freeBlock(parts[p]->faces);
            freeBlock(parts[p]->frames);
            destroyZeroed(parts[p]);
        }
    freeBlock(parts);
    freeBlock(keys);
    freeBlock(animations);
    parts = nullptr;
    keys = nullptr;
    animations = nullptr;
}

int32_t KeyframeModelV2::read(ModelStream& s, const ModelSelection&, int64_t) {
    s.i16();
    partCount = s.i16();
    for (int i = 0; i < 8; i++) s.i16();
    animationCount = s.i16();
    frameTotal = s.i16();
    s.i16();
    s.i16();
    if (s.failed() || partCount < 0 || animationCount < 0 || frameTotal < 0) return kModelBadData;
    // The sizes are those of the records read below: 12 bytes for two 32-bit and two 16-bit
    // values, 18 for a key of one 32-bit and seven 16-bit values, and 24 for the twelve header
    // words of a part.
    if (!s.fits(animationCount, 12) || !s.fits(frameTotal, 18) || !s.fits(partCount, 24)) return kModelBadData;
    parts = allocZeroedArray<KeyframeV2Part*>(partCount);
    keys = allocZeroedArray<RootKey>(frameTotal);
    animations = allocZeroedArray<KeyframeV2Animation>(animationCount);
    if (!parts || !keys || !animations) return -1;
    for (int32_t a = 0; a < animationCount; a++) {
        KeyframeV2Animation& anim = animations[a];
        anim.start = s.u32();
        anim.end = s.u32();
        anim.firstFrame = s.i16();
        anim.frameCount = s.i16();
        // Every frame of an animation has a root key.
        if (anim.firstFrame < 0 || anim.frameCount < 0 || anim.firstFrame + anim.frameCount > frameTotal)
            return kModelBadData;
    }
    for (int32_t k = 0; k < frameTotal; k++) {
        s.u32();
        RootKey& key = keys[k];
        key.tx = s.i16();
        key.ty = s.i16();
        key.tz = s.i16();
        // Braces evaluate their values from left to right, which keeps these four reads in stream
        // order; a call with parentheses would not promise that.
        key.rotation = Quaternion{s.i16(), s.i16(), s.i16(), s.i16()};
    }
    if (s.failed()) return kModelBadData;
    for (int32_t p = 0; p < partCount; p++) {
        // Stored in the table before it is filled, so destroy() also frees a part whose reading
        // failed.
        parts[p] = createZeroed<KeyframeV2Part>();
        if (!parts[p]) return -1;
        if (int32_t rc = readPart(s, *parts[p]); rc != 0) return rc;
    }
    if (!allocateBoxes(static_cast<int64_t>(animationCount) * partCount)) return -1;
    computeBoxes();
    return 0;
}

int32_t KeyframeModelV2::readPart(ModelStream& s, KeyframeV2Part& p) {
    int16_t h[12];
    for (int16_t& v : h) v = s.i16();
    p.vertexCount = h[0];
    p.faceCount = h[1];
    p.frameCount = h[2];
    const TrackCounts counts{h[3], h[4], h[5], h[6], h[7], h[8]};
    p.extraCount = h[9];
    p.tagCount = h[10];
    p.flags = h[11];
    if (s.failed() || p.vertexCount < 0 || p.faceCount < 0 || p.frameCount < 0 || p.extraCount < 0 || p.tagCount < 0)
        return kModelBadData;
    if (!s.fits(p.faceCount, 8)) return kModelBadData;
    p.faces = allocZeroedArray<ModelFace>(p.faceCount);
    if (!p.faces) return -1;
    for (int32_t f = 0; f < p.faceCount; f++) {
        const ModelFace face = readFace(s, p.flags);
        if (face.a < 0 || face.a >= p.vertexCount || face.b < 0 || face.b >= p.vertexCount || face.c < 0 ||
            face.c >= p.vertexCount || s.failed())
            return kModelBadData;
        p.faces[f] = face;
    }
    p.frameStride = 3 * p.vertexCount + 3 * p.extraCount + kKeyframeV2TagValues * p.tagCount;
    // Two bytes for the frame's leading word and two per value. The words before the extra points
    // and tags are not counted, so this is a lower bound.
    if (!s.fits(p.frameCount, 2 + 2 * static_cast<int64_t>(p.frameStride))) return kModelBadData;
    p.frames = allocZeroedArray<int16_t>(static_cast<int64_t>(p.frameCount) * p.frameStride);
    if (!p.frames) return -1;
    for (int32_t f = 0; f < p.frameCount; f++) {
        int16_t* at = p.frames + static_cast<int64_t>(f) * p.frameStride;
        s.i16();
        for (int32_t i = 0; i < 3 * p.vertexCount; i++) *at++ = s.i16();
        // The word before a section is there only when the section has entries; reading it for an
        // empty one would shift everything after it.
        if (p.extraCount > 0) {
            s.i16();
            for (int32_t i = 0; i < 3 * p.extraCount; i++) *at++ = s.i16();
        }
        if (p.tagCount > 0) {
            s.i16();
            for (int32_t i = 0; i < kKeyframeV2TagValues * p.tagCount; i++) *at++ = s.i16();
        }
        if (s.failed()) return kModelBadData;
    }
    return p.tracks.read(s, p.flags, counts, p.faceCount, nullptr, p.faceCount);
}

void KeyframeModelV2::computeBoxes() {
    for (int32_t a = 0; a < animationCount; a++) {
        const KeyframeV2Animation& anim = animations[a];
        if (anim.frameCount < 1) continue;
        for (int32_t i = 0; i < partCount; i++) {
            const KeyframeV2Part& p = *parts[i];
            BoxAccumulator acc;
            // Frames the part does not hold add nothing.
            const int32_t last = std::min<int32_t>(anim.firstFrame + anim.frameCount, p.frameCount);
            for (int32_t f = anim.firstFrame; f < last; f++) {
                const int16_t* v = p.frame(f);
                for (int32_t k = 0; k < p.vertexCount; k++) acc.add(v[3 * k], v[3 * k + 1], v[3 * k + 2]);
            }
            boxTable[static_cast<int64_t>(a) * partCount + i] = acc.box();
        }
    }
}

// f counts from the start of the animation and is held inside it: for 5 frames from key 15, f = 7
// gives key 19 and f = -1 gives key 15. The second clamp is for an empty animation, whose
// firstFrame may equal frameTotal.
const RootKey& KeyframeModelV2::rootKey(const KeyframeV2Animation& a, int32_t f) const {
    if (frameTotal <= 0) return kIdentityKey;
    const int32_t inside = std::clamp(f, 0, a.frameCount > 0 ? a.frameCount - 1 : 0);
    return keys[std::clamp(a.firstFrame + inside, 0, frameTotal - 1)];
}

// Needs a completed read(), since each part is used without a null check. Stops with -2 at the
// first part that fails, leaving the meshes before it built.
int32_t KeyframeModelV2::buildMeshes(Mesh* meshes, int32_t) {
    if (!meshes || Mesh::arrayCount(meshes) < partCount) return -2;
    const bool isStatic = animationCount == 1 && animations[0].frameCount < 2;
    for (int32_t i = 0; i < partCount; i++) {
        const KeyframeV2Part& p = *parts[i];
        if (buildFaceMesh(meshes[i], p.faces, p.faceCount, p.vertexCount, p.flags, p.tracks, isStatic) != 0) return -2;
    }
    return 0;
}

int32_t KeyframeModelV2::frameCount(int32_t a) const {
    const KeyframeV2Animation* anim = animation(a);
    return anim ? anim->frameCount : 0;
}

// The difference of the two stored times, so 1000 to 3000 gives 2000; it does not depend on the
// number of frames.
int32_t KeyframeModelV2::duration(int32_t a) const {
    const KeyframeV2Animation* anim = animation(a);
    return anim ? static_cast<int32_t>(anim->end - anim->start) : 0;
}

int32_t KeyframeModelV2::partVertexCount(int32_t i) const {
    const KeyframeV2Part* p = part(i);
    return p ? p->vertexCount : 0;
}

int32_t KeyframeModelV2::partFlags(int32_t i) const {
    const KeyframeV2Part* p = part(i);
    return p ? p->flags : 0;
}
