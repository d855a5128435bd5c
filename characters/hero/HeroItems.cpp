// The hero's items and what he carries: the knife that a throw animation
// lets go of, the bomb or fireball taken into the hand, thrown or placed,
// taking from a stash, objects in his hands, heavy objects he pushes and
// pulls, and the sliding objects he takes and throws.
#include "characters/hero/Hero.h"

#include "actors/objects/Prop.h"
#include "actors/objects/StaticObstacle.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

// The knife-throw animations of each family that may release a pending knife.
bool isKnifeThrowAnimation(int32_t state, int32_t animation) {
    auto any = [animation](std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) {
            if (id == animation) return true;
        }
        return false;
    };
    switch (state) {
        case 0: return any({215, 329, 330, 331});
        case 4:
        case 42:
        case 43:
        case 80: return any({216, 332, 333, 334});
        case 15: return any({382, 383, 122});
        default: return false;
    }
}

// The throw reaches its full 0.36 m a frame 5 m out and never falls under 0.16 m.
constexpr int32_t kFullThrowSpeed = 23591;
constexpr int32_t kLeastThrowSpeed = 10485;
constexpr int64_t kFullThrowReachSquared = 250000;
constexpr int64_t kNearThrowSquared = 2500;

// A carried object tossed from the hands leaves 0.12 m forward and 0.36 m up a frame.
constexpr int32_t kTossForward = 7864;
constexpr int32_t kTossUp = 23591;
// A heavy object set down over an edge goes this much further on (world units).
constexpr int32_t kOverEdgeStep = 40;

// A sliding object is thrown back 0.48 m a frame.
constexpr int32_t kSlideThrowBack = -31457;

// Taking from a stash: the message box with what he got closes after 19 frames.
constexpr int32_t kTakenText = 146;
constexpr int32_t kTakenMessageFrames = 19;

// Placing a fireball or a bomb: its fuse, and the limit of the level's
// countdown that the action prompt's ring shows.
constexpr int32_t kPlacedFireballFuse = 1;
constexpr int32_t kPlacedFireballCountdown = 130;

// The heavy object ends 129 units ahead of him once he has hold of it.
constexpr int32_t kHeavyHoldReach = 129;

// The spare groups of bombs and fireballs, and the four whose props the
// hero's throws use (bombs, fireballs and the two one-shot animations).
constexpr int32_t kBombGroup = 3;
constexpr int32_t kFireballGroup = 4;
constexpr int32_t kReservedGroups[] = {3, 4, 5, 6};
// The three sliding objects he can take from a stash.
constexpr int32_t kSlidingGroup = 7;

// Prop k of a spare group, or null when the level has none there.
Prop* spareProp(Level* level, int32_t group, int32_t k) {
    const SparePropGroup& g = level->spareProps[group];
    const int64_t at = static_cast<int64_t>(g.first) + k;
    if (k < 0 || k >= g.count || g.first < 0 || at >= level->listCounts[kListProps] || !level->lists[kListProps])
        return nullptr;
    return static_cast<Prop*>(level->lists[kListProps][at]);
}

Prop* firstSpareProp(Level* level, int32_t group) { return spareProp(level, group, 0); }

}  // namespace

// While none of the reserved spares is out, the spare of the selected
// item goes into his hand and the throw's state starts.
bool Hero::startItemThrow(int32_t throwState, int32_t animationId) {
    const bool bombs = weapon == 3, fireballs = weapon == 4;
    if (!level || (!bombs && !fireballs) || itemCounts[weapon] <= 0) return false;
    for (int32_t group : kReservedGroups) {
        const Prop* p = firstSpareProp(level, group);
        if (p && p->isLive()) return false;
    }
    Prop* spare = firstSpareProp(level, bombs ? kBombGroup : kFireballGroup);
    if (!spare) return false;
    setState(throwState);
    setAnimation(animationId, kPlayLoopForward);
    throwTarget = nullptr;
    velocity[0] = 0;
    velocity[1] = 0;
    spare->flags |= kEntityLive;
    spare->owner = this;
    carriedObject = spare;
    heldObject = spare;
    heldBone = 1;
    itemCounts[weapon]--;
    return true;
}

