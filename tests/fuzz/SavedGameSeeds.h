// Saved games taken by the game itself: each sample mission played to one
// situation, then the full save that a script or the start of play makes,
// written to "data.sav" as the save screen writes it.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <vector>

struct SavedGameSeed {
    const char* situation;
    int32_t level, mission;
    // The situation was reached when the save was taken.
    bool reached = false;
    // Where the hero stood, and his state, as the save was taken.
    struct Hero {
        int32_t x = 0, y = 0, z = 0, state = 0;
    } hero;
    // The bytes of "data.sav"; empty when the mission could not be played.
    Bytes file;
};

// One per situation: a sword fight, on the rope, carrying a crate, on the
// platform, by the pendulum and in the crowd, each in a mission of its
// own. Made once per process; the game is left with an empty level block
// and the sample level forgotten.
const std::vector<SavedGameSeed>& savedGameSeeds();

// A hero a script made as fast as it can and gave the longest chain of
// jumps, which stretch his reach over the whole safe extent, saved where
// a record may then put him with the fastest speeds: falling at its far
// corner, and running east on the ground of nothing by its far edge. Made
// once per process in level 1's first mission, left as savedGameSeeds()
// leaves the game.
const std::vector<Bytes>& edgeOfTheWorldSaves();
