// The prop's flights (states 4 and 5): thrown and falling crates, the
// sliding objects and the projectiles, with what each breaks, sets off and
// hits on its way.
#include "actors/objects/Prop.h"

#include "actors/npc/Npc.h"
#include "actors/objects/ShootableTrap.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"

#include <cstdlib>

namespace {

// Also stands for 1.0 as the time factor when there is no level to ask for its game speed.
constexpr int32_t kOneMetre = 65536;
// Below -10 m a prop has fallen out of the level.
constexpr int32_t kOutOfLevel = -655360;
// About 0.3 m in 16.16. A falling crate whose height is closer than this to the ground counts as
// landed.
constexpr int32_t kRestingGap = 19660;
constexpr int32_t kFullTurn = 4096;
// What a thrown crate breaks and crushes on its way, and how near a falling
// crate must be to land on another.
constexpr int32_t kBreakReach = 96, kBreakHeight = 115;
constexpr int32_t kCrushClasses = 0x45F;
// World units, a hundred to the metre, as are the other reaches and heights here.
constexpr int32_t kCrushReach = 100, kCrushHeight = 150;
constexpr int32_t kStackReach = 100, kStackHeight = 110;
constexpr int32_t kSlideBreakReach = 70, kSlideBreakHeight = 130;
// Projectile ranges, squared world units: 600, 2500 and 1300.
constexpr uint64_t kShortRange = 360000;
constexpr uint64_t kLongRange = 6250000;
constexpr uint64_t kBlastRange = 1690000;
// An arrow sets a trap off three times in four, when it is one an archer
// shot at what the hero carries (its mark 1).
constexpr int32_t kTrapChance = 750;
// Of 4096 to the full turn, so about 132 degrees.
constexpr int32_t kDeflectAngle = 1500;
constexpr SoundId kDeflectSound = 31;
constexpr int32_t kArrowDamage = -25, kArrowDamageHard = -12;
constexpr int32_t kLongRangeDamage = -3;
constexpr int32_t kKnifeDamage = 40, kUniqueKnifeDamage = 1000;
constexpr int32_t kKnifeNoise = 4;
constexpr int32_t kKnifeNoiseAhead = -50;

// Keeps the low 32 bits by way of unsigned, so a sum formed in 64 bits wraps instead of
// overflowing.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// 15/16 of a speed, rounded toward zero.
int32_t slowed(int32_t v) {
    // Shifting the magnitude lets a negative speed die out too: -1 becomes -(15 >> 4) = 0, where a
    // plain shift of -15 would give -1 for good. The flights wait for exactly zero before they
    // fall straight down.
    const int64_t w = v;
    return static_cast<int32_t>(w >= 0 ? (w * 15) >> 4 : -((-w * 15) >> 4));
}

// One step of the flight: v' = v + a dt, p' = p + v' dt + a dt^2 / 2, every
// product in 16.16.
struct Step {
    Vec3 p, v;
};
// The new speed, not the old one, moves the point. From rest under gravity with dt at 1.0, v' is
// -5242 and the point drops by 5242 + 2621 = 7863 in the first step.
Step integrate(const Vec3& p, const Vec3& v, const Vec3& a, int32_t dt) {
    const int64_t dt2 = (int64_t{dt} * dt) >> 16;
    const auto axis = [&](int32_t pc, int32_t vc, int32_t ac, int32_t& outP, int32_t& outV) {
        outV = wrap(vc + ((int64_t{ac} * dt) >> 16));
        // Its flight ends at the edge of the world, as every body's moves do.
        outP = heldInExtent(pc + ((int64_t{outV} * dt) >> 16) + ((int64_t{ac} * dt2) >> 16) / 2);
    };
    Step s{};
    axis(p.x, v.x, a.x, s.p.x, s.v.x);
    axis(p.y, v.y, a.y, s.p.y, s.v.y);
    axis(p.z, v.z, a.z, s.p.z, s.v.z);
    return s;
}

uint64_t squaredDistance(const Entity& a, int32_t bx, int32_t by, int32_t bz) {
    return squaredLength(wrapSub(a.x, bx), wrapSub(a.y, by), wrapSub(a.z, bz));
}

bool hasHorizontalSpeed(const Vec3& v) { return v.x != 0 || v.y != 0; }

// The hero blocks an arrow in the ranged stance when he faces it: his
// facing and its heading at least 1500 apart, across the wrap.
bool deflects(const Hero& hero, int32_t arrowHeading) {
    // Both angles are cut to one turn first. If one lies in the first quarter and the other in the
    // last, the smaller gets a turn added: facing 100 against heading 3900 compares 4196 with
    // 3900, 296 apart, and the arrow hits. Facing 0 against heading 2048 is blocked.
    if (hero.state != HeroRangedAim) return false;
    int32_t f = hero.facing & 4095, a = arrowHeading & 4095;
    if (f <= 1024 && a >= 3072) f += 4096;
    if (a <= 1024 && f >= 3072) a += 4096;
    return std::abs(f - a) >= kDeflectAngle;
}

}  // namespace

