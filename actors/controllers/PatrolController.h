// The default controller of a character, with the character as its only
// member: it walks the character along its route of level nodes, runs its
// route scripts step by step, hands an alarmed sword guard to the combat
// group and a frightened civilian to a panic, and lets a provokable guard
// watch the hero inside its node's area and shoot at him.
#pragma once

#include "actors/controllers/BehaviourController.h"

struct Npc;

// The patrol's part of a character's saved record: s32 watch timer, u8 mode,
// u8 step-down request, u8 jump request.
constexpr int32_t kPatrolRecordSize = 7;

enum PatrolMode : int32_t {
    kPatrolAtNode = 0,         // pick the next node or walk back to this one
    kPatrolRunningScript = 1,  // running a route script
    kPatrolWalking = 2,        // walking to the current hop of the route
    kPatrolWaiting = 3,        // waiting to leave the node
    kPatrolWatching = 4,       // a provokable guard watching the hero, bow raised
    kPatrolThrowLoop = 5,      // the unique character's throws
};

struct PatrolController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t onActionDone(int32_t index) override;
    int32_t kind() const override { return kControllerPatrol; }
    void onObstacle(int32_t index, const CollisionHit& hit, int32_t side) override;
    void onLedge(int32_t index, const CollisionHit& hit, int32_t side) override;
    void onClimbDone(int32_t index) override;
    void onDrop(int32_t index, int32_t drop) override;
    void onScriptCommand14(const ScriptCommand&) override { stepDownRequest = 1; }
    void onScriptCommand13(const ScriptCommand&) override { jumpRequest = 1; }
    int32_t acceptsTakedown(int32_t) override { return 1; }
    void reset() override;
    void update() override;
    int32_t writeState(MemoryStream& stream) override;
    void readState(MemoryStream& stream) override;

    // Runs the member's route script from its step: 1 when it has ended,
    // 0 while it waits for an action.
    int32_t runScript();
    // Sends the member to the point of its current hop, running when it
    // prefers to.
    void walkToWaypoint();

    // Set in the tick in which a provokable guard's area holds the hero,
    // and the previous tick's value.
    uint8_t heroSeen = 0;
    uint8_t heroSeenBefore = 0;
    int32_t watchTimer = 0;
    int32_t mode = kPatrolAtNode;
    // Script commands 14 and 13: the next drop is a step down, or a jump.
    uint8_t stepDownRequest = 0;
    uint8_t jumpRequest = 0;
    // 1 while runScript runs; a route started from inside its own run only
    // sets the script and its step (restarted), and the run goes on with it.
    uint8_t running = 0;
    uint8_t restarted = 0;

private:
    // The steps of update by the member's kind and by the mode: false when
    // the member left this controller or the tick ends there.
    bool updateByKind(Npc& npc);
    bool updateProvokable(Npc& npc);
    void updateMode(Npc& npc);
    void updateWatch(Npc& npc);
};

PatrolController* createPatrolController();

// What the patrol and the groups share of a member's climbing and falls.
// The climb onto a ledge above: the hit's box kept, turned to the side,
// snapped to its edge, animation 81 and state 34.
void startLedgeClimb(Npc& npc, const CollisionHit& hit, int32_t side);
// The pull-up once on the ledge (animation 25, state 29), unless a scripted
// animation plays.
void finishLedgeClimb(Npc& npc);
// A dying or knocked-back member over a drop of more than 5 m: 1 when it
// went (or was let go) over the edge's rule; skilled guards of the kinds
// in guardKinds mostly keep their feet.
bool dropWhileDying(Npc& npc, int32_t drop, int32_t guardKinds);
// A scripted wait runs: the orders give way to it.
bool inScriptedWait(const Npc& npc);
// Heading that faces a point from the character, the heading convention.
int32_t headingToward(const Npc& npc, int32_t px, int32_t py);
