/*
 * Shows the pause menu's items in a scrolling window of rows and opens the chosen entry's screen
 * on top of itself. enter() gives each item a touch zone, and layoutRows() places the zones again
 * at every draw, so that what is drawn and what can be touched share the same rectangles. An entry
 * that opens a question goes through onItemActivated() more than once: in the Idle state the call
 * starts the outro, and a call in a later state opens the screen. back() closes the menu and takes
 * back the pauses of sound and timers.
 */
#include "frontend/gameplay/PauseMenuScreen.h"

#include "core/FrameClock.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "level/Level.h"

#include <algorithm>
#include <iterator>

namespace {

// Each value is both the item's id and the id of its text: enter() hands the same number to
// getText() and to the touch zone.
enum PauseItem : int32_t {
    Resume = 1062,
    Restart = 1063,
    Checkpoint = 1064,
    Options = 1028,
    Help = 1058,
    MainMenu = 1066,
    Quit = 1067,
};

constexpr int32_t kItems[] = {Resume, Restart, Checkpoint, Options, Help, MainMenu, Quit};
constexpr int32_t kItemCount = static_cast<int32_t>(std::size(kItems));
constexpr int32_t kZoneCount = 9;
constexpr int32_t kTitleText = 51;
// The mini-game levels cannot be restarted from here.
constexpr int32_t kInterrogationLevel = 14;
constexpr int32_t kUncoverLevel = 15;
constexpr int32_t kMenuBank = 6;
// The bank whose palette 5 takes the highlight's pulse.
constexpr int32_t kPulseBank = 16;
constexpr int32_t kPulsePalette = 5;
constexpr int32_t kArrowReach = 10;
constexpr int32_t kArrowHalfWidth = 10;

bool restartsMission(int32_t id) { return id == Restart || id == Checkpoint; }

}  // namespace

int32_t PauseMenuScreen::enter() {
    if (SpriteBank* bank = loadedSpriteBank(game, 15)) bank->useFirstPalette();
    if (!zones) {
        // A zone table from before is used again, provided it has room for nine zones.
        if (!allocateZoneTable(kZoneCount)) return -432;
    } else if (zoneCapacity < static_cast<uint32_t>(kZoneCount)) {
        return -432;
    }
    if (allocateTables(kItemCount) != 0) return -1;
    for (int32_t i = 0; i < kItemCount; i++) {
        items[i] = MenuItem{kItems[i], 0, 0, getText(kItems[i])};
        // The rectangle stays empty until layoutRows() sets it. draw() looks up a zone by its
        // item's index, so the zones must be added in the order of the items.
        addTouchZone(kItems[i], 0, 0, 0, 0);
    }
    // Both sizes are below the seven items, which is why draw() shows the scroll arrows.
    visibleRows() = game->layoutMode == 1 ? 6 : 4;
    selected = firstShown();
    game->sharedRuntime->menuFirstRow = selected;
    pauseSoundVoices();
    draw();
    return 0;
}

void PauseMenuScreen::layoutRows() {
    if (!items) return;
    const int32_t bw = barWidth(), bh = barHeight(), rows = visibleRows();
    int32_t& first = firstRow();
    // A window reset by a change of layout moves to a selection beyond it.
    int32_t last = itemCount;
    // Finds the item on the window's last row when it starts at the top, passing over hidden
    // items. With four rows and nothing hidden last is 3, so a selection of 5 moves first from 0
    // to 5; the loop further down then draws it back to 3, where four items remain to fill the
    // rows.
    for (int32_t i = 0, n = 0; i < itemCount; i++)
        if (!isHidden(i) && ++n == rows) {
            last = i;
            break;
        }
    if (first == 0 && last < selected) first = selected;
    while (first > 0 && itemCount - first < rows) first--;

    // Each zone is emptied but keeps its id, so that an item scrolled out of the window cannot be
    // touched at its former place.
    for (uint32_t k = 0; k < zoneCount; k++) *zones[k] = TouchZone{0, 0, -1, -1, zones[k]->id};
    // There is a gap of 3 between rows but none after the last, hence the + 3. Four rows of 30 on
    // a height of 320 give (320 - 132 + 3) >> 1, which is 95.
    int32_t y = (gLogicalHeight - visibleRowCount() * (bh + 3) + 3) >> 1;
    const int32_t left = (gLogicalWidth - bw) / 2 - 3;
    for (int32_t r = 0; r < rows; r++) {
        const int32_t index = itemAtRow(r);
        if (index < 0) break;
        moveTouchZone(items[index].id, left, y, bw + 6, bh);
        y += bh + 3;
    }
}

