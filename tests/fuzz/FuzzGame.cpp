#include "tests/fuzz/FuzzGame.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/LevelArchive.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "frontend/gameplay/LoadingScreen.h"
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
// A target wrote a level archive of its own over one of the set's.
bool sampleLevelReplaced = false;
constexpr int32_t kSampleLevels[] = {1, 2};

std::string sampleFolder() { return folder + "sample/"; }

// The loading screen's steps: the archive, the five load steps, the five
// stages (the fifth, step 10, starts the level's state), the mission's
// set-up and the last.
constexpr int32_t kLoadingSteps = 12;
constexpr int32_t kLevelStateStep = 10;

void readFrom(Game* game, const std::string& from) {
    std::snprintf(game->programFolder, sizeof game->programFolder, "%s", from.c_str());
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

std::string levelFileName(int32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "level%02d.bar", static_cast<int>(number));
    return name;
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
    for (int32_t number : kSampleLevels) sampleLevelReplaced = sampleLevelReplaced || levelFileName(number) == name;
    return writeFile(sampleFolder() + name, data, size);
}

bool restoreSampleLevels() {
    if (folder.empty() || !gGame || !useSampleFolder(gGame)) return false;
    if (!sampleLevelReplaced) return true;
    for (int32_t number : kSampleLevels) {
        const Bytes bytes = number == 1 ? sampleLevel01() : sampleLevel02();
        if (!writeFile(sampleFolder() + levelFileName(number), bytes.data(), bytes.size())) return false;
        destroyZeroed(gGame->levelArchives[number]);
        gGame->levelArchives[number] = nullptr;
    }
    sampleLevelReplaced = false;
    forgetSampleLevel();
    return true;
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

bool loadMission(int32_t number, int32_t mission, void (*beforeState)(Level&)) {
    if (!openSampleLibraries()) return false;
    forgetSampleLevel();
    Game* g = gGame;
    if (!g->sharedRuntime) return false;
    g->currentLevel = number;
    g->currentMission = mission;
    g->resetLevel(false, false);
    g->sharedRuntime->loadingStep = 0;
    // Twelve steps and the last; a step that fails stays where it is.
    for (int32_t pass = 0; pass <= kLoadingSteps; pass++) {
        if (beforeState && g->sharedRuntime->loadingStep == kLevelStateStep) beforeState(*g->level);
        const int32_t result = loadLevelStep(g, false);
        if (result < 0) return false;
        if (result == 1) return true;
    }
    return false;
}

void playFrameHolding(ButtonMask held) {
    if (!gGame) return;
    const ButtonMask before = gGame->heldButtons;
    gGame->pressedButtons = held & ~before;
    gGame->releasedButtons = before & ~held;
    gGame->heldButtons = held;
    gGame->keyDownEvents = gGame->keyUpEvents = 0;
    playFrames(1);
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
    sampleLevelReplaced = false;
}

}  // namespace fuzz
