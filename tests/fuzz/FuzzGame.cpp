#include "tests/fuzz/FuzzGame.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "level/Level.h"
#include "platform/Headless.h"
#include "tools/sampledata/SampleData.h"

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
// The sample data set lives in a folder of its own inside the game's, so
// that the files the other targets write never replace it.
bool sampleWritten = false;
bool librariesOpen = false;
bool sampleLoaded = false;

std::string sampleFolder() { return folder + "sample/"; }

void readFrom(Game* game, const std::string& from) {
    std::snprintf(game->programFolder, sizeof game->programFolder, "%s", from.c_str());
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// The set written once, and the game reading from it: false when it fails.
bool useSampleFolder(Game* game) {
    if (!sampleWritten) sampleWritten = writeSampleDataSet(sampleFolder()) == 0;
    if (sampleWritten) readFrom(game, sampleFolder());
    return sampleWritten;
}

// The loading screen's sequence: the archive, the clear, the five load
// steps and the five stages, stopping at the first failure.
bool loadLevel(Game* game, int32_t number, int32_t mission) {
    game->currentLevel = number;
    game->currentMission = mission;
    if (game->openLevelArchive(number) < 0) return false;
    Level* level = game->level;
    level->clear(false);
    for (int32_t step = 0; step < 5; step++)
        if (level->loadStep(mission, step) < 0) return false;
    for (int32_t stage = 0; stage < 5; stage++)
        if (level->loadStage(stage) < 0) return false;
    return true;
}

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
    if (folder.empty() || !gGame) return false;
    readFrom(gGame, folder);
    return writeFile(folder + name, data, size);
}

bool putSampleFile(const char* name, const uint8_t* data, size_t size) {
    if (folder.empty() || !gGame || !useSampleFolder(gGame)) return false;
    return writeFile(sampleFolder() + name, data, size);
}

bool loadSampleBanks(std::initializer_list<int32_t> banks) {
    Game* g = game();
    if (!g) return false;
    bool loaded = g->spriteBanks != nullptr;
    for (int32_t b : banks) {
        g->needFlagsA[b] = 1;
        loaded = loaded && g->spriteBanks[b];
    }
    if (!loaded) {
        if (!useSampleFolder(g)) return false;
        g->loadSpriteBanks();
    }
    readFrom(g, folder);
    for (int32_t b : banks)
        if (!g->spriteBanks || !g->spriteBanks[b]) return false;
    return true;
}

bool openSampleLibraries() {
    Game* g = game();
    if (!g || !g->level || !useSampleFolder(g)) return false;
    if (librariesOpen) return true;
    // The boot screen reads the directories before any level is made of
    // them.
    Level* level = g->level;
    level->clear(false);
    librariesOpen = level->objectLibrary.open() == 0 && level->textureLibrary.open() == 0;
    return librariesOpen;
}

Level* sampleLevel(bool* fresh) {
    if (fresh) *fresh = false;
    if (!openSampleLibraries()) return nullptr;
    Game* g = gGame;
    Level* level = g->level;
    if (sampleLoaded) return level;
    sampleLoaded = loadLevel(g, 1, 0);
    if (fresh) *fresh = sampleLoaded;
    return sampleLoaded ? level : nullptr;
}

void playFrames(int32_t frames) {
    for (int32_t f = 0; f < frames && gGame; f++) gGame->runGameplayFrame(true);
}

void forgetSampleLevel() { sampleLoaded = false; }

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
    sampleWritten = false;
    librariesOpen = false;
    sampleLoaded = false;
}

}  // namespace fuzz
