/*
 * Builds the game object and the parts it owns, takes them down again, and moves between levels.
 * createGame() makes the object and runs init(), which stops with false as soon as a required part
 * is missing; destroyGame() goes through release(). A level change passes from startLevel() to
 * resetLevel(), while leaveLevel() clears the level and reloads the language pack. Sprite banks
 * follow one pattern throughout: the need flags are set or cleared first, and loadSpriteBanks()
 * then acts on them.
 */
#include "core/Game.h"

#include "core/files/Archive.h"
#include "core/screens/Input.h"
#include "core/text/LanguagePack.h"
#include "core/files/LevelArchive.h"
#include "core/Memory.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/files/SaveBuffer.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/sound/SoundPlayer.h"
#include "core/drawing/SpriteBank.h"
#include "frontend/menus/StartupScreen.h"
#include "frontend/Progress.h"
#include "graphics/Renderer.h"
#include "level/Level.h"

#include <cstdio>
#include <cstring>
#include <new>

Game* gGame = nullptr;

namespace {

// Levels whose start shows a mission intro text first (-1: none).
const int32_t IntroLevelTable[kLevelCount] = {-1, -1, 1, -1, 3, 4, -1, 6, 7, 8, -1, -1, -1, -1, -1, -1};

// Sets flags only: a false argument leaves that flag as it was, and dropBank() is the way to clear
// one. Nothing is loaded until loadSpriteBanks() runs.
void wantBank(Game* g, int bank, bool a, bool b) {
    if (a) g->needFlagsA[bank] = 1;
    if (b) g->needFlagsB[bank] = 1;
}

void dropBank(Game* g, int bank, bool a, bool b) {
    if (a) g->needFlagsA[bank] = 0;
    if (b) g->needFlagsB[bank] = 0;
}

}  // namespace

// Returns -1 both when memory runs out and when init() fails. In the second case gGame stays set,
// so destroyGame() still has an object to release.
int32_t createGame() {
    void* memory = allocPlain(sizeof(Game));
    if (!memory) return -1;
    // Value-initialised: every member starts at zero.
    gGame = new (memory) Game();
    return gGame->init() ? 0 : -1;
}

void destroyGame() {
    if (!gGame) return;
    gGame->release();
    destroyZeroed(gGame);
    gGame = nullptr;
}

bool Game::init() {
    // 1. Folder and flags.
    std::memcpy(programFolder, gProgramFolder, sizeof programFolder);
    interrupted = 0;
    pauseMenuRequest = 0;
    levelSelectStart = 0;
    checkpointRestart = 0;

    // 2. Shared working record.
    sharedRuntime = createZeroed<SharedRuntime>();
    if (!sharedRuntime) return false;

    // 3. Start values.
    randomSeed = 5000;
    layoutMode = 2;
    fade = FadeState{};
    currentLevel = -1;
    currentMission = 0;
    penX = penY = 0;
    penDown = 0;
    penOnCorner = penTaken = 0;
    pressedButtons = releasedButtons = heldButtons = takenButtons = keyDownEvents = keyUpEvents = 0;
    inputLockFrames = 0;
    frameCounter = 0;
    paused = 0;
    quitRequested = 0;
    layoutChangePending = 0;
    frameBuffer = nullptr;
    level = nullptr;
    spriteBanks = nullptr;
    renderer = nullptr;
    soundPlayer = nullptr;
    languagePack = nullptr;
    for (LevelArchive*& a : levelArchives) a = nullptr;
    resetTouchState();
    std::memset(needFlagsB, 0, sizeof needFlagsB);
    // These flags are only requests; the banks load in step 11, once the renderer and the texture
    // pools have been set up.
    for (int bank : {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 19, 20, 64, 66}) needFlagsA[bank] = 1;
    for (int bank : {17, 19, 66}) needFlagsB[bank] = 1;

    // 4. Language pack: language 0, no sections yet.
    languagePack = createZeroed<LanguagePack>();
    if (!languagePack) return false;

    // 5. Renderer and its depth buffer, which doubles as scratch memory.
    renderer = createZeroed<Renderer>();
    if (!renderer) return false;
    if (renderer->init() < 0) return false;
    if (renderer->allocateDepthBuffer(&scratchBuffer, &scratchSize) < 0 || !scratchBuffer) return false;
    // The scratch block is the renderer's depth buffer under a second name, so the game does not
    // own it.
    scratchSizeCopy = scratchSize;
    renderer->setViewport(nullptr, 0, 0, gLogicalWidth, gLogicalHeight);
    renderer->setFieldOfView(45);

    // 6. Texture pools.
    texelPoolTop = 0;
    palettePoolTop = 0;

    // 7. Sound player (starts the worker).
    soundPlayer = createZeroed<SoundPlayer>();
    if (!soundPlayer) return false;

    // 8. Progress record.
    progress = createZeroed<Progress>();
    if (!progress) return false;
    progress->reset(true);
    progress->layoutMode = 1;
    progress->language = 0;

    // 9. Level file names.
    for (int i = 0; i < kLevelCount; i++) std::snprintf(levelFileNames[i], sizeof levelFileNames[i], "level%02d.bar", i);

    // 10. Heads-up display start values.
    hud.hudIconBank = hud.menuBank = hud.messageBank = -1;
    for (int16_t& v : hud.speakerBanks) v = -1;
    hud.hudLastHealth = 0;

    // 11. Sprite banks (a failure shows later, when a bank is drawn).
    for (int bank : {7, 8, 9, 13, 14}) needFlagsA[bank] = 1;
    // The array and each of its entries may still be null after this call, which is why both are
    // tested before bank 64's spacing is set.
    loadSpriteBanks();
    if (spriteBanks && spriteBanks[64]) {
        spriteBanks[64]->lineSpacing = 3;
        spriteBanks[64]->charSpacing = 1;
    }

    // 12. Out-of-memory screen.
    outOfMemoryScreen = createZeroed<OutOfMemoryScreen>(this);
    if (!outOfMemoryScreen) return false;

    // 13. Level; it binds itself to the game as it is built, and a level
    // without its crowd record cannot start a level.
    level = createZeroed<Level>();
    if (!level || !level->crowdAttitudes) return false;

    // 14. Save buffer.
    saveBuffer = createZeroed<SaveBuffer>();
    if (!saveBuffer) return false;
    if (saveBuffer->init() != 0) return false;

    // 15, 16. Empty stack with the startup screen.
    screenStack.topIndex = -1;
    // The stack is marked empty with -1 before the push, so the startup screen becomes its first
    // entry.
    screenStack.push(this, createZeroed<StartupScreen>(this));
    return true;
}

