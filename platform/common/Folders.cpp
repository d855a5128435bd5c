/*
 * Finds the folders the game writes to. chooseSaveFolder() keeps the data folder when told it is
 * writable, and otherwise builds and creates a folder under the player's own data path. Its result
 * goes into the caller's buffer.
 */
#include "Folders.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

const char* documentsFolder() {
    static std::string folder;
    // Worked out on the first call and kept, so the returned pointer stays valid.
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = (home && *home) ? std::string(home) + "/Documents/" : std::string("./");
    }
    return folder.c_str();
}

namespace internal {

namespace {

// Makes every missing folder of an absolute path.
bool makeFolders(const std::string& path) {
    // Each '/' and the end of the path close a part: "/a/b/" tries "/a", "/a/b" and "/a/b/".
    // Folders already there answer EEXIST.
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back for a plain file, hence this last check.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// $XDG_DATA_HOME/morvane/ when that is an absolute path, else
// $HOME/.local/share/morvane/; empty without either.
std::string playerDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/morvane/";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/morvane/";
    return {};
}

}  // namespace

bool folderIsWritable(const char* path) { return access(path && *path ? path : ".", W_OK | X_OK) == 0; }

bool chooseSaveFolder(const char* dataFolder, bool writable, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    std::string folder = dataFolder ? dataFolder : "";
    if (!writable) {
        folder = playerDataFolder();
        if (folder.empty() || !makeFolders(folder)) return false;
    }
    // The extra byte is the closing zero; on failure out stays an empty string.
    if (folder.size() + 1 > size) return false;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}

}  // namespace internal

}  // namespace platform
