/*
 * Takes an animated menu through its states and draws its rows for the menus derived from it.
 * update() reveals the rows in Intro, takes input in Idle, counts the Outro and activates the
 * selected item in Act; resetList() starts over. Item i owns zone i, so the zones must be laid out
 * before drawing reads a row's place from them. The window functions scroll over the items with a
 * first row and size kept in SharedRuntime, not in the menu.
 */
#include "frontend/menus/ListMenuScreen.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kMenuBank = 6;
constexpr int32_t kBracketMaxWidth = 192;
constexpr int32_t kBracketMaxHeight = 30;

}  // namespace

int32_t ListMenuScreen::countShown() const {
    int32_t n = 0;
    for (int32_t i = 0; items && i < itemCount; i++) n += !isHidden(i);
    return n;
}

// A choice is activated twice: in Idle, where a derived menu can answer with startOutro(), and
// again from Act when the outro is over. resetList() sets ticks to -1, so four shown rows take
// five updates to reveal and a sixth reaches Idle.
void ListMenuScreen::update() {
    shownCount = countShown();
    switch (state) {
        case Intro:
            if (ticks < shownCount) {
                ticks++;
            } else {
                state = Idle;
                ticks = 0;
                onIntroDone();
            }
            break;
        case Idle:
            pulse = (pulse + 1) & 3;
            MenuScreen::update();
            break;
        case Outro: {
            const bool last = ticks == 7;
            ticks++;
            if (last) {
                state = Act;
                onOutroDone();
            }
            break;
        }
        case Act:
            // Nothing here leaves Act, so each further update activates the item again until its
            // handler or a refresh changes the state.
            ticks = 0;
            if (items && selected >= 0 && selected < itemCount) onItemActivated(items[selected].id, 0);
            break;
        default:
            MenuScreen::update();
            break;
    }
}

// Taps count in Idle alone, so none can start another activation while the outro runs.
void ListMenuScreen::onZoneClicked(int32_t id, TouchZone* zone) {
    if (state == Idle) MenuScreen::onZoneClicked(id, zone);
}

void ListMenuScreen::selectPrevious() {
    pulse = 0;
    MenuScreen::selectPrevious();
}

void ListMenuScreen::selectNext() {
    pulse = 0;
    MenuScreen::selectNext();
}

void ListMenuScreen::startOutro() {
    requestSound(kConfirmSound);
    state = Outro;
    ticks = 0;
    pulse = 0;
}

void ListMenuScreen::resetList() {
    state = Intro;
    ticks = -1;
    pulse = 0;
}

int32_t ListMenuScreen::barWidth() const {
    const SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    return bank ? bank->frameWidth(1) : 0;
}

int32_t ListMenuScreen::barHeight() const {
    const SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    return bank ? bank->frameHeight(1) : 0;
}

int32_t ListMenuScreen::rowLeft() const { return (gLogicalWidth - barWidth()) / 2; }

void ListMenuScreen::drawHighlight() {
    SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    if (state != Intro || !bank || !items) return;
    // Item i's row is its zone: every list menu adds its item zones first.
    int32_t lastTop = 0, drawn = 0;
    for (int32_t i = 0; i < itemCount && drawn < ticks; i++) {
        // A row outside the window has no zone, and nothing to reveal.
        if (isHidden(i) || static_cast<uint32_t>(i) >= zoneCount || zones[i]->bottom < zones[i]->top) continue;
        lastTop = zones[i]->top;
        bank->drawFrame(0, (gLogicalWidth - kIntroBarWidth) / 2, lastTop, 0);
        drawn++;
    }
    if (drawn == 0) return;
    // The flash sits on the row revealed last and its frame follows that row's top: 84 takes frame
    // 3, 85 takes frame 4 and 120 takes frame 5.
    const int32_t flash = lastTop < 85 ? 3 : lastTop < 120 ? 4 : 5;
    bank->drawFrame(flash, gLogicalWidth / 2, lastTop, 0);
}

bool ListMenuScreen::drawHighlightedRow(int32_t rowTop) {
    // Idle keeps ticks at 0 and so gets the bar. In the outro the bar shows at 0, 2 and 4 and the
    // chosen frame at the other ticks, which makes the blink.
    if (ticks != 0 && ticks != 2 && ticks != 4) {
        drawSelection(rowTop);
        return false;
    }
    SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    if (!bank) return true;
    uint16_t* palette = bank->currentPalette;
    // The palette belongs to the bank, not to this frame, so the pulsing colour is set for one
    // draw and replaced after it.
    if (palette) palette[2] = pulseLevel(pulse);
    bank->drawFrame(1, rowLeft(), rowTop, 0);
    if (palette) palette[2] = kBarColour;
    return true;
}

void ListMenuScreen::drawSelection(int32_t rowTop) {
    SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    if (!bank) return;
    const int32_t x0 = rowLeft(), bw = barWidth();
    bank->drawFrame(2, x0, rowTop, 0);
    // Over the last two ticks the bracket's left part moves from 8 to 16 pixels outside the row,
    // while the right part changes its module in place.
    if (ticks == 6) {
        bank->drawModule(26, x0 - 8, rowTop, kBracketMaxWidth, kBracketMaxHeight, 0);
        bank->drawModule(28, x0 + bw - 5, rowTop, kBracketMaxWidth, kBracketMaxHeight, 0);
    } else if (ticks == 7) {
        bank->drawModule(27, x0 - 16, rowTop, kBracketMaxWidth, kBracketMaxHeight, 0);
        bank->drawModule(29, x0 + bw - 5, rowTop, kBracketMaxWidth, kBracketMaxHeight, 0);
    }
}

