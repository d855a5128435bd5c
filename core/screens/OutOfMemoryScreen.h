// Shown when memory runs out; it stays on top for the rest of the run.
#pragma once

#include "core/screens/Screen.h"

class OutOfMemoryScreen : public Screen {
public:
    explicit OutOfMemoryScreen(Game* game) : Screen(game) {}
    void update() override;
};
