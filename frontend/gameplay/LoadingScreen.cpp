/*
 * Runs a load as a state machine driven by update(): the fade counts first, then a save screen may
 * be pushed, and after that each update runs one loading step until one returns something other
 * than 0. The step number lives in the shared runtime, not in the screen, so a load has to begin
 * with it at 0. Ordinary levels take steps 0 to 12, the two mini-game levels steps 0 to 3. A
 * positive result replaces this screen with the one that plays the level; a negative one is
 * reported and brings up the out-of-memory screen.
 */
#include "frontend/gameplay/LoadingScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/FileStream.h"
#include "core/files/LevelArchive.h"
#include "core/screens/Input.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "graphics/Renderer.h"
#include "level/Level.h"
#include "level/data/LevelItem.h"
#include "platform/Platform.h"

#include <cstdio>

namespace {

constexpr int32_t kInterrogationLevel = 14;
constexpr int32_t kUncoverLevel = 15;
constexpr SoundId kTitleMusic = 35;
constexpr int32_t kLoadingText = 1045;
constexpr int32_t kLevelTitleText = 1083;
constexpr int32_t kLevelWord = 1099;
constexpr int32_t kMissionWord = 1098;
constexpr int32_t kLevelMenuBank = 61;
constexpr int32_t kHudIconBank = 65;
constexpr int32_t kMessageBank = 63;
constexpr int32_t kHudPaletteIndex = 4;
constexpr uint32_t kKillZoneFlag = 0x200;
constexpr int32_t kFirstLanguageBank = 24;
constexpr int32_t kLastLanguageBank = 29;
constexpr int32_t kLastStep = 12;

// Numbers outside the table are ignored, so callers may pass a bank they have not checked.
void want(Game* g, int32_t bank) {
    if (bank >= 0 && bank < kSpriteBankCount) g->needFlagsA[bank] = 1;
}

// Unlike want() this does not check the range: the bank must lie inside both tables.
void wantBoth(Game* g, int32_t bank) {
    g->needFlagsA[bank] = 1;
    g->needFlagsB[bank] = 1;
}

// The mini-game pictures of the current language, remembered by the game.
void wantLanguageBank(Game* g) {
    want(g, 23);
    // Language 0 gives bank 24 and language 5 gives bank 29; without a language pack bank 24 is
    // taken.
    const int32_t bank = kFirstLanguageBank + (g->languagePack ? g->languagePack->language : 0);
    if (bank < 0 || bank >= kSpriteBankCount) return;
    want(g, bank);
    g->languageBank = static_cast<uint16_t>(bank);
}

// The palette of the in-level banks by level; -1 leaves them as they are.
int32_t levelPalette(int32_t level) {
    // Level 9, for example, gives palette 3, while a level that is not listed, such as 14 or 15,
    // gives -1.
    switch (level) {
        case 1: case 12: return 0;
        case 2: case 3: case 7: return 1;
        case 4: case 8: case 13: return 2;
        case 9: return 3;
        case 5: case 6: case 10: case 11: return 4;
        default: return -1;
    }
}

// Whether the current mission holds one of the mini-games: the level's two
// per-mission bytes of the archive.
bool missionFlag(const uint8_t* flags, const Level* level, int32_t mission) {
    // A missing table or a mission outside it counts as a mission without the mini-game.
    return flags && mission >= 0 && mission < level->missionTableCount && flags[mission] != 0;
}

// Step 0: the level's archive, and nothing kept of the others.
int32_t openArchive(Game* g, bool keepModels) {
    // The new archive is opened before the others are destroyed, so a failed open leaves the other
    // levels' archives in place.
    const int32_t code = g->openLevelArchive(g->currentLevel);
    const int32_t index = g->levelIndex();
    if (code < 0) {
        if (index >= 0) {
            // The slot is emptied on failure, so that no later step finds an archive there that
            // did not open.
            destroyZeroed(g->levelArchives[index]);
            g->levelArchives[index] = nullptr;
        }
        return code;
    }
    for (int32_t i = 0; i < kLevelCount; i++) {
        if (i == index) continue;
        destroyZeroed(g->levelArchives[i]);
        g->levelArchives[i] = nullptr;
    }
    g->level->clear(keepModels);
    return 0;
}

// Step 11: the mission's banks and words, and the kill zones.
void setUpMission(Game* g) {
    Level* level = g->level;
    g->hud.hudIconBank = kHudIconBank;
    g->hud.menuBank = kLevelMenuBank;
    g->hud.messageBank = kMessageBank;
    level->hudPaletteIndex = kHudPaletteIndex;
    want(g, kHudIconBank);
    level->killZoneCount = 0;
    const LevelData& data = level->levelData;
    // The zones are kept as 16-bit indexes into the level's items, not as copies, so they hold
    // only as long as the item order does. Once kKillZoneLimit is reached, further matching items
    // are passed over.
    for (int32_t i = 0; i < data.itemCount && level->killZoneCount < kKillZoneLimit; i++) {
        const LevelItem& item = data.items[i];
        if (item.type == kTriggerZoneType && (item.flags & kKillZoneFlag))
            level->killZones[level->killZoneCount++] = static_cast<int16_t>(i);
    }
}

// Step 12: the banks, fonts, texts and palettes of play, and the level's
// words for its first frame.
int32_t finishLevel(Game* g) {
    Level* level = g->level;
    want(g, 4);
    g->loadSpriteBanks();
    // Banks 23 to 29 are no longer asked for from here on. If the mission holds a mini-game,
    // wantLanguageBank() sets 23 and the current language's bank again below.
    for (int32_t bank = 23; bank <= kLastLanguageBank; bank++) g->needFlagsA[bank] = 0;
    const int32_t code = g->loadSpriteBanks();
    if (code < 0) return code;

    const int32_t mission = g->currentMission;
    const bool interrogation = missionFlag(level->missionInterrogationFlags, level, mission);
    const bool uncover = missionFlag(level->missionUncoverFlags, level, mission);
    if (interrogation || uncover) wantLanguageBank(g);
    wantBoth(g, 18);
    wantBoth(g, 66);
    for (int32_t bank = 61; bank <= 64; bank++) want(g, bank);
    if (interrogation) want(g, 21);
    if (uncover) want(g, 22);
    g->loadSpriteBanks();

    // The spacing is a field of the loaded bank, so this has to come after the load above; a bank
    // that is not loaded is skipped.
    for (int32_t bank : {64, 62}) {
        if (SpriteBank* font = loadedSpriteBank(g, bank)) {
            font->charSpacing = 1;
            font->lineSpacing = 3;
        }
    }
    level->markSpeakerBanks();
    const int32_t p = levelPalette(g->currentLevel);
    if (p >= 0)
        for (int32_t bank : {static_cast<int32_t>(kLevelMenuBank), static_cast<int32_t>(g->hud.hudIconBank),
                             static_cast<int32_t>(kMessageBank)})
            if (SpriteBank* b = loadedSpriteBank(g, bank)) b->usePalette(p);
    g->loadSpriteBanks();

    level->inputLockFrames = -1;
    level->inputLockByte = 0;
    level->inputLockWord = -1;
    level->npcThrowLoop = 0;
    level->npcThrowLoopWord = 0;
    if (g->progress) g->progress->updateUnlocks();
    level->levelMusicPending = 1;
    level->levelMusicTime = 0;
    // The counter stays at 12, because loadLevelStep() returns this result directly and advances
    // the step only for those before it.
    return 1;
}

// The steps of a mini-game level: its board bank, then the pictures of
// the language.
int32_t loadMiniGameStep(Game* g, int32_t boardBank, bool interrogation) {
    // Held by reference, so that the increment at the end moves the shared counter itself.
    int32_t& step = g->sharedRuntime->loadingStep;
    switch (step) {
        case 0:
            want(g, boardBank);
            g->loadSpriteBanks();
            break;
        case 1:
            for (int32_t bank = kFirstLanguageBank; bank <= kLastLanguageBank; bank++) g->needFlagsA[bank] = 0;
            wantLanguageBank(g);
            g->loadSpriteBanks();
            break;
        case 3:
            // handOver() passes this value to the InterrogationScreen it creates.
            if (interrogation && g->progress) g->progress->interrogationConfig = 1;
            return 1;
        // Step 2 has no work of its own and only uses up one update. Step 3 returns before the
        // increment, so the counter rests at 3 when the load is done.
        default: break;
    }
    step++;
    return 0;
}

}  // namespace

