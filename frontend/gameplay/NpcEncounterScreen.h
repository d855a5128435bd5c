// The moment in which the hero takes over a defeated character's clothes:
// the level stands still for 16 ticks, changes once, and stands still for
// 17 more.
#pragma once

#include "core/screens/Screen.h"

struct Npc;

class NpcEncounterScreen : public Screen {
public:
    NpcEncounterScreen(Game* game, Npc* character) : Screen(game), character(character) {}
    void update() override;
    // The level with its heads-up display, not advanced.
    void draw() override;

    int32_t counter = 0;
    int32_t phase = 0;
    Npc* character;

private:
    void takeOver();
};
