/*
 * Builds the rows of the hub menu, lays them out as a scrolling window and opens the screen behind
 * the chosen one. enter() fills the items and adds their zones in the same order; each draw()
 * moves the zones to the window's current place and then draws from them. draw() also reads the
 * scroll arrows, so a held pen changes the selection from there. returnTo() uncovers the menu
 * again from deeper in the screen stack, or makes a new one.
 */
#include "frontend/menus/MainMenuScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/SaveBuffer.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/OverwriteQuestionScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "level/Level.h"

#include <algorithm>

namespace {

// Each value serves three times: as the item's id, as its touch zone's id and as the text id of
// its label.
enum MainMenuItem : int32_t {
    Continue = 1026,
    NewGame = 1025,
    LevelSelect = 1027,
    Options = 1028,
    Help = 1058,
    Credits = 1029,
    Quit = 1067,
};

struct ItemSpec {
    int32_t id;
    int32_t icon;
};
// The index constants below depend on this order; applyHidingRules() and draw() pick items by
// them.
constexpr ItemSpec kItems[] = {{Continue, 6}, {NewGame, 6}, {LevelSelect, 7}, {Options, 8},
                               {Help, 6},     {Credits, 9}, {Quit, 8}};
constexpr int32_t kItemCount = static_cast<int32_t>(std::size(kItems));
constexpr int32_t kContinueIndex = 0;
constexpr int32_t kLevelSelectIndex = 2;
// The tap that jumps from the last item to the first through a zone below the window.
constexpr int32_t kLastIndex = 6;

constexpr int32_t kRowZoneWidth = 190;
constexpr int32_t kArrowReach = 20;
constexpr int32_t kArrowHalfWidth = 30;
// Height of the soft-key overlay's frame 4 when bank 7 is not there.
constexpr int32_t kDefaultOverlayHeight = 85;

void setHidden(MenuItem& item, bool hidden) {
    if (hidden)
        item.flags |= MenuItem::Hidden;
    else
        item.flags &= ~MenuItem::Hidden;
}

}  // namespace

int32_t MainMenuScreen::rememberedSelection = -1;

MainMenuScreen::MainMenuScreen(Game* g) : ListMenuScreen(g) { menuFlags |= 1; }

int32_t MainMenuScreen::isKind(int32_t kind) { return kind == KindMainMenu; }

bool MainMenuScreen::savedGameExists() {
    Progress* p = game->progress;
    if (p->hasSavedGame()) return true;
    // Without a saved game in the progress, a block in the buffer counts unless it stands at the
    // very start: level 1 with mission 0 does not count, level 1 with mission 1 does.
    return game->saveBuffer->blockLength() > 3 && !(p->savedLevel() == 1 && p->savedMission() == 0);
}

void MainMenuScreen::applyHidingRules() {
    const Progress* p = game->progress;
    setHidden(items[kContinueIndex], !savedGameExists());
    setHidden(items[kLevelSelectIndex], p->allLevelsOpen == 0 && p->highestLevel < 0);
}

int32_t MainMenuScreen::enter() {
    if (allocateTables(kItemCount) != 0) return -1;
    for (int32_t i = 0; i < kItemCount; i++) items[i] = MenuItem{kItems[i].id, 0, kItems[i].icon, getText(kItems[i].id)};
    // The hiding flags must be set before firstShown() below: with Continue hidden, the selection
    // starts on item 1, New Game.
    applyHidingRules();
    // The zones stay empty until layoutRows() places them. They are added in item order because
    // draw() uses an item's index to find its zone.
    for (int32_t i = 0; i < kItemCount; i++) addTouchZone(items[i].id, 0, 0, 0, 0);
    visibleRows() = game->layoutMode == 1 ? 6 : 4;
    selected = firstShown();
    game->sharedRuntime->menuFirstRow = selected;
    draw();
    return 0;
}

void MainMenuScreen::refresh() {
    if (!items) return;
    for (int32_t i = 0; i < itemCount; i++) items[i].label = getText(items[i].id);
    applyHidingRules();
    // Coming back from a screen opened here, the menu is still in Act; the reset takes it out, so
    // the item is not activated again.
    resetList();
    if (game->interrupted) stopAllSounds();
}

void MainMenuScreen::layoutRows() {
    if (!items) return;
    const int32_t first = firstRow();
    for (int32_t i = 0; i < itemCount; i++) moveTouchZone(items[i].id, 0, 0, 0, 0);
    const SpriteBank* overlay = loadedSpriteBank(game, 7);
    const int32_t e = overlay ? overlay->frameHeight(4) : kDefaultOverlayHeight;
    const int32_t pitch = barHeight() + 3;
    // The rows are centred with half the overlay's height added, then raised by 10: a height of
    // 240, four rows at a pitch of 23 and an overlay of 85 give (240 - 92 + 85 + 3) / 2 - 10 =
    // 108.
    const int32_t top = ((gLogicalHeight - pitch * visibleRowCount() + e + 3) >> 1) - 10;
    // Rows past the window are not drawn, but their zones are live.
    for (int32_t j = 0, row = 0; j < itemCount; j++) {
        // The order wraps as in itemAtRow(): with seven shown items, four rows and the first row
        // at 3, items 3 to 6 fill the window and item 0 gets the zone right below it.
        const int32_t index = (first + j) % itemCount;
        if (isHidden(index)) continue;
        moveTouchZone(items[index].id, rowLeft() - 3, top + row * pitch, kRowZoneWidth, barHeight());
        row++;
    }
}