// Two bytes per pixel: a logical size of 800 x 480 needs 768000 bytes. The size is computed in 64
// bits, and one above the signed 32-bit limit is treated like a failed allocation, which brings up
// the out-of-memory screen if it exists.
bool Game::createFrameBuffer() {
    int64_t bytes = static_cast<int64_t>(gLogicalWidth) * gLogicalHeight * 2;
    if (bytes < 0 || bytes > 0x7FFFFFFF) bytes = -1;
    void* block = bytes < 0 ? nullptr : allocPlain(static_cast<size_t>(bytes));
    if (!block) {
        frameBuffer = nullptr;
        if (outOfMemoryScreen) screenStack.showOutOfMemory(this);
        return false;
    }
    frameBuffer = static_cast<uint16_t*>(block);
    frameSurface.setBuffer(frameBuffer, gLogicalWidth, gLogicalHeight);
    return true;
}

// The order matters. The screens are popped while the level, renderer and sound player still
// exist, and the out-of-memory screen is destroyed only after the stack is empty. Sounds are
// stopped before their player goes. Each pointer is cleared after its object is destroyed.
void Game::release() {
    freeBlock(frameBuffer);
    frameBuffer = nullptr;
    frameSurface.setBuffer(nullptr, 0, 0);

    screenStack.popAll(this);

    destroyZeroed(outOfMemoryScreen);
    outOfMemoryScreen = nullptr;

    if (soundPlayer) stopAllSounds();

    destroyZeroed(progress);
    progress = nullptr;

    for (LevelArchive*& a : levelArchives) {
        destroyZeroed(a);
        a = nullptr;
    }

    destroyZeroed(level);
    level = nullptr;

    destroyZeroed(saveBuffer);
    saveBuffer = nullptr;

    if (spriteBanks) {
        // The banks are destroyed before the array that holds their pointers, since they could not
        // be reached afterwards.
        for (int i = 0; i < kSpriteBankCount; i++) {
            destroyZeroed(spriteBanks[i]);
            spriteBanks[i] = nullptr;
        }
        freeBlock(spriteBanks);
        spriteBanks = nullptr;
    }

    destroyZeroed(renderer);
    renderer = nullptr;
    // Only forgotten, not freed: this memory came from the renderer's depth buffer.
    scratchBuffer = nullptr;
    scratchSize = scratchSizeCopy = 0;

    destroyZeroed(soundPlayer);
    soundPlayer = nullptr;

    destroyZeroed(languagePack);
    languagePack = nullptr;

    Archive::freeSharedBuffers();

    destroyZeroed(sharedRuntime);
    sharedRuntime = nullptr;
}

int32_t Game::startLevel(int32_t newLevel, int32_t mission) {
    // Compared before currentLevel is overwritten. The progress is likewise saved while the old
    // level and mission numbers are still in place.
    bool levelChanged = newLevel != currentLevel;
    if (level) level->saveProgressOnly();
    currentLevel = newLevel;
    currentMission = mission;
    if (level) level->restartedAfterDeath = 0;
    return resetLevel(levelChanged, false);
}

// Returns 1 as a rule, and 0 when a changed level has an entry other than -1 in the intro table.
// Index 2 holds 1, so entering it gives 0, while restarting it without a level change does not by
// this test.
int32_t Game::resetLevel(bool levelChanged, bool keepModels) {
    stopAllSounds();
    if (level) level->clear(keepModels);
    wantBank(this, 4, true, false);
    for (int bank : {18, 20, 66}) dropBank(this, bank, true, true);
    loadSpriteBanks();
    int32_t result = 1;
    int32_t index = levelIndex();
    if (levelChanged && index >= 0 && IntroLevelTable[index] != -1) result = 0;
    // This level and mission give 0 even on a restart, whatever the table says.
    if (currentLevel == 2 && currentMission == 1) result = 0;
    // The large font is rebuilt with the current glyph mask.
    wantBank(this, 20, true, true);
    loadSpriteBanks();
    return result;
}

// Bank 20 is dropped and loaded again in two separate passes, because setting its flag before the
// first load would hide the drop. Banks 23 to 29 lose only their A flags. Section 44 is requested
// before the pack loads, and that load's result is returned; without a pack it is -1.
int32_t Game::leaveLevel() {
    if (level) level->clear(false);
    for (int bank : {18, 20}) dropBank(this, bank, true, true);
    for (int bank = 23; bank <= 29; bank++) dropBank(this, bank, true, false);
    wantBank(this, 4, true, false);
    loadSpriteBanks();
    wantBank(this, 20, true, false);
    loadSpriteBanks();
    if (!languagePack) return -1;
    languagePack->sectionFlags[44] = 1;
    return languagePack->load();
}
