// The level's one camera driver: each tick it decides where the camera
// stands, where it looks and the field of view, in the default side view,
// the follow and orbit modes, the kill-move shots and the dying and
// tutorial shots; its record goes into the checkpoint.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

struct Level;
struct Hero;
struct SharedRuntime;
struct Game;
class MemoryStream;

// The CameraControllerRecord: the seven points, the two fields of view, the
// three kill-move words and the moving byte, little-endian.
constexpr int32_t kCameraControllerRecordSize = 105;

// CameraController::state.
enum CameraControllerState : int32_t {
    kCameraNormal = 0,
    kCameraDyingApproach = 2,
    kCameraDyingCircle = 3,
    kCameraTutorial = 4,
};

// Words of SharedRuntime::cameraTuning.
enum CameraTuningWord : int32_t {
    kTuneHeightLow = 0,     // h0: camera height above the followed point near height 0
    kTuneHeightHigh = 1,    // h1: reached 3200 units up
    kTuneDistanceLow = 2,   // u0: distance toward -y near height 0
    kTuneDistanceHigh = 3,  // u1: reached 3200 units up or down
    kTuneBand = 4,          // the default camera's x lead; plus 100 its dead zone
    kTuneLeadLeft = 5,      // lateral lead facing the -x half
    kTuneLeadRight = 6,     // lateral lead facing the +x half
    kTuneTargetLow = 7,     // a: target height above the hero at height 0
    kTuneTargetHigh = 8,    // b: target height offset reached 3200 units up or down
    kTuneLookUp = 9,        // y look-ahead while moving toward -y
    kTuneLookDown = 10,     // y look-ahead while moving toward +y
};

// The field of view ScriptOp 606 falls back on: 40 degrees in the portrait
// layout, else 30.
int32_t defaultFieldOfView(const Game* game);
// The orbit camera's angle of a point dx, dy away from its centre: 0 on
// the +y side, 1024 on the +x side (ScriptOp 604 gives its sectors so).
int32_t orbitAngle(int32_t dx, int32_t dy);

struct CameraController {
    explicit CameraController(Level* owner) : level(owner) {}

    // Snaps to the hero after he is made, or zeroes the points without one.
    void reset();
    // Jumps every point and the camera to the point, then one follow update.
    void snapTo(const Vec3& point);
    // Mode 1: trails a point led ahead of the hero.
    void followHero();
    // Mode 0: the side view; force settles it at once after a restore.
    void updateDefault(bool force);
    // Mode 2: the orbit around the level's centre.
    void updateMode2();
    // The kill-move shots: 1 when it drove the camera, else 0.
    int32_t updateKillMove();
    // The dying and tutorial shots, by the state word: 1.
    int32_t updateCinematic();
    void computeFollowTarget();
    void computeAltTarget();

    // The CameraControllerRecord: 1, or 0 when the stream has no room
    // (nothing is written).
    int32_t save(MemoryStream& stream) const;
    // 0, or -1 when the stream holds too few bytes (nothing changes). The
    // state word is not part of the record.
    int32_t load(MemoryStream& stream);

    Level* level = nullptr;  // not owned
    Vec3 cameraPoint{};
    Vec3 lookPoint{};
    // Moves toward the target point in bounded steps.
    Vec3 followPoint{};
    Vec3 targetPoint{};
    int32_t fieldOfView = 0;
    Vec3 desiredCameraPoint{};
    Vec3 desiredLookPoint{};
    int32_t desiredFieldOfView = 0;
    // Game time summed over the kill move, updates since its shot began, the shot.
    int32_t killMoveTime = 0;
    int32_t killMoveFrames = 0;
    int32_t killMoveShot = 0;
    int32_t state = kCameraNormal;
    uint8_t moving = 0;
    // Lateral offset, distance and height as they are added to the followed
    // point (the first two negated).
    Vec3 storedOffset{};

private:
    // The level's game's working record, or null.
    SharedRuntime* runtime() const;
    // The hero when the level, its camera and the shared runtime are there.
    Hero* readyHero() const;
    bool ready() const;
    void stepFieldOfView(SharedRuntime& runtime);
    void finishUpdate();
    void copyPairIfChanged(const int32_t pair[2], int32_t word);
    void leadPair(const Hero& hero, bool armed, int32_t& left, int32_t& right);
    void stepFollowPoint(int32_t stepX, int32_t stepY, int32_t stepZ);
    void heightAndDistance(const Hero& hero, bool armed, int32_t& height, int32_t& distance) const;
    int32_t lateralOffset(int32_t facing, int32_t left, int32_t right) const;
    int32_t targetHeight(const Hero& hero, int32_t base) const;
    void setDesiredPoints();
    void applyFieldOfView() const;
};
