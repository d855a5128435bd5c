// The pause menu over the gameplay screen.
#pragma once

#include "core/screens/Screen.h"

class PauseMenuScreen : public Screen {
public:
    explicit PauseMenuScreen(Game* game) : Screen(game) {}
    void update() override;
};