// The tests look at the parameters and not at n, so one correction never triggers another. Level 5
// becomes 4, level 9 becomes 7 and level 13 becomes 11, while a level without a rule, such as 8,
// keeps its number. The mission still counts from 0 here: level 3 with mission 2 gives mission 1,
// which draw() shows as 2.
ShownLevelNumbers shownLevelNumbers(int32_t level, int32_t mission) {
    ShownLevelNumbers n{level, mission};
    if (level == 2 && mission == 2) n.mission = 1;
    if (level == 3) n.mission = mission - 1;
    if (level >= 5 && level <= 7) n.level = level - 1;
    if (level >= 9 && level <= 13) n.level = level - 2;
    if (level == 255) n.level = 1;
    return n;
}

// Steps 1 to 5 become loadStep() parts 0 to 4 of the current mission, and steps 6 to 10 become
// loadStage() stages 0 to 4, so step 7 runs loadStage(1). A step outside 0 to 12 fails with -1, as
// does a missing runtime or level. A failed step does not advance the counter, which lets
// reportFailure() name the step that failed.
int32_t loadLevelStep(Game* g, bool keepModels) {
    if (!g->sharedRuntime || !g->level) return -1;
    const int32_t step = g->sharedRuntime->loadingStep;
    int32_t code = 0;
    if (step == 0)
        code = openArchive(g, keepModels);
    else if (step >= 1 && step <= 5)
        code = g->level->loadStep(g->currentMission, step - 1);
    else if (step >= 6 && step <= 10)
        code = g->level->loadStage(step - 6);
    else if (step == 11)
        setUpMission(g);
    else if (step == kLastStep)
        return finishLevel(g);
    else
        return -1;
    if (code < 0) return code;
    g->sharedRuntime->loadingStep = step + 1;
    return 0;
}

