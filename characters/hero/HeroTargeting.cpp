// The hero's targeting and context actions: the per-frame scan for what the
// context button would act on, the button's actions (takedowns, the grab
// from behind, the hook, the search, the partner, the props and the loot),
// the release of what he carries and the random hint.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "actors/objects/StaticObstacle.h"
#include "actors/objects/TimedEntity.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "frontend/minigames/UncoverScreen.h"
#include "level/EntityList.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelItem.h"

#include <cstdlib>

namespace {

// The action prompt's icons.
constexpr int32_t kIconHook = 19;
constexpr int32_t kIconLockOn = 20;
constexpr int32_t kIconAction = 23;
constexpr int32_t kIconActionAlternate = 24;

// The target slots.
enum TargetSlot : int32_t {
    // The numbers are plain indices into targetSlots and give no precedence. The order of the
    // tests in scanTargets decides what wins: a takedown or kill move comes before the grab from
    // behind, although the grab has slot 0.
    kSlotFromBehind = 0,
    kSlotTakedown = 1,
    kSlotKillMove = 2,
    kSlotHookAnchor = 3,
    kSlotLockOn = 4,
    kSlotSearch = 5,
    kSlotPartner = 6,
    kSlotPickUp = 7,
    kSlotPush = 8,
    kSlotSmash = 9,
    kSlotLoot = 10,
    kSlotDead = 11,
};

// Reaches in world units and their squares.
constexpr int32_t kAnyDirection = 4096;
constexpr int32_t kHeightBand = 50;
constexpr int32_t kMarkedReach = 400;
// Distances are compared as squares, which saves a root: 150 x 150 = 22500. A reach and its square
// have to be changed together.
constexpr int64_t kTakedownReachSquared = 22500;  // 150
constexpr int64_t kTutorialLockOnSquared = 144400;  // 380
constexpr uint32_t kLockOnTutorial = 0x400;
constexpr int32_t kSearchReach = 150;
constexpr int32_t kPartnerReach = 130;
constexpr int32_t kStackReach = 40;
constexpr int32_t kStackStep = 100;
constexpr int32_t kPushBack = 129;
constexpr int32_t kPushAcross = 80;
constexpr int32_t kLootReach = 120;
constexpr int32_t kDeadReach = 150;
constexpr int32_t kStrikeReach = 150;
constexpr int64_t kStrikeReachSquared = 22500;
constexpr int32_t kStrikeHeight = 50;
constexpr int64_t kWitnessSquared = 90000;  // 300
constexpr int32_t kFromBehindDepth = 30;
constexpr int32_t kFromBehindReach = 170;
// 170 squared, the same reach as the box test that runs before it; the square cuts off the corners
// of the box.
constexpr int64_t kFromBehindSquared = 28900;
constexpr int64_t kFromBehindStart = 500000;
constexpr int32_t kFromBehindBehind = 40;
constexpr int32_t kPartnerDistanceShift = 6;  // 64 units from the sine table's 4096
constexpr int32_t kGrappleRise = 80;
// The hero's state of the grab from behind.
constexpr int32_t kGrabFromBehindState = 59;

// The hook's reach, 16.16 metres.
constexpr int32_t kHookBox = 251652;         // 3.84 m
constexpr int32_t kHookBelow = 131072;       // 2 m
constexpr int32_t kHookAbove = 786432;       // 12 m
constexpr int64_t kHookSquared = 3865156;    // 7.68 m, squared in 16.16

// The props smashed with a blow; the last with a blow of its own.
constexpr int32_t kPropSmashFrameKind = 0x80000;
constexpr int32_t kPropSmashKinds = kPropJar | 0x20 | kPropSmashFrameKind;
// Loot kinds and the items they restock; 16 is the slide's.
constexpr int32_t kLootSlide = 16;
constexpr int32_t kLootFullText = 145;
constexpr int32_t kLootFullFrames = 19;
// The hints, texts 58 to 67.
constexpr int32_t kFirstHintText = 58;
constexpr int32_t kHintCount = 10;
constexpr int32_t kHintFrames = 60;

// A character's reaction states the scan passes by.
bool isHeldOrDazed(int32_t s) { return s >= kNpcGrabbed && s <= kNpcRecovering; }

// The turn from one heading to another, -2048..2047.
int32_t signedTurn(int32_t d) {
    // The mask also brings negative differences into 0..4095, so callers subtract headings without
    // wrapping them first. From heading 4000 to 100 the difference -3900 becomes 196, a small turn
    // across zero; from 100 to 4000, 3900 becomes -196.
    d &= 4095;
    return d >= 2048 ? d - 4096 : d;
}

int32_t bearing(int64_t dx, int64_t dy) {
    // The added quarter turn brings the arctangent's angle to the headings used here, where 0
    // looks toward falling y and 1024 toward rising x, as the cases in isPushable show.
    return (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024) & 4095;
}

int32_t bearingTo(const Entity& from, const Entity& to) {
    // Widened before subtracting, so the difference of two far apart coordinates cannot overflow
    // 32 bits.
    return bearing(static_cast<int64_t>(to.x) - from.x, static_cast<int64_t>(to.y) - from.y);
}

Vec3 placeOf(const Entity& e) { return Vec3{e.x, e.y, e.z}; }

// The item number that a loot kind restocks, or -1.
int32_t lootItem(int32_t kind) {
    switch (kind) {
        case kPropKnife: return kItemKnives;
        case kPropArrow: return kItemArrows;
        case kPropBomb: return kItemBombs;
        case kPropFireball: return kItemFireballs;
        // startLooting tests for -1 before it indexes itemCounts, so a kind without an item ends
        // in the message that he carries all he can.
        default: return -1;
    }
}

}  // namespace

