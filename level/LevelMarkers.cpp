// The shadow under the characters and the six models of a checkpoint
// marker, made by the level's loading and drawn by those who use them.
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"

#include <algorithm>

namespace {

constexpr uint16_t kShadowModelId = 22;
constexpr int32_t kShadowScale = 192;
constexpr int32_t kShadowLift = 160;  // sixteenths of a world unit

// Frames of -1 skip setAnimationFrame. The last two numbers are createCheckpointMarkers' results
// when the object can't be made or its model can't be set.
struct CheckpointPiece {
    uint16_t model;
    int32_t frame;  // -1: the model's own
    int32_t noObject, noModel;
};

// Model 36 appears three times, with different frames, and these entries share the codes -3 and
// -4; the first and last entries share -1 and -2, so a code names a kind of piece, not its index.
constexpr CheckpointPiece kCheckpointPieces[kCheckpointModelCount] = {
    {168, -1, -1, -2}, {36, -1, -3, -4}, {167, -1, -5, -6}, {36, 8192, -3, -4}, {36, 0x4000, -3, -4}, {169, -1, -1, -2},
};

}  // namespace

int32_t Level::createShadowModel() {
    shadowModel = createZeroed<ModelObject>(kShadowModelId, 0);
    if (!shadowModel) return -1;
    if (shadowModel->setModel(kShadowModelId) != 0) return -2;
    scaleMatrixUniform(shadowModel->transform, kShadowScale);
    shadowModel->flags |= kSceneDirty;
    // Set after the scaling, so the lift stays 160 / 16 = 10 world units whatever the scaling does
    // to the translation.
    shadowModel->transform.m[9] = 0;
    shadowModel->transform.m[10] = 0;
    shadowModel->transform.m[11] = kShadowLift;
    return 0;
}

int32_t Level::createCheckpointMarkers() {
    for (int32_t i = 0; i < kCheckpointModelCount; i++) {
        const CheckpointPiece& piece = kCheckpointPieces[i];
        ModelObject*& model = checkpointModels[i];
        model = createZeroed<ModelObject>(piece.model, 0);
        // A failure returns at once, leaving the pieces made so far in place and later slots as
        // they were.
        if (!model) return piece.noObject;
        if (model->setModel(piece.model) != 0) return piece.noModel;
        if (piece.frame >= 0) model->setAnimationFrame(piece.frame);
    }
    return 0;
}

void Level::drawCheckpointMarker(const Vec3& point, int32_t markerAlpha) {
    if (!renderer) return;
    for (ModelObject* model : checkpointModels) {
        // One missing piece ends the call before anything is drawn, which lets the code below
        // index the array without null checks.
        if (!model) return;
        model->alpha = static_cast<uint8_t>(std::clamp(markerAlpha, 0, 31));
        model->transform.m[9] = point.x * 16;
        model->transform.m[10] = point.y * 16;
        model->transform.m[11] = point.z * 16;
    }
    auto drawTurned = [this](ModelObject* model, int32_t turn) {
        model->heading = static_cast<int16_t>(turn);
        model->draw(*renderer, kDrawCullBackFaces, 0, 0);
    };
    for (ModelObject* model : {checkpointModels[0], checkpointModels[5]}) {
        model->draw(*renderer, kDrawCullBackFaces, 0, 0);
        model->reset();
    }
    drawTurned(checkpointModels[1], 0);
    drawTurned(checkpointModels[3], 1536);
    drawTurned(checkpointModels[4], 512);
    checkpointModels[2]->scale = 192;
    drawTurned(checkpointModels[2], 0);
    // The same object is drawn twice, half a turn (2048 of 4096) apart, so its heading must be set
    // before each draw.
    drawTurned(checkpointModels[2], 2048);
}
