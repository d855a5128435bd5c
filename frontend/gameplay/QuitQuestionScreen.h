// The question before the game saves and ends; for now its back closes it.
#pragma once

#include "core/screens/MenuScreen.h"

class QuitQuestionScreen : public MenuScreen {
public:
    explicit QuitQuestionScreen(Game* game) : MenuScreen(game) {}
};