// A negative speed throws the object forward; the drop flag puts it down.
void Hero::releaseCarriedObject(int32_t speed, int32_t verticalSpeed, int32_t dropFlag) {
    // Both pointers are cleared at the end, so a second call for the same object stops here.
    if (!carriedObject) return;
    Entity& object = *carriedObject;
    const int32_t h = facing;
    const int64_t s = sinFixed(h), c = cosFixed(h);
    object.flags |= kEntityLive;
    object.heading = h;
    const Vec3 p = heldPoint(handPosition);
    object.x = p.x;
    object.y = p.y;
    object.z = p.z;
    // carriedObject can also be a loot stash, set by startLooting, which has no velocity or
    // physics of a prop. The list index has to be checked before the cast.
    if (object.listIndex == kListProps) {
        Prop& prop = static_cast<Prop&>(object);
        // Forward is (sin, -cos), so both signs are turned round here. Facing 1024 with a speed of
        // -100 gives an x velocity of -(-100) x 4096 / 4096 = 100, away from him. The product is
        // taken in 64 bits before the division.
        prop.velocity = Vec3{static_cast<int32_t>(-int64_t{speed} * s / 4096), static_cast<int32_t>(int64_t{speed} * c / 4096),
                             verticalSpeed};
        prop.state = !dropFlag ? 4 : (prop.classMask & 0x6000) ? 6 : 5;
        // The physics position is made from the world position, so this has to follow the move to
        // the hand; otherwise the prop would fly on from its old place.
        prop.physPosition = worldToFixed(Vec3{prop.x, prop.y, prop.z});
        prop.changed = 1;
    }
    carriedObject = nullptr;
    heldObject = nullptr;
}

// Turns to the target and starts the kill move in slow motion, or the
// takedown whose pair of animations the side he comes from picks. A
// scripted takedown of an item without a character does nothing.
void Hero::startTakedown(Character* target, int32_t killMove) {
    if (!target) return;
    velocity[0] = velocity[1] = velocity[2] = 0;
    acceleration[0] = acceleration[1] = 0;
    // The field holds whoever he is engaged with, here his victim.
    attacker = target;
    // Only facing and targetHeading turn to the victim. The field heading keeps its value, and the
    // choice of the animation pair below depends on that.
    facing = targetHeading = bearingTo(*this, *target);
    if (killMove) {
        setState(HeroKillMove);
        setAnimation(439, kPlayLoopForward);
        // The kill move returns before the code that kills: neither die nor setHealth is called on
        // this path.
        if (level) level->setGameSpeed(kSlowMotionPercent, false);
        return;
    }
    setState(HeroTakedown);
    static const int32_t kPairs[4][2] = {{63, 64}, {65, 66}, {337, 339}, {67, 68}};
    // The difference of the two headings is cut into quarters centred on the axes. Equal headings
    // give -1536 & 3072 = 2048, so q is 2, the pair 337 and 339 that grabFromBehind also uses;
    // opposite headings give 512 & 3072 = 0, the first pair.
    const int32_t q = ((heading - target->heading - 1536) & 3072) >> 10;
    // Only entries of the NPC list may be cast to Npc and play the second animation of the pair; a
    // character from another list just loses his health.
    if (target->listIndex == kListNpcs) static_cast<Npc*>(target)->die(kPairs[q][1]);
    target->setHealth(0);
    setAnimation(kPairs[q][0], kPlayLoopForward);
}