// A pending knife leaves the hand once the throw reaches its release frame.
void Hero::releasePendingKnife() {
    if (!knifeThrowRequest || !animation) return;
    if (knifeThrowStyle > (animation->time >> 10)) return;
    if (!isKnifeThrowAnimation(state, currentAnimationId())) return;
    throwKnife();
}

// The share of the full reach in 16.16 is taken in sixteenths of the
// squared distance, 64 bits wide: the distance itself may be far out.
int32_t Hero::itemThrowSpeed() const {
    if (!throwTarget) return kFullThrowSpeed;
    const int64_t dx = static_cast<int64_t>(throwTarget->x) - x, dy = static_cast<int64_t>(throwTarget->y) - y;
    const int64_t d2 = std::min(squaredDistance(dx, dy), kFullThrowReachSquared);
    const int64_t share = ((d2 - kNearThrowSquared) / 16) * 65536 / (kFullThrowReachSquared / 16);
    const int32_t speed = static_cast<int32_t>(kFullThrowSpeed * share >> 16);
    return std::max(speed, kLeastThrowSpeed);
}

namespace {

// Puts an object at a world point, its 16.16 copy following when it is a prop.
void placeObject(Entity& object, const Vec3& p) {
    if (Prop* prop = carriedProp(&object)) {
        prop->setPosition(p.x, p.y, p.z);
        return;
    }
    object.x = p.x;
    object.y = p.y;
    object.z = p.z;
}

}  // namespace

void Hero::tossCarriedObject() {
    if (carriedObject) {
        placeObject(*carriedObject, heldPoint(heldOffset()));
        carriedObject->heading = facing;
        if (Prop* prop = carriedProp(carriedObject)) {
            prop->velocity = Vec3{alongX(kTossForward, facing), alongY(kTossForward, facing), kTossUp};
            prop->state = kPropInFlight;
        }
    }
    carriedObject = nullptr;
    heldObject = nullptr;
}

void Hero::setDownHeavyObject() {
    if (carriedObject) {
        Vec3 p = heldPoint(heldOffset());
        carriedObject->heading = facing;
        Prop* prop = carriedProp(carriedObject);
        if (prop) {
            prop->velocity = Vec3{};
            prop->state = kPropSettle;
        }
        // The ground is looked for from 1.8 m above it.
        const Vec3 f = worldToFixed(p);
        if (level && level->groundHeight(f.x, f.y, f.z + kHeroHeight) < f.z) {
            p.x += alongX(kOverEdgeStep, facing);
            p.y += alongY(kOverEdgeStep, facing);
            if (prop) prop->state = kPropInFlight;
        }
        placeObject(*carriedObject, p);
    }
    carriedObject = nullptr;
    heldObject = nullptr;
}

