#include "actors/Npc.h"

#include "core/files/MemoryStream.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"

// A civilian standing on the ground until its setup says otherwise.
Npc::Npc() {
    classMask = 1;
    onGround = 1;
}

Npc::~Npc() {}

void Npc::checkTriggerZones() {}

void Npc::takeDamage(int32_t amount, int32_t type) {
    hitsTaken++;
    lastHitAmount = amount;
    lastHitType = type;
}

void Npc::returnToIdle(int32_t) {}

// The record keeps, for now, the live flag, position, heading and state;
// the rest of it comes with the character's AI.
void Npc::save(MemoryStream& stream) const {
    writePlacement(stream);
    stream.writeI32(state);
}

void Npc::load(MemoryStream& stream) {
    readPlacement(stream);
    state = stream.readI32();
}

namespace {

// Four rows for the sword guards' skills, the special fighter's and everyone else's.
const int16_t kCombatRows[6][kNpcCombatColumns] = {
    {100, 0, 0, 1000, 1, 0, 0, 0, 10, 0, 0, 0},      {150, 0, 100, 700, 1, 1, 0, 0, 10, 15, 0, 0},
    {200, 100, 200, 400, 2, 2, 0, 0, 10, 25, 0, 0},  {300, 300, 1000, 100, 1, 2, 2, 0, 10, 15, 25, 25},
    {100, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {25, 0, 0, 1000, 1, 0, 0, 0, 10, 0, 0, 0},
};

}  // namespace

const int16_t* Npc::combatRow(int32_t rowSkill) const {
    if (classMask == 2 || classMask == 64) {
        // A skill outside the table takes its nearest row.
        const int32_t s = rowSkill < 0 ? skill : rowSkill;
        return kCombatRows[s < 0 ? 0 : s > 3 ? 3 : s];
    }
    return kCombatRows[classMask == 1024 ? 4 : 5];
}

// The fall and its cry come with the character's reactions; until then the
// knock is counted.
void Npc::knockDown(int32_t knockHeading) {
    knockDowns++;
    lastKnockHeading = knockHeading;
}

int32_t Npc::onPushed(int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }

int32_t Npc::acceptsTakedown(int32_t, int32_t) { return controller ? 1 : 0; }

void Npc::playFallCry() {
    if (!isSoundPlaying(22)) requestSound(22);
}

void Npc::enterState(int32_t newState, int32_t animationId) {
    state = newState;
    setAnimation(animationId, kPlayLoopForward);
}
