// The two shared groups: the combat group the alarmed guards fight in and
// the search group that looks for the hero. One object of each exists,
// made on first use and kept until the level's teardown. For now they keep
// their members and the combat group's flag; the group behaviour comes with
// the groups themselves.
#pragma once

#include "actors/controllers/BehaviourController.h"

// The radius of the shared groups' detours.
constexpr int32_t kGroupControllerRadius = 200;

struct CombatGroupController : BehaviourController {
    int32_t kind() const override { return kCombatGroupControllers; }
    void reset() override {
        BehaviourController::reset();
        radius = kGroupControllerRadius;
    }
    // Sets the flag of every member; the members come with the group.
    void setAllMemberFlags() { memberFlagsSet = 1; }

    uint8_t memberFlagsSet = 0;
};

struct SearchGroupController : BehaviourController {
    int32_t kind() const override { return kSearchGroupControllers; }
    void reset() override {
        BehaviourController::reset();
        radius = kGroupControllerRadius;
    }
};

// The one group of each kind, made (and reset) by the first call; null
// without the shared record or memory.
CombatGroupController* getCombatGroupController();
SearchGroupController* getSearchGroupController();
