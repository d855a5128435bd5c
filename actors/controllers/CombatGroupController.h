// The two shared groups: the combat group in which every alarmed guard
// surrounds the hero, draws and attacks, and the search group whose members
// close in on him and face him without a sword. One object of each exists,
// made on first use and kept until the level's teardown; a member that has
// lost the hero long enough walks back to where it joined and patrols again.
#pragma once

#include "actors/controllers/BehaviourController.h"

// The radius of the shared groups' detours.
constexpr int32_t kGroupControllerRadius = 200;

// What a group keeps for each member index.
struct AlertMemberSlot {
    int32_t approachAngle = 0;  // where around the hero it stands (modulo 4096)
    int32_t approachDistance = 0;
    int32_t replanTimer = 0;
    int32_t unseenTicks = 0;
    int32_t giveUpCountdown = 0;  // set by onStuck
    uint8_t engaged = 0;          // closing in on the hero himself
    uint8_t giveUp = 0;           // combat group: the alarm ended
    int32_t homeX = 0, homeY = 0, homeZ = 0;
};

// What the two groups share; each kind adds its own detour, update and
// new member's record.
struct AlertGroupController : BehaviourController {
    void release() override { clear(); }
    void moveMemberToward(int32_t index, const Character& character) override;
    void onObstacle(int32_t index, const CollisionHit& hit, int32_t side) override;
    void onLedge(int32_t index, const CollisionHit& hit, int32_t side) override;
    void onClimbDone(int32_t index) override;
    void onDrop(int32_t index, int32_t drop) override;
    void onStuck(int32_t index) override;
    void reset() override;
    void removeMemberAt(int32_t index) override;

    // Pushes apart the approach angles of members closer than 256 around
    // the hero (with three members or more).
    void spreadApproachAngles();

    AlertMemberSlot slots[kControllerMemberLimit];

protected:
    // The base addMember, then the new member's record.
    int32_t addAlertMember(Npc* npc, uint8_t engaged);
    // The give-up walk home: true when the member reached home and left
    // the group, which ends the update for this tick.
    bool walkHome(int32_t index, bool combat);
    // A member not closing in yet goes for the hero's ground, or for its
    // approach point once its re-plan is due (running there only when runs
    // and it is far); the squared distance to that ground.
    int64_t approach(int32_t index, bool runs, int32_t spreadMin, int32_t nearDistance, int32_t farDistance);
    // The new approach point's order and the next re-plan.
    void replan(int32_t index, const Vec3& ground, bool run, int32_t nearDistance, int32_t farDistance);
};

struct CombatGroupController : AlertGroupController {
    int32_t kind() const override { return kControllerCombatGroup; }
    void jitterMember(int32_t index, int32_t x, int32_t y) override;
    void update() override;
    int32_t addMember(Npc* npc) override { return addAlertMember(npc, 1); }
    // Every member gives up and walks home (the alarm's end).
    void setAllMemberFlags();

private:
    // One member's tick: false when it left the group.
    bool updateMember(int32_t index);
};

struct SearchGroupController : AlertGroupController {
    int32_t kind() const override { return kControllerSearchGroup; }
    void jitterMember(int32_t index, int32_t x, int32_t y) override;
    void update() override;
    int32_t addMember(Npc* npc) override { return addAlertMember(npc, 0); }

private:
    bool updateMember(int32_t index);
};

// The one group of each kind, made (and reset) by the first call; null
// without the shared record or memory.
CombatGroupController* getCombatGroupController();
SearchGroupController* getSearchGroupController();
