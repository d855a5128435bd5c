/*
 * Steers the level's camera from the hero's position, facing and state. The ordinary modes share
 * one path: the field of view is stepped, a followed point and a stored offset give desired
 * points, the camera's own points ease toward these, and the result goes to the Camera's three
 * smoothed channels and its look point. The kill move and the cinematic states set the channels
 * themselves. Points, offset and counters persist between calls, so each update builds on the
 * last, and save and load carry them across a saved game. The updates need a level with a camera,
 * a runtime and a hero, and finishUpdate must close each ordinary one.
 */
#include "level/camera/CameraController.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/files/BoundedReader.h"
#include "core/files/BoundedWriter.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/GameSpeed.h"
#include "level/Level.h"

#include <algorithm>

namespace {

// Restored records and script words may hold anything: sums are taken in 64
// bits and wrap to 32 as they are stored.
inline int32_t wrap(int64_t v) { return static_cast<int32_t>(v); }

// Takes 64 bits because the difference of two 32-bit values may not fit in 32.
inline int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// x and y steps of the eight directions ((heading + 256) >> 9) & 7; heading
// 0 points toward -y, 1024 toward +x.
constexpr int32_t kEighthStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Read together with kEighthStepX at the same index: index 1 is (1, -1), a diagonal between -y and
// +x.
constexpr int32_t kEighthStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Adding 256 centres each eighth on its direction, and the mask wraps the turn: 1024 gives 1280
// and index 2, while 4000 gives 4256 and index 0.
inline int32_t eighth(int32_t heading) { return (((heading + 256) & 0xE00) >> 9); }


// The weapon is out, except on a wall (states 25 to 29) and in the fight
// walk and run (58, 80).
bool isArmed(const Hero& hero, int32_t animation) {
    const int32_t s = hero.state;
    // Animation 99 counts as armed even when the weapon isn't drawn; the state exclusions below
    // still win over it.
    if (!hero.isWeaponDrawn() && animation != 99) return false;
    return !((s >= 25 && s <= 29) || s == 58 || s == 80);
}

bool isIdle(const Hero& hero) {
    const int32_t s = hero.state;
    // With movedWithNode set he counts as moving even in a resting state, so the camera keeps
    // following.
    return (s == 0 || s == 39 || s == 109) && hero.movedWithNode == 0;
}

bool onTriangle(const Hero& hero) { return hero.groundRecord.kind == kHitTriangle; }

// The follow and orbit cameras recompute their offset while he moves on
// the ground, keeps his state, stands off the triangles or fights.
bool recomputesOffset(const Hero& hero, bool idle, bool armed) {
    // While state equals previousState this is true by itself; the other tests decide only when
    // the two differ.
    return (hero.onGroundByte && !idle) || hero.state == hero.previousState || !onTriangle(hero) ||
           (armed && hero.state != 39);
}

// The follow and orbit cameras move while he is not idle, keeps his state
// or stands on a triangle.
bool followIsActive(const Hero& hero, bool idle) {
    return !idle || hero.state == hero.previousState || onTriangle(hero);
}

// Moves v by step toward target, taking the target when the step reaches it.
void stepToward(int32_t& v, int32_t target, int64_t step) {
    const int64_t d = static_cast<int64_t>(target) - v;
    if (d == 0) return;
    // A step that would reach or pass the target lands on it, so the value can't swing around it:
    // from 100 toward 350 by 150 gives 250, then 350.
    if (magnitude(d) <= step)
        v = target;
    else
        v = wrap(static_cast<int64_t>(v) + (d > 0 ? step : -step));
}

// About a fifth of the way each call.
void ease(int32_t& v, int32_t desired) { v = wrap(v + ((static_cast<int64_t>(desired) - v) * 819 >> 12)); }

// The shift rounds down, so the single-value ease isn't symmetric: a gap of 5 from below gives 5 x
// 819 = 4095 and no step, while a gap of 1 from above gives -1 and lands exactly. A point may
// therefore rest up to 5 units short on an axis.
void ease(Vec3& v, const Vec3& desired) {
    ease(v.x, desired.x);
    ease(v.y, desired.y);
    ease(v.z, desired.z);
}

// A tenth of the way toward the target, as the shots blend their look point.
int32_t blend(int32_t v, int32_t target) {
    // Division truncates, so a positive value can stop short of its target: 91 toward 100 gives
    // 9190 / 100 = 91 again.
    return wrap((static_cast<int64_t>(v) * 90 + static_cast<int64_t>(target) * 10) / 100);
}

Vec3 blend(const Vec3& v, const Vec3& target) {
    return Vec3{blend(v.x, target.x), blend(v.y, target.y), blend(v.z, target.z)};
}

Vec3 offset(const Vec3& p, const Vec3& d) {
    return Vec3{wrap(static_cast<int64_t>(p.x) + d.x), wrap(static_cast<int64_t>(p.y) + d.y),
                wrap(static_cast<int64_t>(p.z) + d.z)};
}

// (lead x trig + 2048) >> 12, the rounded component of a turned lead.
int32_t turned(int32_t lead, int32_t trig) { return wrap((static_cast<int64_t>(lead) * trig + 2048) >> 12); }

// The lateral lead along the facing before any snapping: the left lead at
// 3072 (toward -x), the right one at 1024, fading to 0 toward 0 and 2048.
int32_t leadAlongFacing(int32_t facing, int32_t left, int32_t right) {
    const int64_t f = facing & 4095;
    // The factor is 1024 at the side directions and 0 at 0 and 2048. Facing 1536 with a right lead
    // of 200 gives (1024 - 512) x 200 / 1024 = 100. The left lead is expected to be negative, as
    // leadPair's -10 is.
    if (f > 2048) return wrap((1024 - magnitude(3072 - f)) * left / 1024);
    return wrap((1024 - magnitude(1024 - f)) * right / 1024);
}

// The hero's angle around the orbit centre mapped through the level's
// sectors: each quarter's start..end is spread over the whole quarter.
int32_t remapOrbitAngle(int32_t v, const int32_t sectors[8]) {
    // atan2Fixed answers 4096 for a hair below +x: the same direction as 0,
    // and no quarter of its own.
    const int32_t a = v & 4095;
    // Quarter 0 to 3. The sector bounds are compared with the whole angle, so they are absolute
    // angles, not offsets within the quarter.
    const int32_t n = a >> 10;
    const int64_t start = sectors[2 * n], end = sectors[2 * n + 1];
    if (a < start) return n * 1024;
    // The end of the last quarter is the full turn, answered as 0 so the result stays within 0 to
    // 4095.
    if (a >= end) return n == 3 ? 0 : (n + 1) * 1024;
    // Here start <= a < end, so the divisor is above 0. With bounds 200 and 800 in quarter 0,
    // angle 500 gives 300 x 1024 / 600 = 512, the middle of the quarter.
    return static_cast<int32_t>(n * 1024 + (a - start) * 1024 / (end - start));
}

// The kill move's three animations, (frames - 1) x 1024 each.
int64_t killMoveLength(const Hero& hero) {
    const Model* model = hero.animation ? hero.animation->model() : nullptr;
    // A length of 0 makes updateKillMove fall back to its single shot.
    if (!model) return 0;
    int64_t total = 0;
    for (int32_t id : {394, 39, 386}) {
        const int32_t n = model->frameCount(id);
        // An animation without frames adds nothing. Counts of 30, 20 and 10 give (29 + 19 + 9) x
        // 1024 = 58368.
        if (n > 0) total += static_cast<int64_t>(n - 1) * 1024;
    }
    return total;
}

// The game stands still: speed and its target 0.
void freezeGame(SharedRuntime& runtime) {
    runtime.timeStepTarget = 0;
    runtime.timeStep = 0;
    // Comes last so that it works from the zeroed speed.
    refreshAnimationStep(runtime);
}

// A linear glide that covers a tenth of the remaining way per step:
// setTarget's divisor 1024 / speed is 10 at speed 102.
void glideTenth(SmoothedValue& channel, int32_t goal) { channel.setTarget(goal, kSmoothLinear, 102); }

}  // namespace

