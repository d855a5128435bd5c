// Folder rules both backends share; each backend's saveFolder wraps them.
#pragma once

#include <cstddef>

namespace platform::internal {

// Whether the game may make and replace files in the folder (an empty
// path is the current folder).
bool folderIsWritable(const char* path);
// The save's folder, with a trailing '/': the data folder when `writable`,
// else the player's data folder ($XDG_DATA_HOME/morvane/, or
// $HOME/.local/share/morvane/), made when missing. False when the chosen
// folder cannot be had whole in size bytes or cannot be made.
bool chooseSaveFolder(const char* dataFolder, bool writable, char* out, size_t size);

}  // namespace platform::internal
