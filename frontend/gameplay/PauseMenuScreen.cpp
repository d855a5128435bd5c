#include "frontend/gameplay/PauseMenuScreen.h"

#include "core/FrameClock.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "level/Level.h"

// Back to play: the menu's own items come with the front end.
void PauseMenuScreen::update() {
    if (!(game->pressedButtons & (Button::LeftSoftKey | Button::RightSoftKey))) return;
    if (game->level) game->level->inputLockFrames = 5;
    resumeSoundVoices();
    game->clock.timerPaused &= ~static_cast<uint32_t>(FrameClock::PauseMenu);
    game->screenStack.pop(game);
}