void MainMenuScreen::draw() {
    game->drawSoftKeys();
    if (!items) return;
    SpriteBank* font = loadedSpriteBank(game, 3);
    const int32_t oldSpacing = font ? font->charSpacing : 0;
    // The spacing is a field of the font bank itself, so the old value is put back at the end.
    if (font) font->charSpacing = 2;
    layoutRows();

    if (state == Intro || state == Act) {
        drawHighlight();
    } else if (state == Idle || state == Outro) {
        SpriteBank* bank = loadedSpriteBank(game, 6);
        const int32_t x0 = rowLeft(), bh = barHeight(), rows = visibleRowCount();
        int32_t firstTop = 0, lastBottom = 0;
        for (int32_t r = 0; r < rows; r++) {
            const int32_t index = itemAtRow(r);
            if (index < 0 || static_cast<uint32_t>(index) >= zoneCount) break;
            const int32_t top = zones[index]->top;
            if (r == 0) {
                firstTop = top;
                // Restores the down arrow's step before the first highlight test: the zone of the
                // row past the window can lie under that arrow and take the selection between two
                // draws.
                if (arrowMark) {
                    arrowMark = 0;
                    selected = arrowSelection;
                }
            }
            lastBottom = zones[index]->bottom;
            bool label = true;
            if (index == selected)
                label = drawHighlightedRow(top);
            else if (bank)
                bank->drawFrame(0, x0, top, 0);
            const int32_t middle = top + (bh + 1) / 2;
            if (bank) bank->drawFrame(items[index].icon, x0 + 10, middle, 0);
            if (label && font) font->drawText(items[index].label, x0 + 30, middle - 1, TextAlign::Middle, 0);
        }
        if (countShown() > visibleRows()) {
            // A tap just below the window can reach a zone of a row outside
            // it and jump from the last item to the first: undo that.
            if (rememberedSelection == kLastIndex && selected == 0) selected = kLastIndex;
            rememberedSelection = selected;
        }
        // Read after the rows are drawn, so a step shows from the next draw on; a held pen steps
        // once per draw.
        const int32_t pen = drawWindowArrows(firstTop, lastBottom, kArrowHalfWidth, kArrowReach);
        if (pen < 0) selectPrevious();
        if (pen > 0) {
            arrowMark = 1;
            selectNext();
        }
    }
    if (font) font->charSpacing = oldSpacing;
}

void MainMenuScreen::selectPrevious() { stepInWindow(-1); }

void MainMenuScreen::selectNext() {
    if (!items) return;
    stepInWindow(1);
    pressed = -1;
    arrowSelection = selected;
}

MainMenuScreen* MainMenuScreen::returnTo(Game* game) {
    ScreenStack& stack = game->screenStack;
    while (stack.topIndex > 0 && !stack.top()->isKind(KindMainMenu)) stack.pop(game);
    // The loop stops at the bottom screen whatever its kind. If that is not a main menu, it stays
    // and the new menu goes on top of it.
    if (stack.empty() || !stack.top()->isKind(KindMainMenu)) {
        MainMenuScreen* menu = createZeroed<MainMenuScreen>(game);
        // Without memory the out-of-memory screen takes the stack.
        stack.push(game, menu);
        if (!menu || stack.top() != menu) return nullptr;
    }
    // Only the main menu answers its kind.
    return static_cast<MainMenuScreen*>(stack.top());
}

// Runs twice for a choice: the call in Idle only starts the outro, whatever the id, and the call
// from Act opens the screen, with the id of the item selected by then.
void MainMenuScreen::onItemActivated(int32_t id, int32_t) {
    if (state == Idle) {
        startOutro();
        return;
    }
    Screen* next = nullptr;
    switch (id) {
        case Continue: {
            const int32_t level = game->progress->savedLevel();
            const int32_t mission = game->progress->savedMission();
            game->currentLevel = level;
            game->currentMission = mission;
            game->level->restartedAfterDeath = 1;
            game->resetLevel(false, false);
            next = createZeroed<LoadingScreen>(game, 1, 0, 0);
            break;
        }
        case NewGame:
            // The test that shows Continue decides here too: a game that could be continued brings
            // up the question instead of the difficulty menu.
            if (savedGameExists())
                next = createZeroed<OverwriteQuestionScreen>(game);
            else
                next = createZeroed<DifficultyMenuScreen>(game, getText(kNewGameDifficultyTitle), 0);
            break;
        case LevelSelect: next = createZeroed<LevelSelectScreen>(game); break;
        case Options: next = createZeroed<OptionsScreen>(game); break;
        case Help: next = createZeroed<TextViewerScreen>(game, 1143, 1146, 1152, 0); break;
        case Credits: next = createZeroed<TextViewerScreen>(game, 45056, 45057, 45202, 1); break;
        case Quit: next = createZeroed<QuitQuestionScreen>(game); break;
        default: return;
    }
    // A screen that could not be made shows the out-of-memory screen.
    game->screenStack.push(game, next);
}
