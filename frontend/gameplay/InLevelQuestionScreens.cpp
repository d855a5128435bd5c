#include "frontend/gameplay/InLevelQuestionScreens.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/files/SaveBuffer.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/ListMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "level/Level.h"

namespace {

// The reload fades in from black.
constexpr int32_t kLoadFadeStart = -16;

// The level loads again from the start of the current mission's slot.
void restartCurrentMission(Game* g, bool fromCheckpoint) {
    Level* level = g->level;
    level->nextLevel = static_cast<uint8_t>(g->currentLevel);
    level->nextEntry = static_cast<uint8_t>(g->currentMission);
    if (fromCheckpoint) {
        level->restartedAfterDeath = 1;
        g->resetLevel(false, true);
        // The slot's start values stay as the checkpoint left them.
        g->checkpointRestart = 1;
    } else {
        level->saveProgressOnly();
        level->restartedAfterDeath = 0;
        level->levelMusicPending = 1;
        level->levelMusicTime = 0;
        g->progress->restoreLevelEntry();
        g->resetLevel(false, false);
    }
    MainMenuScreen::returnTo(g);
    g->screenStack.push(g, createZeroed<LoadingScreen>(g, 1, kLoadFadeStart, fromCheckpoint ? 1 : 0));
}

// After the pause the last voices are let finish: true once none plays.
bool silent() {
    if (!isAnySoundPlaying()) return true;
    stopAllSounds();
    return false;
}

}  // namespace

ConfirmationScreen::ConfirmationScreen(Game* g, int32_t messageText) : QuestionScreen(g, getText(messageText)) {
    draw();
}

bool ConfirmationScreen::confirm() {
    if (countdown <= 0) return false;
    countdown = 0;
    stopAllSounds();
    requestSound(kConfirmSound);
    return true;
}

void RestartQuestionScreen::update() {
    if (pauseOver()) restartCurrentMission(game, false);
}

void CheckpointQuestionScreen::update() {
    if (pauseOver()) restartCurrentMission(game, true);
}

void MainMenuQuestionScreen::answerYes() {
    // The main menu's window starts again at its first item, even after a
    // second yes.
    game->sharedRuntime->menuFirstRow = -1;
    confirm();
}

void MainMenuQuestionScreen::update() {
    if (!pauseOver() || !silent()) return;
    Game* g = game;
    g->leaveLevel();
    if (MainMenuScreen* menu = MainMenuScreen::returnTo(g)) {
        menu->selected = 0;
        menu->pressed = -1;
    }
    g->screenStack.push(g, createZeroed<SaveScreen>(g));
}

void QuitQuestionScreen::answerYes() {
    if (countdown <= 0) return;
    countdown = 0;
    stopAllSounds();
    gSoundVolume = 0;
}

void QuitQuestionScreen::update() {
    if (!pauseOver() || !silent()) return;
    Game* g = game;
    g->quitRequested = 1;
    // The progress alone: the level's own state is not kept.
    if (g->level) g->level->saveGame(true, true);
    // One run of a save screen that is never pushed writes the file and
    // takes this question off the stack (or puts the error screen there).
    if (SaveScreen* save = createZeroed<SaveScreen>(g)) {
        save->update();
        destroyZeroed(save);
    } else {
        g->saveBuffer->writeFile();
    }
}
