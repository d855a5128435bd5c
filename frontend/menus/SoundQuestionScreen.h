// The sound question asked at every start; either answer leads to the title.
#pragma once

#include "frontend/menus/QuestionScreen.h"

class SoundQuestionScreen : public QuestionScreen {
public:
    // Draws itself at once: it is made inside the update of the screen it
    // replaces, so nothing else draws in that tick.
    explicit SoundQuestionScreen(Game* game);
    void update() override;
    // It has no back: the right soft key does nothing.
    void back() override {}
    // Sound on, with the title music.
    void answerYes() override;
    // Sound off for the rest of the run.
    void answerNo() override;
};
