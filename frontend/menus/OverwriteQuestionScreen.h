// The question before a new game replaces a saved one.
#pragma once

#include "frontend/menus/QuestionScreen.h"

class OverwriteQuestionScreen : public QuestionScreen {
public:
    explicit OverwriteQuestionScreen(Game* game);
    void draw() override;
    // The progress starts afresh at level 1, mission 0, and goes into
    // "data.sav" before the difficulty is chosen.
    void answerYes() override;
};
