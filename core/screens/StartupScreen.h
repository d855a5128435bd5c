// The first screen: it stays at the bottom of the stack.
#pragma once

#include "core/screens/Screen.h"

class StartupScreen : public Screen {
public:
    explicit StartupScreen(Game* game) : Screen(game), state(1) {}
    void update() override;
    void draw() override {}

    int32_t state;
};