int32_t defaultFieldOfView(const Game* game) { return game && game->layoutMode == 1 ? 40 : 30; }

SharedRuntime* CameraController::runtime() const { return level && level->game ? level->game->sharedRuntime : nullptr; }

// The arguments are swapped on purpose: updateMode2 pairs this angle with sin for x and cos for y.
// updateCinematic passes x first and pairs its angle with cos for x, so the two angles can't be
// exchanged.
int32_t orbitAngle(int32_t dx, int32_t dy) { return atan2Fixed(dy, dx); }

// The private steps such as leadPair and copyPairIfChanged use runtime() without a null check, so
// an entry point must pass this test, or readyHero, before calling them.
bool CameraController::ready() const { return level && level->camera && runtime(); }

Hero* CameraController::readyHero() const { return ready() ? level->hero : nullptr; }

void CameraController::stepFieldOfView(SharedRuntime& rt) {
    // With no change running, the target follows the current value. During one, fovFrames counts
    // down in finishUpdate: from 30 to 40 with step 3 and 3 frames the value goes 33, 36, 40, the
    // last set directly so rounding in the step doesn't remain.
    if (!level->fovChanging) {
        level->fovTarget = rt.fieldOfView;
        return;
    }
    // The last frame of a change lands on the target exactly.
    if (level->fovFrames == 1)
        rt.fieldOfView = level->fovTarget;
    else
        rt.fieldOfView = wrap(static_cast<int64_t>(rt.fieldOfView) + level->fovStep);
}

void CameraController::finishUpdate() {
    // The flags are cleared only here at the end, because several copyPairIfChanged calls in one
    // update depend on the same flag. The kill move and cinematic updates don't call this, so a
    // field-of-view change waits until an ordinary update runs again.
    level->cameraTuningChanged = 0;
    level->cameraAltChanged = 0;
    if (level->fovFrames > 0) level->fovFrames--;
    if (level->fovFrames == 0) level->fovChanging = 0;
}

void CameraController::copyPairIfChanged(const int32_t pair[2], int32_t word) {
    int32_t* tuning = runtime()->cameraTuning;
    // The word is the index of the first of two neighbouring tuning words. The flag is left set
    // for the pairs still to be copied in this update.
    if (!level->cameraTuningChanged) return;
    if (tuning[word] == pair[0] && tuning[word + 1] == pair[1]) return;
    tuning[word] = pair[0];
    tuning[word + 1] = pair[1];
}

