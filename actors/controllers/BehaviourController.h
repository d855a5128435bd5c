// The group controllers that steer the non-player characters, their member
// lists, and the pools in the shared working record that they live in.
#pragma once

#include "core/Memory.h"
#include "graphics/FixedMath.h"

#include <cstdint>

class MemoryStream;
struct Character;
struct CollisionHit;
struct ControllerPool;
struct Npc;
struct ScriptCommand;

// The controller kinds, as Npc::setController takes them; a pooled kind's
// pool is SharedRuntime::controllerPools[kind - 1]. Kind 4 is the area
// kinds' base and never live.
enum BehaviourControllerKind : int32_t {
    kControllerPatrol = 1,
    kControllerCombatGroup = 2,
    kControllerTrail = 3,
    kControllerArea = 4,
    kControllerAreaReact = 5,
    kControllerAreaLook = 6,
    kControllerBrute = 7,
    kControllerGrapple = 8,
    kControllerPanic = 9,
    kControllerSearchGroup = 10,
    kControllerFlee = 11,
    kControllerThrower = 12,
};

constexpr int32_t kControllerMemberLimit = 16;
// A drop below this (5 m, 16.16) may be stepped down.
constexpr int32_t kStepDownDrop = 327680;
// Half the side of the square a detour point is drawn in.
constexpr int32_t kControllerRadius = 350;

// The operations in slot order; every kind's update begins with the base
// one, which gives the held orders again.
struct BehaviourController {
    virtual ~BehaviourController() = default;
    // Where a controller goes when its last member leaves: a pooled kind
    // to its free list, a shared one only cleared.
    virtual void release() { clear(); }
    // 1 when the member waits for no order and stands, walks, runs, faces
    // a point or looks around.
    virtual int32_t isMemberAvailable(int32_t index);
    // A member's scripted wait, scripted animation or animation queue ended.
    virtual int32_t onActionDone(int32_t) { return 0; }
    virtual int32_t kind() const = 0;
    // A member's step is blocked: it goes on a detour to a point drawn
    // around it, its real order kept to be given again (the point asked
    // for is not used).
    virtual void jitterMember(int32_t index, int32_t x, int32_t y);
    // Another character stands in a member's way.
    virtual void moveMemberToward(int32_t index, const Character& character);
    // A wall the member could climb (side: the heading that faces it).
    virtual void onObstacle(int32_t index, const CollisionHit& hit, int32_t side);
    // A ledge above the member's path.
    virtual void onLedge(int32_t index, const CollisionHit& hit, int32_t side);
    // A member finished climbing onto a ledge.
    virtual void onClimbDone(int32_t) {}
    // The ground ahead of a member falls away by drop (16.16 metres): below
    // 5 m it steps down.
    virtual void onDrop(int32_t index, int32_t drop);
    // A member made no progress for a while.
    virtual void onStuck(int32_t) {}
    // Script commands 14 and 13 run by a member.
    virtual void onScriptCommand14(const ScriptCommand&) {}
    virtual void onScriptCommand13(const ScriptCommand&) {}
    // Whether the hero's takedown may reach a member: only the patrol lets
    // it; every kind lets the hero's bump through.
    virtual int32_t acceptsTakedown(int32_t) { return 0; }
    virtual int32_t canBeBumped() { return 1; }
    // No members, the detour radius of a new controller.
    virtual void reset();
    // Lets go of every member.
    virtual void clear();
    // One frame of the group.
    virtual void update();
    // The controller's own part of a member's saved record: 1.
    virtual int32_t writeState(MemoryStream&) { return 1; }
    virtual void readState(MemoryStream&) {}
    // 1 when the character joined, 0 for a member already listed or a
    // seventeenth; the character's own link is set by its setController.
    virtual int32_t addMember(Npc* npc);
    virtual void removeMemberAt(int32_t index);
    // A member is taken out of the level; it is removed right after.
    virtual void onMemberLeaving(int32_t) {}

    // Finds the character among the members and removes it.
    void removeCharacter(Npc* npc);
    // The member's index, or -1.
    int32_t indexOf(const Npc* npc) const;
    // The member at an index, or null outside the members.
    Npc* memberAt(int32_t index) const { return index >= 0 && index < memberCount ? members[index] : nullptr; }

    // The neighbours in the pool list that holds it.
    BehaviourController* newer = nullptr;
    BehaviourController* older = nullptr;
    int32_t radius = kControllerRadius;
    int32_t memberCount = 0;
    Npc* members[kControllerMemberLimit] = {};
    // Per member: a detour runs and the real order waits, whether it was a
    // run, and where it went (world units).
    uint8_t pendingOrder[kControllerMemberLimit] = {};
    uint8_t runOrder[kControllerMemberLimit] = {};
    int32_t targetX[kControllerMemberLimit] = {};
    int32_t targetY[kControllerMemberLimit] = {};
    int32_t targetZ[kControllerMemberLimit] = {};

protected:
    // The pooled kinds' release: cleared, then from the active list to the
    // head of the free list.
    void returnToFreeList();
    // A member on a detour takes its remembered order back once it is alive
    // and stands, faces a point or looks around: 1 when it was given, 0
    // while it waits with its orders held.
    int32_t giveHeldOrder(int32_t index);
};

// Members in these states fight the hero (58 to 71).
inline bool isFightState(int32_t state) { return state >= 58 && state <= 71; }

// The level has a hero standing on the ground and not climbing, hanging,
// jumping, falling or held: the groups may close in.
int32_t isHeroFree();
// The hero's x and y (world units) and the ground under him, searched from
// 1.8 m above his feet; zeros without a level or a hero.
Vec3 heroGroundPosition();

// The pool of a pooled kind in the game's shared record, or null.
ControllerPool* controllerPool(int32_t kind);
// Puts a controller at the head of its kind's active list.
void linkActiveController(BehaviourController* controller, int32_t kind);
// The head of a kind's free list, unlinked; null when it is empty or the
// kind has no pool.
BehaviourController* takeSpareController(int32_t kind);

// A controller of the kind from its free list, or a new one, at the head of
// the active list and reset; null without the shared record or memory.
template <class T>
T* createPooledController(int32_t kind) {
    if (!controllerPool(kind)) return nullptr;
    BehaviourController* spare = takeSpareController(kind);
    T* c = spare ? static_cast<T*>(spare) : createZeroed<T>();
    if (!c) return nullptr;
    linkActiveController(c, kind);
    c->reset();
    return c;
}

// Each deletes every controller of its kind from both of its pool lists.
void purgePatrolControllers();
void purgeTrailControllers();
void purgeAreaReactControllers();
void purgeAreaLookControllers();
void purgeBruteControllers();
void purgeGrappleControllers();
void purgePanicControllers();
void purgeFleeControllers();
void purgeThrowerControllers();