namespace {

void backToStand(Hero& h) {
    h.playStandAnimation(1);
    h.setState(HeroStand);
}

// An animation played again each time it ends.
void loopWhenEnded(Hero& h, int32_t id) {
    if (h.animationEnded) h.setAnimation(id, kPlayLoopForward);
}

// What a stash of a kind fills: the item, how many one take gives, and the
// item's name in the message.
struct StashFill {
    int32_t kind, item, gain, text;
};
constexpr StashFill kStashFills[] = {
    {kPropBomb, kItemBombs, 1, 143},
    {kPropArrow, kItemArrows, 5, 141},
    {kPropKnife, kItemKnives, 5, 142},
    {kPropFireball, kItemFireballs, 1, 144},
};

// Takes from the stash once its animation runs: the count grows up to the
// full stock and the message box tells how many he got.
void takeFromStash(Hero& h) {
    Entity* carried = h.carriedObject;
    if (carried && carried->listIndex == kListStaticObstacles && h.animation && h.animation->time > 0) {
        StaticObstacle& stash = *static_cast<StaticObstacle*>(carried);
        for (const StashFill& fill : kStashFills) {
            if (stash.variant != fill.kind) continue;
            int32_t& count = h.itemCounts[fill.item];
            // A saved count may be anything: the room left is taken in 64 bits.
            const int32_t gained =
                static_cast<int32_t>(std::clamp<int64_t>(int64_t{kFullItemStock} - count, 0, fill.gain));
            count += gained;
            if (Level* lv = h.level) {
                // The texts come from the language pack: the buffer bounds them.
                std::snprintf(lv->messageBuffer, sizeof lv->messageBuffer, "%s %d %s", getText(kTakenText),
                              static_cast<int>(gained), getText(fill.text));
                lv->showMessage(-1, 0, 10, 0);
                lv->messageFrames = kTakenMessageFrames;
            }
            // A stash already empty stays so; -1 never runs out.
            if (stash.value > 0) stash.value--;
            break;
        }
        h.carriedObject = nullptr;
    }
    if (h.animationEnded) backToStand(h);
}

// After the throw or the placing he stands, or runs or walks on along
// his heading while the pad is held.
void moveOnAfterThrow(Hero& h) {
    if (!h.padHeld) {
        h.playStandAnimation(346);
        h.setState(HeroStand);
        return;
    }
    const bool steep = steepGround(h.onGroundByte, h.standingGround) != nullptr;
    const bool downhill = steep && h.isFacingDownhill(dir8X(h.facing), dir8Y(h.facing));
    int32_t speed = 0, animationId = 0, next = 0;
    if (!(h.modeFlags & kHeroWalkMode)) {
        speed = (!steep ? 20 : downhill ? 81 : 0) * h.speedFactor;
        animationId = !steep ? 5 : downhill ? 146 : 145;
        next = HeroRun;
    } else {
        speed = steep && !downhill ? 0 : 5 * h.speedFactor;
        animationId = steep ? (downhill ? 3 : 145) : (h.modeFlags & kHeroBlending) ? 210 : 3;
        next = HeroWalk;
    }
    setAlong(h, speed, h.facing);
    h.setAnimation(animationId, kPlayLoopForward);
    h.setState(next);
}

// At the end of the throw (110) or the placing (111) the bomb or fireball
// leaves his hand; without one in it he only stands.
void throwOrPlace(Hero& h) {
    if (!h.animationEnded) return;
    const int32_t item = h.weapon;
    Prop* prop = carriedProp(h.carriedObject);
    if ((item != kItemBombs && item != kItemFireballs) || !prop) {
        backToStand(h);
        return;
    }
    if (h.state == HeroThrowItem) {
        prop->timer = 0;
        h.releaseCarriedObject(-h.itemThrowSpeed(), kItemThrowLift, 0);
    } else {
        const bool fireball = item == kItemFireballs;
        prop->timer = fireball ? kPlacedFireballFuse : kBombFuse;
        if (h.level) {
            h.level->heroGaugeLimit = fireball ? kPlacedFireballCountdown : kBombFuse;
            h.level->heroGauge = 0;
        }
        h.releaseCarriedObject(0, 0, 1);
    }
    if (h.itemCounts[item] == 0) h.selectWeapon(kNoItem, 0);
    moveOnAfterThrow(h);
}

// Takes the carried object into his hands once the pick-up reaches his grip.
void takeIntoHands(Hero& h, int32_t frame) {
    const int32_t id = h.currentAnimationId();
    if (!h.heldObject && h.carriedObject && ((id == 125 && frame >= 4) || (id == 459 && frame >= 3))) {
        h.heldObject = h.carriedObject;
        h.heldBone = 1;
        h.secondBone = id == 125 ? 3 : 13;
    }
    if (frame == 9 && h.heldObject && !isSoundPlaying(8)) requestSound(8);
    if (!h.animationEnded) return;
    if (!h.carriedObject) {
        // Nothing was there to take: he stands.
        backToStand(h);
        return;
    }
    h.setAnimation(124, kPlayLoopForward);
    h.setState(HeroCarryStand);
    stopMoving(h);
}

// Lets the carried object fly from his hands along his heading at frame 3.6.
void throwFromHands(Hero& h, int32_t time) {
    if (time > 3700 && h.carriedObject) h.tossCarriedObject();
    if (!h.animationEnded) return;
    stopMoving(h);
    backToStand(h);
}

// Stepping up to the heavy object his body slides toward it by the hold
// distance; at the end he stands at its side holding it.
void takeHoldOfHeavy(Hero& h, int32_t frame) {
    if (!h.animationEnded) {
        if (frame >= 1) h.rootTotal.y += h.contextCountdown / 4 * 16;
        return;
    }
    stopMoving(h);
    h.contextCountdown = 0;
    Entity& object = *h.carriedObject;
    h.physPosition.x = worldToFixed(object.x - dir8X(h.facing) * kHeavyHoldReach);
    h.physPosition.y = worldToFixed(object.y - dir8Y(h.facing) * kHeavyHoldReach);
    if (!h.heldObject) {
        h.heldObject = &object;
        h.heldBone = 1;
        h.secondBone = 4;
    }
    h.setAnimation(274, kPlayLoopForward);
    h.setState(HeroHoldHeavy);
}

void letGoOfHeavy(Hero& h) {
    if (h.carriedObject) h.setDownHeavyObject();
    if (!h.animationEnded) return;
    moveByRootMotion(h);
    backToStand(h);
}

// Once his hands reach the stash he has the first sliding object that is
// not out; with all three out he takes none and stands at the end.
void takeSlidingObject(Hero& h, int32_t time) {
    if (time >= 3700 && !h.heldObject) {
        Prop* free = nullptr;
        for (int32_t k = 0; k < 3 && !free && h.level; k++) {
            Prop* p = spareProp(h.level, kSlidingGroup, k);
            if (p && !p->isLive()) free = p;
        }
        h.carriedObject = free;
        h.heldObject = free;
        if (free) {
            h.heldBone = 2;
            h.carryStartFrame = gGame ? gGame->frameCounter : 0;
        }
    }
    if (!h.animationEnded) return;
    if (!h.heldObject) {
        backToStand(h);
        return;
    }
    h.setAnimation(143, kPlayLoopForward);
    h.setState(HeroSlideCarryStand);
}

// Running with the sliding object: every mount lets it go.
void runWithSlidingObject(Hero& h) {
    if (tryObstacleMount(h)) {
        h.releaseCarriedObject(0, 0, 1);
        return;
    }
    if (!h.onGroundByte) return;
    if (h.modeFlags & kHeroWalkMode) {
        h.setAnimation(141, kPlayLoopForward);
        h.setState(HeroSlideCarryWalk);
    } else {
        loopWhenEnded(h, 142);
    }
}

// The states that need the object in his hands; a restored hero may have
// none, and then he stands once the animation ends.
bool needsCarriedObject(int32_t state) {
    switch (state) {
        case HeroCarryWalk:
        case HeroCarryStand:
        case HeroTakeHoldHeavy:
        case HeroPushHeavy:
        case HeroPullHeavy:
        case HeroHoldHeavy:
        case HeroSlideCarryWalk:
        case HeroSlideCarryStand:
        case HeroSlideCarryRun:
        case HeroAimThrow: return true;
        default: return false;
    }
}

}  // namespace