int32_t Hero::isInStrikeArc(const Vec3& point, const Vec3& origin, int32_t h, int32_t arc) const {
    const int64_t dx = static_cast<int64_t>(point.x) - origin.x, dy = static_cast<int64_t>(point.y) - origin.y;
    const int64_t dz = static_cast<int64_t>(point.z) - origin.z;
    // The box test comes first and keeps the offsets small. A point exactly 150 away is still
    // within reach.
    if (std::llabs(dx) > kStrikeReach || std::llabs(dy) > kStrikeReach || squaredDistance(dx, dy) > kStrikeReachSquared)
        return 0;
    if (std::llabs(dz) > kStrikeHeight) return 0;
    // An arc of half a turn to each side covers every bearing, so the angle need not be worked
    // out.
    if (arc >= 2048) return 1;
    const int32_t turn = signedTurn(bearing(dx, dy) - h);
    // The arc counts to each side and includes its edges: 512 allows 45 degrees left and right, 90
    // in all.
    return turn >= -arc && turn <= arc ? 1 : 0;
}

// A partner stands unwitnessed inside a hiding zone with nobody else near.
int32_t Hero::isTargetUnwitnessed(const Entity* target) const {
    if (!target || !level) return 0;
    const LevelData& data = level->levelData;
    bool hidden = false;
    for (int32_t i = 0; data.items && i < data.itemCount && !hidden; i++) {
        const LevelItem& item = data.items[i];
        if (item.type != 3 || !(item.flags & 0x4)) continue;
        const int64_t dx = static_cast<int64_t>(target->x) - item.x, dy = static_cast<int64_t>(target->y) - item.y;
        const int64_t r = item.size1;
        // Height plays no part, and the test is strict, so a zone of radius 0 hides nobody. The
        // loop stops at the first zone that holds the target.
        hidden = squaredDistance(dx, dy) < r * r;
    }
    if (!hidden) return 0;
    Entity** list = level->lists[kListNpcs];
    for (int32_t i = 0; list && i < level->listCounts[kListNpcs]; i++) {
        const Entity* other = list[i];
        // The target itself has to be skipped, or its distance of 0 would make it its own witness.
        // Whoever else is live in the NPC list counts, whatever his class or the way he looks.
        if (!other || other == target || !other->isLive()) continue;
        const int64_t dx = static_cast<int64_t>(other->x) - target->x, dy = static_cast<int64_t>(other->y) - target->y;
        if (squaredDistance(dx, dy) < kWitnessSquared) return 0;
    }
    return 1;
}

// The nearest guard close ahead who faces away from him and is not in a
// fight: slot 0.
int32_t Hero::findGuardAhead() {
    if (modeFlags & kHeroBlending) return 0;
    Entity** list = level ? level->lists[kListNpcs] : nullptr;
    Npc* best = nullptr;
    // Starts well above the 28900 of the reach test, so the first guard who passes the tests is
    // taken and later ones have to be strictly nearer.
    int64_t bestSquared = kFromBehindStart;
    for (int32_t i = 0; list && i < level->listCounts[kListNpcs]; i++) {
        Npc* c = static_cast<Npc*>(list[i]);
        if (!c || !c->isLive() || c->health <= 0) continue;
        if (isDeadOrDyingState(c->state) || isHeldOrDazed(c->state)) continue;
        if (c->flags & (kEntityTakenOut | kEntityInvulnerable)) continue;
        if (c->isInCombatMode()) continue;
        if (!(c->classMask & (kNpcSwordGuard | kNpcProvokableGuard)) && !(c->flags & kEntityPatrolMark)) continue;
        const int64_t dx = static_cast<int64_t>(c->x) - x, dy = static_cast<int64_t>(c->y) - y;
        const int64_t dz = static_cast<int64_t>(c->z) - z;
        if (std::llabs(dz) > kFromBehindDepth || std::llabs(dx) > kFromBehindReach || std::llabs(dy) > kFromBehindReach)
            continue;
        const int64_t squared = squaredDistance(dx, dy);
        if (squared > kFromBehindSquared || squared >= bestSquared) continue;
        // Bit 0x800 is set when the two headings differ by less than about a quarter turn, so both
        // look the same way. Equal headings give -1024, which is 3072 in the circle, and pass;
        // opposite ones give 1024 and are refused.
        if (!((facing - c->heading - 1024) & 0x800)) continue;
        // The heading test alone would also accept a guard standing behind the hero's back; this
        // one keeps to the half circle in front of him.
        if (std::abs(signedTurn(bearing(dx, dy) - facing)) > 1024) continue;
        best = c;
        bestSquared = squared;
    }
    if (!best) return 0;
    // The slot is written here and not by the caller, so scanTargets tests his state before it
    // calls this.
    targetSlots[kSlotFromBehind] = best;
    return 1;
}

