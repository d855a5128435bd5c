// The level blocks that the front-end screens write themselves: the start
// checkpoint of the gameplay screen and the loading screen's progress save.
#pragma once

#include <cstdint>

struct Game;
struct Level;

// No block is written while a cutscene plays or the hero dies or has failed.
bool levelMaySave(const Level* level);

// Starts a new level block, writes the record with its full flag set and
// the trailer words behind it, and commits it: 1, or 0 with the block
// stream rewound when the record did not fit.
int32_t writeFullLevelBlock(Game* game, bool progressOnly);
