// The closing picture and text after the last mission.
#pragma once

#include "core/screens/Screen.h"

// The picture, the text and the way back to the main menu come with the
// front end's closing screen; for now it only stands on the stack.
class EndOfGameScreen : public Screen {
public:
    explicit EndOfGameScreen(Game* game) : Screen(game) {}
    void update() override {}
};