// The nearest hook anchor ahead of him that is enabled and cooled down.
Entity* Hero::findUsableObject() {
    Entity** list = level ? level->lists[kListTimedEntities] : nullptr;
    const int32_t sx = dir8X(facing), sy = dir8Y(facing);
    const Vec3& p = physPosition;
    // The centre of the search box lies half a box ahead of him. Looking along an axis, the box
    // begins at his own place and ends 2 x 3.84 = 7.68 m away, which matches the limit in
    // kHookSquared.
    const int64_t aheadX = static_cast<int64_t>(p.x) + int64_t{sx} * kHookBox;
    const int64_t aheadY = static_cast<int64_t>(p.y) + int64_t{sy} * kHookBox;
    Entity* best = nullptr;
    // Starting the best distance at the limit makes one comparison do for both the reach and the
    // nearest anchor.
    int64_t bestSquared = kHookSquared;
    for (int32_t i = 0; list && i < level->listCounts[kListTimedEntities]; i++) {
        TimedEntity* anchor = static_cast<TimedEntity*>(list[i]);
        if (!anchor || !anchor->isItemEnabled() || anchor->timer > 0) continue;
        const Vec3& a = anchor->point;
        if (std::llabs(a.x - aheadX) > kHookBox || std::llabs(a.y - aheadY) > kHookBox) continue;
        const int64_t dx = static_cast<int64_t>(a.x) - p.x, dy = static_cast<int64_t>(a.y) - p.y;
        const int64_t dz = static_cast<int64_t>(a.z) - p.z;
        // The band is uneven: an anchor may hang up to 12 m above his feet but lie no more than 2
        // m below them.
        if (dz < -kHookBelow || dz > kHookAbove) continue;
        const int32_t turn = signedTurn(bearing(dx, dy) - facing);
        if (turn <= -512 || turn > 512) continue;
        // Squares of a few metres pass 32 bits in 16.16: summed in 64.
        const int64_t squared = squaredDistance(dx, dy, dz) >> 16;
        if (squared >= bestSquared) continue;
        best = anchor;
        bestSquared = squared;
    }
    return best;
}

// Throws the hook: at an anchor to pull or swing from, or at a character
// to pull himself to.
int32_t Hero::useHook() {
    // Cleared before any return, so a throw at an anchor, or no throw at all, leaves no character
    // from an earlier throw behind.
    grappleTarget = nullptr;
    if (modeFlags & kHeroBlending) return 0;
    const bool airborne = state == HeroJump || state == HeroFall || state == HeroBalance;
    // In the air he looks for a target at the moment of the throw; on the ground he takes what
    // scanTargets put into the slots. An anchor goes before a character in both cases.
    Entity* anchor = airborne ? findUsableObject() : targetSlots[kSlotHookAnchor];
    if (!anchor) {
        Entity* target = airborne ? findLockOnTarget() : targetSlots[kSlotLockOn];
        if (!target) return 0;
        grappleTarget = target;
        // The place is copied at the throw into an entity that belongs to the hero, raised by 80
        // units. ropeAnchor can keep pointing to it after this method returns, and later steps of
        // the target do not move it.
        grappleAnchor.x = target->x;
        grappleAnchor.y = target->y;
        grappleAnchor.z = target->z + kGrappleRise;
        grappleAnchor.point = worldToFixed(Vec3{grappleAnchor.x, grappleAnchor.y, grappleAnchor.z});
        anchor = &grappleAnchor;
    }
    // The comparison with grappleAnchor comes first, so script is read only from real anchors. A
    // script of -1 leads to the rope below; any other value, or a character, leads to the pull.
    if (anchor == &grappleAnchor || static_cast<TimedEntity*>(anchor)->script != -1) {
        ropeAnchor = anchor;
        // Standing, running and walking each have their own throw; in other states, such as a
        // jump, the current animation goes on.
        if (state == HeroStand || state == HeroFightStand) setAnimation(380, kPlayLoopForward);
        else if (state == HeroRun || state == HeroFightRun) setAnimation(442, kPlayLoopForward);
        else if (state == HeroWalk || state == HeroFightWalk) setAnimation(441, kPlayLoopForward);
        setState(HeroGrapple);
        return 1;
    }
    heldRope = grapplingRope;
    // The rope takes over his speed, so it has to be attached before the velocity is cleared.
    if (grapplingRope) grapplingRope->attachHook(this, anchor, heroSpeed(velocity));
    velocity[0] = velocity[1] = velocity[2] = 0;
    ropeActive = 1;
    setAnimation(130, kPlayLoopForward);
    setState(HeroOnRope);
    requestSound(30);
    return 1;
}

