// The character's throws, bow shots and grabs: the orders that start them,
// the ballistic lob of the pooled projectiles, the aim led on a moving
// hero, the knife in the hand and the grab within arm's reach. The release
// of each throw in the think is in NpcUpdate.cpp.
#include "actors/npc/Npc.h"

#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "graphics/FixedMath.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <cstdlib>

namespace {

constexpr int32_t kThrowAnimation = 93;
constexpr int32_t kAimAnimation = 169;
constexpr int32_t kRaiseBowAnimation = 160;
constexpr int32_t kLowerBowAnimation = 162;
constexpr int32_t kThrowAtTargetAnimation = 330;
constexpr int32_t kGrabAnimation = 347;
constexpr int32_t kAlertIcon = 1;
constexpr int32_t kAlertIconTicks = 15;

// The lobbed projectiles are the first spare group; the thrower keeps the
// group's last two for itself and takes the last into its hand.
constexpr int32_t kLobGroup = 0;
constexpr int32_t kLobbedCount = 10;
constexpr int32_t kHandTag = 1;
// Half the pull of 0.16 m a tick squared, under which a lob at 1 m a tick
// covers its distance.
constexpr int64_t kLobArc = 5242;
constexpr int32_t kOneMetre = 65536;
constexpr uint32_t kProjectileFlying = kEntityLive;

// The aim rises 120 above the target's feet; the special target's 140.
constexpr int32_t kAimRise = 120;
constexpr int32_t kSpecialAimRise = 140;

// Arm's reach of the grab, and how far the grabber turns to the hero.
constexpr int32_t kGrabBox = 120;
constexpr int64_t kGrabReachSquared = 120 * 120;
constexpr int32_t kGrabHeight = 50;
constexpr int32_t kFaceBox = 800;

// The hero's states that lead the aim, and the one a grab leaves alone.
bool heroMoving(int32_t s) {
    switch (s) {
        case 3:
        case 4:
        case 7:
        case 9:
        case 42:
        case 43:
        case 44:
        case 58:
        case 80: return true;
        default: return false;
    }
}

// Entry k of the lobbed group, or null when the list does not hold it.
Prop* lobbedProjectile(const Level& level, int32_t k) {
    const int64_t at = static_cast<int64_t>(level.spareProps[kLobGroup].first) + k;
    Entity** props = level.lists[kListProps];
    if (!props || k < 0 || k >= kLobbedCount || at < 0 || at >= level.listCounts[kListProps]) return nullptr;
    return static_cast<Prop*>(props[at]);
}

bool isFlying(const Prop* p) { return p && (p->flags & kProjectileFlying); }

// The level's characters are the ones the projectiles can lock on to.
Character* asCharacter(Entity* e) {
    return e && (e->listIndex == kListHero || e->listIndex == kListNpcs) ? static_cast<Character*>(e) : nullptr;
}

}  // namespace

void Npc::throwAt(Entity* target, const Vec3& point) { startShot(target, point, kThrowAnimation, kNpcThrow); }

void Npc::aimAt(Character* target, const Vec3& point) { startShot(target, point, kAimAnimation, kNpcArcherShoot); }

void Npc::startShot(Entity* target, const Vec3& point, int32_t animationId, int32_t shotState) {
    if (inScriptedWait()) return;
    shotReleased = 0;
    aimTarget = target;
    aimPoint = point;
    heading = headingTo(point.x, point.y) & 4095;
    setAnimation(animationId, kPlayLoopForward);
    state = shotState;
}

void Npc::startSearch() {
    if (flags & kEntityWatching) showOverheadIcon(kAlertIcon, kAlertIconTicks);
    setAnimation(kRaiseBowAnimation, kPlayLoopForward);
    state = kNpcArcherRaise;
}

void Npc::startLookout() {
    if (inScriptedWait()) return;
    setAnimation(kLowerBowAnimation, kPlayLoopForward);
    state = kNpcArcherLower;
}

Prop* Npc::lobProjectile(const Vec3& point) {
    if (!level) return nullptr;
    Prop* prop = nullptr;
    for (int32_t k = 0; k < kLobbedCount && !prop; k++) {
        Prop* p = lobbedProjectile(*level, k);
        if (p && !isFlying(p)) prop = p;
    }
    if (!prop) return nullptr;

    // From the hand, as the animation holds it now.
    Vec3 hand{};
    if (animation) animation->tagPosition(hand, 0, kHandTag, 8);
    prop->x = wrapAdd(x, hand.x >> 8);
    prop->y = wrapAdd(y, hand.y >> 8);
    prop->z = wrapAdd(z, hand.z >> 8);
    prop->physPosition = worldToFixed(Vec3{prop->x, prop->y, prop->z});

    const int64_t dx = static_cast<int64_t>(point.x) - prop->x, dy = static_cast<int64_t>(point.y) - prop->y;
    const int64_t d = isqrt64(squaredDistance(dx, dy));
    const int64_t metres = d * 65536 / 100;
    const int32_t h = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024) & 4095;
    prop->heading = h;
    int64_t vz = 0;
    if (metres != 0) {
        const int64_t rise = static_cast<int64_t>(worldToFixed(point.z)) - prop->physPosition.z;
        vz = rise * 65536 / metres + metres * kLobArc / 65536;
    }
    prop->velocity = Vec3{static_cast<int32_t>((int64_t{kOneMetre} * sinFixed(h)) >> 12),
                          static_cast<int32_t>((-int64_t{kOneMetre} * cosFixed(h)) >> 12), static_cast<int32_t>(vz)};
    prop->state = kPropInFlight;
    prop->brokenPart = level->random(0, 1000) > 499 ? 1 : 0;
    prop->flags |= kProjectileFlying;
    prop->owner = this;
    return prop;
}

