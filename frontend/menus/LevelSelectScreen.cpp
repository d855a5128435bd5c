/*
 * Shows the levels as cards, one at a time, each with a strip of mission cells, and starts the
 * chosen mission. Moving left or right goes through the cells first and changes the card only at
 * the strip's end; update then notices the new card and runs a slide of two frames. Progress
 * decides which cards are hidden and which cells are still ahead. Drawing the still card also
 * places the cells' touch zones, so taps depend on what was drawn last. Zones are read by
 * position: back, left arrow, right arrow, then the cells.
 */
#include "frontend/menus/LevelSelectScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "level/Level.h"

#include <algorithm>
#include <cstdio>

// Indexed by level number, not by card. cellCount reads it for cards 6, 8 and 12, that is levels
// 7, 9 and 13 with 3, 4 and 1 missions.
const int32_t MissionCountTable[kMissionCountLevels] = {0, 4, 3, 4, 3, 3, 3, 3, 4, 4, 3, 3, 3, 1, 1, 1};

namespace {

constexpr int32_t kPictureBank = 10;
constexpr int32_t kMorePicturesBank = 11;
constexpr int32_t kMenuBank = 6;
constexpr int32_t kTitleFont = 20;
constexpr int32_t kLabelFont = 3;
constexpr int32_t kTitleText = 1047;
constexpr int32_t kFirstLevelName = 1084;
constexpr SoundId kStartSound = 21;
// With every level open the reach stands above any level and mission.
constexpr int32_t kAllOpen = 99;

// Frames of bank 10: the card's rim and its lighting.
constexpr int32_t kRimFrame = 16;
constexpr int32_t kShineFrame = 15;
constexpr uint32_t kShineFlags = 0x940000;
// The card's left and right arrows in bank 6.
constexpr int32_t kLeftArrowFrame = 56;
constexpr int32_t kRightArrowFrame = 57;
constexpr int32_t kArrowWidth = 15;
constexpr int32_t kArrowHeight = 26;
// Eight entries, so that ticks & 7 stays in range.
constexpr int32_t kArrowBob[8] = {-2, -1, 0, 1, 2, 1, 0, -1};
// How far out of place a sliding card shows: the old one on its way out,
// the new one on its way in.
constexpr int32_t kSlideOut = 18;
constexpr int32_t kSlideIn = 17;

constexpr int32_t levelOf(int32_t card) { return card + 1; }

// The cell frames of bank 10 of a strip: selected and normal bases.
struct CellFrames {
    int32_t selected, normal;
};
// A cell's frame is its base plus its index. With three cells and the middle one selected, the
// strip is 30, 28, 32.
CellFrames cellFrames(int32_t cells) {
    if (cells == 3) return {27, 30};
    if (cells == 4) return {36, 40};
    return {21, 23};
}

}  // namespace

LevelSelectScreen::LevelSelectScreen(Game* g) : MenuScreen(g) {}

// Gives up the picture banks however the screen goes. The flags must be cleared before
// loadSpriteBanks looks at them.
LevelSelectScreen::~LevelSelectScreen() {
    game->needFlagsA[kPictureBank] = 0;
    game->needFlagsA[kMorePicturesBank] = 0;
    game->loadSpriteBanks();
}

// The strip's length for a card; 0 for cards 3 and 7, which enter hides, and for a card out of
// range.
int32_t LevelSelectScreen::cellCount(int32_t card) {
    switch (card) {
        case 0: return 3;
        case 3:
        case 7: return 0;
        case 6:
        case 8:
        case 12: return MissionCountTable[levelOf(card)];
        case 9:
        case 10: return 1;
        default: return card >= 0 && card < kCardCount ? 2 : 0;
    }
}

// A cell's index is not always its mission: on level 2 cell 1 starts mission 2, and on level 3
// cells 0 and 1 start missions 1 and 2.
int32_t LevelSelectScreen::missionOf(int32_t card, int32_t cell) {
    if (levelOf(card) == 2 && cell == 1) return 2;
    if (levelOf(card) == 3) return cell + 1;
    return cell;
}