// Banks 21 and 22 are the ones finishLevel() also asks for when an ordinary mission holds the
// mini-game.
int32_t loadInterrogationLevelStep(Game* g) { return g->sharedRuntime ? loadMiniGameStep(g, 21, true) : -1; }
int32_t loadUncoverLevelStep(Game* g) { return g->sharedRuntime ? loadMiniGameStep(g, 22, false) : -1; }

// A fadeStart of -16 with mode 1 skips the fade out and starts in phase 1. With fadeStart 0 a mode
// other than 0 keeps phase 0, so the level first runs from 0 down to -16.
LoadingScreen::LoadingScreen(Game* g, int32_t mode, int32_t fadeStart, int32_t checkpoint)
    : Screen(g), mode(mode), checkpointRestart(static_cast<uint8_t>(checkpoint)) {
    if (mode == 0) {
        fadePhase = 2;
    } else if (fadeStart != 0) {
        fadePhase = 1;
        fadeLevel = fadeStart;
    }
}

int32_t LoadingScreen::enter() {
    if (SpriteBank* bank = loadedSpriteBank(game, 15)) bank->useFirstPalette();
    started = 0;
    dotCount = 0;
    return 0;
}

void LoadingScreen::update() {
    stopAllSounds();
    spinnerFrame = (spinnerFrame + 1) % 3;
    // Runs 0, 1, 2, 3 and round again; draw() shows that many dots.
    dotCount = (dotCount + 1) & 3;

    // A full fade from 0 takes 34 updates: 16 down to -16, one to change the phase, 16 up to 0 and
    // one to end it. The load starts in the update after that.
    if (!started) {
        switch (fadePhase) {
            case 0:
                if (fadeLevel > -16)
                    fadeLevel--;
                else
                    fadePhase = 1;
                return;
            case 1:
                if (fadeLevel < 0)
                    fadeLevel++;
                else
                    fadePhase = 2;
                return;
            default: break;
        }
        // Set before the save screen is pushed, so that the next update here goes on to the load
        // instead of saving again.
        started = 1;
        game->fade = FadeState{0, 0, 1, 0, 0};
        Progress* progress = game->progress;
        // The first mission of level 1 without a full level save counts as a new game, and is
        // saved even when the progress has not changed.
        const bool newGame = game->currentLevel == 1 && game->currentMission == 0 && !progress->hasFullLevelSave();
        if (progress->changed || newGame) {
            saveProgress();
            return;
        }
    }

    int32_t result;
    const int32_t level = game->currentLevel;
    if (level == kUncoverLevel)
        result = loadUncoverLevelStep(game);
    else if (level == kInterrogationLevel)
        result = loadInterrogationLevelStep(game);
    else
        result = loadLevelStep(game, checkpointRestart != 0);
    // 0 means that more steps follow; the next update runs the next one.
    if (result == 0) return;
    if (result < 0) {
        // Nothing can be played: the error screen stays, and the standard
        // error says what failed.
        reportFailure(result);
        // This must follow reportFailure(), which looks at the top of the stack to tell a lack of
        // memory from a failed file.
        game->screenStack.showOutOfMemory(game);
        return;
    }
    handOver();
}

