/*
 * Turns the answer into the two global sound settings before the title replaces the question.
 */
#include "frontend/menus/SoundQuestionScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/menus/TitleScreen.h"

namespace {

constexpr SoundId kTitleMusic = 35;
constexpr int32_t kSoundOnVolume = 80;

}  // namespace

// Runs before enter, so this first picture has the box but no buttons yet.
SoundQuestionScreen::SoundQuestionScreen(Game* g) : QuestionScreen(g, getText(4)) { draw(); }

// The result can be ignored, because answerYes replaces the screen at once instead of waiting for
// the pause.
void SoundQuestionScreen::update() { pauseOver(); }

void SoundQuestionScreen::answerYes() {
    if (countdown <= 0) return;
    countdown = 0;
    gSoundEnabled = 1;
    gSoundVolume = kSoundOnVolume;
    stopAllSounds();
    requestSound(kTitleMusic);
    game->screenStack.replaceTop(game, createZeroed<TitleScreen>(game));
}

void SoundQuestionScreen::answerNo() {
    if (countdown <= 0) return;
    draw();
    gSoundEnabled = 0;
    gSoundVolume = 0;
    game->screenStack.replaceTop(game, createZeroed<TitleScreen>(game));
}