// Flies in two phases: while any horizontal speed is left the crate glides and slows, and after
// that it falls straight until it lands. Breaking and crushing are tested around the place it had
// before the step.
void Prop::updateThrown() {
    changed = 1;
    const Step next = integrate(physPosition, velocity, acceleration, level ? level->gameSpeedFactor() : kOneMetre);
    const Vec3 here{x, y, z};
    const int32_t props = level ? level->listCounts[kListProps] : 0;
    // Each break takes its prop out, so the search ends.
    for (int32_t k = 0; k < props; k++) {
        // The search starts anew each time because it returns one prop per call. The count of
        // props bounds the loop.
        Entity* e = findNearby(here, heading, kListProps, kPropJar | kPropSnake, kBreakReach, kFullTurn, kBreakHeight);
        if (!e) break;
        static_cast<Prop*>(e)->breakApart();
    }
    if (Entity* e = findNearby(here, heading, kListNpcs, kCrushClasses, kCrushReach, kFullTurn, kCrushHeight))
        static_cast<Npc*>(e)->takeDamage(0, kDamageCrushing);

    // Taken before flyTo overwrites it; the landing and out-of-level tests below use the height
    // the step began at.
    const int32_t oldZ = physPosition.z;
    if (hasHorizontalSpeed(next.v)) {
        if (canStandAt(next.p.x, next.p.y, next.p.z)) {
            flyTo(next.p, next.v);
            // The move has used the full speed; the slowed one counts from the next step on.
            velocity.x = slowed(next.v.x);
            velocity.y = slowed(next.v.y);
        } else {
            // Against an obstacle the crate keeps its place and its vertical speed for this step,
            // and the next step takes the falling branch.
            velocity.x = 0;
            velocity.y = 0;
        }
        return;
    }
    // The ground is looked up from a metre above the next point. Without a level it equals the old
    // height, so the gap is zero and the crate lands at once.
    const int32_t ground = level ? level->groundHeight(next.p.x, next.p.y, wrap(int64_t{next.p.z} + kOneMetre)) : oldZ;
    // With the old height at 65536 and the ground at 50000 the gap is 15536, under the resting
    // gap, so the crate lands. A next point that isn't free also ends the fall, whatever the gap.
    if (canStandAt(next.p.x, next.p.y, next.p.z) && std::llabs(int64_t{oldZ} - ground) >= kRestingGap) {
        if (oldZ < kOutOfLevel) leavePlay();
        else flyTo(next.p, next.v);
        return;
    }
    // It lands; below the level it has left play first and stays out.
    if (oldZ < kOutOfLevel) {
        leavePlay();
        return;
    }
    if ((classMask & kPropFallingCrate) && !(classMask & kPropCarriable) && level && level->lists[kListProps]) {
        for (int32_t k = 0; k < props; k++) {
            const Entity* e = level->lists[kListProps][k];
            if (!e || e == this || !e->isActive() || !(e->classMask & (kPropFallingCrate | kPropCarriable))) continue;
            if (e->z >= z || std::llabs(int64_t{e->z} - z) > kStackHeight || !e->isNear(here, kStackReach)) continue;
            // Lines up with the first crate found close below. Only x and y are taken over; the
            // height is left to the snap that follows.
            x = e->x;
            y = e->y;
            break;
        }
    }
    // The order matters: the box is formed from the snapped position, and only then put into the
    // world's list.
    snapToGround();
    updateCollisionBox();
    linkCollision();
    state = kPropIdle;
}