void CameraController::leadPair(const Hero& hero, bool armed, int32_t& left, int32_t& right) {
    const int32_t* tuning = runtime()->cameraTuning;
    // In states 3 and 4 an armed hero gets the tuning's leads, but the level's new limits are
    // copied into the tuning only while he is unarmed.
    if (armed && hero.state != 3 && hero.state != 4) {
        left = -10;
        right = 10;
        return;
    }
    if (!armed) copyPairIfChanged(level->cameraLeadLimits, kTuneLeadLeft);
    left = tuning[kTuneLeadLeft];
    right = tuning[kTuneLeadRight];
}

void CameraController::stepFollowPoint(int32_t stepX, int32_t stepY, int32_t stepZ) {
    // Tested before the steps, so moving drops to 0 on the call after the point arrives.
    if (followPoint == targetPoint) {
        moving = 0;
        return;
    }
    // A step of 0 leaves that axis alone, which updateDefault uses for x because it moves x by its
    // own catch-up.
    if (stepX) stepToward(followPoint.x, targetPoint.x, stepX);
    if (stepY) stepToward(followPoint.y, targetPoint.y, stepY);
    if (stepZ) stepToward(followPoint.z, targetPoint.z, stepZ);
}

void CameraController::heightAndDistance(const Hero& hero, bool armed, int32_t& height, int32_t& distance) const {
    if (armed) {
        height = 250;
        distance = 900;
        return;
    }
    const int32_t* tuning = runtime()->cameraTuning;
    const int64_t h0 = tuning[kTuneHeightLow], h1 = tuning[kTuneHeightHigh];
    const int64_t u0 = tuning[kTuneDistanceLow], u1 = tuning[kTuneDistanceHigh];
    const int64_t z = hero.z;
    // Between -200 and 200 the low values normally stand. Above, the full z counts, not the part
    // over 200: with heights 300 and 500, z 1600 gives 300 + 1600 x 200 / 3200 = 400. Past 3200
    // the result goes on beyond the high value, as nothing caps it.
    if (z > 200) {
        height = wrap(h0 + z * (h1 - h0) / 3200);
        distance = wrap(u0 + z * (u1 - u0) / 3200);
    } else if ((hero.modeFlags & 2) && !hero.trapArea) {
        // Tested before the below-ground case, so these fixed values also hold at depths under
        // -200.
        height = 400;
        distance = 1000;
    } else if (z < -200) {
        // Below ground the height rises toward 1000, not toward h1.
        height = wrap(h0 + -z * (1000 - h0) / 3200);
        distance = wrap(u0 + -z * (u1 - u0) / 3200);
    } else {
        height = wrap(h0);
        distance = wrap(u0);
    }
}

int32_t CameraController::lateralOffset(int32_t facing, int32_t left, int32_t right) const {
    int32_t d = leadAlongFacing(facing, left, right);
    // A small offset snaps to half a lead on the side last used.
    const int32_t halfLeft = left / 2, halfRight = right / 2;
    // storedOffset.x is the negated lateral, so a value below 0 means the right side was used
    // last. With leads -200 and 200, facing 100 gives 19, which becomes 100 after the right side
    // and -100 otherwise. This keeps the camera from drifting through the middle when he faces
    // near 0 or 2048.
    if (d > 0 && d < halfRight)
        d = storedOffset.x < 0 ? halfRight : halfLeft;
    else if (d > halfLeft && d <= 0)
        d = storedOffset.x > 0 ? halfLeft : halfRight;
    return d;
}

int32_t CameraController::targetHeight(const Hero& hero, int32_t base) const {
    const int32_t* tuning = runtime()->cameraTuning;
    const int64_t a = tuning[kTuneTargetLow], b = tuning[kTuneTargetHigh];
    // The rise uses the hero's own z, not base, since computeAltTarget may pass a lowered base.
    // The sign flip below makes depth count like height: with tuning 100 and 260, z of 1600 or
    // -1600 both rise by 80, giving base + 180.
    int64_t rise = static_cast<int64_t>(hero.z) * (b - a) / 3200;
    if (hero.z < 0) rise = -rise;
    return wrap(base + a + rise);
}

void CameraController::setDesiredPoints() {
    // Uses followPoint and storedOffset as they stand, so a caller must bring both up to date
    // first.
    desiredCameraPoint = offset(followPoint, storedOffset);
    desiredLookPoint = Vec3{followPoint.x, wrap(static_cast<int64_t>(followPoint.y) + 1), followPoint.z};
}

void CameraController::applyFieldOfView() const {
    // The renderer takes the runtime's stepped value, not this class's eased fieldOfView.
    if (level->renderer) level->renderer->setFieldOfView(runtime()->fieldOfView);
}

void CameraController::reset() {
    if (!ready()) return;
    if (const Hero* hero = level->hero) {
        // Besides placing the points, this runs one whole follow update, which also counts as a
        // frame of a running field-of-view change.
        snapTo(Vec3{hero->x, hero->y, hero->z});
    } else {
        fieldOfView = desiredFieldOfView = runtime()->fieldOfView;
        cameraPoint = lookPoint = targetPoint = desiredCameraPoint = desiredLookPoint = Vec3{};
    }
    killMoveTime = killMoveFrames = killMoveShot = 0;
}

