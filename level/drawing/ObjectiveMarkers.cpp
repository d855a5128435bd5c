// The objective markers, the overhead icons and the hit effects: their
// models, their tracking and their drawing.
#include "level/Level.h"

// The models come with the markers' drawing; a level loads without them.
int32_t Level::createObjectiveArrow() { return 0; }
int32_t Level::createOverheadIcons() { return 0; }
int32_t Level::createEffectModels() { return 0; }

// The targets of the frame come with the markers' drawing.
void Level::trackObjectives() {}
void Level::updateHitEffects() {}