namespace {

// A heavy crate straight ahead on an axis he faces exactly, with the
// ground before it as high as his feet.
bool isPushable(Hero& h, const Prop& prop) {
    const Vec3 before = worldToFixed(Vec3{prop.x - dir8X(h.facing) * kPushBack, prop.y - dir8Y(h.facing) * kPushBack, h.z});
    // The point tested lies 129 units from the crate's centre on his side. With facing 1024 and a
    // crate at x 1000, that is x 871. If the ground there is lower than his feet, the crate cannot
    // be pushed.
    if (h.groundHeightAt(before.x, before.y, h.physPosition.z + kHeroHeight) < h.physPosition.z) return false;
    const int64_t dx = static_cast<int64_t>(prop.x) - h.x, dy = static_cast<int64_t>(prop.y) - h.y;
    // Only the four exact axis headings count, so a diagonal facing fails. The sign test puts the
    // crate in front of him, and its centre may lie at most 80 units to the side.
    switch (h.facing) {
        case 0: return dy < 0 && std::llabs(dx) <= kPushAcross;
        case 1024: return dx > 0 && std::llabs(dy) <= kPushAcross;
        case 2048: return dy > 0 && std::llabs(dx) <= kPushAcross;
        case 3072: return dx < 0 && std::llabs(dy) <= kPushAcross;
        default: return false;
    }
}

// The props of the scan in list order: the first to pick up, to push or to
// smash fills its slot.
bool scanProps(Hero& h) {
    Level* lv = h.level;
    Entity** list = lv->lists[kListProps];
    const Vec3 here = placeOf(h);
    for (int32_t i = 0; list && i < lv->listCounts[kListProps]; i++) {
        Prop* prop = static_cast<Prop*>(list[i]);
        if (!prop || !prop->isActive()) continue;
        const int32_t kind = prop->classMask;
        const Vec3 at = placeOf(*prop);
        // Crates are judged by heading and a 45 degree arc to each side, while smashing below uses
        // facing and about 60 degrees.
        if ((kind & (kPropFallingCrate | kPropCarriable)) && !h.targetSlots[kSlotPickUp] &&
            !h.targetSlots[kSlotPush] && prop->state == kPropIdle && h.isInStrikeArc(at, here, h.heading, 512)) {
            if (kind & kPropFallingCrate) {
                // The top of a stack of two; a taller stack is out of reach.
                const Vec3 above{at.x, at.y, at.z + kStackStep};
                Prop* top = static_cast<Prop*>(
                    prop->findNearby(above, 0, kListProps, kPropFallingCrate, kStackReach, kAnyDirection, kHeightBand));
                if (!top) top = prop;
                const Vec3 overTop{top->x, top->y, top->z + kStackStep};
                // With two crates at heights 0 and 100, the lower one finds the upper as its top,
                // and nothing lies at 200, so the upper is taken. With a third at 200 the lower is
                // passed over, and the others are beyond the 50 units of height that isInStrikeArc
                // allows from the ground.
                if (top->findNearby(overTop, 0, kListProps, kPropFallingCrate, kStackReach, kAnyDirection, kHeightBand))
                    continue;
                h.targetSlots[kSlotPickUp] = top;
                top->brokenPart = 1;
                top->setAnimation(0, kPlayLoopForward);
                return true;
            }
            if (isPushable(h, *prop)) {
                h.targetSlots[kSlotPush] = prop;
                prop->brokenPart = 1;
                prop->setAnimation(0, kPlayLoopForward);
                return true;
            }
            // A carriable prop in reach that cannot be pushed is not tried for smashing either.
            continue;
        }
        if ((kind & kPropSmashKinds) && !h.targetSlots[kSlotSmash] && h.isInStrikeArc(at, here, h.facing, 682)) {
            h.targetSlots[kSlotSmash] = prop;
            return true;
        }
    }
    return false;
}

// He grabs the guard from behind and stands 40 units behind him.
void grabFromBehind(Hero& h, Npc& guard) {
    h.attacker = &guard;
    h.setState(kGrabFromBehindState);
    h.setAnimation(337, kPlayLoopForward);
    guard.enterState(kNpcGrabbed, 339);
    const int32_t b = bearingTo(h, guard);
    // All three headings take the line from hero to guard, so the guard ends with his back to the
    // hero whatever way he looked before.
    h.facing = h.targetHeading = guard.heading = b;
    // At heading 0 forward is falling y, so +40 on y lies behind the guard; rotating by the shared
    // bearing carries that offset to the real direction.
    int32_t offset[2] = {0, kFromBehindBehind};
    rotateVector2D(offset, b);
    h.physPosition = worldToFixed(Vec3{guard.x + offset[0], guard.y + offset[1], guard.z});
}

// The partner turns the way the hero looks and stands 64 units ahead of him.
void startPartnerAction(Hero& h, Npc& partner) {
    h.attacker = &partner;
    // Both headings are saved before the next lines overwrite them, because the choice of
    // animations needs the way the two stood at first.
    const int32_t a = h.facing, b = partner.heading;
    const int32_t toPartner = bearingTo(h, partner);
    h.facing = h.targetHeading = partner.heading = toPartner;
    partner.x = h.x + (sinFixed(toPartner) >> kPartnerDistanceShift);
    partner.y = h.y - (cosFixed(toPartner) >> kPartnerDistanceShift);
    h.setState(HeroInterrogate);
    // The same quarter turn test as in findGuardAhead: set when the two looked roughly the same
    // way.
    const bool sameWay = ((a - b - 1024) & 0x800) != 0;
    h.setAnimation(sameWay ? 114 : 112, kPlayLoopForward);
    partner.setAnimation(sameWay ? 115 : 113, kPlayLoopForward);
    partner.state = kNpcPartnerAction;
}

// Lined up with the heavy crate, he takes hold of it; the countdown is the
// hold distance that taking hold walks off.
void takeHoldOfCrate(Hero& h, Prop& crate) {
    h.carriedObject = &crate;
    int64_t d = 0;
    // He is moved sideways onto the crate's centre line, in world and physics units alike, and d
    // is the distance left along the line he pushes. isPushable lets only these four headings
    // through, so one branch applies.
    if (h.facing == 0 || h.facing == 2048) {
        h.x = crate.x;
        h.physPosition.x = worldToFixed(h.x);
        d = std::llabs(static_cast<int64_t>(crate.y) - h.y);
    } else if (h.facing == 1024 || h.facing == 3072) {
        h.y = crate.y;
        h.physPosition.y = worldToFixed(h.y);
        d = std::llabs(static_cast<int64_t>(crate.x) - h.x);
    }
    h.setState(HeroTakeHoldHeavy);
    h.setAnimation(273, kPlayLoopForward);
    crate.unlinkCollision();
    // The farther he stands from the crate's centre, the shorter the countdown: at 100 units it
    // starts at kPushCountdown - 100.
    h.contextCountdown = static_cast<int32_t>(kPushCountdown - d);
    h.attacker = nullptr;
}

// He takes what the stash holds, or is told that he carries all he can.
void startLooting(Hero& h, StaticObstacle& stash) {
    h.heldObject = nullptr;
    h.carriedObject = &stash;
    h.facing = h.targetHeading = bearingTo(h, stash);
    h.attacker = nullptr;
    // Tested before the item lookup, because lootItem has no case for it and stock does not limit
    // it.
    if (stash.variant == kLootSlide) {
        h.setState(HeroTakeSlide);
        h.setAnimation(144, kPlayLoopForward);
        return;
    }
    const int32_t item = lootItem(stash.variant);
    if (item >= 0 && h.itemCounts[item] < kFullItemStock) {
        h.setState(HeroTakeItem);
        h.setAnimation(460, kPlayLoopForward);
        return;
    }
    if (!h.level) return;
    h.level->showMessage(kLootFullText, 0, 10, 0);
    h.level->messageFrames = kLootFullFrames;
}

}  // namespace

