/*
 * Keeps a short list of the hero's positions in world units, newest at index 0. Entering a listed
 * state records the place at once; in other states a position is recorded once he is far enough
 * from the newest record, whatever its kind.
 */
#include "level/PositionHistory.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

namespace {

// A kind-0 position needs a move of at least sqrt(12001), about 109.5 units.
constexpr int64_t kMoveThresholdSquared = 12001;

// The record kind of entering a state, or -1 for the other states.
int32_t stateKind(int32_t state) {
    switch (state) {
    case 7: return kPositionState7;
    case 9: return kPositionState9;
    case 11: return kPositionState11;
    default: return -1;
    }
}

}  // namespace

void PositionHistory::update(const Hero* hero) {
    if (!hero) return;
    const int32_t x = fixedToWorld(hero->physPosition.x);
    const int32_t y = fixedToWorld(hero->physPosition.y);
    const int32_t z = fixedToWorld(hero->physPosition.z);
    const bool changed = hero->state != lastState;
    lastState = hero->state;
    const int32_t kind = stateKind(hero->state);
    if (kind >= 0) {
        // Staying in a listed state adds nothing, however far he moves.
        if (changed) push(x, y, z, hero->heading, kind);
        return;
    }
    if (pushCount != 0) {
        const int64_t dx = static_cast<int64_t>(x) - entries[0].x;
        const int64_t dy = static_cast<int64_t>(y) - entries[0].y;
        // Height is ignored. From the newest record, 100 by 40 units gives 11600 and is dropped;
        // 110 by 0 gives 12100 and is kept.
        if (squaredDistance(dx, dy) < kMoveThresholdSquared) return;
    }
    push(x, y, z, hero->heading, kPositionMoved);
}

void PositionHistory::push(int32_t x, int32_t y, int32_t z, int32_t heading, int32_t kind) {
    // Runs from the oldest end, so no entry is overwritten before it is copied.
    for (int32_t i = kPositionHistoryLength - 1; i > 0; i--) entries[i] = entries[i - 1];
    entries[0] = PositionRecord{x, y, z, heading, sequence, kind};
    sequence = static_cast<int32_t>(static_cast<uint32_t>(sequence) + 1);
    if (pushCount < 4) pushCount++;
}
