#include "actors/Npc.h"

#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

namespace {

// Kinds and health of the NpcTypes that spawn; a sword guard's health
// follows its skill, which its variant gives.
struct NpcTypeRow {
    int32_t type;
    int32_t kind;
    int32_t health;
};
constexpr NpcTypeRow kNpcTypes[] = {
    {0, 2, 0},      {2, 1, 1},   {3, 4, 1},     {12, 8, 25},  {15, 16, 300},
    {16, 32, 600},  {18, 64, 0}, {21, 1024, 100}, {22, 128, 1}, {23, 256, 25},
};
constexpr int32_t kGuardHealthBySkill[4] = {100, 150, 200, 300};
constexpr uint32_t kInvulnerable = 0x10000000;
constexpr int32_t kUniqueType = 22;

int32_t guardSkill(int32_t type, int32_t variant) {
    if (type == 18) return variant < 0 ? 0 : variant > 3 ? 3 : variant;
    switch (variant) {
        case 0: case 1: case 2: case 3: return variant;
        case 4: case 6: case 9: return 3;
        default: return 0;
    }
}

}  // namespace

// A civilian standing on the ground until its setup says otherwise.
Npc::Npc() {
    classMask = 1;
    onGround = 1;
}

Npc::~Npc() {}

// The looks, models and attachments come with the characters' own set-up;
// for now the type gives the kind and the health.
int32_t Npc::setup(int32_t type, int32_t spawnVariant) {
    const NpcTypeRow* row = nullptr;
    for (const NpcTypeRow& r : kNpcTypes)
        if (r.type == type) row = &r;
    if (!row) return -1;
    npcType = type;
    classMask = row->kind;
    const int32_t h = row->health != 0 ? row->health : kGuardHealthBySkill[guardSkill(type, spawnVariant)];
    setMaxHealth(h);
    setHealth(h);
    if (type == kUniqueType && level) level->uniqueNpc = this;
    return 0;
}

int32_t Npc::seekMarker(int32_t) { return 0; }

void Npc::returnToIdle(int32_t) { state = kNpcIdle; }

// The controllers come with the behaviour controllers' pools.
void Npc::setController(int32_t) {}

void Npc::remove(int32_t, int32_t) { flags &= ~kEntityLive; }

void Npc::takeDamage(int32_t amount, int32_t type) {
    hitsTaken++;
    lastHitAmount = amount;
    lastHitType = type;
    if (flags & kInvulnerable) return;
    addHealth(-amount);
    if (health == 0) state = kNpcDying;
}

void Npc::scanNoises() {}

void Npc::checkTriggerZones() {}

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

// The death itself comes with the characters' fight; until then the
// caller's health of 0 is all that happens.
void Npc::die(int32_t, int32_t) {}