void Hero::scanTargets() {
    // Each scan starts from empty slots, even while blending, so no pointer from an earlier frame
    // survives. After that the first kind of target found fills its slot, asks for its icon and
    // ends the scan; the order of the blocks below is the precedence.
    for (Entity*& slot : targetSlots) slot = nullptr;
    if (modeFlags & kHeroBlending) return;
    Level* lv = level;
    if (!lv) return;
    const Vec3 here = placeOf(*this);

    if (Entity* marked = findNearby(here, heading, kListNpcs, kNearbyMarked, kMarkedReach, kAnyDirection, kHeightBand)) {
        const int64_t dx = static_cast<int64_t>(marked->x) - x, dy = static_cast<int64_t>(marked->y) - y;
        // Strictly nearer than 150 is a takedown, from there up to the reach of 400 a kill move.
        // Offsets of 90 and 120 give exactly 22500 and so a kill move.
        targetSlots[squaredDistance(dx, dy) < kTakedownReachSquared ? kSlotTakedown : kSlotKillMove] = marked;
        lv->requestActionPrompt(kIconAction);
        return;
    }
    const int32_t levelNumber = gGame ? gGame->currentLevel : 0;
    // Below level 2 the grab is offered from the fight stand alone; without a game the level
    // counts as 0. The state is tested first, since findGuardAhead fills the slot by itself.
    if (((levelNumber >= 2 && state == HeroStand) || state == HeroFightStand) && findGuardAhead()) {
        // Bit 4 of the counter changes every four counts, so the two icons take turns: counts 0 to
        // 3 show the alternate, 4 to 7 the plain one.
        const bool blink = gGame && (gGame->frameCounter & 4);
        lv->requestActionPrompt(blink ? kIconAction : kIconActionAlternate);
        return;
    }
    if (Entity* anchor = findUsableObject()) {
        targetSlots[kSlotHookAnchor] = anchor;
        lv->requestActionPrompt(kIconHook);
        return;
    }
    if (Npc* target = findLockOnTarget()) {
        targetSlots[kSlotLockOn] = target;
        const int64_t dx = static_cast<int64_t>(target->x) - x, dy = static_cast<int64_t>(target->y) - y;
        Progress* progress = gGame ? gGame->progress : nullptr;
        // The event is raised on each scan within 380 units until its bit is set in the progress.
        if (squaredDistance(dx, dy) < kTutorialLockOnSquared && progress && !(progress->tutorialBits & kLockOnTutorial))
            lv->raiseTutorialEvent(kLockOnTutorial);
        lv->requestActionPrompt(kIconLockOn);
        return;
    }
    if (state == HeroStand || state == HeroWalk || state == HeroRun) {
        Npc* c = static_cast<Npc*>(findNearby(here, heading, kListNpcs, kNearbyScriptMarked, kSearchReach, kAnyDirection, kHeightBand));
        if (c && c->state != kNpcScream && c->state != kNpcLookAround && !c->isInCombatMode()) {
            targetSlots[kSlotSearch] = c;
            lv->requestActionPrompt(kIconAction);
            return;
        }
    }
    // The cheaper search for a partner within 45 degrees to each side runs first; only if it finds
    // one are the zones and the other characters looked through.
    if (Entity* partner = findNearby(here, heading, kListNpcs, kNpcSecondCivilian, kPartnerReach, 512, kHeightBand);
        partner && isTargetUnwitnessed(partner)) {
        targetSlots[kSlotPartner] = partner;
        lv->requestActionPrompt(kIconAction);
        return;
    }
    if (scanProps(*this)) {
        lv->requestActionPrompt(kIconAction);
        return;
    }
    if (StaticObstacle* loot = static_cast<StaticObstacle*>(
            findNearby(here, heading, kListStaticObstacles, kNearbyAny, kLootReach, 512, kHeightBand));
        loot && (loot->value == -1 || loot->value > 0)) {
        targetSlots[kSlotLoot] = loot;
        lv->requestActionPrompt(kIconAction);
        return;
    }
    if (Npc* dead = static_cast<Npc*>(findNearby(here, heading, kListNpcs, kNearbyLookTaken, kDeadReach, kAnyDirection, kHeightBand));
        dead && dead->state == kNpcDeadWaiting) {
        targetSlots[kSlotDead] = dead;
        lv->requestActionPrompt(kIconAction);
    }
}

