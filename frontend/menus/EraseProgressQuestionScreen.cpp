/*
 * Erases the stored progress on a yes, then leaves a message screen with the save screen on top of
 * it.
 */
#include "frontend/menus/EraseProgressQuestionScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/SaveBuffer.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/ListMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/menus/WaitScreen.h"

namespace {

constexpr int32_t kOptionsTitle = 1046;
constexpr int32_t kErasedText = 1144;

}  // namespace

EraseProgressQuestionScreen::EraseProgressQuestionScreen(Game* g) : QuestionScreen(g, getText(87), getText(88)) {}

void EraseProgressQuestionScreen::answerYes() {
    // Copied because replaceTop takes this screen off the stack, and the push after it still needs
    // the game.
    Game* g = game;
    g->progress->reset(true);
    g->saveBuffer->emptyBlock();
    g->currentLevel = -1;
    g->currentMission = 0;
    stopAllSounds();
    requestSound(kConfirmSound);
    g->screenStack.replaceTop(g, createZeroed<WaitScreen>(g, getText(kOptionsTitle), getText(kErasedText)));
    // Pushed over the message, which comes back into view when the save screen is popped.
    g->screenStack.push(g, createZeroed<SaveScreen>(g));
}
