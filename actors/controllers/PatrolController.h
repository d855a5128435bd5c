// The default controller of a character: it walks the character along its
// route of level nodes and runs its route scripts. For now it keeps its
// members and the state it saves with them; the patrol itself comes with
// the patrol's own behaviour.
#pragma once

#include "actors/controllers/BehaviourController.h"

// The patrol's part of a character's saved record: s32 watch timer, u8 mode,
// u8 step-down request, u8 jump request.
constexpr int32_t kPatrolRecordSize = 7;

struct PatrolController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kPatrolControllers; }
    void reset() override;
    int32_t writeState(MemoryStream& stream) override;
    void readState(MemoryStream& stream) override;

    // Set in the tick in which a provokable guard's area holds the hero.
    uint8_t heroSeen = 0;
    int32_t watchTimer = 0;
    // 0 at a node, 1 running a route script, 2 walking, 3 waiting to leave,
    // 4 watching the hero, 5 the unique character's throw loop.
    int32_t mode = 0;
    // Script commands 14 and 13: the next drop is a step down, or a jump.
    uint8_t stepDownRequest = 0;
    uint8_t jumpRequest = 0;
};

PatrolController* createPatrolController();