void CameraController::snapTo(const Vec3& point) {
    if (!ready()) return;
    fieldOfView = desiredFieldOfView = runtime()->fieldOfView;
    // Putting all points in one place removes the gap left from the old position, so the eases
    // don't sweep across the level.
    cameraPoint = lookPoint = followPoint = targetPoint = desiredCameraPoint = desiredLookPoint = point;
    // The channels must start at the point before followHero glides x from there.
    level->camera->setPosition(point.x, point.y, point.z);
    followHero();
}

void CameraController::computeFollowTarget() {
    Hero* hero = readyHero();
    if (!hero) return;
    const bool armed = isArmed(*hero, hero->currentAnimationId());
    const int32_t s = hero->state;
    // A hero at rest holds the point, unless he steers, fights or stands on the ground mesh.
    if (!moving && hero->onGroundByte && !level->aimFlag && isIdle(*hero) &&
        !(hero->padHeld || hero->isInFightMode() || onTriangle(*hero))) {
        // Equal points make the following stepFollowPoint leave the point alone and keep moving at
        // 0.
        targetPoint = followPoint;
        return;
    }
    int32_t diagonal = 200, straight = 200;
    if ((hero->modeFlags & 2) && !hero->trapArea) {
        diagonal = 140;
        straight = 150;
    }
    if (armed && s != 3 && s != 4) diagonal = straight = 0;
    // The diagonal value also drives y, so with an obstacle ahead only a heading along x alone
    // keeps a lead.
    if (hero->isObstacleAhead()) diagonal = 0;
    const int32_t dir = eighth(hero->targetHeading);
    const int32_t sx = kEighthStepX[dir], sy = kEighthStepY[dir];
    // Along x alone the lead is the straight one.
    const int32_t leadX = sy == 0 ? straight : diagonal;
    // Heading 1024 gives the step (1, 0) and a target 200 ahead in x; heading 512 gives (1, -1)
    // and 200 in both axes, or 140 in both with the shorter leads.
    targetPoint.x = wrap(static_cast<int64_t>(hero->x) + sx * leadX);
    targetPoint.y = wrap(static_cast<int64_t>(hero->y) + sy * diagonal);
    copyPairIfChanged(level->cameraTargetHeights, kTuneTargetLow);
    // The tuning copy above must come first, as targetHeight reads the words it fills.
    targetPoint.z = armed ? wrap(static_cast<int64_t>(hero->z) + 100) : targetHeight(*hero, hero->z);
}

void CameraController::computeAltTarget() {
    Hero* hero = readyHero();
    if (!hero) return;
    int32_t* tuning = runtime()->cameraTuning;
    // The flag is consumed here, not left to finishUpdate, because updateKillMove also calls this
    // method and doesn't reach finishUpdate.
    if (level->cameraAltChanged) {
        if (tuning[kTuneBand] != level->cameraBand || tuning[kTuneLookUp] != level->cameraLookAhead[0] ||
            tuning[kTuneLookDown] != level->cameraLookAhead[1]) {
            tuning[kTuneBand] = level->cameraBand;
            tuning[kTuneLookUp] = level->cameraLookAhead[0];
            tuning[kTuneLookDown] = level->cameraLookAhead[1];
        }
        level->cameraAltChanged = 0;
    }
    const int32_t s = hero->state;
    const int32_t z = hero->z;
    const int32_t animation = hero->currentAnimationId();
    const bool armed = isArmed(*hero, animation);
    // Hanging on a ledge for more than three frames lowers the target.
    int64_t base = z;
    if (s == 18 || s == 21) {
        hero->cameraDropFrames = wrap(static_cast<int64_t>(hero->cameraDropFrames) + 1);
        // The drop starts on the fourth call in a row in these states: 188 units, or 94 when he is
        // below 0. Any other state sets the count back to 0.
        if (hero->cameraDropFrames > 3) base = z < 0 ? z - 94LL : z - 188LL;
    } else {
        hero->cameraDropFrames = 0;
    }
    // There is no lead along x; updateDefault adds its own when it catches up.
    targetPoint.x = hero->x;
    int32_t up = tuning[kTuneLookUp], down = tuning[kTuneLookDown];
    if (armed) up = down = 0;
    // An obstacle removes only the lead toward -y; the one toward +y stays.
    if (hero->isObstacleAhead() && animation != 145) up = 0;
    const int32_t sy = kEighthStepY[eighth(hero->targetHeading)];
    const int32_t ahead = sy < 0 ? up : sy > 0 ? down : 0;
    targetPoint.y = wrap(static_cast<int64_t>(hero->y) + ahead);
    copyPairIfChanged(level->cameraTargetHeights, kTuneTargetLow);
    int32_t height = armed ? wrap(static_cast<int64_t>(z) + 100) : targetHeight(*hero, wrap(base));
    // In state 19 below ground the target is kept at least 188 above him, whatever the tuning
    // says.
    if (s == 19 && z < 0) height = wrap(std::max<int64_t>(height, static_cast<int64_t>(z) + 188));
    targetPoint.z = height;
}