// The number printed on the cells, which closes the gaps left by the hidden levels 4 and 8: level
// 5 is shown as 4, level 7 as 6 and level 9 as 7.
int32_t LevelSelectScreen::chapterOf(int32_t card) {
    const int32_t level = levelOf(card);
    if (level <= 4 || level == 8) return level;
    if (level <= 7) return level - 1;
    return level - 2;
}

int32_t LevelSelectScreen::reachedLevel() const {
    const Progress* p = game->progress;
    return p->allLevelsOpen ? kAllOpen : p->highestLevel;
}

int32_t LevelSelectScreen::reachedMission() const {
    const Progress* p = game->progress;
    return p->allLevelsOpen ? kAllOpen : p->highestMission;
}

// Cells can be ahead only on the highest level reached. With all levels open the reach is 99,
// which matches no card, so none is.
bool LevelSelectScreen::isAhead(int32_t card, int32_t i) const {
    return levelOf(card) == reachedLevel() && i > reachedMission();
}

int32_t LevelSelectScreen::cardX() const { return (gLogicalWidth - kCardWidth) / 2; }
int32_t LevelSelectScreen::cardY() const { return (gLogicalHeight - kCardHeight) / 2; }

// The next card to the right that is not hidden, wrapping at the end: from card 2 it passes over 3
// and gives 4. If no other card is shown, the card itself comes back.
int32_t LevelSelectScreen::nextShownCard(int32_t card) const {
    for (int32_t k = 1; k <= itemCount; k++) {
        const int32_t c = (card + k) % itemCount;
        if (!(items[c].flags & MenuItem::Hidden)) return c;
    }
    return card;
}

int32_t LevelSelectScreen::enter() {
    game->needFlagsA[kPictureBank] = 1;
    game->needFlagsA[kMorePicturesBank] = 1;
    game->loadSpriteBanks();
    if (allocateTables(kCardCount) != 0) return -2;
    const int32_t reached = reachedLevel();
    for (int32_t c = 0; c < kCardCount; c++) {
        // With level 5 reached, cards 0, 1, 2 and 4 are shown.
        const bool hidden = reached < levelOf(c) || c == 3 || c == 7 ||
                            ((c == 6 || c == 8 || c == 12) && MissionCountTable[levelOf(c)] == 0);
        items[c] = MenuItem{c, hidden ? MenuItem::Hidden : 0, 0, nullptr};
    }
    // Equal values keep the first update from starting a slide.
    previousCard = selected = slide = 0;
    const int32_t h = gLogicalHeight;
    // The order of these calls fixes the positions that drawStill and drawCard use: 1 and 2 for
    // the arrows, 3 onwards for the cells.
    if (!addTouchZone(kBackZone, 9, h - 25, 68, 25)) return -20;
    if (!addTouchZone(kLeftArrowZone, 0, 0, 0, 0)) return -21;
    if (!addTouchZone(kRightArrowZone, 0, 0, 0, 0)) return -22;
    for (int32_t i = 0; i < kMaxCells; i++)
        if (!addTouchZone(kFirstCellZone + i, 0, 0, 0, 0)) return -25 - i;
    cell = 0;
    refresh();
    return 0;
}

void LevelSelectScreen::refresh() {
    const int32_t x = cardX(), y = cardY(), arrowTop = (gLogicalHeight - kArrowHeight) / 2;
    // The back zone follows the screen's bottom edge when the layout turns.
    moveTouchZone(kBackZone, 9, gLogicalHeight - 25, 68, 25);
    // Both arrows stand 6 pixels clear of the card: 21 less the width of 15 on the left, 6 on the
    // right.
    moveTouchZone(kLeftArrowZone, x - 21, arrowTop, kArrowWidth, kArrowHeight);
    moveTouchZone(kRightArrowZone, x + kCardWidth + 6, arrowTop, kArrowWidth, kArrowHeight);
    // Without a size until drawCard places them for the card it shows.
    for (int32_t i = 0; i < kMaxCells; i++) moveTouchZone(kFirstCellZone + i, x, y, 0, 0);
}

void LevelSelectScreen::update() {
    // The slide runs down before the input is handled: 2 is drawn in one frame, 1 in the next, and
    // at 0 the card stands still.
    if (slide != 0) {
        previousCard = selected;
        slide += slide > 0 ? -1 : 1;
    }
    ticks++;
    MenuScreen::update();
    // Activating a mission replaces this screen, so a slide starts only while it is still on top.
    // -2 means a move to the right, 2 to the left; with just two cards shown, either way counts as
    // right.
    if (game->screenStack.top() == this && selected != previousCard && slide == 0)
        slide = selected == nextShownCard(previousCard) ? -2 : 2;
}

