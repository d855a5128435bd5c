// The base of the two mini-game screens: they play where the gameplay
// screen would, so they answer the mini-game kind.
#pragma once

#include "core/screens/Screen.h"

class MiniGameScreen : public Screen {
public:
    explicit MiniGameScreen(Game* game) : Screen(game) {}
    int32_t isKind(int32_t kind) override;
};
