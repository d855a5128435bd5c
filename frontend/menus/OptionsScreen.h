// The front end's options; for now its back closes it.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

class OptionsScreen : public ListMenuScreen {
public:
    explicit OptionsScreen(Game* game) : ListMenuScreen(game) { menuFlags |= 1; }
    int32_t isKind(int32_t kind) override { return kind == KindOptions; }
};
