#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <vector>

namespace {

// Frames played in each camera mode after each read.
constexpr int32_t kFrames = 2;
constexpr int32_t kCameraModes = 3;

std::vector<uint8_t> recordsOf(Level& level) {
    std::vector<uint8_t> bytes(kCameraControllerRecordSize + kCameraRecordSize);
    MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
    level.cameraController->save(out);
    level.camera->save(out);
    return bytes;
}

void readRecords(Level& level, MemoryStream& in, bool& controller, bool& camera) {
    controller = level.cameraController->load(in) == 0;
    camera = level.camera->load(in) == 0;
}

}  // namespace

int fuzzCameraRecords(const uint8_t* data, size_t size) {
    bool fresh = false;
    Level* level = fuzz::sampleLevel(&fresh);
    if (!level || !level->cameraController || !level->camera) return 0;
    // Every input is read over the cameras as the level made them.
    static std::vector<uint8_t> asMade;
    if (fresh || asMade.empty()) asMade = recordsOf(*level);
    bool controller = false, camera = false;
    MemoryStream back(asMade.data(), static_cast<int32_t>(asMade.size()));
    readRecords(*level, back, controller, camera);

    // The input: the CameraControllerRecord, then the CameraRecord, as the
    // level state block holds them.
    MemoryStream in(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    readRecords(*level, in, controller, camera);
    const int32_t mode = level->cameraMode;
    for (int32_t m = 0; m < kCameraModes; m++) {
        level->cameraMode = m;
        fuzz::playFrames(kFrames);
    }
    level->cameraMode = mode;
    recordsOf(*level);
    return controller && camera ? 1 : 0;
}
