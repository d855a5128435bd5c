// The first screen: it reads "data.sav" and starts the boot screen, then
// stays at the bottom of the stack for the rest of the run.
#pragma once

#include "core/screens/Screen.h"

class StartupScreen : public Screen {
public:
    enum State : int32_t { ReadSave = 1, StartBoot = 2 };

    explicit StartupScreen(Game* game) : Screen(game) {}
    void update() override;
    void draw() override {}

    int32_t state = ReadSave;
};
