// Every yes/no question of the game: one or two message boxes, a yes and a
// no button chosen with Left and Right or by touch, and back meaning no.
#pragma once

#include "core/screens/MenuScreen.h"

// The answers' labels, also the ids of their items and zones.
constexpr int32_t kYesText = 1051;
constexpr int32_t kNoText = 1052;

class QuestionScreen : public MenuScreen {
public:
    enum Answer : int32_t { Yes = 0, No = 1 };

    // message2 null: a question of one box.
    QuestionScreen(Game* game, const char* message, const char* message2 = nullptr);

    // The two buttons and their zones: 0, or -1 without memory.
    int32_t enter() override;
    // The buttons' zones; every question starts on no.
    void refresh() override;
    // The title above the boxes, then the boxes.
    void draw() override;
    void onItemActivated(int32_t id, int32_t flags) override;
    void back() override { answerNo(); }

    virtual void answerYes() = 0;
    // The caller's result byte becomes 0, then the question pops.
    virtual void answerNo();

    // What the in-level confirmations answer no with: only while
    // unanswered, one more draw before the pop.
    void answerNoAfterDraw();
    // The pause after a yes that lets its sound finish: the menu input while
    // unanswered (countdown above 0), then the countdown falls a tick down
    // to -17. True from the update on which it stands at -17.
    bool pauseOver();

    // Soft keys, buttons and boxes; after an interruption the answer falls
    // back to no.
    void drawBox();
    // The soft keys, a title with the large font at the top, the boxes.
    void drawWithTitle(int32_t titleText);

    const char* message;
    const char* message2;
    // A caller's byte that no sets to 0; null for most questions.
    uint8_t* result = nullptr;
    int32_t pulse = 0;
    // 1 while the question waits; a yes that acts after a pause sets 0.
    int32_t countdown = 1;
};
