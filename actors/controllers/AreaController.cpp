/*
 * Gathers the characters an area item lists onto that item's waypoints and has them act there
 * until an event disperses them. bindArea must come first, since it builds the two tables the rest
 * relies on: slots for the listed characters and spots for the waypoints, where a held spot and
 * its slot point at each other. In an update, recruit fills empty slots from the level's character
 * list, updateMode then hands out spots or releases the members, and updateMembers last runs them
 * to their spots or calls stepMember. Events only change mode; the next updateMode acts on it.
 */
#include "actors/controllers/AreaController.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelItem.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Farther than 7 m from the hero a member may be let go of.
constexpr uint64_t kFarFromHeroSquared = 490000;
// Within this of its spot a member stands on it.
constexpr uint64_t kOnSpotSquared = 30 * 30;
// The two gestures of the reacting crowd, the first on a roll below 25.
constexpr int32_t kGestureAnimation = 56;
constexpr int32_t kOtherGestureAnimation = 57;
constexpr int32_t kGestureOdds = 25;
constexpr int32_t kLoopFlags = 17;
// How near a sword guard stands to be thrown at.
constexpr int64_t kGuardHeight = 50;
constexpr int64_t kGuardReach = 1000;

template <class T>
AreaController* createArea(int32_t kind) {
    AreaController* made = createPooledController<T>(kind);
    if (made) made->level = gGame ? gGame->level : nullptr;
    return made;
}

int32_t gameRandom(int32_t a, int32_t b) { return gGame ? gGame->random(a, b) : a; }

}  // namespace

AreaController::~AreaController() { freeTables(); }

// The count drops to 0 together with the pointers, because loops such as the one in handOutSpots
// index the tables up to slotCount without testing them for null.
void AreaController::freeTables() {
    freeBlock(slots);
    freeBlock(spots);
    slots = nullptr;
    spots = nullptr;
    slotCount = 0;
}

const LevelItem* AreaController::item() const {
    if (!level || !level->levelData.items || areaItem < 0 || areaItem >= level->levelData.itemCount) return nullptr;
    return &level->levelData.items[areaItem];
}

// A slot keeps an index, not a pointer, so the character is looked up afresh at each call, and an
// index past the list's present count gives null.
Npc* AreaController::slotCharacter(int32_t slot) const {
    if (!slots || !level || slot < 0 || slot >= slotCount) return nullptr;
    const int32_t i = slots[slot].characterIndex;
    Entity** list = level->lists[kListNpcs];
    if (!list || i < 0 || i >= level->listCounts[kListNpcs]) return nullptr;
    return static_cast<Npc*>(list[i]);
}

int32_t AreaController::bindArea(int32_t itemIndex) {
    if (gGame && gGame->level) level = gGame->level;
    areaItem = itemIndex;
    freeTables();
    const LevelItem* it = item();
    if (!it) return 0;
    // The tables take the largest of three counts so that one size fits both. With 4 waypoints, 6
    // names in list B and a listA[1] of 3, n is 6: each name has a slot, and spots 4 and 5 exist
    // but are not handed out, as handOutSpots stops at the waypoint count.
    int32_t n = std::max<int32_t>(it->waypointCount, it->listB ? it->countB : 0);
    if (it->listA && it->countA >= 2) n = std::max<int32_t>(n, it->listA[1]);
    if (n <= 0) return 0;
    // Without memory the area has no slots and steps nobody.
    slots = allocZeroedArray<AreaMemberSlot>(n);
    spots = slots ? allocZeroedArray<int32_t>(n) : nullptr;
    if (!spots) {
        freeTables();
        return 0;
    }
    slotCount = n;
    for (int32_t i = 0; i < n; i++) {
        slots[i] = AreaMemberSlot{it->listB && i < it->countB ? it->listB[i] : -1, -1, -1, 0};
        spots[i] = -1;
    }
    return n;
}

// Event and mode numbers cross: event 1 gives mode 2 and event 2 gives mode 1. A type other than
// 0, 1 or 2 leaves the mode as it was.
void AreaController::onEvent(int32_t type) {
    if (type == 0) mode = kAreaDispersed;
    else if (type == 1) mode = kAreaGatheredAll;
    else if (type == 2) mode = kAreaGatheredFirstFree;
}

void AreaReactController::onEvent(int32_t type) {
    if (type == 3) mode = kAreaGatheredLastFree;
    else AreaController::onEvent(type);
}

// Walks the slots rather than the members, because a removal moves the last member into the gap
// while slots keep their places. Offsets of 420 and 560 units give exactly 490000, and such a
// member stays. With all at 0 and no hero, nobody is let go.
void AreaController::releaseFarMembers(int32_t all) {
    const Hero* hero = level ? level->hero : nullptr;
    for (int32_t s = 0; s < slotCount; s++) {
        Npc* npc = slotCharacter(s);
        if (!npc) continue;
        if (!all && (!hero || squared2D(wrapSub(npc->x, hero->x), wrapSub(npc->y, hero->y)) <= kFarFromHeroSquared))
            continue;
        // Leaving this controller frees its slot and spot.
        npc->setController(kControllerPatrol);
        npc->returnToIdle(1);
    }
}

