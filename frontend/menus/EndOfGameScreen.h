// The closing picture and text after the last mission: the level is
// unloaded, and the first key or tap marks the game completed and goes
// back to the main menu, which saves.
#pragma once

#include "core/screens/Screen.h"

class EndOfGameScreen : public Screen {
public:
    explicit EndOfGameScreen(Game* game) : Screen(game) {}

    // Unloads the level and loads the closing texts: 0.
    int32_t enter() override;
    void update() override;
    void draw() override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;

    // The game is completed: back to the main menu, on new game, and saved.
    void finish();
};
