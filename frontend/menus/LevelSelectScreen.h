// The replay of a level and mission already reached; for now its back closes it.
#pragma once

#include "core/screens/MenuScreen.h"

class LevelSelectScreen : public MenuScreen {
public:
    explicit LevelSelectScreen(Game* game) : MenuScreen(game) {}
};
