// A placed, transformable thing of the level: a matrix, a scale, a heading,
// a flag word, an id and three small counters, with save and load of that
// state. The model object is its one drawable kind.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

class MemoryStream;
class Renderer;
class AnimationPlayer;

// Scene object flags.
enum : uint32_t {
    kSceneModel28 = 0x0001,         // the model is model id 28
    kSceneCullBackFaces = 0x0002,
    kSceneFade = 0x0008,            // fade while the hero is inside the fade window
    kSceneAnimating = 0x0010,       // the animation advances
    kSceneFaceCamera = 0x0020,      // turned toward the camera, 300 units in front of it
    kSceneTurnToCamera = 0x0040,    // turned about the vertical axis toward the camera
    kSceneActive = 0x0080,          // updated, and needed for drawing
    kSceneRequestDone = 0x0100,     // set from 0x0200 by the next update
    kSceneRequest = 0x0200,
    kSceneShown = 0x0400,           // needed for drawing
    kSceneShownAfterCountdown = 0x0800,
    kSceneFollowCamera = 0x1000,    // moved to the camera at every draw
    kSceneScriptA = 0x2000,         // script command 410
    kSceneScriptB = 0x4000,         // script command 411
    kSceneDirty = 0x8000,           // the full record is saved
};

constexpr uint32_t kSceneInitialFlags = kSceneDirty | kSceneShownAfterCountdown | kSceneShown | kSceneActive;

// SceneObjectRecord: the flag word, then (dirty only) the rest.
constexpr int kSceneObjectFlagsSize = 4;
constexpr int kSceneObjectRecordSize = 66;

class SceneObject {
public:
    SceneObject(uint16_t id, int32_t group);
    virtual ~SceneObject() = default;

    // The SceneObjectRecord: 0, or -1 when the stream has no room or too
    // few bytes. The stored flags say whether the rest follows; a record cut
    // short leaves the object as it was.
    virtual int32_t save(MemoryStream& stream);
    virtual int32_t load(MemoryStream& stream);
    // Clears the dirty flag, so that an unchanged object saves its flags only.
    virtual void reset();
    virtual int32_t setModel(int32_t modelId);
    virtual void update() = 0;
    virtual void draw(Renderer& renderer, uint32_t baseWord, int32_t visibleLower, int32_t visibleUpper) = 0;
    virtual void resolveTextures() = 0;
    virtual void markTextures() = 0;
    virtual int32_t playAnimation(int32_t animationId, int32_t mode, int32_t playTicks, int32_t startDelay) = 0;
    virtual AnimationPlayer* animationPlayer() = 0;
    virtual int32_t hasAnimationPlayer() { return 0; }
    virtual int32_t attachPointInto(Vec3& out) = 0;
    virtual int32_t attachPoint(int32_t& outX, int32_t& outY, int32_t& outZ) = 0;
    virtual void setPartParameter(int32_t value) = 0;
    virtual void setBackFaceCull(int32_t on) = 0;
    virtual void setAnimationFrame(int32_t time) = 0;
    // Rotations multiplied into the transform (4096 a turn); each marks the
    // object dirty.
    virtual void rotateX(int32_t angle);
    virtual void rotateY(int32_t angle);
    virtual void rotateZ(int32_t angle);
    // About a unit axis (4096 = 1.0).
    virtual void rotateBy(const Vec3& axis, int32_t angle);
    // Position in world units; z is the height.
    virtual int32_t x() const { return transform.m[9] >> 4; }
    virtual int32_t y() const { return transform.m[10] >> 4; }
    virtual int32_t z() const { return transform.m[11] >> 4; }

    int16_t heading = 0;  // about the vertical axis, applied when drawing
    Matrix transform = Matrix::identity();  // translation in sixteenths of a world unit
    int16_t scale = 256;                    // 8 fraction bits
    uint32_t flags = kSceneInitialFlags;
    uint32_t idWord;  // (group & 0xFFF) << 16 | id
    int16_t countdown = -1;  // -1 off
    int16_t playTicks = -1;  // ticks left to advance the animation; -1 no limit
    int16_t startDelay = 0;  // ticks to wait before the animation advances

protected:
    // The stored record, the rest only when its flags are dirty: 0, or -1
    // when the stream ends first. Nothing of the object changes.
    static int32_t readRecord(MemoryStream& stream, uint8_t (&record)[kSceneObjectRecordSize]);
    void applyRecord(const uint8_t (&record)[kSceneObjectRecordSize]);
};
