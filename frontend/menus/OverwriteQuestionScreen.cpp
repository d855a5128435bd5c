/*
 * Answers yes by resetting the progress, then puts the difficulty menu in this screen's place with
 * the save screen above it, so the write comes before the choice.
 */
#include "frontend/menus/OverwriteQuestionScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "level/Level.h"

namespace {

constexpr int32_t kNewGameText = 1025;

}  // namespace

OverwriteQuestionScreen::OverwriteQuestionScreen(Game* g) : QuestionScreen(g, getText(76), getText(77)) {}

void OverwriteQuestionScreen::draw() { drawWithTitle(kNewGameText); }

void OverwriteQuestionScreen::answerYes() {
    // A local copy, because the push still needs the game after replaceTop has taken this screen
    // off the stack.
    Game* g = game;
    g->currentLevel = 1;
    g->currentMission = 0;
    // A completed game stays completed.
    g->progress->reset(false);
    if (g->level) g->level->saveProgressOnly();
    g->screenStack.replaceTop(g, createZeroed<DifficultyMenuScreen>(g, getText(kNewGameDifficultyTitle), 0));
    g->screenStack.push(g, createZeroed<SaveScreen>(g));
}