void LevelSelectScreen::selectPrevious() {
    // Steps back within the strip. Only from cell 0 does it go on, with cell at -1 until it is set
    // below.
    if (cell-- != 0) return;
    MenuScreen::selectPrevious();
    // With level 5 and mission 0 reached, stepping back onto card 4 selects cell 0, though its
    // last is 1. The test for last >= 0 is needed because std::clamp must not get an upper bound
    // below the lower one.
    const int32_t last = cellCount(selected) - 1;
    // On the highest level reached the strip ends at the highest mission
    // reached, but never past the card's own last cell.
    cell = levelOf(selected) == reachedLevel() && last >= 0 ? std::clamp(reachedMission(), 0, last) : last;
}

void LevelSelectScreen::selectNext() {
    cell++;
    // Stays on the card while the cell exists and is reached. On the highest level with mission 1
    // reached, cell 2 is refused and the next card comes up at cell 0.
    if (cell != cellCount(selected) && (levelOf(selected) != reachedLevel() || cell <= reachedMission())) return;
    MenuScreen::selectNext();
    cell = 0;
}

void LevelSelectScreen::onZoneClicked(int32_t id, TouchZone* zone) {
    if (id == kBackZone) {
        back();
        return;
    }
    if (id == kLeftArrowZone) {
        selectPrevious();
    } else if (id == kRightArrowZone) {
        selectNext();
    } else if (id >= kFirstCellZone && id < kFirstCellZone + kMaxCells) {
        // The first tap on a cell selects it, a tap on the selected one starts its mission.
        const int32_t k = id - kFirstCellZone;
        if (k == cell)
            onItemActivated(0, 0);
        else
            cell = k;
    }
    MenuScreen::onZoneClicked(id, zone);
}

// Starts what selected and cell point at and ignores the arguments. Card 1 with cell 1 becomes
// level 2, mission 2.
void LevelSelectScreen::onItemActivated(int32_t, int32_t) {
    requestSound(kStartSound);
    game->currentLevel = levelOf(selected);
    game->currentMission = missionOf(selected, cell);
    // The load gives back what the player held when the mission first started.
    game->levelSelectStart = 1;
    game->level->saveProgressOnly();
    game->level->restartedAfterDeath = 0;
    game->resetLevel(false, false);
    game->screenStack.replaceTop(game, createZeroed<LoadingScreen>(game, 1, 0, 0));
}

void LevelSelectScreen::draw() {
    game->drawSoftKeys();
    if (SpriteBank* font = loadedSpriteBank(game, kTitleFont))
        font->drawText(getText(kTitleText), gLogicalWidth / 2, 4, TextAlign::Centre, 0);
    if (slide == 0)
        drawStill();
    else
        drawSlide();
    drawSoftKeyIcon(0, 0);
}

void LevelSelectScreen::drawStill() {
    const int32_t x = cardX(), y = cardY();
    if (SpriteBank* pictures = loadedSpriteBank(game, selected < 9 ? kPictureBank : kMorePicturesBank))
        pictures->drawFrame(selected, x, y, 0);
    // The same rim frame serves both edges: mirrored here at the top, upright in drawCard at the
    // bottom.
    if (SpriteBank* frames = loadedSpriteBank(game, kPictureBank)) frames->drawFrame(kRimFrame, x, y, DrawFlag::MirrorY);
    if (SpriteBank* font = loadedSpriteBank(game, kLabelFont))
        font->drawText(getText(kFirstLevelName + selected), x + kCardWidth / 2, y - 13, TextAlign::Centre | TextAlign::Middle, 0);
    drawCard();
    const Progress* p = game->progress;
    // With only the first level reached there is no other card to go to, so no arrows are drawn.
    if (!p->allLevelsOpen && p->highestLevel <= 1) return;
    SpriteBank* menu = loadedSpriteBank(game, kMenuBank);
    if (!menu || zoneCount < 3) return;
    // Taken from the left arrow and added to the right one, so the two swing outwards and inwards
    // together.
    const int32_t b = kArrowBob[ticks & 7];
    const TouchZone* left = zones[1];
    const TouchZone* right = zones[2];
    menu->drawFrame(kLeftArrowFrame, left->left - b + 15, left->top + 13, 0);
    menu->drawFrame(kRightArrowFrame, right->left + b, right->top + 13, 0);
}

