// The script commands that tune the camera.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "level/camera/CameraController.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"

namespace {

constexpr int32_t kOrbitMode = 2;
constexpr int32_t kOrbitSectorCount = 8;

}  // namespace

// True means the code belongs to this group, even when the command changes nothing; false is kept
// for codes of another group.
bool runCameraCommand(Level& level, int32_t op, const ScriptArgs& a) {
    switch (op) {
        case kOpCameraTuning:
            level.cameraLeadLimits[0] = a[0];
            level.cameraLeadLimits[1] = a[1];
            level.cameraDistances[0] = a[2];
            level.cameraDistances[1] = a[3];
            level.cameraHeights[0] = a[4];
            level.cameraHeights[1] = a[5];
            level.cameraTargetHeights[0] = a[6];
            level.cameraTargetHeights[1] = a[7];
            level.cameraTuningChanged = 1;
            return true;
        case kOpCameraMode:
            // A mode outside 0 to 2 is ignored, and the test below then goes by the mode already
            // set.
            if (a[0] >= 0 && a[0] <= kOrbitMode) level.cameraMode = a[0];
            // The pad turns with the orbit camera only: another mode takes
            // the turn back.
            if (level.cameraMode != kOrbitMode && level.hero) level.hero->cameraHeadingOffset = 0;
            return true;
        case kOpCameraReference:
            level.orbitCentre[0] = a[0];
            level.orbitCentre[1] = a[1];
            return true;
        // The arguments are eight x, y pairs, a[0] and a[1] up to a[14] and a[15]. The angles are
        // taken from the centre as it stands now, so kOpCameraReference has to run first; moving
        // the centre later does not recompute them.
        case kOpCameraSectors:
            // In the orbit camera's own angle: 0 on the +y side of the
            // centre, 1024 on the +x side.
            for (int32_t k = 0; k < kOrbitSectorCount; k++)
                level.orbitSectors[k] = orbitAngle(a[2 * k] - level.orbitCentre[0], a[2 * k + 1] - level.orbitCentre[1]);
            return true;
        case kOpCameraOrbit:
            level.orbitHeights[0] = a[0];
            level.orbitHeights[1] = a[1];
            level.orbitRadius = a[2];
            return true;
        case kOpFieldOfView: {
            // While an earlier change still has frames left, a new one is dropped, not queued.
            if (level.fovChanging && level.fovFrames > 0) return true;
            // Both angles must be nonzero, or the default is used. Layout mode 0 picks a[0];
            // another mode, or no game, picks a[1].
            const int32_t target = a[0] != 0 && a[1] != 0 ? (level.game && level.game->layoutMode == 0 ? a[0] : a[1])
                                                          : defaultFieldOfView(level.game);
            // No frames, or fewer, is a change in one frame.
            const int32_t frames = a[2] <= 0 ? 1 : a[2];
            // Measured from the previous target, so this has to precede the next line. From 400 to
            // 460 in 30 frames gives a step of 2.
            level.fovStep = (target - level.fovTarget) / frames;
            level.fovTarget = target;
            level.fovFrames = frames;
            level.fovChanging = 1;
            return true;
        }
        case kOpCameraBand:
            level.cameraBand = a[0];
            level.cameraLookAhead[0] = a[1];
            level.cameraLookAhead[1] = a[2];
            level.cameraAltChanged = 1;
            return true;
        case kOpCameraShake:
            level.shakeFrames = a[0];
            level.shakeAmplitude = a[1];
            return true;
        default: return false;
    }
}
