// The save screen writes the save buffer to "data.sav" in its first update;
// the error screen that replaces it when the write fails stays for good.
#pragma once

#include "core/screens/Screen.h"

class SaveScreen : public Screen {
public:
    explicit SaveScreen(Game* game);
    int32_t isKind(int32_t kind) override;
    void update() override;
    void draw() override {}
};

class SaveErrorScreen : public Screen {
public:
    explicit SaveErrorScreen(Game* game);
    void update() override {}
    void draw() override;

    const char* message;
};