void CameraController::followHero() {
    Hero* hero = readyHero();
    if (!hero) return;
    SharedRuntime& rt = *runtime();
    Camera& camera = *level->camera;
    const bool armed = isArmed(*hero, hero->currentAnimationId());
    const bool idle = isIdle(*hero);
    stepFieldOfView(rt);
    int32_t left = 0, right = 0;
    leadPair(*hero, armed, left, right);
    // Order matters from here: the target first, then the step toward it, and the desired points
    // only after the offset is known.
    computeFollowTarget();
    stepFollowPoint(150, 150, 150);
    copyPairIfChanged(level->cameraDistances, kTuneDistanceLow);
    copyPairIfChanged(level->cameraHeights, kTuneHeightLow);
    int32_t height = 0, distance = 0;
    heightAndDistance(*hero, armed, height, distance);
    // Must run before storedOffset is replaced, since it reads the old offset's side to choose the
    // snap.
    const int32_t lateral = lateralOffset(hero->facing, left, right);
    if (recomputesOffset(*hero, idle, armed))
        storedOffset = Vec3{wrap(-static_cast<int64_t>(lateral)), wrap(-static_cast<int64_t>(distance)), height};
    const bool active = followIsActive(*hero, idle);
    if (active) {
        // Overrides the stepped z, so an armed hero's height is followed without the limit of 150
        // per update.
        if (armed) followPoint.z = wrap(static_cast<int64_t>(hero->z) + 100);
        setDesiredPoints();
        desiredFieldOfView = rt.fieldOfView;
        ease(cameraPoint, desiredCameraPoint);
        ease(lookPoint, desiredLookPoint);
        ease(fieldOfView, desiredFieldOfView);
    }
    applyFieldOfView();
    if (active) {
        // x glides an eighth of the way per step; y and z jump.
        camera.x().setTarget(cameraPoint.x, kSmoothLinear, 128);
        camera.y().setTarget(cameraPoint.y, kSmoothImmediate, 0);
        camera.z().setTarget(cameraPoint.z, kSmoothImmediate, 0);
        camera.lookAt(lookPoint);
        camera.update();
    }
    // Also runs when the camera holds still, so the field-of-view countdown goes on and the change
    // flags don't linger.
    finishUpdate();
}

// The x axis is treated apart here: the camera holds its x while he moves within a band, then
// catches up at a growing speed, while y and z ease toward the followed point. With force, the
// waiting, band and obstacle tests are all overruled.
void CameraController::updateDefault(bool force) {
    Hero* hero = readyHero();
    if (!hero) return;
    SharedRuntime& rt = *runtime();
    Camera& camera = *level->camera;
    const int32_t s = hero->state;
    const int32_t animation = hero->currentAnimationId();
    const bool armed = isArmed(*hero, animation);
    stepFieldOfView(rt);

    const int32_t band = rt.cameraTuning[kTuneBand];
    const int32_t m = hero->targetHeading;
    // The two arcs reach 682 units, about 60 degrees, to either side of +x (1024) and -x (3072).
    // Headings closer to the y axis give no lead.
    int32_t lead = m >= 342 && m <= 1706 ? band : m >= 2390 && m <= 3754 ? wrap(-static_cast<int64_t>(band)) : 0;
    if (armed) {
        // The second counter then needn't build up, so the catch-up step starts near its full
        // size.
        hero->turnCounter = hero->turnTimer = kCatchUpFrames;
        lead = 0;
    }
    // The camera may only catch up where he could stand a quarter metre ahead along x.
    const int32_t sx = kEighthStepX[eighth(hero->facing)];
    const Vec3& p = hero->physPosition;
    // The probe lifts the position by 41943 / 65536, about 0.64 metres, and 0x4000 is the quarter
    // metre ahead. A facing along y alone has no x step and isn't probed.
    bool free = sx == 0 || hero->canStandAt(wrap(static_cast<int64_t>(p.x) + sx * 0x4000), p.y,
                                            wrap(static_cast<int64_t>(p.z) + 41943));
    // Not the same as isIdle: states 25 and 35 count as settled too, and animation 145 takes state
    // 0 out.
    bool settled = ((s == 0 && animation != 145) || s == 25 || s == 35 || s == 39 || s == 109) && !hero->movedWithNode;
    // With band 200, lead 200 and the hero at x 1000 the goal is 1200, so far holds when the look
    // point lies below 900 or above 1500.
    bool far = magnitude(static_cast<int64_t>(lookPoint.x) - hero->x - lead) > static_cast<int64_t>(band) + 100;
    if (far || animation == 145) free = true;
    bool catchUp = (!settled && hero->turnCounter > 6) || far;
    if (force) {
        hero->turnCounter = 7;
        catchUp = far = free = true;
        settled = false;
    } else if (far) {
        // Leaves the counter above 6, so the catch-up carries on after he is no longer far, as
        // long as he isn't settled.
        hero->turnCounter = 7;
    }
    if (catchUp) {
        const int64_t cap = s == 30 ? kClimbCatchUpFrames : kCatchUpFrames;
        // The counter sets the step size below, so the cap limits the catch-up speed, with its own
        // limit in state 30.
        hero->turnTimer = wrap(std::min<int64_t>(static_cast<int64_t>(hero->turnTimer) + 1, cap));
    }
    int32_t left = 0, right = 0;
    if (armed && s != 3 && s != 4) {
        left = -10;
        right = 10;
    }
    computeAltTarget();
    // Step 0 leaves x to the catch-up. In states 18, 20 and 21 the height follows at 40 per update
    // instead of 150.
    stepFollowPoint(0, 150, s == 18 || s == 20 || s == 21 ? 40 : 150);
    copyPairIfChanged(level->cameraDistances, kTuneDistanceLow);
    copyPairIfChanged(level->cameraHeights, kTuneHeightLow);
    int32_t height = 0, distance = 0;
    heightAndDistance(*hero, armed, height, distance);
    // Unarmed, both leads are 0, so the offset has no x part. Unlike the other modes this one
    // doesn't snap a small lead to one side.
    if ((hero->onGroundByte && !settled) || s == hero->previousState || (armed && s != 39))
        storedOffset = Vec3{wrap(-static_cast<int64_t>(leadAlongFacing(hero->facing, left, right))),
                            wrap(-static_cast<int64_t>(distance)), height};

    const bool keepsState = s == hero->previousState;
    if (!settled || far || keepsState || onTriangle(*hero)) {
        desiredFieldOfView = rt.fieldOfView;
        // Taking x from the camera itself makes the desired points keep the current x, so nothing
        // pulls the camera sideways until the catch-up moves it.
        followPoint.x = cameraPoint.x;
        if (armed) followPoint.z = wrap(static_cast<int64_t>(hero->z) + 100);
        setDesiredPoints();
        if (catchUp && free) {
            // The catch-up speeds up with the second counter.
            const int64_t c = hero->turnTimer;
            // The step is 62 units at c = 1, 25 + 80 = 105 at c = 10 and 100 + 100 = 200 at c =
            // 20.
            const int64_t step = c * c / 4 + 2 * (c + 30);
            const int32_t goal = wrap(static_cast<int64_t>(hero->x) + lead);
            stepToward(cameraPoint.x, goal, step);
            // The same goal and step for both points keeps the view from turning sideways once
            // they share an x.
            stepToward(lookPoint.x, goal, step);
            desiredCameraPoint.x = cameraPoint.x;
            desiredLookPoint.x = lookPoint.x;
        }
    }
    // Being far or forced concerns x; far alone doesn't ease y and z here.
    if (!settled || keepsState || onTriangle(*hero)) {
        ease(cameraPoint.y, desiredCameraPoint.y);
        ease(cameraPoint.z, desiredCameraPoint.z);
        ease(lookPoint.y, desiredLookPoint.y);
        ease(lookPoint.z, desiredLookPoint.z);
        ease(fieldOfView, desiredFieldOfView);
    }
    applyFieldOfView();
    camera.x().setTarget(cameraPoint.x, kSmoothImmediate, 0);
    if (!settled || catchUp || far || keepsState || onTriangle(*hero)) {
        camera.y().setTarget(cameraPoint.y, kSmoothImmediate, 0);
        camera.z().setTarget(cameraPoint.z, kSmoothImmediate, 0);
    }
    camera.lookAt(lookPoint);
    camera.update();
    finishUpdate();
    // Raised after the test, so a counter standing at 0 first passes "> 6" on the eighth call,
    // unless something else sets it.
    hero->turnCounter = wrap(static_cast<int64_t>(hero->turnCounter) + 1);
}

