#include "tests/fuzz/FuzzGame.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "platform/Headless.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

namespace {

// Every input is written to a file before it is read: in memory when the
// machine offers a memory file system, as that is many times quicker.
std::string makeFolder() {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(parent) + "/morvane-fuzz-XXXXXX";
        if (mkdtemp(pattern.data())) return pattern + "/";
    }
    return {};
}

std::string folder;
bool tried = false;
bool stopAtExit = false;

}  // namespace

Game* game() {
    if (tried) return gGame;
    tried = true;
    folder = makeFolder();
    if (folder.empty()) return nullptr;
    platform::headless::reset();
    platform::headless::clearOtherThreadSleeps();
    // libFuzzer ends with exit(): the sound worker must be gone before the
    // platform's statics, made just above, are destroyed.
    if (!stopAtExit) stopAtExit = std::atexit(stopGame) == 0;
    resetShellState();
    if (!startShell(folder.c_str())) {
        if (gGame) destroyGame();
        return nullptr;
    }
    return gGame;
}

bool putFile(const char* name, const uint8_t* data, size_t size) {
    if (folder.empty()) return false;
    std::FILE* file = std::fopen((folder + name).c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void stopGame() {
    if (gGame) destroyGame();
    if (gWindow) shutdownShell();
    resetShellState();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    folder.clear();
    tried = false;
}

}  // namespace fuzz
