/*
 * Keeps the members of a behaviour controller, sends them on short detours around obstacles, and
 * manages the lists the controllers live on. Members sit in parallel arrays below memberCount,
 * each with the order it had before a detour: jitterMember stores that order and giveHeldOrder
 * gives it back once the member stands free. Pooled kinds have an active and a spare list, linked
 * through newer and older, and returnToFreeList moves a controller from the first to the second.
 * The combat and search groups have one shared controller each, made on demand.
 */
#include "actors/controllers/BehaviourController.h"

#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "actors/controllers/PursuitControllers.h"
#include "actors/controllers/TrailControllers.h"
#include "actors/npc/Npc.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "characters/hero/Hero.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"

namespace {

SharedRuntime* sharedRuntime() { return gGame ? gGame->sharedRuntime : nullptr; }

// Where the ground under the hero is searched from: 1.8 m above his feet.
constexpr int32_t kHeroGroundProbe = 117964;

// Members fighting, falling, dying or held take no detour.
bool takesNoDetour(const Npc& npc) {
    // Grabbed to recovering is a range over the state numbers, so a state numbered between the two
    // is refused a detour as well.
    const int32_t s = npc.state;
    return isFightState(s) || s == kNpcFall || isDeadOrDyingState(s) || s == kNpcLedgeFall ||
           (s >= kNpcGrabbed && s <= kNpcRecovering) || npc.health <= 0;
}

// Takes the head of a list, clears it and destroys it, until none is left.
void purgeList(BehaviourController*& head) {
    // The head moves on before the controller is destroyed, as its older link goes with it. clear
    // comes before the destruction so that no member is left pointing at freed memory.
    while (BehaviourController* c = head) {
        head = c->older;
        if (head) head->newer = nullptr;
        c->clear();
        destroyZeroed(c);
    }
}

void purge(int32_t kind) {
    ControllerPool* pool = controllerPool(kind);
    if (!pool) return;
    purgeList(pool->active);
    purgeList(pool->spare);
}

// The shared controller of a group kind, made and reset on first use.
template <class T>
T* sharedController(BehaviourController* SharedRuntime::*slot) {
    // The runtime keeps the pointer, so later calls return the same controller with its members.
    // When memory runs out the slot stays null and the next call tries again.
    SharedRuntime* runtime = sharedRuntime();
    if (!runtime) return nullptr;
    if (!(runtime->*slot)) {
        T* made = createZeroed<T>();
        if (!made) return nullptr;
        runtime->*slot = made;
        made->reset();
    }
    return static_cast<T*>(runtime->*slot);
}

}  // namespace

ControllerPool* controllerPool(int32_t kind) {
    SharedRuntime* runtime = sharedRuntime();
    if (!runtime || kind < 1 || kind > 12) return nullptr;
    // Kinds start at 1 and the array at 0, so kind 12 uses the last index needed, 11.
    return &runtime->controllerPools[kind - 1];
}

// Puts the controller at the head and overwrites both its links, so it must not stand on another
// list when it comes here.
void linkActiveController(BehaviourController* controller, int32_t kind) {
    ControllerPool* pool = controllerPool(kind);
    if (!pool || !controller) return;
    controller->newer = nullptr;
    controller->older = pool->active;
    if (pool->active) pool->active->newer = controller;
    pool->active = controller;
}

// The controller returned is on neither list until linkActiveController puts it on the active one.
BehaviourController* takeSpareController(int32_t kind) {
    ControllerPool* pool = controllerPool(kind);
    BehaviourController* c = pool ? pool->spare : nullptr;
    if (!c) return nullptr;
    pool->spare = c->older;
    if (pool->spare) pool->spare->newer = nullptr;
    c->newer = c->older = nullptr;
    return c;
}

int32_t BehaviourController::isMemberAvailable(int32_t index) {
    const Npc* npc = memberAt(index);
    if (!npc || pendingOrder[index]) return 0;
    const int32_t s = npc->state;
    return s == kNpcIdle || s == kNpcWalk || s == kNpcRun || s == kNpcFacing || s == kNpcLookAround ? 1 : 0;
}

void BehaviourController::update() {
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i] && pendingOrder[i]) giveHeldOrder(i);
}