void Hero::contextAction() {
    if (modeFlags & kHeroBlending) return;
    Level* lv = level;
    // The branches act on the slots of the last scanTargets, each ending the method, so one press
    // does one thing.
    if (Entity* t = targetSlots[kSlotTakedown]) {
        startTakedown(static_cast<Character*>(t), 0);
        return;
    }
    if (Entity* t = targetSlots[kSlotKillMove]) {
        startTakedown(static_cast<Character*>(t), 1);
        return;
    }
    if (Entity* t = targetSlots[kSlotFromBehind]) {
        grabFromBehind(*this, *static_cast<Npc*>(t));
        return;
    }
    // Covers both the anchor slot and the lock-on slot, and in the air its own search. It returns
    // 0 when there is nothing to throw at, and the later slots get their turn.
    if (useHook()) return;
    if (Entity* t = targetSlots[kSlotSearch]) {
        attacker = t;
        if (lv) {
            lv->promptIconShown = -1;
            lv->promptBlinkCount = 5;
        }
        // A screen that cannot be had brings up the out-of-memory screen; nothing is pushed.
        if (Screen* search = gGame ? createZeroed<UncoverScreen>(gGame, static_cast<Npc*>(t), this, 1) : nullptr)
            gGame->screenStack.push(gGame, search);
        return;
    }
    if (Entity* t = targetSlots[kSlotPartner]) {
        startPartnerAction(*this, *static_cast<Npc*>(t));
        return;
    }
    if (Entity* t = targetSlots[kSlotPickUp]) {
        carriedObject = t;
        setState(HeroPickUp);
        static_cast<Prop*>(t)->unlinkCollision();
        attacker = nullptr;
        const Vec3 below{t->x, t->y, t->z - kStackStep};
        // A crate one step of 100 units below means that he lifts from the top of a stack, which
        // has its own animation.
        const bool onAnother = t->findNearby(below, 0, kListProps, kPropFallingCrate, kStackReach, kAnyDirection, kHeightBand);
        setAnimation(onAnother ? 459 : 125, kPlayLoopForward);
        return;
    }
    if (Entity* t = targetSlots[kSlotPush]) {
        takeHoldOfCrate(*this, *static_cast<Prop*>(t));
        return;
    }
    if (Entity* t = targetSlots[kSlotSmash]) {
        requestSound(12);
        setState(HeroShove);
        // Compared as a whole and not as a bit: a prop that carries this bit together with others
        // gets the ordinary blow.
        setAnimation(t->classMask == kPropSmashFrameKind ? 458 : 126, kPlayLoopForward);
        heldObject = nullptr;
        carriedObject = t;
        attacker = nullptr;
        return;
    }
    if (Entity* t = targetSlots[kSlotLoot]) {
        startLooting(*this, *static_cast<StaticObstacle*>(t));
        return;
    }
    const bool boxOpen = lv && lv->messageBoxState == 1;
    const int32_t current = currentAnimationId();
    // With no target the button is a shove into the air, allowed only from these resting
    // animations, so pressing it again during the shove does not restart it. An open message box
    // or a running pause countdown also holds it back.
    const bool idle = (state == HeroStand && (current == 1 || current == 444)) || (state == HeroFightStand && current == 105);
    if (!boxOpen && resumePauseCountdown <= 0 && idle) {
        requestSound(12);
        setState(HeroShove);
        setAnimation(126, kPlayLoopForward);
    }
}

void Hero::showRandomHint() {
    if (!level || !gGame) return;
    // The upper bound is kHintCount - 1 because it counts as a possible result: 58 + 9 = 67 is the
    // last hint.
    level->showMessage(kFirstHintText + gGame->random(0, kHintCount - 1), 1, 0, 0);
    level->messageFrames = kHintFrames;
}
