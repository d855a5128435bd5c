// A message under a title that stays until a tap or a select key.
#pragma once

#include "core/screens/MenuScreen.h"

class WaitScreen : public MenuScreen {
public:
    WaitScreen(Game* game, const char* title, const char* message);
    void update() override;
    void draw() override;

    const char* title;
    const char* message;
};