// Walking and running do not count as free here, unlike in isMemberAvailable, because the member
// may still be on its detour. Both flags are cleared before the order is given, since a character
// with orderHeld set takes no new move.
int32_t BehaviourController::giveHeldOrder(int32_t index) {
    Npc* npc = memberAt(index);
    if (!npc) return 0;
    const int32_t s = npc->state;
    // Only a member standing free again takes its real order back.
    if (npc->health <= 0 || isDeadOrDyingState(s) || (s != kNpcIdle && s != kNpcFacing && s != kNpcLookAround)) {
        npc->orderHeld = 1;
        return 0;
    }
    pendingOrder[index] = 0;
    npc->orderHeld = 0;
    if (runOrder[index]) npc->runTo(targetX[index], targetY[index], targetZ[index]);
    else npc->walkTo(targetX[index], targetY[index], targetZ[index]);
    return 1;
}

// Only the count is dropped; the members' own controller pointers stay set. A controller that
// still has members needs clear instead.
void BehaviourController::reset() {
    radius = kControllerRadius;
    memberCount = 0;
}

void BehaviourController::clear() {
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i]) members[i]->controller = nullptr;
    memberCount = 0;
}

// With A, B and C active, A at the head, returning B links A and C to each other and puts B at the
// head of the spare list. Without a pool the members are still let go, but the links stay
// untouched.
void BehaviourController::returnToFreeList() {
    clear();
    ControllerPool* pool = controllerPool(kind());
    if (!pool) return;
    // Out of the active list, wherever it stands in it.
    if (newer) newer->older = older;
    else if (pool->active == this) pool->active = older;
    if (older) older->newer = newer;
    newer = nullptr;
    older = pool->spare;
    if (pool->spare) pool->spare->newer = this;
    pool->spare = this;
}

// Refuses null, a full controller and a character already in it. It does not set npc->controller,
// which is left to the caller, and the target arrays mean nothing until pendingOrder is set.
int32_t BehaviourController::addMember(Npc* npc) {
    if (!npc || memberCount >= kControllerMemberLimit || indexOf(npc) >= 0) return 0;
    npc->orderHeld = 0;
    members[memberCount] = npc;
    pendingOrder[memberCount] = 0;
    runOrder[memberCount] = 0;
    memberCount++;
    return 1;
}

// Removing index 1 from A, B, C, D leaves A, D, C, so an index found earlier may name someone else
// afterwards. When the last member goes, release decides what becomes of the empty controller; the
// reacting and looking crowds override it to do nothing and stay active.
void BehaviourController::removeMemberAt(int32_t index) {
    if (index < 0 || index >= memberCount) return;
    if (members[index]) members[index]->controller = nullptr;
    if (memberCount == 1) {
        memberCount = 0;
        release();
        return;
    }
    // The last member fills the gap with what the controller keeps for it.
    const int32_t last = memberCount - 1;
    members[index] = members[last];
    pendingOrder[index] = pendingOrder[last];
    runOrder[index] = runOrder[last];
    targetX[index] = targetX[last];
    targetY[index] = targetY[last];
    targetZ[index] = targetZ[last];
    memberCount = last;
}

// A member at (100, 100) running to (500, 200) has that target stored as a run; draws of 30 for x
// and -20 for y then walk it to (130, 80). orderHeld is cleared before walkTo so that the detour
// is accepted, and set after it to keep other orders out.
void BehaviourController::jitterMember(int32_t index, int32_t, int32_t) {
    if (index < 0 || index >= memberCount || !members[index]) return;
    Npc& npc = *members[index];
    if (takesNoDetour(npc)) {
        pendingOrder[index] = 0;
        npc.orderHeld = 0;
        return;
    }
    // A second detour keeps the order remembered by the first.
    if (!pendingOrder[index]) {
        pendingOrder[index] = 1;
        targetX[index] = npc.moveTarget.x;
        targetY[index] = npc.moveTarget.y;
        targetZ[index] = npc.moveTarget.z;
        runOrder[index] = npc.state == kNpcRun ? 1 : 0;
    }
    npc.orderHeld = 0;
    const int32_t dy = gGame ? gGame->random(-radius, radius) : 0;
    const int32_t dx = gGame ? gGame->random(-radius, radius) : 0;
    npc.walkTo(wrapAdd(npc.x, dx), wrapAdd(npc.y, dy), npc.z);
    npc.orderHeld = 1;
}