// Keeps the camera on the line from the orbit centre through the hero, orbitRadius beyond him.
// followPoint isn't stepped toward a target in this mode; the final x and y come from the angle,
// and the eased ones matter only while the ground position is held.
void CameraController::updateMode2() {
    Hero* hero = readyHero();
    if (!hero) return;
    SharedRuntime& rt = *runtime();
    Camera& camera = *level->camera;
    const int32_t animation = hero->currentAnimationId();
    const bool armed = isArmed(*hero, animation);
    const bool idle = isIdle(*hero);
    stepFieldOfView(rt);
    int32_t left = 0, right = 0;
    leadPair(*hero, armed, left, right);
    copyPairIfChanged(level->cameraDistances, kTuneDistanceLow);
    copyPairIfChanged(level->cameraHeights, kTuneHeightLow);
    const int32_t lateral = lateralOffset(hero->facing, left, right);
    if (recomputesOffset(*hero, idle, armed))
        storedOffset =
            Vec3{wrap(-static_cast<int64_t>(lateral)), wrap(-static_cast<int64_t>(rt.cameraTuning[kTuneDistanceLow])),
                 rt.cameraTuning[kTuneHeightLow]};
    const bool active = followIsActive(*hero, idle);
    if (active) {
        if (armed) followPoint.z = wrap(static_cast<int64_t>(hero->z) + 100);
        // The camera takes its height from orbitHeights[1] and the look point from
        // orbitHeights[0], both above the hero's z, so the z in storedOffset isn't used here.
        desiredCameraPoint = Vec3{wrap(static_cast<int64_t>(followPoint.x) + storedOffset.x),
                                  wrap(static_cast<int64_t>(followPoint.y) + storedOffset.y),
                                  wrap(static_cast<int64_t>(hero->z) + level->orbitHeights[1])};
        desiredLookPoint = Vec3{followPoint.x, wrap(static_cast<int64_t>(followPoint.y) + 1),
                                wrap(static_cast<int64_t>(hero->z) + level->orbitHeights[0])};
        desiredFieldOfView = rt.fieldOfView;
        ease(cameraPoint, desiredCameraPoint);
        ease(lookPoint.z, desiredLookPoint.z);
        ease(fieldOfView, desiredFieldOfView);
    }
    applyFieldOfView();
    // Animations 154 to 157 keep the camera's ground position.
    const bool holdsGround = animation >= 154 && animation <= 157;
    if (!holdsGround) {
        lookPoint.x = hero->x;
        lookPoint.y = hero->y;
    }
    const int32_t v = orbitAngle(wrap(static_cast<int64_t>(hero->x) - level->orbitCentre[0]),
                                 wrap(static_cast<int64_t>(hero->y) - level->orbitCentre[1]));
    // Turns the mapped angle by half a turn and negates it: 1024 gives 4096 - 3072 = 1024, and
    // 2048 gives 4096 rather than 0, so the range is 1 to 4096.
    hero->cameraHeadingOffset = 4096 - ((remapOrbitAngle(v, level->orbitSectors) + 2048) & 4095);
    if (!holdsGround) {
        const int64_t radius = level->orbitRadius;
        // Uses the raw angle, not the mapped one: the sectors change only the heading offset, not
        // where the camera stands.
        cameraPoint.x = wrap(hero->x + ((sinFixed(v) * radius) >> 12));
        cameraPoint.y = wrap(hero->y + ((cosFixed(v) * radius) >> 12));
    }
    // When inactive the channels keep their old targets, though the points above have been
    // updated.
    if (active) {
        if (!holdsGround) {
            camera.x().setTarget(cameraPoint.x, kSmoothImmediate, 0);
            camera.y().setTarget(cameraPoint.y, kSmoothImmediate, 0);
        }
        camera.z().setTarget(cameraPoint.z, kSmoothImmediate, 0);
        camera.lookAt(lookPoint);
        camera.update();
    }
    finishUpdate();
}

