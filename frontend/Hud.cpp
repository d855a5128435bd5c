#include "core/Game.h"

// The heads-up display draws nothing until the front end builds it.
void Game::drawHud() {}
void Game::animateHud() {}
void Game::drawActionPrompt() {}
