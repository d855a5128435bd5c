// A guard, civilian or other non-player character.
#pragma once

#include "characters/Character.h"
#include "graphics/FixedMath.h"

#include <cstdint>

class MemoryStream;

struct Npc : Character {
    ~Npc() override;

    // Runs the level's trigger zones for the character's position; the
    // zones come with the level's scripts.
    void checkTriggerZones();
    // Back to the idle state with the stand animation; the states come
    // with the character's AI.
    void returnToIdle(int32_t playStand);

    // The character's part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    // Row of the character variant table; 3 at birth.
    int32_t variant = 3;
    // The NpcState number.
    int32_t state = 0;
    // 1 walking to the walk target, 3 playing a scripted animation.
    int32_t walkMode = 0;
    Vec3 walkTarget{};
    // Set by the level's drawing while within 1600 units of the hero on x;
    // its update runs only while set.
    uint8_t nearHero = 0;
};
