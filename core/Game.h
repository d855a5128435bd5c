// The one global game object: it owns every long-lived part of the program
// and carries the input masks, the time base and the counters.
#pragma once

#include "core/files/ArchiveDirectory.h"
#include "core/screens/ButtonMask.h"
#include "core/FrameClock.h"
#include "core/screens/ScreenStack.h"
#include "core/drawing/Surface.h"

#include <cstdint>

struct LevelArchive;
struct Level;
struct SaveBuffer;
struct SpriteBank;
class Renderer;
struct SoundPlayer;
struct LanguagePack;
struct Progress;
struct SharedRuntime;
class OutOfMemoryScreen;

constexpr int kLevelCount = 16;
constexpr int kSpriteBankCount = 67;
constexpr int kTexelPoolSize = 600000;
constexpr int kPalettePoolSize = 20000;
// Room past the palette pool for a texel that indexes beyond its palette.
constexpr int kPalettePoolPadding = 512;

// The heads-up display's working values. At start-up the six bank words
// are -1 (none) and the last health 0.
struct HudState {
    // Angle 0..4095 of the gauge's pulse.
    uint16_t hudPulsePhase = 0;
    // Frames left of the damage and the healing flash.
    int8_t hudDamageFlash = 0;
    int8_t hudHealFlash = 0;
    int32_t hudLastHealth = 0;
    // Sprite banks of the icons, the in-level menus and the message box.
    int16_t hudIconBank = 0;
    int16_t menuBank = 0;
    int16_t messageBank = 0;
    // Portrait banks the message box may show.
    int16_t speakerBanks[3] = {};
    // Asks the gameplay frame to make the HUD palette current again
    // (hudPaletteRefresh).
    uint8_t hudRefresh = 0;
    // Set whenever the hero's selected item changes (the game's hudRedraw).
    uint8_t hudRedraw = 0;
};

struct Game {
    char pathBuffer[256]{};
    uint8_t* scratchBuffer = nullptr;
    int32_t scratchSize = 0;
    int32_t scratchSizeCopy = 0;
    uint8_t interrupted = 0;
    int32_t pauseMenuRequest = 0;
    uint8_t levelSelectStart = 0;
    uint8_t checkpointRestart = 0;
    char programFolder[256]{};
    uint8_t focusLost = 0;
    int16_t penX = 0, penY = 0;
    int32_t penDown = 0;
    // The pen is on a soft-key corner (it went down or slid there), until it
    // leaves the corner or lifts.
    uint8_t penOnCorner = 0;
    // A screen left the stack while the pen was on its corner: the press
    // was that screen's, so the pen touches nothing more until it lifts.
    uint8_t penTaken = 0;
    int32_t layoutMode = 0;
    int32_t requestedLayoutMode = 0;
    int32_t layoutChangePending = 0;
    uint8_t quitRequested = 0;
    uint32_t randomSeed = 0;
    int32_t inputLockFrames = 0;
    ButtonMask pressedButtons = 0;
    ButtonMask releasedButtons = 0;
    ButtonMask heldButtons = 0;
    // Keys whose press a box or screen took as the answer that closes it:
    // until they are let go, they are neither pressed nor held for anyone.
    ButtonMask takenButtons = 0;
    ButtonMask keyDownEvents = 0;
    ButtonMask keyUpEvents = 0;
    int32_t frameCounter = 0;
    uint8_t paused = 0;
    int32_t currentLevel = 0;
    int32_t currentMission = 0;
    uint8_t messageBoxDrawn = 0;
    // The bank of the current language's own pictures.
    uint16_t languageBank = 0;
    LevelArchive* levelArchives[kLevelCount]{};
    char levelFileNames[kLevelCount][256]{};
    ArchiveDirectory directory{};
    Level* level = nullptr;
    SaveBuffer* saveBuffer = nullptr;
    SpriteBank** spriteBanks = nullptr;
    uint8_t needFlagsA[kSpriteBankCount]{};
    uint8_t needFlagsB[kSpriteBankCount]{};
    Renderer* renderer = nullptr;
    SoundPlayer* soundPlayer = nullptr;
    LanguagePack* languagePack = nullptr;
    Surface frameSurface{};
    uint8_t texelPool[kTexelPoolSize]{};
    uint8_t palettePool[kPalettePoolSize + kPalettePoolPadding]{};
    int32_t texelPoolTop = 0;
    int32_t palettePoolTop = 0;
    FrameClock clock{};
    uint16_t* frameBuffer = nullptr;
    int32_t liveVertexCount = 0;
    int32_t liveTriangleCount = 0;
    HudState hud{};
    FadeState fade{};
    Progress* progress = nullptr;
    OutOfMemoryScreen* outOfMemoryScreen = nullptr;
    ScreenStack screenStack{};
    SharedRuntime* sharedRuntime = nullptr;

    bool init();
    void release();
    bool createFrameBuffer();

    int32_t openLevelArchive(int32_t level);
    int32_t startLevel(int32_t level, int32_t mission);
    int32_t resetLevel(bool levelChanged, bool keepModels);
    // Also the restartLevel of the characters and the front end.
    int32_t leaveLevel();

    void tick();
    void checkBacklight();
    void pause();
    void resume();
    int32_t runGameplayFrame(bool updateLevel);
    void stepFade();
    void drawSoftKeys();
    void drawHudAndMessage();
    void setLayoutMode(int32_t mode);
    int32_t random(int32_t a, int32_t b);

    // Sprite banks, texts and 2D panels.
    int32_t loadSpriteBanks();
    int32_t setLanguage(int32_t language);
    void drawTextPanel(int32_t textId, int32_t x, int32_t y, int32_t flags);

    // Heads-up display (front end).
    void drawHud();
    void animateHud();
    void drawActionPrompt();
    void updateHealthGauge();
    void drawHealthGauge();
    void drawHudIcons();
    void updateItemSelection();

    // Current level as an index into the per-level tables, or -1 when no
    // valid level is chosen (saved values are range-checked here).
    int32_t levelIndex() const { return currentLevel >= 0 && currentLevel < kLevelCount ? currentLevel : -1; }
};

extern Game* gGame;

// Allocates, zero-fills and initialises the game object: 0, or -1.
int32_t createGame();
// Releases and frees the game object made by createGame.
void destroyGame();

// Level music that replaces the mission records' first word, by level; 0 none.
int32_t levelMusicOverride(int32_t level);
