// A guard, civilian or other non-player character.
#pragma once

struct Npc {
    virtual ~Npc();
};