void Npc::aimProjectile() {
    const Entity* target = aimTarget;
    if (!target) return;
    aimPoint = Vec3{target->x, target->y, wrapAdd(target->z, kAimRise)};
    const Hero* hero = level ? level->hero : nullptr;
    if (target == hero && heroMoving(hero->state)) {
        // Led by his velocity over the flight: a third of a tick a metre, and one more.
        const int64_t dx = static_cast<int64_t>(hero->x) - x, dy = static_cast<int64_t>(hero->y) - y;
        const int64_t dz = static_cast<int64_t>(hero->z) - z;
        const int64_t distance = isqrt64(squaredDistance(dx, dy, dz)) * 65536 / 100;
        const int64_t ticks = distance / 3 + 65536;
        const Vec3& p = hero->physPosition;
        // The led point wraps in 32 bits; so may the lead of a far flight,
        // whose product is taken modulo 2^64 (its low bits stay exact).
        const auto led = [&](int32_t at, int32_t v) {
            const uint64_t product = static_cast<uint64_t>(int64_t{v}) * static_cast<uint64_t>(ticks);
            return fixedToWorld(static_cast<int32_t>(at + (static_cast<int64_t>(product) >> 16)));
        };
        aimPoint = Vec3{led(p.x, hero->velocity[0]), led(p.y, hero->velocity[1]),
                        wrapAdd(led(p.z, hero->velocity[2]), kAimRise)};
    }
    heading = headingTo(aimPoint.x, aimPoint.y) & 4095;
}

void Npc::startThrowLoop() {
    if (state == kNpcThrowWait) return;
    setAnimation(kNpcStandAnimation, kPlayLoopForward);
    state = kNpcThrowWait;
    if (level) level->throwRequest = 1;
}

void Npc::throwAtSpecialTarget() {
    Entity* target = level ? level->throwTarget : nullptr;
    if (!target) return;
    level->lockedTarget = asCharacter(target);
    const int32_t bone = currentAnimationId() == kThrowAtTargetAnimation ? 1 : 2;
    const Vec3 aim{target->x, target->y, wrapAdd(target->z, kSpecialAimRise)};
    if (Prop* knife = launchProjectile(aim, kProjectileKnife, bone))
        knife->trail = level->takeTrail(heading, Vec3{knife->x, knife->y, knife->z}, 0);
}

int32_t Npc::throwAtTarget() {
    if (!level) return 0;
    const int32_t bone = currentAnimationId() == kThrowAtTargetAnimation ? 1 : 2;
    Prop* knife = launchProjectile(aimPoint, kProjectileKnife, bone);
    if (!knife) return 0;
    knife->trail = level->takeTrail(heading, Vec3{knife->x, knife->y, knife->z}, 0);
    return 1;
}

int32_t Npc::takeProjectile() {
    if (!level) return 0;
    Prop* first = lobbedProjectile(*level, kLobbedCount - 2);
    Prop* held = lobbedProjectile(*level, kLobbedCount - 1);
    if (!first || !held || isFlying(first) || isFlying(held)) return 0;
    faceHero();
    state = kNpcHoldProjectile;
    setAnimation(kThrowAnimation, kPlayLoopForward);
    velocity.x = velocity.y = 0;
    held->markByte = 1;
    held->flags |= kProjectileFlying;
    held->owner = this;
    held->x = x;
    held->y = y;
    held->z = z;
    held->physPosition = worldToFixed(Vec3{x, y, z});
    heldObject = held;
    heldBone = 1;
    return 1;
}

void Npc::tryGrabHero() {
    if (state != kNpcIdle && state != kNpcFacing) return;
    Hero* hero = level ? level->hero : nullptr;
    if (!hero) return;
    const int64_t dx = static_cast<int64_t>(hero->x) - x, dy = static_cast<int64_t>(hero->y) - y;
    const int64_t dz = static_cast<int64_t>(hero->z) - z;
    const bool close = std::llabs(dx) < kGrabBox && std::llabs(dy) < kGrabBox;
    if (close && std::llabs(dz) < kGrabHeight && hero->health > 0) {
        heading = headingTo(hero->x, hero->y) & 4095;
        if (squaredDistance(dx, dy) >= kGrabReachSquared) return;
        comboStep = 0;
        if (hero->state == HeroBarge) return;
        state = kNpcGrab;
        setAnimation(kGrabAnimation, kPlayLoopForward);
        opponent = hero;
        hero->opponent = this;
        return;
    }
    if (std::llabs(dx) < kFaceBox && std::llabs(dy) < kFaceBox) heading = headingTo(hero->x, hero->y) & 4095;
}
