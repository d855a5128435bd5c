// The sound question asked at every start. For now any select key answers
// it and the title follows.
#pragma once

#include "core/screens/MenuScreen.h"

class SoundQuestionScreen : public MenuScreen {
public:
    explicit SoundQuestionScreen(Game* game) : MenuScreen(game) {}
    void update() override;
};
