#include "tests/fuzz/FuzzGame.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "platform/Headless.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

namespace {

TempDir* folder = nullptr;
bool tried = false;
bool stopAtExit = false;

}  // namespace

Game* game() {
    if (tried) return gGame;
    tried = true;
    folder = new TempDir;
    platform::headless::reset();
    platform::headless::clearOtherThreadSleeps();
    // libFuzzer ends with exit(): the sound worker must be gone before the
    // platform's statics, made just above, are destroyed.
    if (!stopAtExit) stopAtExit = std::atexit(stopGame) == 0;
    resetShellState();
    if (!startShell(folder->path().c_str())) {
        if (gGame) destroyGame();
        return nullptr;
    }
    return gGame;
}

bool putFile(const char* name, const uint8_t* data, size_t size) {
    if (!folder) return false;
    std::FILE* file = std::fopen(folder->file(name).c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void stopGame() {
    if (gGame) destroyGame();
    if (gWindow) shutdownShell();
    resetShellState();
    delete folder;
    folder = nullptr;
    tried = false;
}

}  // namespace fuzz