void PauseMenuScreen::drawHighlightedBar(int32_t top) {
    SpriteBank* pulseBank = loadedSpriteBank(game, kPulseBank);
    uint16_t* palette = pulseBank && pulseBank->palettes && pulseBank->paletteCount > kPulsePalette
                            ? pulseBank->palettes[kPulsePalette]
                            : nullptr;
    // The pulse borrows entry 2 for this one bar; kBarColour goes back in after the draw, so
    // nothing drawn later takes the pulse colour.
    if (palette) palette[2] = pulseLevel(pulse);
    if (SpriteBank* bank = loadedSpriteBank(game, kMenuBank)) bank->drawFrame(1, rowLeft(), top, 0);
    if (palette) palette[2] = kBarColour;
}

void PauseMenuScreen::draw() {
    // No voice plays while the menu shows.
    stopAllSounds();
    game->drawSoftKeys();
    if (SpriteBank* title = loadedSpriteBank(game, 20))
        title->drawText(getText(kTitleText), gLogicalWidth / 2, 15, TextAlign::Centre | TextAlign::Middle, 0);
    // This has to come before the rows are drawn, because they take their positions from the
    // zones.
    layoutRows();

    if (state == Intro || state == Act) {
        drawHighlight();
    } else if ((state == Idle || state == Outro) && items) {
        SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
        SpriteBank* font = loadedSpriteBank(game, 3);
        if (SpriteBank* pulseBank = loadedSpriteBank(game, kPulseBank)) pulseBank->usePalette(kPulsePalette);
        int32_t firstTop = 0, lastBottom = 0;
        for (int32_t r = 0; r < visibleRowCount(); r++) {
            const int32_t index = itemAtRow(r);
            if (index < 0 || static_cast<uint32_t>(index) >= zoneCount) break;
            const TouchZone& zone = *zones[index];
            if (r == 0) firstTop = zone.top;
            lastBottom = zone.bottom;
            bool label = true;
            if (index != selected) {
                if (bank) bank->drawFrame(0, rowLeft(), zone.top, 0);
            } else if (ticks == 0 || ticks == 2 || ticks == 4) {
                // Ticks 0, 2 and 4 show the bar with its label; the ticks between them leave the
                // label out.
                drawHighlightedBar(zone.top);
            } else {
                // The chosen row blinks.
                drawSelection(zone.top);
                label = false;
            }
            // Places the text just above the row's middle: a top of 95 and a bottom of 124 give 95
            // + 15 - 1, which is 109.
            if (label && font)
                font->drawText(items[index].label, gLogicalWidth / 2, zone.top + (zone.bottom - zone.top + 1) / 2 - 1,
                               TextAlign::Centre | TextAlign::Middle, 0);
        }
        if (itemCount > visibleRows()) {
            // The sign of the result moves the selection, so drawing can change it; the rows
            // already painted show the change at the next draw.
            const int32_t pen = drawWindowArrows(firstTop, lastBottom, kArrowHalfWidth, kArrowReach);
            if (pen < 0) selectPrevious();
            if (pen > 0) selectNext();
        }
    }
    drawSoftKeyIcon(0, 1);
}

void PauseMenuScreen::onItemActivated(int32_t id, int32_t) {
    if (id == Options) {
        // At once, without the outro.
        game->screenStack.push(game, createZeroed<InGameOptionsScreen>(game));
        return;
    }
    if (restartsMission(id) && (game->currentLevel == kInterrogationLevel || game->currentLevel == kUncoverLevel))
        return;
    // Only the Idle call starts the outro; in any other state the call goes on to the switch and
    // acts.
    if (state == Idle) {
        if (restartsMission(id) || id == MainMenu || id == Quit) stopAllSounds();
        startOutro();
        return;
    }
    Screen* next = nullptr;
    switch (id) {
        case Resume: back(); return;
        case Restart: next = createZeroed<RestartQuestionScreen>(game); break;
        case Checkpoint: next = createZeroed<CheckpointQuestionScreen>(game); break;
        case Help: next = createZeroed<TextViewerScreen>(game, 1143, 1146, 1152, 0); break;
        case MainMenu: next = createZeroed<MainMenuQuestionScreen>(game); break;
        case Quit: next = createZeroed<QuitQuestionScreen>(game); break;
        default: return;
    }
    // The menu stays on the stack beneath the new screen.
    game->screenStack.push(game, next);
}

void PauseMenuScreen::back() {
    // A local copy, since pop() takes this screen off the stack and the function goes on after it.
    Game* g = game;
    g->screenStack.pop(g);
    if (g->level) g->level->inputLockFrames = 5;
    // The frame under the menu is painted again without advancing the level.
    Screen* top = g->screenStack.top();
    if (top && top->isKind(KindGameplay)) {
        if (GameplayScreen* play = dynamic_cast<GameplayScreen*>(top)) {
            ScreenCallGuard guard(g->screenStack, play);
            play->levelUpdate = 0;
            play->draw();
            // Has to be set again after the draw, or the level would not advance in later frames.
            play->levelUpdate = 1;
        }
    }
    // The time the menu was open stays out of the level's timers.
    g->clock.timerPaused &= ~static_cast<uint32_t>(FrameClock::PauseMenu);
    // The counterpart of pauseSoundVoices() in enter().
    resumeSoundVoices();
}
