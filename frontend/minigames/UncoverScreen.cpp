#include "frontend/minigames/UncoverScreen.h"

#include "core/Game.h"

// The board comes with the mini-game: the game ends as it starts.
void UncoverScreen::update() { game->screenStack.pop(game); }
