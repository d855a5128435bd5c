#include "actors/Npc.h"

Npc::~Npc() {}

void Npc::checkTriggerZones() {}
