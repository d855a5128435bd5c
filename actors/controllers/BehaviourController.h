// The group controllers that steer the non-player characters, their member
// lists, and the pools in the shared working record that they live in.
#pragma once

#include "core/Memory.h"

#include <cstdint>

class MemoryStream;
struct ControllerPool;
struct Npc;

// The controller kinds; a pooled kind's pool is
// SharedRuntime::controllerPools[kind - 1]. Kind 4 is the area kinds' base.
enum BehaviourControllerKind : int32_t {
    kPatrolControllers = 1,
    kCombatGroupControllers = 2,
    kTrailControllers = 3,
    kAreaControllers = 4,
    kAreaReactControllers = 5,
    kAreaLookControllers = 6,
    kBruteControllers = 7,
    kGrappleControllers = 8,
    kPanicControllers = 9,
    kSearchGroupControllers = 10,
    kFleeControllers = 11,
    kThrowerControllers = 12,
};

constexpr int32_t kControllerMemberLimit = 16;
// Half the side of the square a detour point is drawn in.
constexpr int32_t kControllerRadius = 350;

struct BehaviourController {
    virtual ~BehaviourController() = default;
    // Where a controller goes when its last member leaves: a pooled kind
    // to its free list, a shared one only cleared.
    virtual void release() { clear(); }
    // A member's scripted wait, scripted animation or animation queue ended.
    virtual int32_t onActionDone(int32_t) { return 0; }
    virtual int32_t kind() const = 0;
    // A member finished climbing onto a ledge.
    virtual void onClimbDone(int32_t) {}
    // A member made no progress for a while.
    virtual void onStuck(int32_t) {}
    virtual int32_t canBeBumped() { return 1; }
    // No members, the detour radius of a new controller.
    virtual void reset();
    // Lets go of every member.
    virtual void clear();
    // One frame of the group.
    virtual void update() {}
    // The controller's own part of a member's saved record: 1.
    virtual int32_t writeState(MemoryStream&) { return 1; }
    virtual void readState(MemoryStream&) {}
    // 1 when the character joined, 0 for a member already listed or a
    // seventeenth; the character's own link is set by its setController.
    virtual int32_t addMember(Npc* npc);
    virtual void removeMemberAt(int32_t index);

    // Finds the character among the members and removes it.
    void removeCharacter(Npc* npc);
    // The member's index, or -1.
    int32_t indexOf(const Npc* npc) const;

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
};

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
