// What the level offers the fights: the aiming state, the test of a flying
// segment against the characters' bodies and the hand-out of the level's
// weapon trails.
#include "characters/hero/Hero.h"
#include "graphics/effects/TrailEffect.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionMath.h"

namespace {

// The ranged weapon, and the animation that lets go of a locked target.
constexpr uint8_t kRangedWeapon = 1;
constexpr int32_t kReleaseAnimation = 161;
// Half widths of a body, 0.25 m and 0.35 m, and its height, 1.8 m (16.16).
constexpr int32_t kBodyHalfWidth = 0x4000;
constexpr int32_t kWideHalfWidth = 0x5999;
constexpr int32_t kBodyHeight = 0x1CCCC;

}  // namespace

void Level::updateAimState() {
    aimFlag = hero && hero->weapon == kRangedWeapon ? 1 : 0;
    if (!aimFlag || (hero && hero->currentAnimationId() == kReleaseAnimation)) lockedTarget = nullptr;
}

Entity* Level::segmentHitsCharacter(const Vec3& p0, const Vec3& p1, int32_t list, Vec3& clip, int32_t wide) {
    if (list < 0 || list >= kEntityListCount || !lists[list]) return nullptr;
    const int32_t e = wide ? kWideHalfWidth : kBodyHalfWidth;
    Entity* hit = nullptr;
    for (int32_t i = 0; i < listCounts[list]; i++) {
        Entity* entity = lists[list][i];
        if (!entity || !entity->isLive()) continue;
        const int32_t x = worldToFixed(entity->x), y = worldToFixed(entity->y), z = worldToFixed(entity->z);
        CollisionBox box{};
        box.minX = x - e;
        box.maxX = x + e;
        box.minY = y - e;
        box.maxY = y + e;
        box.minZ = z;
        box.maxZ = z + kBodyHeight;
        if (clipSegmentToBox(p0, p1, box, clip)) hit = entity;
    }
    return hit;
}

TrailEffect* Level::takeTrail(int32_t heading, const Vec3& point, int32_t value) {
    for (TrailEffect* trail : trails) {
        if (!trail || trail->active) continue;
        trail->reset();
        trail->active = 1;
        trail->colourStyle = value;
        trail->setWidthFromAngle(heading);
        trail->addSegment(point.x, point.y, point.z);
        return trail;
    }
    return nullptr;
}
