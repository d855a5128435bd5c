/*
 * Moves an animation's clock, measures the root movement of each step and hands boxes, alpha,
 * colours and texture coordinates to the drawing code. Time runs in 1024 units per frame.
 * setAnimation picks the animation and its start time, and advance then moves the clock by the
 * shared animation step, leaving the movement in rootDelta. The bounding box and the alpha tracks
 * are read at whatever time is current, so they belong after advance. State can be saved and
 * restored in whole frames.
 */
#include "graphics/models/AnimationPlayer.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/files/MemoryStream.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/KeyframePlayer.h"
#include "graphics/models/KeyframePlayerV2.h"
#include "graphics/models/Model.h"
#include "graphics/models/PartTracks.h"
#include "graphics/models/SkeletalPlayer.h"

#include <algorithm>

namespace {

int32_t animationStep() {
    const SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    // Without a shared runtime the step is 0 and time stands still.
    return rt ? rt->animationStep : 0;
}

Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

void writeU16(MemoryStream& stream, uint32_t v) {
    // Low byte first, whatever the machine's order: 0x1234 is stored as 0x34, 0x12, and readU16
    // puts it back together the same way.
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    stream.write(b, 2);
}

uint16_t readU16(MemoryStream& stream) {
    uint8_t b[2] = {};
    stream.read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

}  // namespace

// Null means nobody listens. It is called only when the animation changes, before the player takes
// on the new id.
AnimationStartObserver gAnimationStartObserver = nullptr;

AnimationPlayer::AnimationPlayer(Model* model) : animated(model) {}

int32_t AnimationPlayer::setAnimation(int32_t id, int32_t playFlags, int32_t rootMotionByte) {
    // Asking for the running animation again replaces its flags but keeps its time, so it does not
    // restart; rootMotionByte is ignored in that case.
    if (id == animationId) {
        flags = static_cast<int16_t>(playFlags & ~kPlayTransientBits);
        return 0;
    }
    if (gAnimationStartObserver) gAnimationStartObserver(animated, id);
    rootMotion = static_cast<uint8_t>(rootMotionByte);
    animationId = previousId = static_cast<int16_t>(id);
    flags = static_cast<int16_t>(playFlags);
    if (playFlags & (kPlayBackward | kPlayBounceForwardFirst)) {
        const int32_t n = animated ? animated->frameCount(animationId) : 0;
        // Starts one frame short of the end: with 10 frames the end is at 9216 and the start at
        // 8192, the same place where a clamped stepForward stops.
        time = n != 0 ? (n - 2) * 1024 : -1024;
    } else {
        time = 0;
    }
    // A negative time and a blend of 0 leave no cross-fade from the animation before.
    crossFadeTime = -1;
    blend = 0;
    rootDelta = Vec3{};
    return 0;
}

// Moves t by one step and reports 1 when the end was reached. A clamped run stops at frame n - 2
// with no displacement; a free run wraps at e, the start of frame n - 1.
int32_t AnimationPlayer::stepForward(Vec3& displacement, int32_t& t, int32_t animation, int32_t clamp) {
    const int32_t n = animated ? animated->frameCount(animation) : 0;
    const int32_t e = n != 0 ? (n - 1) * 1024 : 0;
    Vec3 d, p;
    rootPosition(d, t, animation);
    t += animationStep();
    if (clamp && t >= e - 1024) {
        t = e - 1024;
        displacement = Vec3{};
        return 1;
    }
    if (t < e) {
        rootPosition(p, t, animation);
        displacement = p - d;
        return 0;
    }
    // Wrap: what ran past the end continues from the start.
    t &= 1023;
    Vec3 end, start;
    rootPosition(end, e, animation);
    rootPosition(p, t, animation);
    rootPosition(start, 0, animation);
    // Adds the way to the end and the way from the start, so the wrap causes no jump: from 90 with
    // the end at 100, the start at 0 and the new position at 4, the result is 14 and not -86.
    displacement = (end - d) + (p - start);
    return 1;
}

int32_t AnimationPlayer::stepBackward(Vec3& displacement, int32_t& t, int32_t animation, int32_t clamp) {
    const int32_t n = animated ? animated->frameCount(animation) : 0;
    const int32_t e = n != 0 ? (n - 1) * 1024 : 0;
    Vec3 d, p;
    rootPosition(d, t, animation);
    t -= animationStep();
    // Reaching exactly 0 already counts as the end, so a free run goes on from e.
    if (t > 0) {
        rootPosition(p, t, animation);
        displacement = p - d;
        return 0;
    }
    if (clamp) {
        t = 0;
        displacement = Vec3{};
        return 1;
    }
    // t is 0 or negative here: -200 with e = 9216 continues at 9016.
    t += e;
    Vec3 end, start;
    rootPosition(start, 0, animation);
    rootPosition(p, t, animation);
    rootPosition(end, e, animation);
    displacement = (start - d) + (p - end);
    return 1;
}

int32_t AnimationPlayer::advanceForward(int32_t clamp) {
    Vec3 v{};
    const int32_t r = stepForward(v, time, animationId, clamp);
    rootDelta = v;
    return r != 0 ? 1 : 0;
}

int32_t AnimationPlayer::advanceBackward(int32_t clamp) {
    Vec3 v{};
    const int32_t r = stepBackward(v, time, animationId, clamp);
    rootDelta = v;
    return r != 0 ? 1 : 0;
}

// Returns 1 when this step reached an end. The direction flags are tested in a fixed order and the
// first one set decides; with none set the time does not move.
int32_t AnimationPlayer::advance(int32_t stopAtEnd) {
    flags = static_cast<int16_t>(flags & ~kPlayTransientBits);
    blend = 0;
    previousId = animationId;
    const bool loop = (flags & kPlayLoop) != 0;
    // A looping animation is never clamped, whatever the caller asks.
    const int32_t c = loop ? 0 : stopAtEnd;
    if (flags & kPlayForward) return advanceForward(c);
    if (flags & kPlayBackward) return advanceBackward(c);
    int32_t r = 0;
    if (flags & kPlayBounceBackFirst) {
        // phase says which way a bouncing animation is heading: 1 is forward, 2 is backward, and
        // reaching an end flips it. Without kPlayLoop the first leg is clamped and phase stays as
        // it was.
        if (phase == 1) {
            r = advanceForward(0);
            if (r) phase = 2;
        } else if (loop) {
            r = advanceBackward(0);
            if (r) phase = 1;
        } else {
            r = advanceBackward(1);
        }
        return r != 0 ? 1 : 0;
    }
    if (flags & kPlayBounceForwardFirst) {
        if (phase == 2) {
            r = advanceBackward(0);
            if (r) phase = 1;
        } else if (loop) {
            r = advanceForward(0);
            if (r) phase = 2;
        } else {
            r = advanceForward(1);
        }
        return r != 0 ? 1 : 0;
    }
    return 0;
}

// Ten frames give 9216; a player without a model or frames gets -1024.
int32_t AnimationPlayer::lastFrameTime() const {
    const int32_t n = animated ? animated->frameCount(animationId) : 0;
    return (n - 1) * 1024;
}

void AnimationPlayer::setTimeWrapped(int32_t t) {
    if (t == time) return;
    const int32_t n = animated ? animated->frameCount(animationId) : 0;
    // Wraps by all n frames, unlike the steps, which wrap by n - 1. With 10 frames the length is
    // 10240, and 11000 becomes 760.
    const int32_t length = n * 1024;
    // An animation without frames has nothing to wrap by.
    if (length <= 0) time = 0;
    else time = t < length ? t : t % length;
}

void AnimationPlayer::currentBox(int32_t part, int32_t min[3], int32_t max[3]) {
    if (!animated) {
        for (int i = 0; i < 3; i++) min[i] = max[i] = 0;
        return;
    }
    animated->animationBox(animationId, time, part, min, max);
    Vec3 r;
    rootPositionShifted(r, time, animationId);
    // With root motion the box follows the root on all three axes, otherwise only along z.
    if (rootMotion) {
        const int32_t v[3] = {r.x, r.y, r.z};
        for (int i = 0; i < 3; i++) {
            min[i] += v[i];
            max[i] += v[i];
        }
    } else {
        min[2] += r.z;
        max[2] += r.z;
    }
}

int32_t AnimationPlayer::currentBoxInto(MeshInstance* instance, int32_t part) {
    if (!instance) return 0;
    int32_t lo[3], hi[3];
    currentBox(part, lo, hi);
    for (int i = 0; i < 3; i++) {
        instance->currentBox[i] = static_cast<int16_t>(lo[i]);
        instance->currentBox[3 + i] = static_cast<int16_t>(hi[i]);
    }
    // A result of 1 makes MeshInstance::draw limit itself to the filtered material; this happens
    // only for part 0 of a model with material vertex lists.
    return part == 0 && animated && animated->materialVertexLists() ? 1 : 0;
}

int32_t AnimationPlayer::applyAlphaTrack(MeshInstance& instance, int32_t part) {
    if (!animated || part < 0 || part >= animated->partCount || !(animated->partFlags(part) & 0x10)) return 0;
    const Mesh* mesh = instance.mesh;
    if (!mesh || !mesh->alphaTrackIndex || !instance.alphaBytes) return 0;
    const uint32_t p = static_cast<uint32_t>(animationParameter());
    // The track indices belong to the mesh and the alpha bytes to the instance, so the smaller
    // count limits both.
    const int32_t n = mesh->subMeshCount < instance.materialCount ? mesh->subMeshCount : instance.materialCount;
    for (int32_t s = n - 1; s >= 0; s--) {
        const int32_t track = mesh->alphaTrackIndex[s];
        if (track < 0) continue;
        int32_t value = 128;
        // When the track gives no value the byte keeps what an earlier draw put there.
        if (alphaAt(p, value, part, track) == 1) instance.alphaBytes[s] = static_cast<uint8_t>(value);
    }
    return 0;
}

int32_t AnimationPlayer::alphaAt(uint32_t parameter, int32_t& alpha, int32_t part, int32_t track) {
    const PartTracks* t = partTracks(part);
    // A part without tracks yields 0 and leaves the output untouched; the two lookups below do the
    // same.
    return t ? t->alphaAt(parameter, alpha, track) : 0;
}

int32_t AnimationPlayer::texCoordAt(uint32_t parameter, int32_t& u, int32_t& v, int32_t part, int32_t face,
                                    int32_t corner) {
    const PartTracks* t = partTracks(part);
    return t ? t->texCoordAt(parameter, u, v, face, corner) : 0;
}

int32_t AnimationPlayer::colourAt(uint32_t parameter, int32_t& r, int32_t& g, int32_t& b, int32_t part, int32_t face,
                                  int32_t corner) {
    const PartTracks* t = partTracks(part);
    return t ? t->colourAt(parameter, r, g, b, face, corner) : 0;
}

AnimationStateRecord AnimationPlayer::stateRecord() const {
    AnimationStateRecord r;
    r.animationId = animationId;
    r.previousId = previousId;
    // The fraction of a frame is dropped: time 2500 is saved as frame 2 and comes back as 2048.
    r.frame = static_cast<int16_t>(time >> 10);
    r.crossFadeFrame = static_cast<int16_t>(crossFadeTime >> 10);
    r.blend = blend;
    // Flags take the low 12 bits and phase the top 4, so phase 2 with flags 5 gives 0x2005.
    r.flagsAndPhase = static_cast<uint16_t>((static_cast<uint16_t>(flags) & 0xFFF) | static_cast<uint16_t>(phase) << 12);
    r.rootMotion = rootMotion;
    return r;
}

// Writes 13 bytes, six 16-bit values and one byte; readState depends on this exact order.
int32_t AnimationPlayer::writeState(MemoryStream& stream) const {
    const AnimationStateRecord r = stateRecord();
    writeU16(stream, static_cast<uint16_t>(r.animationId));
    writeU16(stream, static_cast<uint16_t>(r.previousId));
    writeU16(stream, static_cast<uint16_t>(r.frame));
    writeU16(stream, static_cast<uint16_t>(r.crossFadeFrame));
    writeU16(stream, static_cast<uint16_t>(r.blend));
    writeU16(stream, r.flagsAndPhase);
    stream.write(&r.rootMotion, 1);
    return 1;
}

void AnimationPlayer::readState(MemoryStream& stream) {
    animationId = static_cast<int16_t>(readU16(stream));
    previousId = static_cast<int16_t>(readU16(stream));
    // The cast to int16_t restores the sign, so a cross-fade frame of -1 returns as -1024 and
    // still means none.
    time = static_cast<int32_t>(static_cast<int16_t>(readU16(stream))) * 1024;
    crossFadeTime = static_cast<int32_t>(static_cast<int16_t>(readU16(stream))) * 1024;
    // A cross-fade weighs the previous animation by 0..1024, no more.
    blend = std::clamp<int16_t>(static_cast<int16_t>(readU16(stream)), 0, 1024);
    const uint16_t packed = readU16(stream);
    phase = static_cast<int16_t>(packed >> 12);
    flags = static_cast<int16_t>(packed & 0xFFF);
    uint8_t b = 0;
    stream.read(&b, 1);
    rootMotion = b;
}

// Returns null for a missing model, an unknown kind or a failed allocation.
AnimationPlayer* createAnimationPlayer(Model* model) {
    if (!model) return nullptr;
    AnimationPlayer* player = nullptr;
    switch (model->kind()) {
    case ModelKind::Keyframe: player = createZeroed<KeyframePlayer>(model); break;
    case ModelKind::KeyframeV2: player = createZeroed<KeyframePlayerV2>(model); break;
    case ModelKind::Skeletal: player = createZeroed<SkeletalPlayer>(model); break;
    default: return nullptr;
    }
    if (!player) return nullptr;
    // The step is shared, so creating one player sets it for all of them.
    if (gGame && gGame->sharedRuntime)
        gGame->sharedRuntime->animationStep = static_cast<int16_t>(gGame->sharedRuntime->timeStep);
    return player;
}
