// What an object asks of the level around it: the first object of a list
// inside a cylinder and an arc, the two blasts of bombs and fireballs, root
// motion and offsets turned by an angle, its placing item and its matrix.
#include "characters/Entity.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"

#include <initializer_list>

namespace {

// NpcState numbers of characters that lie dying or dead.
constexpr int32_t kFirstDownState = 13;
constexpr int32_t kLastDownState = 18;

// A bomb's blast: 3.19 m around, 2.83 m up and down.
constexpr int64_t kBlastRadius = 319;
constexpr int64_t kBlastHeight = 283;
// A fireball reaches 5.11 m; its height limit is 123863, the 1.89 m of
// 16.16 taken as world units, so every height passes.
constexpr int64_t kFireballRadius = 511;
constexpr int64_t kFireballHeight = 123863;
// The fireball's path: the rectangle around it that the line from the
// hero to a character must cross.
constexpr int32_t kPathHalfLength = 250;
constexpr int32_t kPathHalfWidth = 65;

constexpr int32_t kBlastDamage = 1000;
constexpr int32_t kKnockDownAnimation = 304;
constexpr int32_t kKnockedDownState = 109;
constexpr int32_t kKnockDownWait = 1212;

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Within the radius on both axes and in the circle, and within the height.
bool inCylinder(const Entity& centre, const Entity& other, int64_t radius, int64_t height) {
    const int64_t dx = static_cast<int64_t>(other.x) - centre.x, dy = static_cast<int64_t>(other.y) - centre.y;
    const int64_t dz = static_cast<int64_t>(other.z) - centre.z;
    return abs64(dz) <= height && abs64(dx) <= radius && abs64(dy) <= radius && squaredDistance(dx, dy) <= radius * radius;
}

bool breaksInBlast(int32_t classMask) { return classMask == 2 || classMask == 32 || classMask == 64 || classMask == 0x8000; }
// Heavy, strong, levelled, unique and special fighters stand the blasts.
bool standsBlasts(int32_t classMask) {
    return classMask == 16 || classMask == 32 || classMask == 64 || classMask == 128 || classMask == 1024;
}

bool liveAndIn(const Entity* e) { return e && (e->flags & kEntityLive) && !(e->flags & kEntityTakenOut); }

// Whether the line through a and b crosses the rectangle, both ends first
// tested against each side; 16.16 metres. A line parallel to an axis is
// tested on the other axis alone, so that no division is by zero.
bool lineCrossesRectangle(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t x0, int64_t x1, int64_t y0,
                          int64_t y1) {
    if ((ax < x0 && bx < x0) || (ax > x1 && bx > x1) || (ay < y0 && by < y0) || (ay > y1 && by > y1)) return false;
    if (ax >= x0 && ax <= x1 && ay >= y0 && ay <= y1) return true;
    if (ax == bx) return ax >= x0 && ax <= x1;
    if (ay == by) return ay >= y0 && ay <= y1;
    for (const int64_t y : {y0, y1}) {
        const int64_t cx = ax + (y - ay) * (bx - ax) / (by - ay);
        if (cx >= x0 && cx <= x1) return true;
    }
    for (const int64_t x : {x0, x1}) {
        const int64_t cy = ay + (x - ax) * (by - ay) / (bx - ax);
        if (cy >= y0 && cy <= y1) return true;
    }
    return false;
}

bool passesFilter(const Entity& e, int32_t filter) {
    switch (filter) {
        case kNearbyMarked: return e.markByte != 0;
        case kNearbyScriptMarked: return (e.flags & kEntityScriptMark) != 0;
        case kNearbyLookTaken: return (e.flags & kEntityLookTaken) != 0;
        case kNearbyAny: return true;
        default: return (filter & e.classMask) != 0;
    }
}

}  // namespace

Entity* Entity::findNearby(const Vec3& point, int32_t heading, int32_t list, int32_t filter, int32_t radius,
                           int32_t arc, int32_t height) {
    if (!level || list < 0 || list >= kEntityListCount || !level->lists[list]) return nullptr;
    Entity** entries = level->lists[list];
    const int64_t r = radius;
    for (int32_t i = 0; i < level->listCounts[list]; i++) {
        Entity* e = entries[i];
        if (e == this || !liveAndIn(e)) continue;
        if (list == kListNpcs && filter != kNearbyLookTaken) {
            const Npc* c = static_cast<const Npc*>(e);
            if (c->health <= 0 || (c->state >= kFirstDownState && c->state <= kLastDownState)) continue;
        }
        if (!passesFilter(*e, filter)) continue;
        const int64_t dx = static_cast<int64_t>(e->x) - point.x, dy = static_cast<int64_t>(e->y) - point.y;
        if (abs64(static_cast<int64_t>(e->z) - point.z) > height) continue;
        if (abs64(dx) > r || abs64(dy) > r || squaredDistance(dx, dy) > r * r) continue;
        if (arc < 2048) {
            int32_t d = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) - heading + 1024) & 4095;
            if (d > 2048) d -= 4096;
            d &= ~255;
            if (d < -arc || d > arc) continue;
        }
        return e;
    }
    return nullptr;
}

