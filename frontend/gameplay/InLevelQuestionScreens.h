// The pause menu's four confirmations: restart the mission, restart from
// the last checkpoint, leave for the main menu, save and quit. Each acts
// 17 updates after its yes, so that the confirmation sound can finish.
#pragma once

#include "frontend/menus/QuestionScreen.h"

// The base of the four: a question of one box that draws itself when made
// and answers no with one more draw.
class ConfirmationScreen : public QuestionScreen {
public:
    ConfirmationScreen(Game* game, int32_t messageText);
    void answerNo() override { answerNoAfterDraw(); }

protected:
    // The yes of restart, checkpoint and main menu: silence, then the
    // confirmation sound. False when the question was answered already.
    bool confirm();
};

class RestartQuestionScreen : public ConfirmationScreen {
public:
    explicit RestartQuestionScreen(Game* game) : ConfirmationScreen(game, 85) {}
    void update() override;
    void answerYes() override { confirm(); }
};

class CheckpointQuestionScreen : public ConfirmationScreen {
public:
    explicit CheckpointQuestionScreen(Game* game) : ConfirmationScreen(game, 86) {}
    void update() override;
    void answerYes() override { confirm(); }
};

class MainMenuQuestionScreen : public ConfirmationScreen {
public:
    explicit MainMenuQuestionScreen(Game* game) : ConfirmationScreen(game, 1050) {}
    // Waits for silence after the pause.
    void update() override;
    void answerYes() override;
};

// Also the main menu's quit.
class QuitQuestionScreen : public ConfirmationScreen {
public:
    explicit QuitQuestionScreen(Game* game) : ConfirmationScreen(game, 1049) {}
    // Waits for silence after the pause, saves the progress and ends the game.
    void update() override;
    // Without a confirmation sound.
    void answerYes() override;
};
