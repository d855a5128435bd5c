#include "core/screens/StartupScreen.h"

// The front end's first screens follow from here once they exist.
void StartupScreen::update() {}
