// The shared group that the alarmed guards fight in.
#pragma once

#include "actors/controllers/BehaviourController.h"

struct CombatGroupController : BehaviourController {
    int32_t kind() const override { return kCombatGroupControllers; }
    // Sets the flag of every member; the members come with the group.
    void setAllMemberFlags() { memberFlagsSet = 1; }

    uint8_t memberFlagsSet = 0;
};