// Answers 1 when it has driven the camera for this update and 0 when it has not.
int32_t CameraController::updateKillMove() {
    Hero* hero = readyHero();
    if (!hero) return 0;
    const int32_t animation = hero->currentAnimationId();
    if (animation == 439) {
        // Animation 439 rewinds the sequence, so the next kill move begins with its first shot and
        // a fresh freeze.
        killMoveTime = killMoveFrames = killMoveShot = 0;
        return 0;
    }
    if (animation != 39 && animation != 386 && animation != 394) return 0;
    SharedRuntime& rt = *runtime();
    Camera& camera = *level->camera;
    // Each shot holds the game still for a few updates, then runs at half speed.
    if (killMoveFrames < kKillMoveStillUpdates) {
        freezeGame(rt);
        killMoveFrames++;
        // Must follow freezeGame, which would otherwise set the speed back to 0 on this last still
        // update.
        if (killMoveFrames == kKillMoveStillUpdates) level->setGameSpeed(kSlowMotionPercent, true);
    }
    // A time step of 0 adds nothing, so the sequence waits while the game is frozen.
    killMoveTime = wrap(static_cast<int64_t>(killMoveTime) + rt.timeStep);
    // The shots spread evenly over the three animations and over half a
    // turn; a kill move shorter than two frames has the one shot from -x.
    const int64_t total = killMoveLength(*hero);
    int32_t shot = 0, angle = 0;
    const int64_t shots = std::min<int64_t>(total >> 10, kKillMoveShots);
    // Two shots or more mean a total of at least 2048, so this division and the one by shots - 1
    // are never by 0. With 5 shots and a total of 57344, time 30000 gives shot 2 and angle 2 x
    // 2048 / 4 = 1024. The inner minimum holds the last shot once the time runs past the end.
    if (shots >= 2) shot = wrap(std::min<int64_t>(shots * killMoveTime / total, shots - 1));
    if (shot != killMoveShot) {
        // Starts the freeze again on the next update, so each change of shot gets its own still
        // moment.
        killMoveFrames = 0;
        killMoveShot = shot;
    }
    if (shots >= 2) angle = wrap(static_cast<int64_t>(shot) * 2048 / (shots - 1));
    // The shot doesn't use the resulting targetPoint; the call keeps the target, tuning and
    // hanging counter current.
    computeAltTarget();
    const int64_t hx = hero->x, hy = hero->y, hz = hero->z;
    // Angle 0 places the camera 240 units toward -x, 1024 toward -y and 2048 toward +x, so the
    // shots go half way around him.
    camera.x().setTarget(wrap(hx + turned(-240, cosFixed(angle))), kSmoothEased, 50);
    camera.y().setTarget(wrap(hy + turned(-240, sinFixed(angle))), kSmoothEased, 50);
    camera.z().setTarget(wrap(hz + 200), kSmoothEased, 50);
    const Vec3 chest{hero->x, hero->y, wrap(hz + 50)};
    // Later shots aim at the chest at once; the first glides there from the look point the
    // previous camera left.
    if (killMoveShot > 0) {
        camera.lookAtXYZ(chest.x, chest.y, chest.z);
    } else {
        lookPoint = blend(lookPoint, chest);
        camera.lookAt(lookPoint);
    }
    camera.update();
    return 1;
}

