// The question before a new game replaces a saved one. For now a select
// key answers yes (the new-game difficulty menu) and the back key no.
#pragma once

#include "core/screens/MenuScreen.h"

class OverwriteQuestionScreen : public MenuScreen {
public:
    explicit OverwriteQuestionScreen(Game* game) : MenuScreen(game) {}
    void update() override;
};
