// The front-end options' question before all progress is erased.
#pragma once

#include "frontend/menus/QuestionScreen.h"

class EraseProgressQuestionScreen : public QuestionScreen {
public:
    explicit EraseProgressQuestionScreen(Game* game);
    // The boxes alone, without a title.
    void draw() override { drawBox(); }
    // Everything goes, the completed game too; "data.sav" keeps an empty
    // level block.
    void answerYes() override;
};
