#include "actors/Npc.h"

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
