// The cutscene player's camera shots: moves, orbits, cuts, pans and holds
// between the camera's start point, the shot's camera point and its target.
#include "characters/Entity.h"
#include "graphics/Camera.h"
#include "graphics/FixedMath.h"
#include "level/Level.h"
#include "level/cutscene/CutscenePlayer.h"

#include <algorithm>
#include <cstdint>

namespace {

// The shot's first argument. A mode not listed here is done as soon as it starts.
enum ShotMode : int32_t { kShotMove = 1, kShotOrbit = 2, kShotCut = 3, kShotPan = 5, kShotHold = 6 };

// p x (L - n) + q x n over L, for a shot of L frames at frame n.
int32_t lerp(int32_t p, int32_t q, int32_t n, int32_t length) {
    // The products are 64-bit so that large coordinates do not overflow. From 100 to 200 at frame
    // 3 of 10 gives (700 + 600) / 10 = 130. The length must not be 0; pollCameraShot returns
    // before it calls this with n at or past the length.
    return static_cast<int32_t>((static_cast<int64_t>(p) * (length - n) + static_cast<int64_t>(q) * n) / length);
}

Vec3 lerp(const Vec3& p, const Vec3& q, int32_t n, int32_t length) {
    return Vec3{lerp(p.x, q.x, n, length), lerp(p.y, q.y, n, length), lerp(p.z, q.z, n, length)};
}

Vec3 offset(const Vec3& p, int32_t dx, int32_t dy, int32_t dz) { return Vec3{p.x + dx, p.y + dy, p.z + dz}; }

int64_t distance3d(const Vec3& a, const Vec3& b) {
    return isqrt64(squaredDistance(static_cast<int64_t>(b.x) - a.x, static_cast<int64_t>(b.y) - a.y,
                                   static_cast<int64_t>(b.z) - a.z));
}

int64_t distance2d(const Vec3& a, const Vec3& b) {
    return isqrt64(squaredDistance(static_cast<int64_t>(b.x) - a.x, static_cast<int64_t>(b.y) - a.y));
}

// The angle of the target seen from a point.
int32_t bearing(const Vec3& from, const Vec3& to) { return atan2Fixed(to.x - from.x, to.y - from.y); }

// The point at radius r and angle a around a centre (r x sin >> 12).
Vec3 around(const Vec3& centre, int32_t r, int32_t sinXAngle, int32_t sinYAngle, int32_t z) {
    // Sines are scaled by 4096, so radius 1000 with a sine of 2048 gives 500. Callers pass two
    // angles a quarter turn apart to get the cosine and the sine.
    return Vec3{centre.x + static_cast<int32_t>(static_cast<int64_t>(r) * sinFixed(sinXAngle) >> 12),
                centre.y + static_cast<int32_t>(static_cast<int64_t>(r) * sinFixed(sinYAngle) >> 12), z};
}

}  // namespace

