// A guard, civilian or other non-player character.
#pragma once

#include "characters/Character.h"

#include <cstdint>

struct Npc : Character {
    ~Npc() override;

    // Runs the level's trigger zones for the character's position; the
    // zones come with the level's scripts.
    void checkTriggerZones();

    // Row of the character variant table; 3 at birth.
    int32_t variant = 3;
    // The NpcState number.
    int32_t state = 0;
    // Set by the level's drawing while within 1600 units of the hero on x.
    uint8_t nearHero = 0;
};