void AreaController::assignSpot(int32_t spot, int32_t slot) {
    if (spot < 0 || spot >= slotCount || slot < 0 || slot >= slotCount) return;
    slots[slot].spot = spot;
    spots[spot] = slot;
}

void AreaController::freeSpot(int32_t spot) {
    if (spot < 0 || spot >= slotCount) return;
    const int32_t holder = spots[spot];
    if (holder < 0) return;
    if (holder < slotCount) slots[holder].spot = -1;
    spots[spot] = -1;
}

void AreaController::removeMemberAt(int32_t index) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    // npc was fetched before this call because the base removal puts another member at the index;
    // afterwards only the pointer tells whose slot to clear.
    BehaviourController::removeMemberAt(index);
    for (int32_t s = 0; s < slotCount; s++) {
        if (slots[s].characterItem != npc->itemIndex || slotCharacter(s) != npc) continue;
        slots[s].characterIndex = -1;
        freeSpot(slots[s].spot);
    }
}

void AreaController::update() {
    recruit();
    checkHero();
    updateMode();
    updateMembers();
}

// Matches empty slots to characters by item index. A listed item with no character in the level
// disperses the crowd, and updateMode releases those already taken in the same update.
void AreaController::recruit() {
    if (mode == kAreaDispersed || !slots || !level) return;
    Entity** list = level->lists[kListNpcs];
    const int32_t count = list ? level->listCounts[kListNpcs] : 0;
    for (int32_t s = 0; s < slotCount; s++) {
        if (slots[s].characterIndex >= 0 || slots[s].characterItem < 0) continue;
        bool placed = false;
        for (int32_t i = 0; i < count; i++) {
            Npc* npc = static_cast<Npc*>(list[i]);
            if (!npc || npc->itemIndex != slots[s].characterItem) continue;
            placed = true;
            // A listed character that died or left the level ends the
            // gathering.
            if (!npc->isActive() || npc->health <= 0 || isDeadOrDyingState(npc->state)) {
                onEvent(0);
                onMemberLeaving(indexOf(npc));
                return;
            }
            // One fighting in the combat group stays there until it leaves.
            if (npc->controller && npc->controller->kind() == kControllerCombatGroup) continue;
            if (indexOf(npc) < 0) {
                // Only a character this controller takes leaves its old
                // one; a refused one stays where it was, its slot empty.
                BehaviourController* old = npc->controller;
                if (!addMember(npc)) break;
                if (old && old != this) old->removeCharacter(npc);
                // Written after the old controller has let go, because the base removal sets
                // npc->controller to null.
                npc->controller = this;
            }
            slots[s].characterIndex = i;
            break;
        }
        if (!placed) onEvent(0);
    }
}

int32_t AreaController::takeBack(Npc* npc) {
    if (!npc || !slots || npc->itemIndex < 0) return 0;
    for (int32_t s = 0; s < slotCount; s++) {
        const int32_t held = slots[s].characterIndex;
        if (slots[s].characterItem != npc->itemIndex || (held >= 0 && held != npc->listSlot)) continue;
        BehaviourController* old = npc->controller;
        if (indexOf(npc) < 0 && !addMember(npc)) return 0;
        if (old && old != this) old->removeCharacter(npc);
        npc->controller = this;
        slots[s].characterIndex = npc->listSlot;
        // Left dispersed, the next updateMode would send the character straight back to its
        // patrol.
        if (mode == kAreaDispersed) mode = kAreaGatheredAll;
        return 1;
    }
    return 0;
}

// Holders keep their spots, so members do not swap places between updates. With 6 filled slots and
// 4 waypoints, slots 0 to 3 take spots 0 to 3 and the other two wait. If spot 0 is then to be kept
// free, slot 0 loses it and waits as well, since spots 1 to 3 are held.
void AreaController::handOutSpots(int32_t keptFree) {
    const LevelItem* it = item();
    const int32_t count = it ? std::min<int32_t>(slotCount, it->waypointCount) : 0;
    for (int32_t spot = 0; spot < count; spot++) {
        if (spot == keptFree) {
            freeSpot(spot);
            continue;
        }
        if (spots[spot] >= 0) continue;
        for (int32_t s = 0; s < slotCount; s++) {
            if (slots[s].characterIndex < 0 || slots[s].spot >= 0) continue;
            assignSpot(spot, s);
            break;
        }
    }
}

void AreaController::updateMode() {
    if (mode == kAreaDispersed) releaseFarMembers(1);
    else handOutSpots(-1);
}

void AreaReactController::updateMode() {
    if (mode == kAreaDispersed) {
        releaseFarMembers(1);
        return;
    }
    const LevelItem* it = item();
    // The highest spot handOutSpots can reach: 6 slots and 4 waypoints give 3. Without an item or
    // waypoints it is -1, which handOutSpots takes as no spot kept free.
    const int32_t last = (it ? std::min<int32_t>(slotCount, it->waypointCount) : 0) - 1;
    handOutSpots(mode == kAreaGatheredFirstFree ? 0 : mode == kAreaGatheredLastFree ? last : -1);
}