// Answers 1 in all cases, even without a hero.
int32_t CameraController::updateCinematic() {
    Hero* hero = readyHero();
    if (!hero) return 1;
    SharedRuntime& rt = *runtime();
    Camera& camera = *level->camera;
    const int32_t f = hero->facing;
    const int64_t hx = hero->x, hy = hero->y, hz = hero->z;
    Vec3 focus{};
    int32_t radius = 0, height = 0;
    if (hero->state == 104) {
        // Failed: the game stands still and the camera looks at tag 0 of his pose.
        freezeGame(rt);
        Vec3 tag{};
        if (AnimationPlayer* player = hero->animation) {
            player->computePose();
            BoneMatrix m{};
            player->tagLocalMatrix(m, 0, 0, 8);
            tag = Vec3{m.m[9] >> 8, m.m[10] >> 8, m.m[11] >> 8};
        }
        const int64_t c = cosFixed(f), s = sinFixed(f);
        // The tag is relative to the hero, so it is turned by his facing before his position is
        // added; 2048 rounds the 12-bit shift.
        focus = Vec3{wrap(hx + ((c * tag.x - s * tag.y + 2048) >> 12)),
                     wrap(hy + ((s * tag.x + c * tag.y + 2048) >> 12)), wrap(hz + tag.z)};
        radius = 340;
        height = wrap(static_cast<int64_t>(tag.z) + 100);
    } else {
        focus = Vec3{wrap(hx + turned(-60, sinFixed(f))), wrap(hy + turned(60, cosFixed(f))), wrap(hz + 20)};
        radius = 240;
        height = 200;
    }
    // The camera's bearing from the hero.
    const int32_t b = atan2Fixed(wrap(camera.x().current() - hx), wrap(camera.y().current() - hy));
    // The bearing is measured afresh from the camera's present place on each update, so the
    // approach heads for the near side of the circle instead of swinging around him.
    switch (state) {
    case kCameraDyingApproach: {
        const Vec3 goal{wrap(hx + turned(radius, cosFixed(b))), wrap(hy + turned(radius, sinFixed(b))),
                        wrap(hz + height)};
        glideTenth(camera.x(), goal.x);
        glideTenth(camera.y(), goal.y);
        glideTenth(camera.z(), goal.z);
        lookPoint = blend(lookPoint, focus);
        camera.lookAt(lookPoint);
        camera.update();
        // Arrived when every channel lies within 10 units of its goal.
        const Vec3 at = camera.position();
        if (magnitude(static_cast<int64_t>(at.x) - goal.x) < 10 &&
            magnitude(static_cast<int64_t>(at.y) - goal.y) < 10 && magnitude(static_cast<int64_t>(at.z) - goal.z) < 10)
            state = kCameraDyingCircle;
        break;
    }
    // A full turn of 4096 takes about 256 updates. Each step starts from the bearing just
    // measured, so no angle has to be stored.
    case kCameraDyingCircle:
        // 16 units of angle further around each tick.
        camera.setPosition(wrap(hx + turned(radius, cosFixed(b + 16))), wrap(hy + turned(radius, sinFixed(b + 16))),
                           wrap(hz + height));
        lookPoint = focus;
        camera.lookAtXYZ(focus.x, focus.y, focus.z);
        camera.update();
        break;
    // Uses its own distance, height and look point; the focus, radius and height worked out above
    // serve only the two other states.
    case kCameraTutorial: {
        glideTenth(camera.x(), wrap(hx + turned(640, cosFixed(b))));
        glideTenth(camera.y(), wrap(hy + turned(640, sinFixed(b))));
        glideTenth(camera.z(), wrap(hz + 400));
        const Vec3 chest{wrap(hx + turned(-60, sinFixed(f))), wrap(hy + turned(60, cosFixed(f))), wrap(hz + 90)};
        lookPoint = blend(lookPoint, chest);
        camera.lookAtXYZ(lookPoint.x, lookPoint.y, lookPoint.z);
        camera.update();
        break;
    }
    default:
        // Other states leave the camera alone, but a hero in state 104 has already frozen the game
        // above.
        break;
    }
    return 1;
}

int32_t CameraController::save(MemoryStream& stream) const {
    uint8_t record[kCameraControllerRecordSize];
    BoundedWriter w(record, sizeof record);
    // load reads the fields in this same order, so a change here needs the same change there.
    // Seven points of 12 bytes, five words and one byte make 105 bytes. The camera's state isn't
    // part of the record.
    for (const Vec3* p : {&cameraPoint, &lookPoint, &followPoint, &targetPoint, &desiredCameraPoint, &desiredLookPoint,
                          &storedOffset}) {
        w.i32(p->x);
        w.i32(p->y);
        w.i32(p->z);
    }
    w.i32(fieldOfView);
    w.i32(desiredFieldOfView);
    w.i32(killMoveTime);
    w.i32(killMoveFrames);
    w.i32(killMoveShot);
    w.u8(moving);
    // Answers 1 for success and 0 for failure, unlike load, which answers 0 and -1.
    return stream.write(record, kCameraControllerRecordSize) == 0 ? 1 : 0;
}

int32_t CameraController::load(MemoryStream& stream) {
    uint8_t record[kCameraControllerRecordSize];
    // The whole record is read before any field is touched, so a failed read leaves the controller
    // as it was.
    if (stream.read(record, kCameraControllerRecordSize) != 0) return -1;
    BoundedReader r(record, sizeof record);
    auto i32 = [&r] { return static_cast<int32_t>(r.u32()); };
    for (Vec3* p : {&cameraPoint, &lookPoint, &followPoint, &targetPoint, &desiredCameraPoint, &desiredLookPoint,
                    &storedOffset}) {
        p->x = i32();
        p->y = i32();
        p->z = i32();
    }
    fieldOfView = i32();
    desiredFieldOfView = i32();
    killMoveTime = i32();
    killMoveFrames = i32();
    killMoveShot = i32();
    // Any nonzero byte becomes 1, so moving holds 0 or 1 whatever the record says.
    moving = r.u8() != 0 ? 1 : 0;
    return 0;
}
