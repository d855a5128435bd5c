// The scene object that shows a model of the object library: one mesh
// instance per model part, optionally animated by its own player. Level
// props, markers and most level objects are model objects.
#pragma once

#include "graphics/scene/SceneObject.h"

#include <cstdint>

class Mesh;
class MeshInstance;

// The model that sets flag kSceneModel28, and the one drawn unlit.
constexpr int32_t kModelId28 = 28;
constexpr uint16_t kUnlitModelId = 4650;

// ModelObject::setModel results.
constexpr int32_t kModelObjectNoModel = -101;
constexpr int32_t kModelObjectNoPlayer = -105;
constexpr int32_t kModelObjectNoPartArray = -2;
constexpr int32_t kModelObjectNoPart = -4;
constexpr int32_t kModelObjectBindFailed = -5;

class ModelObject : public SceneObject {
public:
    // group: for a level prop, its index among the level props.
    ModelObject(uint16_t id, int32_t group);
    ~ModelObject() override;

    // The SceneObjectRecord, then the animation state of an active, shown
    // object: 0, or -1 when the stream has no room or too few bytes.
    int32_t save(MemoryStream& stream) override;
    int32_t load(MemoryStream& stream) override;
    void reset() override;
    // 0, or one of the ModelObject::setModel results above.
    int32_t setModel(int32_t modelId) override;
    void update() override;
    void draw(Renderer& renderer, uint32_t baseWord, int32_t visibleLower, int32_t visibleUpper) override;
    void resolveTextures() override;
    void markTextures() override;
    // mode 1 loops forwards, -1 and -2 play backwards from the end, any
    // other mode forwards once. 0, or -1 without a player or for a
    // negative id.
    int32_t playAnimation(int32_t animationId, int32_t mode, int32_t playTicks, int32_t startDelay) override;
    AnimationPlayer* animationPlayer() override { return player; }
    int32_t hasAnimationPlayer() override { return player ? 1 : 0; }
    // A skeletal model's tag 0 in world units: 1; else the object's
    // position and 0.
    int32_t attachPointInto(Vec3& out) override;
    int32_t attachPoint(int32_t& outX, int32_t& outY, int32_t& outZ) override;
    void setPartParameter(int32_t value) override;
    void setBackFaceCull(int32_t on) override;
    // A negative time goes to the last frame but one, a time at or past the
    // last frame to the start.
    void setAnimationFrame(int32_t time) override;

    // The upper half of the id word: a level prop's index among the props.
    int32_t levelPropIndex() const { return static_cast<int32_t>((idWord >> 16) & 0xFFF); }

    uint8_t animating = 0;
    // The window in model units inside which the hero makes the object fade.
    int16_t fadeLowerX = 0;
    int16_t fadeUpperX = 0;
    int16_t fadeRampWidth = 0;
    int16_t fadeTop = 0;
    uint8_t alpha = 31;  // 0..31, 31 opaque
    uint8_t partCount = 0;
    MeshInstance** parts = nullptr;    // owned, one per model part
    AnimationPlayer* player = nullptr;  // owned; none for a static model

private:
    // Frees the player and the parts.
    void destroy();
    // (frame count - 1) x 1024 of the current animation; 0 without frames.
    int32_t lastFrameTime() const;
    void takeFadeWindow(const Mesh& mesh);
    void faceCamera(Renderer& renderer, const Vec3& eye);
};
