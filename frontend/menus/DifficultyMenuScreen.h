// The difficulty menu: it starts a new game, or only changes the difficulty.
// For now a new game starts at once on the easiest difficulty.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

class DifficultyMenuScreen : public ListMenuScreen {
public:
    DifficultyMenuScreen(Game* game, const char* title, uint8_t changeOnly)
        : ListMenuScreen(game), title(title), changeOnly(changeOnly) {
        menuFlags |= 1;
    }
    void update() override;

    const char* title;
    uint8_t changeOnly;
};
