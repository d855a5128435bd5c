// The choice of the language when the save holds none; for now it closes
// itself on the back key.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

class LanguageMenuScreen : public ListMenuScreen {
public:
    explicit LanguageMenuScreen(Game* game) : ListMenuScreen(game) { menuFlags |= 1; }
};