uint16_t ListMenuScreen::pulseLevel(uint8_t pulse) {
    // 0x1E0000 >> 19 amounts to 3.75, rounded down after the product: pulse 1 gives 5 * 3.75 =
    // 18.75, so 18.
    return static_cast<uint16_t>(((6 - std::abs(pulse - 2)) * 0x1E0000) >> 19 & 31);
}

void ListMenuScreen::layoutCentredRows(int32_t zoneLeft) {
    if (!items) return;
    const int32_t bw = barWidth(), bh = barHeight();
    // The gap after the last row does not count, hence the 3 added back: on a height of 240, three
    // rows 20 high start at (240 - 69 + 3) / 2 = 87 and end at 153, with 87 left below.
    int32_t top = (gLogicalHeight - countShown() * (bh + 3) + 3) >> 1;
    for (int32_t i = 0; i < itemCount; i++) {
        if (isHidden(i)) {
            moveTouchZone(items[i].id, 0, 0, 0, 0);
            continue;
        }
        moveTouchZone(items[i].id, zoneLeft, top, bw + 6, bh);
        top += bh + 3;
    }
    resetList();
}

// Call this after the item zones are added: rows find their zones by item index, which zones put
// in front would shift.
void ListMenuScreen::addSoftKeyZones() {
    addTouchZone(kLeftSoftKeyZone, 0, gLogicalHeight - 30, 40, 30);
    addTouchZone(kBackZone, gLogicalWidth - 40, gLogicalHeight - 30, 40, 30);
}

bool ListMenuScreen::drawRow(int32_t index, int32_t frame) {
    if (static_cast<uint32_t>(index) >= zoneCount) return false;
    const int32_t top = zones[index]->top;
    if (index == selected) return drawHighlightedRow(top);
    if (SpriteBank* bank = loadedSpriteBank(game, kMenuBank)) bank->drawFrame(frame, rowLeft(), top, 0);
    return true;
}

int32_t& ListMenuScreen::visibleRows() { return game->sharedRuntime->menuVisibleRows; }

int32_t& ListMenuScreen::firstRow() {
    // The word is shared by two menus: anything outside the items counts
    // as not set.
    int32_t& first = game->sharedRuntime->menuFirstRow;
    if (first < 0 || first >= itemCount) first = firstShown();
    return first;
}

int32_t ListMenuScreen::visibleRowCount() const {
    return std::min(countShown(), game->sharedRuntime->menuVisibleRows);
}

int32_t ListMenuScreen::firstShown() const {
    for (int32_t i = 0; items && i < itemCount; i++)
        if (!isHidden(i)) return i;
    return 0;
}

int32_t ListMenuScreen::lastShown() const {
    for (int32_t i = itemCount - 1; items && i >= 0; i--)
        if (!isHidden(i)) return i;
    return 0;
}

// Counts shown items from the first row on, wrapping past the end: with seven shown items and the
// first row at 5, rows 0 to 3 are items 5, 6, 0 and 1. A row beyond the shown items gives -1.
int32_t ListMenuScreen::itemAtRow(int32_t row) {
    if (!items || itemCount <= 0) return -1;
    const int32_t first = firstRow();
    for (int32_t j = 0, r = 0; j < itemCount; j++) {
        const int32_t index = (first + j) % itemCount;
        if (isHidden(index)) continue;
        if (r++ == row) return index;
    }
    return -1;
}

bool ListMenuScreen::inWindow(int32_t index) {
    for (int32_t r = 0; r < visibleRows(); r++) {
        const int32_t at = itemAtRow(r);
        if (at < 0) return false;
        if (at == index) return true;
    }
    return false;
}

void ListMenuScreen::stepInWindow(int32_t delta) {
    if (!items) return;
    for (int32_t i = selected + delta; i >= 0 && i < itemCount; i += delta) {
        if (isHidden(i)) continue;
        selected = i;
        break;
    }
    // The window slides one item at a time until it holds the selection: with four rows from item
    // 0, a step from 3 to 4 moves the first row to 1. The guard ends the search after one full
    // round.
    for (int32_t guard = 0; guard < itemCount && !inWindow(selected); guard++) {
        int32_t& first = firstRow();
        first = (first + delta + itemCount) % itemCount;
    }
}

int32_t ListMenuScreen::drawWindowArrows(int32_t firstTop, int32_t lastBottom, int32_t halfWidth, int32_t reach) {
    // -1 stands for no arrow, and the pen tests below then skip that side too.
    const int32_t upY = selected == firstShown() ? -1 : firstTop - 7;
    const int32_t downY = selected == lastShown() ? -1 : lastBottom + 7;
    drawScrollArrows(upY, downY);
    const int32_t middleX = gLogicalWidth / 2;
    if (!gTouchSample.down || gTouchSample.x <= middleX - halfWidth || gTouchSample.x >= middleX + halfWidth) return 0;
    if (upY != -1 && std::abs(gTouchSample.y - upY) < reach) return -1;
    if (downY != -1 && std::abs(gTouchSample.y - downY) < reach) return 1;
    return 0;
}