void Entity::applyAreaHit() {
    if (!level) return;
    Entity** props = level->lists[kListProps];
    for (int32_t i = 0; props && i < level->listCounts[kListProps]; i++) {
        Entity* e = props[i];
        if (!liveAndIn(e) || !breaksInBlast(e->classMask)) continue;
        if (inCylinder(*this, *e, kBlastRadius, kBlastHeight)) static_cast<Prop*>(e)->breakApart();
    }
    Entity** characters = level->lists[kListNpcs];
    for (int32_t i = 0; characters && i < level->listCounts[kListNpcs]; i++) {
        Entity* e = characters[i];
        if (!liveAndIn(e) || standsBlasts(e->classMask) || (e->flags & kEntityBlastImmune)) continue;
        if (!inCylinder(*this, *e, kBlastRadius, kBlastHeight)) continue;
        // The characters take a bomb's blast as a long-range hit (type 5).
        static_cast<Npc*>(e)->takeDamage(kBlastDamage, kDamageLongRange);
        if (level->alarm) level->alarm->timer = kAlarmTicks;
    }
}

void Entity::knockDownAlongPath() {
    // The hero as the only entry of list 0: the base asks nothing of him but his place.
    Entity* const* heroes = level ? level->lists[kListHero] : nullptr;
    const Entity* hero = heroes && level->listCounts[kListHero] > 0 ? heroes[0] : nullptr;
    Entity** characters = level ? level->lists[kListNpcs] : nullptr;
    if (!hero || !characters) return;
    const Vec3 from = worldToFixed(Vec3{hero->x, hero->y, hero->z});
    const int64_t x0 = worldToFixed(x - kPathHalfLength), x1 = worldToFixed(x + kPathHalfLength);
    const int64_t y0 = worldToFixed(y - kPathHalfWidth), y1 = worldToFixed(y + kPathHalfWidth);
    for (int32_t i = 0; i < level->listCounts[kListNpcs]; i++) {
        Npc* c = static_cast<Npc*>(characters[i]);
        if (!c || !inCylinder(*this, *c, kFireballRadius, kFireballHeight)) continue;
        if ((c->flags & kEntityBlastImmune) || standsBlasts(c->classMask)) continue;
        const Vec3 to = worldToFixed(Vec3{c->x, c->y, c->z});
        if (!lineCrossesRectangle(from.x, from.y, to.x, to.y, x0, x1, y0, y1)) continue;
        c->previousState = c->state;
        c->velocity = Vec3{};
        c->acceleration = Vec3{};
        c->setAnimation(kKnockDownAnimation, kPlayLoopForward);
        c->state = kKnockedDownState;
        c->waitTicks = 0;
        c->waitLength = kKnockDownWait;
    }
}

void Entity::rotateOffset(int32_t& outX, int32_t& outY, int32_t angle, int32_t x, int32_t y, int32_t scale) {
    const int64_t c = cosFixed(angle), n = sinFixed(angle);
    outX = static_cast<int32_t>(((x * c - y * n) * scale / 32) >> 16);
    outY = static_cast<int32_t>(((x * n + y * c) * scale / 32) >> 16);
}

void Entity::rootMotionOffset(int32_t& outX, int32_t& outY, int32_t angle, int32_t scale) const {
    rotateOffset(outX, outY, angle, rootTotal.x, rootTotal.y, scale);
}

bool Entity::isItemEnabled() const {
    const LevelData* data = level ? &level->levelData : nullptr;
    // An object placed from no item is always enabled.
    if (!data || !data->items || itemIndex < 0 || itemIndex >= data->itemCount) return true;
    return !(data->items[itemIndex].flags & kItemDisabled);
}

Matrix& Entity::buildWorldMatrix(Matrix& out) const {
    out = Matrix::identity();
    out.m[9] = toSixteenths(x);
    out.m[10] = toSixteenths(y);
    out.m[11] = toSixteenths(z);
    rotateMatrixZ(out, heading);
    return out;
}
