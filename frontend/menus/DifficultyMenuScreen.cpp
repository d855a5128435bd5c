/*
 * Offers three rows whose index is the difficulty value, and either stores the choice or starts a
 * new game with it. The constructor's changeOnly decides which: changing leaves through the outro,
 * a new game replaces the menu with the intro text. Rows, labels and touch zones share the ids 78
 * to 80, and the row zones come first in the zone table so that row i is zone i when drawn. The
 * hardest row carries the Inactive flag until the game is completed, and selection, presses and
 * activation each check the flags.
 */
#include "frontend/menus/DifficultyMenuScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/IntroTextScreen.h"
#include "level/Level.h"

namespace {

// Text number, item id and zone id in one, so the three must stay consecutive: row 2 is 78 + 2 =
// 80, the hard one.
constexpr int32_t kEasy = 78;
constexpr int32_t kHard = 80;
constexpr int32_t kRows = 3;
// The three rows and the two soft-key zones.
constexpr int32_t kZoneCount = kRows + 2;
constexpr int32_t kLockedBarFrame = 16;
constexpr int32_t kLockFrame = 15;

}  // namespace

DifficultyMenuScreen::DifficultyMenuScreen(Game* g, const char* title, uint8_t changeOnly)
    : ListMenuScreen(g), title(title), changeOnly(changeOnly) {
    menuFlags |= 1;
}

int32_t DifficultyMenuScreen::enter() {
    if (!zones && !allocateZoneTable(kZoneCount)) return -1;
    if (allocateTables(kRows) != 0) return -1;
    const bool completed = (game->progress->unlockBits & kProgressGameCompleted) != 0;
    for (int32_t i = 0; i < kRows; i++) {
        const int32_t id = kEasy + i;
        items[i] = MenuItem{id, id == kHard && !completed ? MenuItem::Inactive : 0, 0, getText(id)};
        // Added before the soft-key zones, because draw reads zones[i] for items[i]. They have no
        // size until refresh lays the rows out.
        addTouchZone(id, 0, 0, 0, 0);
    }
    addSoftKeyZones();
    // The stored difficulty is selected even when its row is locked.
    selected = game->progress->difficulty;
    refresh();
    return 0;
}

void DifficultyMenuScreen::refresh() {
    for (int32_t i = 0; items && i < itemCount; i++) items[i].label = getText(items[i].id);
    layoutCentredRows(rowLeft() - 3);
}

void DifficultyMenuScreen::step(int32_t delta) {
    if (!items || itemCount <= 0) return;
    // Adding itemCount keeps the remainder from going negative: up from row 0 gives (0 - 1 + 3) %
    // 3 = 2, and if that is locked the next turn lands on 1. The loop ends after itemCount tries
    // even if no row is free.
    for (int32_t n = 0; n < itemCount; n++) {
        selected = (selected + delta + itemCount) % itemCount;
        if (items[selected].flags == 0) return;
    }
}

void DifficultyMenuScreen::onZonePressed(int32_t id, int32_t) {
    for (int32_t i = 0; items && i < itemCount; i++) {
        if (items[i].id != id) continue;
        if (items[i].flags == 0) pressed = i;
        return;
    }
}

void DifficultyMenuScreen::onZoneClicked(int32_t id, TouchZone* zone) {
    // Back works in any state, the rows only once the menu stands still.
    if (id == kBackZone)
        back();
    else if (state == Idle)
        MenuScreen::onZoneClicked(id, zone);
}

void DifficultyMenuScreen::onItemActivated(int32_t id, int32_t) {
    if (!items || selected < 0 || selected >= itemCount) return;
    // The selection can rest on a locked row, since enter takes over the stored difficulty, so the
    // lock is checked again here.
    if ((items[selected].flags & MenuItem::Inactive) || id < kEasy || id > kHard) return;
    Progress* progress = game->progress;
    if (changeOnly) {
        progress->difficulty = static_cast<uint8_t>(selected);
        // The first activation starts the outro; one that arrives in another state closes the
        // menu.
        if (state == Idle)
            startOutro();
        else
            game->screenStack.pop(game);
        return;
    }
    // A new game starts at once, without the outro; a completed game stays completed.
    progress->reset(false);
    game->currentLevel = 1;
    game->currentMission = 0;
    game->level->nextLevel = 1;
    game->level->nextEntry = 0;
    // Written after the reset, so the choice stands whatever the reset left there.
    progress->difficulty = static_cast<uint8_t>(selected);
    game->screenStack.replaceTop(game, createZeroed<IntroTextScreen>(game));
}

void DifficultyMenuScreen::draw() {
    game->drawSoftKeys();
    SpriteBank* font = loadedSpriteBank(game, 3);
    // Loaded banks are shared between screens, so the changed spacing is put back at the end.
    const int32_t oldSpacing = font ? font->charSpacing : 0;
    if (font) font->charSpacing = 2;
    if (SpriteBank* titleFont = loadedSpriteBank(game, 20)) {
        const int32_t oldLines = titleFont->lineSpacing;
        titleFont->lineSpacing = 2;
        titleFont->drawMultilineText(title, gLogicalWidth / 2, 28, TextAlign::Centre | TextAlign::Middle);
        titleFont->lineSpacing = oldLines;
    }
    if (state == Intro || state == Act) {
        drawHighlight();
    } else if ((state == Idle || state == Outro) && items) {
        SpriteBank* bank = loadedSpriteBank(game, 6);
        const int32_t x0 = rowLeft(), middle = (barHeight() + 1) / 2;
        for (int32_t i = 0; i < itemCount && static_cast<uint32_t>(i) < zoneCount; i++) {
            const bool locked = (items[i].flags & MenuItem::Inactive) != 0;
            const int32_t top = zones[i]->top;
            const bool label = drawRow(i, locked ? kLockedBarFrame : 0);
            if (label && font) font->drawText(items[i].label, x0 + 30, top + middle - 1, TextAlign::Middle, 0);
            if (locked && bank) bank->drawFrame(kLockFrame, x0, top, 0);
        }
    }
    if (font) font->charSpacing = oldSpacing;
    drawSoftKeyIcon(0, 0);
}
