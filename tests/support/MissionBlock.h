// The unpacked mission block of a level archive the game has opened, as
// load step 3 reads it.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>

struct Game;

// Mission `mission` of level `level` (its archive opened with
// Game::openLevelArchive); empty when it cannot be read.
Bytes unpackedMissionBlock(Game& game, int32_t level, int32_t mission);
