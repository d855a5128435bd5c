#include "frontend/menus/OptionsScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/SaveBuffer.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/EraseProgressQuestionScreen.h"
#include "level/Level.h"
#include "level/save/LevelSaveRecord.h"

#include <cstdio>
#include <iterator>

uint8_t soundNoticed = 0;

namespace {

enum OptionsItem : int32_t {
    Sound = 1035,
    Difficulty = 82,
    Language = 1030,  // never shown
    EraseProgress = 1055,
};

constexpr int32_t kSoundOnText = 1036;
constexpr int32_t kSoundOffText = 1037;
constexpr int32_t kTitleText = 1046;
constexpr int32_t kSoundOnVolume = 80;
// The sound row's label: its name and its state.
constexpr int32_t kSoundLabelSize = 30;

// The settings inside a stored level block.
constexpr int32_t kDifficultyByte = kLevelSaveHeaderSize + kProgressDifficultyOffset;
constexpr int32_t kLayoutByte = kLevelSaveHeaderSize + kProgressLayoutOffset;
constexpr int32_t kLanguageByte = kLevelSaveHeaderSize + kProgressLanguageOffset;
// The "saved" notice stays hidden (the byte 255).
constexpr int8_t kNoSavedNotice = -1;

constexpr int32_t kFrontEndRows[] = {Sound, Difficulty, Language, EraseProgress};
constexpr int32_t kInGameRows[] = {Sound, Language, Difficulty};

}  // namespace

int32_t OptionsScreen::makeRows(const int32_t* ids, int32_t count) {
    if (!zones && !allocateZoneTable(static_cast<uint32_t>(count) + 2)) return -11;
    if (allocateTables(count) != 0) return -1;
    for (int32_t i = 0; i < count; i++) {
        items[i] = MenuItem{ids[i], ids[i] == Language ? MenuItem::Hidden : 0, 0, getText(ids[i])};
        addTouchZone(ids[i], 0, 0, 0, 0);
    }
    addSoftKeyZones();
    selected = firstShown();
    refresh();
    return 0;
}

int32_t OptionsScreen::enter() { return makeRows(kFrontEndRows, static_cast<int32_t>(std::size(kFrontEndRows))); }

int32_t InGameOptionsScreen::enter() { return makeRows(kInGameRows, static_cast<int32_t>(std::size(kInGameRows))); }

void OptionsScreen::refresh() {
    for (int32_t i = 0; items && i < itemCount; i++)
        if (!isHidden(i)) items[i].label = getText(items[i].id);
    // The zones' left edge follows the reveal's bars, not the highlighted one.
    layoutCentredRows((gLogicalWidth - kIntroBarWidth) / 2 - 3);
}

void OptionsScreen::draw() {
    game->drawSoftKeys();
    SpriteBank* font = loadedSpriteBank(game, 3);
    const int32_t oldSpacing = font ? font->charSpacing : 0;
    if (font) font->charSpacing = 2;
    if (SpriteBank* titleFont = loadedSpriteBank(game, 20))
        titleFont->drawText(getText(kTitleText), gLogicalWidth / 2, 15, TextAlign::Centre | TextAlign::Middle, 0);
    if (state == Intro || state == Act) {
        drawHighlight();
    } else if ((state == Idle || state == Outro) && items) {
        const int32_t x0 = rowLeft(), middle = (barHeight() + 1) / 2;
        for (int32_t i = 0; i < itemCount && static_cast<uint32_t>(i) < zoneCount; i++) {
            if (isHidden(i)) continue;
            const char* label = items[i].label;
            char soundLabel[kSoundLabelSize];
            if (items[i].id == Sound) {
                const bool on = gSoundEnabled != 0;
                std::snprintf(soundLabel, sizeof soundLabel, "%s%s", getText(Sound), getText(on ? kSoundOnText : kSoundOffText));
                label = soundLabel;
                // The first draw that finds sound on confirms it.
                if (on && !soundNoticed) {
                    requestSound(kConfirmSound);
                    soundNoticed = 1;
                } else if (!on) {
                    soundNoticed = 0;
                }
            }
            const bool shown = drawRow(i, 0);
            if (shown && font) font->drawText(label, x0 + 30, zones[i]->top + middle - 1, TextAlign::Middle, 0);
        }
    }
    if (font) font->charSpacing = oldSpacing;
    drawSoftKeyIcon(0, 0);
}

void OptionsScreen::onItemActivated(int32_t id, int32_t) {
    switch (id) {
        case Sound:
            // At once, without the outro; the next draw of the row confirms a switch to on.
            if (gSoundEnabled) {
                stopAllSounds();
                gSoundVolume = 0;
                gSoundEnabled = 0;
            } else {
                gSoundVolume = kSoundOnVolume;
                gSoundEnabled = 1;
            }
            return;
        case Difficulty:
            if (state == Idle)
                startOutro();
            else
                game->screenStack.push(game, createZeroed<DifficultyMenuScreen>(game, getText(kChangeDifficultyTitle), 1));
            return;
        case EraseProgress:
            if (state == Idle)
                startOutro();
            else
                game->screenStack.push(game, createZeroed<EraseProgressQuestionScreen>(game));
            return;
        default: return;
    }
}

void OptionsScreen::onZoneClicked(int32_t id, TouchZone* zone) {
    if (state != Idle) return;
    if (id == kBackZone)
        back();
    else
        MenuScreen::onZoneClicked(id, zone);
}

// The file gets the current progress and settings; the save buffer keeps
// its last checkpoint, with the new settings patched in.
void OptionsScreen::back() {
    Game* g = game;
    SaveBuffer* buffer = g->saveBuffer;
    Level* level = g->level;
    Progress* progress = g->progress;
    const int32_t length = static_cast<uint16_t>(buffer->blockLength());
    uint8_t* block = buffer->record + kSaveRecordHeadSize;
    // Only a level block that holds the settings is patched; anything else
    // is replaced by a block of the progress alone.
    if (length <= kLanguageByte || !hasLevelSaveMagic(block)) {
        if (level) level->saveGame(true, true);
        buffer->writeFile();
    } else {
        progress->layoutMode = static_cast<uint8_t>(g->layoutMode);
        block[kDifficultyByte] = progress->difficulty;
        block[kLayoutByte] = progress->layoutMode;
        block[kLanguageByte] = progress->language;
        if (buffer->keepCopy()) {
            // Not during a cutscene or while the hero dies: then the
            // patched checkpoint is what the file gets.
            if (level) level->saveGame(true, false);
            buffer->writeFile();
            buffer->restoreCopy();
        } else {
            // Without the copy the checkpoint must not be written over:
            // the file gets the patched buffer.
            buffer->writeFile();
        }
    }
    if (level) level->savedCountdown = kNoSavedNotice;
    // Memory that ran out on the way put the out-of-memory screen on top:
    // it stays there, over the options.
    if (g->screenStack.top() == this) g->screenStack.pop(g);
}