void Hero::updateCarryState() {
    if (needsCarriedObject(state) && !carriedObject) {
        if (animationEnded) backToStand(*this);
        return;
    }
    const int32_t time = animation ? animation->time : 0;
    switch (state) {
        case HeroPickUp: takeIntoHands(*this, time >> 10); break;
        case HeroCarryStand: loopWhenEnded(*this, 124); break;
        case HeroThrowCarried: throwFromHands(*this, time); break;
        case HeroTakeHoldHeavy: takeHoldOfHeavy(*this, time >> 10); break;
        case HeroPushHeavy: loopWhenEnded(*this, 128); break;
        case HeroPullHeavy: loopWhenEnded(*this, 300); break;
        case HeroHoldHeavy: loopWhenEnded(*this, 274); break;
        case HeroLetGoHeavy: letGoOfHeavy(*this); break;
        case HeroSlideCarryStand: loopWhenEnded(*this, 143); break;
        case HeroSlideCarryRun: runWithSlidingObject(*this); break;
        case HeroThrowSlide:
            if (time >= 4600 && carriedObject) releaseCarriedObject(kSlideThrowBack, kItemThrowLift, 0);
            if (animationEnded) backToStand(*this);
            break;
        case HeroAimThrow: loopWhenEnded(*this, 297); break;
        case HeroThrowItem:
        case HeroPlaceItem: throwOrPlace(*this); break;
        case HeroTakeItem: takeFromStash(*this); break;
        case HeroTakeSlide: takeSlidingObject(*this, time); break;
        default: break;
    }
}
