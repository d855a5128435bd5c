#include "actors/Npc.h"

#include "core/files/MemoryStream.h"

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