void AreaController::updateMembers() {
    const LevelItem* it = item();
    if (!it || !it->waypoints) return;
    for (int32_t s = 0; s < slotCount; s++) {
        Npc* npc = slotCharacter(s);
        const int32_t spot = slots[s].spot;
        const int32_t m = npc ? indexOf(npc) : -1;
        if (m < 0 || spot < 0 || spot >= it->waypointCount) continue;
        // A detoured member takes its order back once it stands free.
        if (pendingOrder[m]) {
            giveHeldOrder(m);
            continue;
        }
        if (!npc->isActive() || !isMemberAvailable(m)) continue;
        const Waypoint& w = it->waypoints[spot];
        // The run order is repeated at each update until the member is near enough: offsets of 18
        // and 24 give 324 + 576 = 900 and count as there, 20 and 25 give 1025 and do not. Height
        // plays no part.
        if (squared2D(wrapSub(w.x, npc->x), wrapSub(w.y, npc->y)) > kOnSpotSquared) npc->runTo(w.x, w.y, w.z);
        else stepMember(s);
    }
}

void AreaReactController::stepMember(int32_t slot) {
    Npc* npc = slotCharacter(slot);
    if (!npc) return;
    int32_t& timer = slots[slot].gestureTimer;
    const Hero* hero = level ? level->hero : nullptr;
    const auto faceHero = [&] {
        if (hero) npc->faceToward(hero->x, hero->y);
    };
    if (!npc->isIdleForEngage()) {
        if (timer > 0) timer--;
        faceHero();
        return;
    }
    if (timer > 0) {
        timer--;
        faceHero();
        return;
    }
    if (mode == kAreaDispersed) {
        faceHero();
        return;
    }
    const int32_t roll = gameRandom(0, 100);
    if (npc->state != kNpcScriptedAnimation) {
        npc->animationQueueCount = 0;
        npc->setAnimation(roll < kGestureOdds ? kGestureAnimation : kOtherGestureAnimation, kLoopFlags);
        npc->state = kNpcScriptedAnimation;
    }
    // The member is now in the scripted-animation state, which isMemberAvailable refuses, so
    // updateMembers stops calling here and this pause starts to count only once that state has
    // ended.
    timer = gameRandom(0, 100);
}

void AreaLookController::stepMember(int32_t slot) {
    Npc* npc = slotCharacter(slot);
    if (!npc || !level || !npc->isIdleForEngage() || mode == kAreaDispersed) return;
    int32_t& timer = slots[slot].gestureTimer;
    if (timer > 0) {
        timer--;
        return;
    }
    Entity* target = nullptr;
    if (mode == kAreaGatheredAll) {
        target = level->hero;
    } else if (mode == kAreaGatheredFirstFree) {
        const int32_t count = listNearbyGuards(Vec3{npc->x, npc->y, npc->z}, npc->heading);
        // A count above 0 proves that gGame and its shared runtime exist, since listNearbyGuards
        // returns 0 without them. The pick is made at once because the next search overwrites the
        // same array.
        if (count > 0) target = gGame->sharedRuntime->guardScratch[level->random(0, count - 1)];
    }
    if (!target) return;
    npc->throwAt(target, Vec3{target->x, target->y, target->z});
    timer = level->random(10, 40);
}

int32_t AreaLookController::listNearbyGuards(const Vec3& point, int32_t) {
    SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    Entity** list = level ? level->lists[kListNpcs] : nullptr;
    if (!runtime || !list) return 0;
    int32_t count = 0;
    // Stops when the array is full, so the guards kept are the earliest in the list, not the
    // nearest.
    for (int32_t i = 0; i < level->listCounts[kListNpcs] && count < kGuardScratchSize; i++) {
        Npc* npc = static_cast<Npc*>(list[i]);
        if (!npc || !npc->isActive() || npc->classMask != kNpcSwordGuard) continue;
        // The differences are taken in 64 bits so that far-apart coordinates cannot overflow. The
        // axis tests alone would accept a square: 800 by 700 passes both, but 640000 + 490000 is
        // over 1000000 and is refused.
        const int64_t dx = static_cast<int64_t>(npc->x) - point.x, dy = static_cast<int64_t>(npc->y) - point.y;
        const int64_t dz = static_cast<int64_t>(npc->z) - point.z;
        if (std::llabs(dz) > kGuardHeight || std::llabs(dx) > kGuardReach || std::llabs(dy) > kGuardReach ||
            squaredDistance(dx, dy) > kGuardReach * kGuardReach)
            continue;
        runtime->guardScratch[count++] = npc;
    }
    return count;
}

AreaController* createAreaReactController() { return createArea<AreaReactController>(kControllerAreaReact); }
AreaController* createAreaLookController() { return createArea<AreaLookController>(kControllerAreaLook); }