// The position passed on is not used by jitterMember above, whose detour is random around the
// member itself.
void BehaviourController::moveMemberToward(int32_t index, const Character& character) {
    jitterMember(index, character.x, character.y);
}

void BehaviourController::onObstacle(int32_t index, const CollisionHit&, int32_t) {
    if (index >= 0 && index < memberCount && members[index]) jitterMember(index, members[index]->x, members[index]->y);
}

// The qualified name calls the base handling even where a derived controller overrides onObstacle.
void BehaviourController::onLedge(int32_t index, const CollisionHit& hit, int32_t side) {
    BehaviourController::onObstacle(index, hit, side);
}

void BehaviourController::onDrop(int32_t index, int32_t drop) {
    if (index >= 0 && index < memberCount && members[index] && drop < kStepDownDrop) members[index]->startFall();
}

// A character that is not a member gives index -1, which the removal ignores. removeMemberAt is
// virtual, so an area crowd also frees the slot and spot.
void BehaviourController::removeCharacter(Npc* npc) { removeMemberAt(indexOf(npc)); }

int32_t BehaviourController::indexOf(const Npc* npc) const {
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i] == npc) return i;
    return -1;
}

// Without a hero, or with him off the ground, the answer is 0. The state ranges leave a gap at 10,
// so state 10 counts as free while 9 and 11 do not.
int32_t isHeroFree() {
    const Level* level = gGame ? gGame->level : nullptr;
    const Hero* hero = level ? level->hero : nullptr;
    if (!hero || !hero->onGroundByte) return 0;
    const int32_t s = hero->state;
    return (s >= 5 && s <= 9) || (s >= 11 && s <= 31) || (s >= 102 && s <= 104) ? 0 : 1;
}

// The search works in fixed point, and only the result is turned into world units. Without a hero
// the zero vector comes back, which a caller cannot tell from a real position at the origin.
Vec3 heroGroundPosition() {
    Level* level = gGame ? gGame->level : nullptr;
    const Hero* hero = level ? level->hero : nullptr;
    if (!hero) return Vec3{};
    const Vec3& p = hero->physPosition;
    const int32_t ground = level->groundHeight(p.x, p.y, wrapAdd(p.z, kHeroGroundProbe));
    return Vec3{fixedToWorld(p.x), fixedToWorld(p.y), fixedToWorld(ground)};
}

PatrolController* createPatrolController() { return createPooledController<PatrolController>(kControllerPatrol); }
TrailController* createTrailController() { return createPooledController<TrailController>(kControllerTrail); }
BruteController* createBruteController() { return createPooledController<BruteController>(kControllerBrute); }
GrappleController* createGrappleController() {
    return createPooledController<GrappleController>(kControllerGrapple);
}
PanicController* createPanicController() { return createPooledController<PanicController>(kControllerPanic); }
FleeController* createFleeController() { return createPooledController<FleeController>(kControllerFlee); }
ThrowerController* createThrowerController() {
    return createPooledController<ThrowerController>(kControllerThrower);
}

CombatGroupController* getCombatGroupController() {
    return sharedController<CombatGroupController>(&SharedRuntime::combatGroup);
}
SearchGroupController* getSearchGroupController() {
    return sharedController<SearchGroupController>(&SharedRuntime::searchGroup);
}

// Purging destroys the active controllers as well as the spare ones, so a pointer to one kept
// anywhere but in its members is dangling afterwards.
void purgePatrolControllers() { purge(kControllerPatrol); }
void purgeTrailControllers() { purge(kControllerTrail); }
void purgeAreaReactControllers() { purge(kControllerAreaReact); }
void purgeAreaLookControllers() { purge(kControllerAreaLook); }
void purgeBruteControllers() { purge(kControllerBrute); }
void purgeGrappleControllers() { purge(kControllerGrapple); }
void purgePanicControllers() { purge(kControllerPanic); }
void purgeFleeControllers() { purge(kControllerFlee); }
void purgeThrowerControllers() { purge(kControllerThrower); }
