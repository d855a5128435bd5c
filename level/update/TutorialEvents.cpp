// The tutorial events: first-time hints that hold the level until the
// player does what they ask.
#include "level/Level.h"

// The hints' conditions, texts and camera come with the tutorial events;
// for now an event is raised as it is asked for and ends in its first
// frame.
void Level::raiseTutorialEvent(int32_t bit) {
    tutorialEvent = bit;
    tutorialEventFrames = 0;
}

void Level::runTutorialEvent() {
    tutorialEventFrames++;
    tutorialEvent = 0;
}
