// The game object the fuzz targets run in: started once per process through
// the headless platform, over a program folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>

struct Game;

namespace fuzz {

// The started game, or null when it cannot start.
Game* game();
// Writes the bytes as the program folder's file `name`: false when it fails.
bool putFile(const char* name, const uint8_t* data, size_t size);
// Shuts the game down and removes its folder (the replay's end).
void stopGame();

}  // namespace fuzz