// Unlike a thrown crate, a sliding object doesn't come to rest in play: breaking something,
// setting off a trap or meeting an obstacle once its horizontal speed is gone ends it through
// stop().
void Prop::updateSliding() {
    changed = 1;
    const Step next = integrate(physPosition, velocity, acceleration, level ? level->gameSpeedFactor() : kOneMetre);
    const Vec3 here{x, y, z};
    if (Entity* e = findNearby(here, heading, kListProps, kPropBreakable, kSlideBreakReach, kFullTurn, kSlideBreakHeight)) {
        static_cast<Prop*>(e)->breakApart();
        stop();
        return;
    }
    if (ShootableTrap* trap = findTrapOnPath()) {
        trap->trigger();
        stop();
        return;
    }
    CollisionWorld* world = level ? level->collision : nullptr;
    CollisionHit hit{};
    const bool segmentHit = world && world->intersectSegment(physPosition, next.p, hit);
    // Asked even when the segment has hit. The last hit read below is the one this query leaves,
    // so no other collision query may come between them.
    const bool blocked = !canStandAt(next.p.x, next.p.y, next.p.z);
    if (world && (segmentHit || (blocked && world->lastHitKind == kHitBox))) {
        const CollisionBox* box = segmentHit ? (hit.kind == kHitBox ? hit.box : nullptr) : world->lastHitBox;
        Entity** props = level->lists[kListProps];
        // The world only knows the box, so the breakable that owns it is found by comparing
        // pointers. A hit on anything but a box leaves box null and skips the loop.
        for (int32_t k = 0; box && props && k < level->listCounts[kListProps]; k++) {
            Prop* p = static_cast<Prop*>(props[k]);
            if (!p || !p->isActive() || !(p->classMask & kPropBreakable) || p->collisionBox != box) continue;
            p->breakApart();
            stop();
            return;
        }
    }
    const int32_t oldZ = physPosition.z;
    const bool stopped = segmentHit || blocked;
    if (hasHorizontalSpeed(next.v)) {
        if (stopped || oldZ <= kOutOfLevel) {
            velocity.x = 0;
            velocity.y = 0;
        } else {
            flyTo(next.p, next.v);
            velocity.x = slowed(next.v.x);
            velocity.y = slowed(next.v.y);
        }
    } else if (stopped || oldZ < kOutOfLevel) {
        stop();
    } else {
        flyTo(next.p, next.v);
    }
}

