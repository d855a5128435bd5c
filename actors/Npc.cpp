#include "actors/Npc.h"

Npc::~Npc() {}