int32_t CutscenePlayer::startCameraShot(int32_t i) {
    const CutsceneEvent& e = *playedEvent(i);
    const auto a = [&](int32_t k) { return argument(e, k); };
    Camera* camera = level->camera;
    startPoint = cameraPosition();
    // Taken before the target changes below, so it holds the previous shot's target. A move or a
    // hold replaces it when there is a camera.
    lookPoint = targetPoint;

    // Any other mode keeps the camera point of the shot before.
    const int32_t positionMode = a(8);
    switch (positionMode) {
        case 1: cameraPoint = offset(itemPoint(a(2), a(3)), a(4), a(5), a(6)); break;
        case 2: cameraPoint = Vec3{a(4), a(5), a(6)}; break;
        case 3: cameraPoint = offset(startPoint, a(4), a(5), a(6)); break;
        default: break;
    }
    switch (a(15)) {
        case 1: targetPoint = offset(itemPoint(a(9), a(10)), a(11), a(12), a(13)); break;
        case 2: targetPoint = Vec3{a(11), a(12), a(13)}; break;
        // Measured from the previous shot's target, so a run of such shots adds up.
        case 3: targetPoint = offset(targetPoint, a(11), a(12), a(13)); break;
        case 4:
            // Only the height offset applies to an actor; when no slot has the tag, the old target
            // stays.
            if (const Entity* actor = actorWithTag(a(14))) targetPoint = Vec3{actor->x, actor->y, actor->z + a(13)};
            break;
        default: break;
    }

    switch (a(0)) {
        case kShotMove:
        case kShotHold: {
            // The point as far along the line of sight as the target lies
            // from the shot's camera point.
            const int64_t d = distance3d(cameraPoint, targetPoint);
            const Vec3 at = cameraPosition();
            const int32_t* m = camera ? camera->view.m : nullptr;
            // The matrix entries are scaled by 4096: with d 2000 and m[2] 4096 the point lies 2000
            // below the camera in x. A move blends from this point, so the view starts turning
            // from where the camera looks now.
            if (m)
                lookPoint = Vec3{static_cast<int32_t>(at.x - d * m[2] / 4096), static_cast<int32_t>(at.y - d * m[5] / 4096),
                                 static_cast<int32_t>(at.z - d * m[8] / 4096)};
            if (a(0) == kShotHold) startAngle = 0;
            return 0;
        }
        case kShotOrbit: {
            // A radius past what 32 bits hold stops there.
            orbitRadius = static_cast<int32_t>(std::min<int64_t>(distance2d(startPoint, targetPoint), INT32_MAX));
            startAngle = bearing(startPoint, targetPoint);
            int32_t end = startAngle;
            bool endsAcross = true;
            switch (positionMode) {
                // The item gives only the direction to end at and the height; the radius stays the
                // one the camera starts with.
                case 1:
                    end = bearing(cameraPoint, targetPoint);
                    cameraPoint.z = itemPoint(a(2), a(3)).z;
                    break;
                // The camera point's own height, given with the point.
                case 2: end = a(7); break;
                case 3:
                    end = startAngle + a(7);
                    cameraPoint.z = startPoint.z + a(6);
                    break;
                default: endsAcross = false; break;
            }
            if (endsAcross) {
                // During the orbit only the height of this point is read, since the poll works out
                // x and y from the angles.
                const Vec3 across = around(targetPoint, orbitRadius, end + 1024, end, cameraPoint.z);
                cameraPoint = across;
            }
            const int32_t turn = end - startAngle;
            // Sets which way round to go. From 500 to 3500, way 1 ends at -596 (back by 1096), way
            // 2 stays at 3500 (on by 3000), way 3 takes the shorter, -596, and way 4 stays at
            // 3500. With no turn at all, way 4 makes a full circle and way 3 none. The result is
            // not wrapped to 0..4095, as that would lose the direction.
            switch (a(1)) {
                case 1:
                    if (end > startAngle) end -= 4096;
                    break;
                case 2:
                    if (end < startAngle) end += 4096;
                    break;
                case 3:
                    if (turn > 2048) end -= 4096;
                    else if (turn < -2048) end += 4096;
                    break;
                case 4:
                    if (turn >= 0 && turn < 2048) end += 4096;
                    else if (turn > -2048 && turn < 0) end -= 4096;
                    break;
                default: break;
            }
            endAngle = end;
            return e.frameLimit > 0 ? 0 : 1;
        }
        case kShotCut:
            // The camera jumps at the start; the polls then only count out the shot's frames.
            if (camera) {
                camera->setPosition(cameraPoint.x, cameraPoint.y, cameraPoint.z);
                camera->lookAt(targetPoint);
                camera->update();
            }
            return 0;
        case kShotPan: return e.frameLimit > 0 ? 0 : 1;
        default: return 1;
    }
}

int32_t CutscenePlayer::pollCameraShot(int32_t i) {
    CutsceneEvent& e = *mainEvent(i);
    const auto a = [&](int32_t k) { return argument(e, k); };
    e.counter++;
    const int32_t n = e.counter, length = e.frameLimit;
    // The last poll ends the shot without placing the camera, so a shot of 10 frames places it
    // nine times, from 1/10 to 9/10 of the way.
    if (n >= length) return 1;
    Camera* camera = level->camera;
    if (!camera) return 0;
    const bool followsActor = a(15) == 4;
    switch (a(0)) {
        case kShotMove: {
            const Vec3 p = lerp(startPoint, cameraPoint, n, length);
            camera->setPosition(p.x, p.y, p.z);
            camera->update();
            const Vec3 look = lerp(lookPoint, targetPoint, n, length);
            camera->lookAtXYZ(look.x, look.y, look.z);
            break;
        }
        case kShotOrbit: {
            const int32_t angle = lerp(startAngle, endAngle, n, length);
            const int32_t height = lerp(startPoint.z, cameraPoint.z, n, length);
            if (followsActor)
                if (const Entity* actor = actorWithTag(a(14))) targetPoint = Vec3{actor->x, actor->y, actor->z + a(13)};
            // The start angle points from the camera to the target, so the camera goes on the
            // opposite side: these two angles give the negated cosine and sine. An actor that
            // moves takes the whole circle along.
            const Vec3 p = around(targetPoint, orbitRadius, angle - 1024, angle + 2048, height);
            camera->setPosition(p.x, p.y, p.z);
            camera->update();
            camera->lookAt(targetPoint);
            break;
        }
        case kShotPan: {
            const Vec3 p = lerp(startPoint, cameraPoint, n, length);
            camera->setPosition(p.x, p.y, p.z);
            camera->update();
            // Here a14 is a slot's place in the table, not its tag.
            const int32_t slot = a(14);
            if (followsActor && slot >= 0 && slot < actorCount && actors[slot].entity) {
                const Entity* actor = actors[slot].entity;
                targetPoint = Vec3{actor->x, actor->y, actor->z + a(13)};
            }
            camera->lookAtXYZ(targetPoint.x, targetPoint.y, targetPoint.z);
            break;
        }
        // Cuts and holds leave the camera alone until their frames are used up.
        default: return 0;
    }
    // The look was set after the update inside the case, so the camera is updated once more.
    camera->update();
    return 0;
}