void LevelSelectScreen::drawSlide() {
    const int32_t x = cardX(), y = cardY();
    // At 2 or -2 the old card is drawn, at 1 or -1 the new one. Moving right, the old card shows
    // 18 pixels to the left, then the new one 17 to the right; moving left, the old one is off to
    // the right and the new one to the left.
    const int32_t card = slide == 2 || slide == -2 ? previousCard : selected;
    const int32_t pictureX = slide == 1 || slide == -2 ? x - kSlideOut : x + kSlideIn;
    if (SpriteBank* pictures = loadedSpriteBank(game, selected < 9 ? kPictureBank : kMorePicturesBank)) {
        // Keeps the displaced picture inside the card's area. The bank is shared, so its clip goes
        // back to the whole screen afterwards.
        pictures->clipLeft = x;
        pictures->clipTop = y;
        pictures->clipRight = x + kCardWidth;
        pictures->clipBottom = y + kCardHeight;
        pictures->drawFrame(card, pictureX, y, DrawFlag::Clipped);
        pictures->clipLeft = pictures->clipTop = 0;
        pictures->clipRight = gLogicalWidth;
        pictures->clipBottom = gLogicalHeight;
    }
    if (SpriteBank* frames = loadedSpriteBank(game, kPictureBank)) {
        frames->drawFrame(kShineFrame, x + kCardWidth / 2, y + kCardHeight, kShineFlags);
        frames->drawFrame(kShineFrame, x + kCardWidth / 2, y, kShineFlags | DrawFlag::MirrorY);
    }
}

void LevelSelectScreen::drawCard() {
    // The card's bottom edge; the rim and the cell frames are placed from it.
    const int32_t x = cardX(), y = cardY() + kCardHeight;
    SpriteBank* frames = loadedSpriteBank(game, kPictureBank);
    if (frames) frames->drawFrame(kRimFrame, x, y, 0);
    const int32_t n = cellCount(selected);
    const CellFrames base = cellFrames(n);
    SpriteBank* font = loadedSpriteBank(game, kLabelFont);
    const int32_t oldSpacing = font ? font->charSpacing : 0;
    if (font) font->charSpacing = 2;
    for (int32_t i = 0; i < n && frames; i++) {
        const int32_t f = (i == cell ? base.selected : base.normal) + i;
        frames->drawFrame(f, x, y, 0);
        if (!font) continue;
        char label[24];
        // Card 4 with its second cell reads "4-2", as level 5 is chapter 4.
        std::snprintf(label, sizeof label, "%d-%d", static_cast<int>(chapterOf(selected)), static_cast<int>(i + 1));
        // Palette 1 marks a mission not yet reached. Palette 0 is restored after each label for
        // the font's other users.
        font->usePalette(isAhead(selected, i) ? 1 : 0);
        font->drawText(label, x + frames->frameLeft(f) + frames->frameWidth(f) / 2,
                       y + frames->frameTop(f) + frames->frameHeight(f) / 2, TextAlign::Centre | TextAlign::Middle, 0);
        font->usePalette(0);
    }
    if (font) font->charSpacing = oldSpacing;
    // A cell of the strip answers taps only while it is shown and reached;
    // the others span no pixel at all.
    for (int32_t i = 0; i < kMaxCells && static_cast<uint32_t>(3 + i) < zoneCount; i++) {
        TouchZone* z = zones[3 + i];
        // A bottom above the top makes the zone empty, and it stays so if the loop passes on
        // below.
        z->top = 0;
        z->bottom = -1;
        if (i >= n || isAhead(selected, i) || !frames) continue;
        // The selected frame gives the size for every cell, so the tap area does not change with
        // the selection.
        const int32_t f = base.selected + i;
        z->left = x + frames->frameLeft(f);
        z->top = y + frames->frameTop(f);
        z->right = z->left + frames->frameWidth(f);
        z->bottom = z->top + frames->frameHeight(f);
    }
}