void Prop::updateProjectile() {
    if (!level) return;
    Level& lv = *level;
    const bool blasts = (classMask & (kPropBomb | kPropFireball)) != 0;
    const bool arrow = (classMask & kPropArrow) != 0;
    const auto blast = [&] { lv.onBlast(this); };

    if (owner) {
        // Measured across only, from where the owner is now rather than from where he launched it.
        // The blast range is set last and so overrides the others.
        uint64_t range = kShortRange;
        if ((classMask & (kPropLongRange | kPropArrow)) || owner == lv.uniqueNpc) range = kLongRange;
        if (blasts) range = kBlastRange;
        if (squaredLength(wrapSub(x, owner->x), wrapSub(y, owner->y)) > range) {
            if (blasts) blast();
            stop();
            return;
        }
    }
    // Answers true when an arrow with mark 1 is in a trap's area, even if the chance fails and the
    // trap stays armed: the arrow ends either way.
    const auto trapShot = [&] {
        if (ShootableTrap* trap = arrow && markByte == 1 ? findTrapOnPath() : nullptr) {
            if (lv.random(0, 1000) < kTrapChance) trap->trigger();
            return true;
        }
        return false;
    };
    if (trapShot()) {
        stop();
        return;
    }

    const Step next = integrate(physPosition, velocity, acceleration, lv.gameSpeedFactor());
    const bool ownerIsNpc = owner && owner->listIndex == kListNpcs;
    const bool ownerUnique = owner && owner == lv.uniqueNpc;
    // Shots of the hero, of the unique character or of nobody can hit characters; those of any
    // other character go for the hero.
    const bool hitsNpcs = !ownerIsNpc || ownerUnique;
    // The character the hero aims at, as this step began.
    const Character* aimTarget = lv.lockedTarget;
    Entity* struck = nullptr;
    Vec3 clip = next.p;

    if (hitsNpcs && lv.lockedTarget && owner) {
        // Toward the aimed-at character only the characters count; past him he is hit.
        const Vec3 ahead{fixedToWorld(next.p.x), fixedToWorld(next.p.y), fixedToWorld(next.p.z)};
        const Character& target = *lv.lockedTarget;
        // With the target 500 units from the owner, a step ending at 480 tests the segment (230400
        // <= 250000), while one ending at 520 strikes the target outright.
        if (squaredDistance(*owner, ahead.x, ahead.y, ahead.z) <= squaredDistance(*owner, target.x, target.y, target.z)) {
            struck = lv.segmentHitsCharacter(physPosition, next.p, kListNpcs, clip, 0);
        } else {
            struck = lv.lockedTarget;
            // Cleared before the damage is dealt, which is why aimTarget was copied above.
            lv.lockedTarget = nullptr;
        }
    } else {
        CollisionHit hit{};
        const bool worldHit = lv.collision && lv.collision->intersectSegment(physPosition, next.p, hit);
        const bool blocked = !canStandAt(next.p.x, next.p.y, next.p.z);
        if (!worldHit && !blocked) {
            struck = lv.segmentHitsCharacter(physPosition, next.p, hitsNpcs ? kListNpcs : kListHero, clip, 0);
        } else if (blasts) {
            blast();
            stop();
            return;
        } else {
            // When only the standing test failed there is no hit point, so the step's end serves
            // as the wall.
            const Vec3 wall = worldHit ? Vec3{hit.x, hit.y, hit.z} : next.p;
            // A guard's arrow may meet the hero before the wall.
            if (arrow && ownerIsNpc && !ownerUnique) {
                clip = wall;
                struck = lv.segmentHitsCharacter(physPosition, wall, kListHero, clip, 0);
            }
            if (!struck) {
                // Moved to the wall first, so that the trap test that follows looks at the point
                // of impact.
                if (worldHit) flyTo(wall, velocity);
                trapShot();
                stop();
                return;
            }
        }
    }

    // A projectile passes through its own owner.
    if (struck && struck != owner) {
        if (blasts) {
            blast();
        } else if (struck == lv.hero) {
            Hero& hero = *lv.hero;
            const Progress* progress = gGame ? gGame->progress : nullptr;
            if (classMask & kPropLongRange) {
                hero.takeDamage(kLongRangeDamage, kDamageLongRange);
            } else if (arrow && deflects(hero, heading)) {
                hero.spawnHitEffectA();
                requestSound(kDeflectSound);
            } else {
                hero.takeDamage(progress && progress->difficulty == 2 ? kArrowDamageHard : kArrowDamage, kDamageArrow);
            }
        } else if (struck->listIndex == kListNpcs && !(struck->flags & kEntityBlastImmune)) {
            Npc& npc = *static_cast<Npc*>(struck);
            if (arrow) {
                // The damage is all the health the character has left.
                npc.takeDamage(npc.health, kDamageArrow);
                if (&npc == aimTarget || owner == lv.hero) npc.flags |= kEntityProjectileHit;
            } else if (classMask & kPropKnife) {
                npc.takeDamage(ownerUnique ? kUniqueKnifeDamage : kKnifeDamage, kDamageThrown);
                if (ownerUnique) npc.flags |= kEntityProjectileHit;
                int32_t ahead[2] = {0, kKnifeNoiseAhead};
                // Turned by the heading of the struck character, so the noise comes from 50 units
                // beside him and not from his own place.
                rotateVector2D(ahead, npc.heading);
                npc.emitNoise(kKnifeNoise, wrap(int64_t{npc.x} + ahead[0]), wrap(int64_t{npc.y} + ahead[1]), npc.z);
            }
        }
        stop();
    }
    flyTo(next.p, next.v);
}

// Keeps the 16.16 position and its world copy together. The own box isn't moved here, so a caller
// that needs it in place must call updateCollisionBox afterwards, as the landing does.
void Prop::flyTo(const Vec3& point, const Vec3& speed) {
    physPosition = point;
    velocity = speed;
    x = fixedToWorld(point.x);
    y = fixedToWorld(point.y);
    z = fixedToWorld(point.z);
}