void LoadingScreen::reportFailure(int32_t code) {
    const int32_t step = game->sharedRuntime ? game->sharedRuntime->loadingStep : -1;
    const int32_t level = game->currentLevel, mission = game->currentMission;
    // If the error screen is already on top, the step itself ran out of memory, and naming the
    // last file would mislead.
    if (game->screenStack.top() == static_cast<Screen*>(game->outOfMemoryScreen)) {
        platform::errorPrint("%s: level %d, mission %d: load step %d ran out of memory (code %d)\n", gTitle, level,
                             mission, step, code);
        return;
    }
    const LastFileRecord& file = lastFileRecord();
    platform::errorPrint("%s: level %d, mission %d: load step %d failed (code %d) on the file \"%s\" in \"%s\"%s\n",
                         gTitle, level, mission, step, code, file.name, game->programFolder,
                         file.opened ? "" : ", which cannot be opened");
}

// The progress goes into "data.sav" before the level loads.
void LoadingScreen::saveProgress() {
    // The level's record goes in first; the save screen pushed after it writes the file.
    if (Level* level = game->level) level->saveGame(true, false);
    game->screenStack.push(game, createZeroed<SaveScreen>(game));
}

void LoadingScreen::handOver() {
    // A local copy, because replaceTop() takes this screen off the stack while the function still
    // has work to do; members must not be read after that call.
    Game* g = game;
    // The key that started the mission (its story's 5, a menu's Enter) may
    // still be down after the load: it is not play's until it is let go.
    takeButtons(g, kMenuSelectButtons);
    if (isSoundPlaying(kTitleMusic)) stopSound(kTitleMusic);
    const int32_t level = g->currentLevel;
    if (level == kUncoverLevel) {
        g->screenStack.replaceTop(g, createZeroed<UncoverScreen>(g, nullptr, nullptr, 0));
    } else if (level == kInterrogationLevel) {
        g->screenStack.replaceTop(g, createZeroed<InterrogationScreen>(g, g->progress->interrogationConfig));
    } else {
        g->screenStack.replaceTop(g, createZeroed<GameplayScreen>(g));
        g->frameSurface.setBuffer(g->frameBuffer, gLogicalWidth, gLogicalHeight);
        if (g->renderer) {
            g->renderer->setViewport(g->frameBuffer, 0, 0, gLogicalWidth, gLogicalHeight);
            g->renderer->setFieldOfView(g->layoutMode == 1 ? 40 : 30);
        }
    }
}

void LoadingScreen::draw() {
    // This screen's contents first appear in phase 1, once the fade out is over.
    if (fadePhase == 0) return;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    game->drawSoftKeys();
    if (SpriteBank* font = loadedSpriteBank(game, 20)) {
        int32_t textW = 0;
        font->measureTextId(kLoadingText, &textW, nullptr);
        font->drawText(getText(kLoadingText), w / 2, h / 2, TextAlign::Centre | TextAlign::Middle, 0);
        // Zero-filled with room for three dots and the terminator, so the string is ended whatever
        // the count.
        char dots[4] = {};
        for (int32_t i = 0; i < dotCount && i < 3; i++) dots[i] = '.';
        // The dots begin where the centred text ends: with a width of 240 and a text of 60, the
        // text covers 90 to 150 and the dots start at 150. The text therefore does not shift as
        // the dots change.
        font->drawText(dots, (w + textW) / 2, h / 2, TextAlign::Middle, 0);
    }
    game->drawSoftKeys();

    const int32_t level = game->currentLevel, mission = game->currentMission;
    if (SpriteBank* font = loadedSpriteBank(game, 2)) {
        const int32_t lineHeight = font->moduleHeight(0) + font->lineSpacing;
        font->drawText(getText(kLevelTitleText + level), w / 2, lineHeight, TextAlign::Centre, 0);
        const ShownLevelNumbers n = shownLevelNumbers(level, mission);
        char numbers[160];
        // The mission counts from 0, hence the + 1. Words too long for the buffer are cut, not
        // written past its end.
        std::snprintf(numbers, sizeof numbers, "%s %d %s %d", getText(kLevelWord), n.level, getText(kMissionWord),
                      n.mission + 1);
        // With a line height of 14 the title is at 14 and this line at 32.
        font->drawText(numbers, w / 2, 2 * (lineHeight + 2), TextAlign::Centre, 0);
        if (level == kUncoverLevel && game->progress) {
            char puzzle[24];
            std::snprintf(puzzle, sizeof puzzle, "Level:%d", game->progress->puzzleIndex);
            font->drawText(puzzle, w / 2, h / 4 - 39, TextAlign::Centre | TextAlign::Middle, 0);
        }
    }
    if (SpriteBank* progressBank = loadedSpriteBank(game, 6))
        progressBank->drawModule(12 + spinnerFrame, w / 2 - 20, 3 * h / 4 - 18, 41, 37, 0);
}
