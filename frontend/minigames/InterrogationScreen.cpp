#include "frontend/minigames/InterrogationScreen.h"

#include "core/Game.h"

// The gauge and its rounds come with the mini-game: it ends as it starts.
void InterrogationScreen::update() { game->screenStack.pop(game); }
