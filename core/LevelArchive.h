// What the game keeps of one opened level file.
#pragma once

#include <cstdint>

struct LevelArchive {
    ~LevelArchive();
};
