// The player that animates one model: its time (22.10, 1024 = one frame),
// play modes, root motion, box and saved state. One subclass per format.
#pragma once

#include "graphics/FixedMath.h"
#include "graphics/Matrix.h"

#include <cstdint>

class Model;
class MeshInstance;
class MemoryStream;
class PartTracks;

// Bits of AnimationPlayer::flags.
enum AnimationFlags : int16_t {
    kPlayForward = 0x001,
    kPlayBackward = 0x002,
    kPlayBounceBackFirst = 0x004,
    kPlayBounceForwardFirst = 0x008,
    kPlayLoop = 0x010,
    // Cleared by every advance and by restarting the running animation.
    kPlayTransientBits = 0x3A0,
};
// The play flags nearly every animation starts with: forwards, looping (17).
constexpr int32_t kPlayLoopForward = kPlayForward | kPlayLoop;

// The player's saved state: 13 bytes, little-endian.
struct AnimationStateRecord {
    int16_t animationId;
    int16_t previousId;
    int16_t frame;           // time >> 10
    int16_t crossFadeFrame;  // cross-fade time >> 10
    int16_t blend;
    uint16_t flagsAndPhase;  // flags in bits 0-11, phase in 12-15
    uint8_t rootMotion;
};
constexpr int32_t kAnimationStateRecordSize = 13;

class AnimationPlayer {
public:
    explicit AnimationPlayer(Model* model);
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;
    virtual ~AnimationPlayer() = default;

    Model* model() const { return animated; }

    virtual void setTime(int32_t t) { setTimeWrapped(t); }
    virtual int32_t computePoseAt(int32_t, int32_t) { return 0; }
    virtual int32_t computePose() { return 0; }
    virtual int32_t tagMatrix(BoneMatrix&, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t tagWorldPosition(int32_t&, int32_t&, int32_t&, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t tagLocalMatrix(BoneMatrix&, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t part, int32_t tag,
                                        int32_t shift) = 0;
    virtual int32_t tagPosition(Vec3& position, int32_t part, int32_t tag, int32_t shift) = 0;
    virtual int32_t animationParameter() { return 0; }
    // The part's tracks: 1 with the outputs written, 0 when the model has
    // no such track or it has no keys.
    virtual int32_t alphaAt(uint32_t parameter, int32_t& alpha, int32_t part, int32_t track);
    virtual int32_t texCoordAt(uint32_t parameter, int32_t& u, int32_t& v, int32_t part, int32_t face, int32_t corner);
    virtual int32_t colourAt(uint32_t parameter, int32_t& r, int32_t& g, int32_t& b, int32_t part, int32_t face,
                             int32_t corner);
    // Alpha bytes of the instance's sub-meshes from the part's alpha tracks.
    virtual int32_t applyAlphaTrack(MeshInstance& instance, int32_t part);
    // The tracks of a part, for the formats that key them.
    virtual const PartTracks* partTracks(int32_t) const { return nullptr; }
    // Non-zero when the player left a part matrix in the shared runtime.
    virtual int32_t writeVertices(MeshInstance& instance, int32_t part, int32_t material) = 0;
    // The root at a time, in the model's precision.
    virtual void rootPosition(Vec3& out, int32_t time, int32_t animation) = 0;
    // The root reduced to model units.
    virtual void rootPositionShifted(Vec3& out, int32_t time, int32_t animation) = 0;
    virtual void rootRotation(Quaternion& out, int32_t animation, int32_t frame) = 0;

    // A new id starts at its first time (the last but one frame when played
    // backward); the running id only changes the flags. 0.
    int32_t setAnimation(int32_t id, int32_t playFlags, int32_t rootMotionByte);
    // One tick: 1 when the animation reached its end (or wrapped) in it.
    int32_t advance(int32_t stopAtEnd);
    int32_t advanceForward(int32_t clamp);
    int32_t advanceBackward(int32_t clamp);
    int32_t stepForward(Vec3& displacement, int32_t& t, int32_t animation, int32_t clamp);
    int32_t stepBackward(Vec3& displacement, int32_t& t, int32_t animation, int32_t clamp);
    // (frame count - 1) x 1024.
    int32_t lastFrameTime() const;
    // Restarts the current animation at a kept time, wrapped into its frames.
    void setTimeWrapped(int32_t t);

    void currentBox(int32_t part, int32_t min[3], int32_t max[3]);
    // 1 when the instance must draw only the material its filter selects.
    int32_t currentBoxInto(MeshInstance* instance, int32_t part);

    AnimationStateRecord stateRecord() const;
    int32_t writeState(MemoryStream& stream) const;
    void readState(MemoryStream& stream);

    int32_t time = 0;
    int32_t crossFadeTime = 0;
    int16_t animationId = -1;
    int16_t previousId = -1;
    int16_t blend = 0;
    int16_t phase = 0;
    int16_t flags = 0;
    // 0 plays in place: only the root's vertical coordinate moves the pose
    // and the box.
    uint8_t rootMotion = 0;
    Vec3 rootDelta{};

protected:
    Model* animated;
};

// The player for the model's kind, or null.
AnimationPlayer* createAnimationPlayer(Model* model);

// When set, told of every animation a player starts anew (the tests keep
// what the game plays); the game leaves it null.
using AnimationStartObserver = void (*)(const Model* model, int32_t id);
extern AnimationStartObserver gAnimationStartObserver;
