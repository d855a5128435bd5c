/*
 * Runs a timed search: a brush at the cursor wears the cover off a board until enough of one
 * hidden block, blocks[targetBlock], is bare, or until that block is dragged to a reserved cell.
 * enter() loads the map and must succeed before the first update. Each update then handles sound
 * and pause, moves the blocks and steps the current phase, from Intro through GetReady, Play,
 * Found and Result to End, with the tutorial's phases in between. Blocks live in cells, while the
 * cover and the cursor live in board pixels; a set cover bit hides its pixel. draw() shows the
 * same state and also advances the tutorial's demonstration.
 */
#include "frontend/minigames/UncoverScreen.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/Archive.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "level/Level.h"
#include "level/update/AlarmState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Shared by the screens of this class, so the hiding sequence carries on from one round to the
// next instead of starting again.
uint32_t UncoverScreen::hideSeed = 1;

namespace {

constexpr int32_t kBoardBank = 22;
constexpr int32_t kLeftHalf = 7;
constexpr int32_t kRightHalf = 8;
constexpr int32_t kFoundMark = 6;
constexpr int32_t kTimeMarker = 9;
constexpr int32_t kCursor = 27;
constexpr int32_t kCursorWidth = 35;
constexpr int32_t kCursorHeight = 44;
constexpr int32_t kFrameOverlay = 23;
constexpr int32_t kDemoAnimation = 1;
constexpr int32_t kDemoFrames = 12;
constexpr int32_t kDemoTime = 1168;
constexpr int32_t kLevelOfPuzzles = 15;
constexpr int32_t kSearchedMode = 3;
constexpr int32_t kBareRows = 11;
constexpr int32_t kFoundPixels = 300;
constexpr int32_t kCursorStep = 15;
constexpr int32_t kTimeStep = 8;
constexpr int32_t kCollisionCost = 38;
constexpr int32_t kWinDelay = 21;
// The brush spans 2 * 20 + 1 = 41 rows, and kBrushRadius needs one entry for each distance from 0
// to this value.
constexpr int32_t kBrushReach = 20;
// The brush's half width on the row |k| away from its middle, k = 0..20.
constexpr int32_t kBrushRadius[kBrushReach + 1] = {20, 20, 20, 20, 20, 20, 20, 19, 19, 18, 18,
                                                    17, 17, 16, 15, 14, 13, 12, 10, 8,  5};

constexpr int32_t kGoOnText = 49;
constexpr int32_t kTutorialTexts[] = {106, 107, 110, 111, 112};

// Map codes.
constexpr int8_t kShapeCode = 0;
constexpr int8_t kExitCode = 3;
constexpr int32_t kFixedFirst = 14, kFixedLast = 24;
// 30 to 101 are 72 codes: twelve for each of the blocks 0 to 5.
constexpr int32_t kBlockFirst = 30, kBlockLast = 101;
constexpr int32_t kCodesPerBlock = 12;
constexpr int32_t kTypes = 6;
// Shares the return value of blockAtCell with the block indexes, so it must not be below
// kUncoverBlocks: applyCode takes smaller values for blocks.
constexpr int32_t kExitCell = 6;

constexpr const char* kSearch = "search";
constexpr const char* kMapFile = "data.bar";

// The eight zones and their keys.
struct ZoneKeys {
    int32_t id;
    // The place in a grid of three columns, each a third of the screen, and three bands of 80
    // pixels. The middle place has no zone.
    int32_t column, band;
    ButtonMask keys;
};
constexpr ZoneKeys kZones[] = {
    {UncoverZone::UpLeft, 0, 0, Button::Up | Button::Left},     {UncoverZone::Up, 1, 0, Button::Up},
    {UncoverZone::UpRight, 2, 0, Button::Up | Button::Right},   {UncoverZone::Left, 0, 1, Button::Left},
    {UncoverZone::Right, 2, 1, Button::Right},                  {UncoverZone::DownLeft, 0, 2, Button::Down | Button::Left},
    {UncoverZone::Down, 1, 2, Button::Down},                    {UncoverZone::DownRight, 2, 2, Button::Down | Button::Right},
};

// Press and release both look their keys up here, so a zone releases exactly the keys it pressed.
// An unknown id gives no keys.
ButtonMask zoneKeys(int32_t id) {
    for (const ZoneKeys& z : kZones)
        if (z.id == id) return z.keys;
    return 0;
}

// Centres the board; on a screen narrower than the cover the result can be negative.
int32_t boardX() { return (gLogicalWidth - kCoverWidth) / 2; }
int32_t boardY() { return (gLogicalHeight - kCoverHeight) / 2; }

// Rounds up, so a partly filled cell counts as a whole one: with 4-pixel cells, 13 pixels take (13
// + 3) / 4 = 4 cells.
int32_t cellsOf(int32_t pixels) { return (pixels + kCellPixels - 1) / kCellPixels; }

// The isActionHeld rows of the four directions, in the order they are tried.
constexpr int32_t kLeftRow = 0, kRightRow = 1, kUpRow = 2, kDownRow = 3;
constexpr int32_t kSelectRow = 18;

}  // namespace

// A linear congruential step whose unsigned overflow wraps by design. The result is bits 16 to 30
// of the seed, 0 to 32767, because the low bits of such a generator repeat quickly.
int32_t UncoverScreen::hideRandom() {
    hideSeed = hideSeed * 1103515245u + 12345u;
    return static_cast<int32_t>(hideSeed >> 16 & 0x7FFF);
}

UncoverScreen::UncoverScreen(Game* g, Npc* searched, Hero* acting, int32_t palette)
    : MiniGameScreen(g),
      resetPalette(static_cast<uint8_t>(palette)),
      searchedCharacter(searched),
      actingCharacter(acting) {
    // The row pointers lead into this object's own coverBits, so a copied screen would still draw
    // the cover of the first one.
    for (int32_t r = 0; r < kCoverHeight; r++) cover[r] = coverBits[r];
    freshCover();
    const Progress* p = g->progress;
    // Needs the very first map as well as the first mission, so the tutorial does not come back
    // once puzzleIndex has moved on.
    tutorial = p && p->puzzleIndex == 0 && g->currentLevel == 1 && g->currentMission == 0;
}

// Sets every bit except in the top 11 rows, which start bare.
void UncoverScreen::freshCover() {
    for (int32_t r = 0; r < kCoverHeight; r++) std::memset(coverBits[r], r < kBareRows ? 0 : 0xFF, kCoverRowBytes);
}

// Eight pixels to a byte, the lowest bit leftmost: x = 10 is bit 2 of byte 1. The caller must keep
// x and y inside the cover, since nothing is checked here.
bool UncoverScreen::coverBit(int32_t x, int32_t y) const { return coverBits[y][x >> 3] >> (x & 7) & 1; }

// The map comes first, so a file that cannot be read returns before the characters or the music
// are touched. The negative results tell the failures apart: -1 the map, -8 the zone table, -9 a
// zone.
int32_t UncoverScreen::enter() {
    if (loadMap() < 0) return -1;
    bindCharacters();
    stopLevelMusic();
    if (!allocateZoneTable(8)) return -8;
    const int32_t w = gLogicalWidth / 3;
    // Multiplying before dividing keeps the columns spread over the whole width: at 320 pixels
    // they start at 0, 106 and 213.
    for (const ZoneKeys& z : kZones)
        if (!addTouchZone(z.id, z.column * gLogicalWidth / 3, z.band * 80, w, 80)) return -9;
    return 0;
}

// Also starts the clock and lays the cover anew, so a round begins full whatever the constructor
// left.
void UncoverScreen::bindCharacters() {
    if (searchedCharacter) searchedCharacter->behaviourMode = kSearchedMode;
    if (actingCharacter) {
        actingCharacter->playStandAnimation(1);
        actingCharacter->setState(HeroStand);
    }
    timeLeft = kUncoverTime;
    freshCover();
    if (resetPalette)
        if (SpriteBank* board = loadedSpriteBank(game, kBoardBank)) board->useFirstPalette();
}

void UncoverScreen::onZonePressed(int32_t id, int32_t) { pressZoneKeys(zoneKeys(id)); }
void UncoverScreen::onZoneReleased(int32_t id) { releaseZoneKeys(zoneKeys(id)); }

// ---------------------------------------------------------------------------
// The map

int32_t UncoverScreen::modulePixels(int32_t b, int32_t* w, int32_t* h) const {
    const SpriteBank* board = loadedSpriteBank(game, kBoardBank);
    *w = board ? board->moduleWidth(b) : 0;
    *h = board ? board->moduleHeight(b) : 0;
    // The bank gives the upright size; a turned block occupies it with width and height exchanged.
    if (blocks[b].rotated) std::swap(*w, *h);
    return *w * *h;
}

// Clears the old blocks and exit, checks the current entry's range, then applies its codes cell by
// cell. On failure the old map is already gone and cannotRead has put the error screen on top.
// Without the board's bank the map has no cells, so no block is placed and the result is still 0.
int32_t UncoverScreen::loadMap() {
    const SpriteBank* board = loadedSpriteBank(game, kBoardBank);
    for (int32_t b = 0; b < kUncoverBlocks; b++) {
        UncoverBlock& block = blocks[b];
        block = UncoverBlock{};
        // The cap keeps width times height within the block's shape array.
        block.w = std::min(cellsOf(board ? board->moduleWidth(b) : 0), kMaxBlockCells);
        block.h = std::min(cellsOf(board ? board->moduleHeight(b) : 0), kMaxBlockCells);
    }
    // Each map brings its own exit.
    exitX = exitY = 0;
    std::memset(exitMask, 0, sizeof exitMask);
    mirrored = 1;

    PackedDirectoryFile file;
    // A non-null archive means that the file did open, so the message says damaged; otherwise it
    // says that it cannot be opened.
    if (file.open(kMapFile) < 0 || file.directory.entryCount < 1)
        return cannotRead(kSearch, kMapFile, file.archive != nullptr);
    const ArchiveDirectory& directory = file.directory;
    Progress* p = game->progress;
    const int32_t last = directory.entryCount - 1;
    // No progress plays the first map, and an index past the end plays the last: with 10 entries,
    // index 12 becomes 9.
    const int32_t k = p ? std::min<int32_t>(p->puzzleIndex, last) : 0;
    // An entry ends where the next begins, so the last one relies on one more offset after it.
    const uint32_t begin = directory.offsets[k], end = directory.offsets[k + 1];
    // The map's size follows the board's picture, at most the board.
    const int32_t columns = board ? (board->moduleWidth(kLeftHalf) + board->moduleWidth(kRightHalf)) / 4 : 0;
    const int32_t rows = board ? board->moduleHeight(kLeftHalf) / 4 : 0;
    const uint32_t cells = static_cast<uint32_t>(columns * rows);
    // The board's picture (bank 22) comes from the sprite banks' file.
    if (columns > kBoardColumns || rows > kBoardRows) return cannotRead(kSearch, kSpriteBankFile, true);
    // All three tests come before the first code is read. The entry must hold a byte per cell, so
    // 10 columns of 8 rows need at least 80; further bytes are ignored.
    if (begin > end || end > file.size || end - begin < cells) return cannotRead(kSearch, kMapFile, true);
    // The index past the last map is kept as the last one only once that
    // map is there to play.
    if (p) p->puzzleIndex = static_cast<uint8_t>(k);
    const int8_t* codes = reinterpret_cast<const int8_t*>(file.data + begin);
    // Codes are stored column by column, and column 0 is the board's rightmost. A block's
    // top-right anchor is therefore met before its other cells, which need the block placed to
    // find their owner. Swapping the loops or the direction would lose parts of shapes.
    for (int32_t c = 0; c < columns; c++)
        for (int32_t r = 0; r < rows; r++) applyCode(codes[c * rows + r], c, r);
    for (UncoverBlock& block : blocks) {
        block.direction = block.steps = 0;
        block.returning = 0;
        // Different starting counts keep the blocks from all stepping in the same tick.
        block.waitPhase = game->random(0, 4);
    }
    return 0;
}

void UncoverScreen::applyCode(int8_t code, int32_t column, int32_t row) {
    // Map columns run from right to left and board columns from left to right.
    const int32_t boardColumn = kBoardColumns - 1 - column;
    if (code == kShapeCode) {
        const int32_t hit = blockAtCell(column, row);
        if (hit >= 0 && hit < kUncoverBlocks) {
            UncoverBlock& b = blocks[hit];
            // The shape is kept row by row in the block's own cells, counted from its top-left
            // corner, so it moves along with the block.
            b.shape[(row - b.y) * b.w + boardColumn - b.x] = 1;
        } else if (hit == kExitCell) {
            exitMask[(row - exitY) * kExitColumns + boardColumn - exitX] = 1;
        }
    } else if (code == kExitCode) {
        exitX = kBoardColumns - column - kExitColumns;
        exitY = row;
    } else if (code >= kFixedFirst && code <= kFixedLast) {
        placeBlock(0, UncoverBlock::kFixed, false, column, row, true);
    } else if (code >= kBlockFirst && code <= kBlockLast) {
        // The first six codes of a block's twelve are its upright types, the other six the same
        // types turned. Code 50 gives 50 - 30 = 20: block 20 / 12 = 1, s = 8, so type 2, turned.
        const int32_t s = (code - kBlockFirst) % kCodesPerBlock;
        placeBlock((code - kBlockFirst) / kCodesPerBlock, s % kTypes, s >= kTypes, column, row, false);
    }
}

// The anchor is the block's top-right cell on the board.
void UncoverScreen::placeBlock(int32_t b, int32_t type, bool rotated, int32_t column, int32_t row, bool anchorSolid) {
    const SpriteBank* board = loadedSpriteBank(game, kBoardBank);
    UncoverBlock& block = blocks[b];
    // Measured again from the bank, because block.w and block.h may already have been exchanged by
    // an earlier anchor.
    const int32_t w = std::min(cellsOf(board ? board->moduleWidth(b) : 0), kMaxBlockCells);
    const int32_t h = std::min(cellsOf(board ? board->moduleHeight(b) : 0), kMaxBlockCells);
    block.w = rotated ? h : w;
    block.h = rotated ? w : h;
    block.rotated = rotated ? DrawFlag::TurnClockwise : 0;
    block.type = type;
    // The anchor is the right edge, so the left edge lies w - 1 cells before it: for column 0 and
    // w = 5 the block starts at kBoardColumns - 5.
    block.x = kBoardColumns - column - block.w;
    block.y = row;
    std::memset(block.shape, 0, sizeof block.shape);
    // Index w - 1 is the last cell of the first row, the anchor itself. Its map code was spent on
    // placing the block, so whether it is solid has to be passed in.
    if (block.w > 0 && block.h > 0) block.shape[block.w - 1] = anchorSolid ? 1 : 0;
}

// Takes a map column and tests whole rectangles, not shapes, because it is used while the shapes
// are still being filled. Where rectangles overlap the lowest block index wins, and a block wins
// over the exit.
int32_t UncoverScreen::blockAtCell(int32_t column, int32_t row) const {
    const int32_t x = kBoardColumns - 1 - column;
    for (int32_t b = 0; b < kUncoverBlocks; b++) {
        const UncoverBlock& block = blocks[b];
        if (block.placed() && x >= block.x && x < block.x + block.w && row >= block.y && row < block.y + block.h)
            return b;
    }
    if (x >= exitX && x < exitX + kExitColumns && row >= exitY && row < exitY + kExitRows) return kExitCell;
    return kUnplaced;
}

// Takes board cells, unlike blockAtCell, and counts only solid ones, so a click in a hollow corner
// of a block does not grab it.
int32_t UncoverScreen::blockShapeAt(int32_t x, int32_t y) const {
    for (int32_t b = 0; b < kUncoverBlocks; b++)
        if (blocks[b].placed() && blocks[b].solidAt(x - blocks[b].x, y - blocks[b].y)) return b;
    return -1;
}

// Tests block b as if it stood at (x, y) without moving it. It is not a pure question: a contact
// with the target is noted in touchingTarget on the way.
int32_t UncoverScreen::blockCollides(int32_t x, int32_t y, int32_t b) {
    const UncoverBlock& block = blocks[b];
    // A move into the last column or row already counts as a collision, as does one past the left
    // or top edge.
    if (x + block.w >= kBoardColumns || y + block.h >= kBoardRows || x < 0 || y < 0) return 1;
    for (int32_t j = 0; j < block.h; j++)
        for (int32_t i = 0; i < block.w; i++)
            if (block.shape[j * block.w + i] && overlapsOtherBlock(x + i, y + j, b)) return 1;
    return 0;
}

// Compares one solid cell of b with the solid cells of the other placed blocks and stops at the
// first match. When the target is one of the pair, the mark goes on the other block.
int32_t UncoverScreen::overlapsOtherBlock(int32_t x, int32_t y, int32_t b) {
    for (int32_t o = 0; o < kUncoverBlocks; o++) {
        UncoverBlock& other = blocks[o];
        if (o == b || !other.placed() || !other.solidAt(x - other.x, y - other.y)) continue;
        if (b == targetBlock)
            other.touchingTarget = 1;
        else if (o == targetBlock)
            blocks[b].touchingTarget = 1;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The cover

void UncoverScreen::clearCoverSpan(int32_t row, int32_t x0, int32_t x1) {
    // Both ends are inclusive. Rows outside the cover are dropped and the ends are cut to it, so
    // brush and revealRect may pass places beyond the edge.
    if (row < 0 || row >= kCoverHeight) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kCoverWidth - 1);
    for (int32_t x = x0; x <= x1; x++) coverBits[row][x >> 3] &= static_cast<uint8_t>(~(1u << (x & 7)));
}

// Clears a disc row by row. At (100, 100) row 100 loses pixels 80 to 120, and row 120 only 95 to
// 105.
void UncoverScreen::brush(int32_t x, int32_t y) {
    for (int32_t k = -kBrushReach; k <= kBrushReach; k++) {
        const int32_t r = kBrushRadius[std::abs(k)];
        clearCoverSpan(y + k, x - r, x + r);
    }
}

// Bares the rectangle, given in cells, with a margin of 20 pixels around it. The rows beside it
// are widened, those above and below keep its width, and the brush rounds the four corners.
void UncoverScreen::revealRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The same right and bottom limit as in blockCollides.
    if (x + w >= kBoardColumns || y + h >= kBoardRows) return;
    const int32_t left = x * kCellPixels, right = (x + w) * kCellPixels - 1;
    const int32_t top = y * kCellPixels, bottom = (y + h) * kCellPixels - 1;
    for (int32_t row = top - kBrushReach; row <= bottom + kBrushReach; row++) {
        if (row >= top && row <= bottom)
            clearCoverSpan(row, left - kBrushReach, right + kBrushReach);
        else
            clearCoverSpan(row, left, right);
    }
    brush(left, top);
    brush(right, top);
    brush(left, bottom);
    brush(right, bottom);
}

// Counts the target's solid pixels that would lie bare if it stood at cell (x, y). The place is a
// parameter so that hideBlockElsewhere can try one before moving there.
int32_t UncoverScreen::bareTargetPixels(int32_t x, int32_t y) const {
    const UncoverBlock& target = blocks[targetBlock];
    int32_t w = 0, h = 0;
    modulePixels(targetBlock, &w, &h);
    int32_t count = 0;
    for (int32_t j = 0; j < h; j++) {
        const int32_t py = y * kCellPixels + j;
        if (py < 0 || py >= kCoverHeight) continue;
        for (int32_t i = 0; i < w; i++) {
            const int32_t px = x * kCellPixels + i;
            if (px >= 0 && px < kCoverWidth && target.solidAt(i / kCellPixels, j / kCellPixels) && !coverBit(px, py))
                count++;
        }
    }
    return count;
}

// Strictly more than 300 bare pixels: exactly 300 is not yet enough.
bool UncoverScreen::isBlockFound() const {
    const UncoverBlock& target = blocks[targetBlock];
    return target.placed() && bareTargetPixels(target.x, target.y) > kFoundPixels;
}

bool UncoverScreen::isCellReserved(int32_t x, int32_t y) const {
    // With the time gone no place counts, so a late drag cannot turn a lost round into a win.
    if (timeLeft <= 0) return false;
    // A stepped area in the top-left corner: columns 0 to 17 down to row 12, 0 to 12 down to row
    // 15, 0 to 7 down to row 20. Cell (10, 14) lies in it, while (10, 16) depends on the exit's
    // mask below.
    if ((x <= 17 && y < 13) || (x <= 7 && y < 21) || (x <= 12 && y > 9 && y <= 15)) return true;
    const int32_t i = x - exitX, j = y - exitY;
    return i >= 0 && i < kExitColumns && j >= 0 && j < kExitRows && exitMask[j * kExitColumns + i];
}

// ---------------------------------------------------------------------------
// The blocks' moves

void UncoverScreen::hideBlockElsewhere() {
    UncoverBlock& target = blocks[targetBlock];
    if (!target.placed()) return;
    // Turns 1 to 10 into a direction 0 to 4, unevenly: a draw of 7 gives 28 / 10 = 2, up. Only 10
    // gives 4, which tries the present place first.
    int32_t d = (hideRandom() % 10 + 1) * 4 / 10;
    int32_t x = target.x, y = target.y, count = -1;
    for (int32_t tries = 1;; tries++) {
        x = target.x + (d == 0 ? -2 : d == 1 ? 2 : 0);
        y = target.y + (d == 2 ? -2 : d == 3 ? 2 : 0);
        // Two cells a try, within 3 to 24 on both axes. A place outside uses up a try like any
        // other, and after the fourth the block stays.
        if (x < 3 || x > 24 || y < 3 || y > 24) {
            if (tries > 3) return;
            d = (d + 1) % 4;
            continue;
        }
        count = bareTargetPixels(x, y);
        // A place with any bare pixel is refused and the next direction tried, (4 + 1) % 4 = 1
        // following the standing one.
        if (count > 0 && tries < 4) {
            d = (d + 1) % 4;
            continue;
        }
        break;
    }
    // Only a fully covered place is taken, so the target never jumps into view. On the fourth try
    // the count may still be above zero, and then nothing moves.
    if (count == 0) {
        target.x = x;
        target.y = y;
    }
}

// Walks the other movable blocks up to ten steps out and back during Play, one step every fifth
// tick. steps is the distance still to be undone, so a walk stopped after 4 steps returns by 4.
void UncoverScreen::animateFoundBlocks() {
    if (phase != Play) return;
    // Step out along direction 0..3 (4 only counts); back is the reverse.
    constexpr int32_t kOutX[5] = {0, 1, 0, -1, 0}, kOutY[5] = {1, 0, -1, 0, 0};
    for (int32_t b = 0; b < kUncoverBlocks; b++) {
        UncoverBlock& block = blocks[b];
        if (b == targetBlock || !block.placed() || block.type == UncoverBlock::kFixed) continue;
        if (++block.waitPhase < 5) continue;
        block.waitPhase = 0;
        // Cleared before the collision test, which sets it again if the contact is still there.
        block.touchingTarget = 0;
        const bool back = block.returning && block.steps > 0;
        if (!back && block.steps == 0) {
            // A direction is chosen only when no steps are left. Types 1 to 5 give down, right,
            // up, left and standing; any other type draws a new one for each walk.
            block.direction = block.type >= 1 && block.type <= 5 ? block.type - 1 : game->random(0, 4);
            block.returning = 0;
        }
        const int32_t d = std::clamp(block.direction, 0, 4);
        const int32_t sign = back ? -1 : 1;
        const int32_t nx = block.x + sign * kOutX[d], ny = block.y + sign * kOutY[d];
        const bool moves = nx != block.x || ny != block.y;
        const bool blocked = moves && blockCollides(nx, ny, b);
        if (!blocked) {
            block.x = nx;
            block.y = ny;
        }
        if (back) {
            // A collision on the way back ends the return only: the walk
            // goes out again with the steps it has.
            if (!blocked) block.steps--;
            if (blocked || block.steps == 0) block.returning = 0;
        } else {
            if (!blocked) block.steps++;
            // Blocked on the very first step, steps is still 0, so the next turn is not a way back
            // but a new choice of direction.
            if (blocked || block.steps >= 10) block.returning = 1;
        }
    }
}

// Leaves the phase, the blocks and the brush as they are; callers set those themselves. The
// cursor's -1 holds until placeCursorForPlay.
void UncoverScreen::resetBoard() {
    grabbedBlock = -1;
    remainderX = remainderY = 0;
    freshCover();
    cursorX = cursorY = prevCursorX = prevCursorY = -1;
    demoTimer = kDemoTime;
    success = 0;
    timeLeft = kUncoverTime;
    timeDivider = 4;
    phaseTicks = 0;
    dragging = 0;
}

// loadMap reads the index from the progress, so it has to be raised before the call and put back
// if the call fails. Past the last map loadMap lowers it again, and the last map is repeated.
void UncoverScreen::nextMap() {
    resetBoard();
    // A next map that cannot be read moves the progress nowhere.
    Progress* p = game->progress;
    const uint8_t before = p ? p->puzzleIndex : 0;
    if (p) p->puzzleIndex++;
    if (loadMap() < 0 && p) p->puzzleIndex = before;
}

// ---------------------------------------------------------------------------
// The tick

int32_t UncoverScreen::selectPressed() const { return isActionPressed(kSelectRow) || gTouchSample.justPressed; }

// The count restarts only on a real change, so playTick can ask for Found every tick while the
// delay goes on counting.
void UncoverScreen::setPhase(int32_t next) {
    if (next != phase) phaseTicks = 0;
    phase = next;
}

// The order matters: the pause returns before blocks, clock or phase move, and endGame comes last
// because the stack's top may change there.
void UncoverScreen::update() {
    if (phase == Result) {
        stopSound(kMiniGameMusic);
        const int32_t sound = success == 1 ? kMiniGameWonSound : kMiniGameLostSound;
        // Once the sound is silent and more than 64 ticks have gone, the round ends by itself. The
        // 16-tick limit stops this branch from starting the sound again after it has played.
        if (!isSoundPlaying(sound)) {
            if (phaseTicks < 16) requestSound(sound);
            if (phaseTicks > 64) phase = End;
        }
        // A press ends the result at once, whether the sound is over or not.
        if (game->pressedButtons & kMenuSelectButtons) phase = End;
    } else if (!isSoundPlaying(kMiniGameMusic)) {
        requestSound(kMiniGameMusic);
    }
    if (openPauseMenu()) return;
    if (!(success == 1 && phase == End)) hideBlockElsewhere();
    animateFoundBlocks();
    stepPhase();
    if (phase == End && (success == 1 || timeLeft <= 0)) endGame();
}

// A win runs the searched character's script, if it has one. A loss sets the level's alarm to its
// full time, unless that character is calm. Both need a character, so the rounds of level 15,
// started with none, have neither effect.
void UncoverScreen::endGame() {
    Game* g = game;
    Level* level = g->level;
    if (success == 1) {
        if (searchedCharacter && searchedCharacter->eventId != -1 && level)
            level->runScript(searchedCharacter->eventId, 0, 0);
    } else if (searchedCharacter && !searchedCharacter->calm && level && level->alarm) {
        level->alarm->timer = kAlarmTicks;
    }
    // In this level a finished round is replaced by a new one instead of returning to play.
    if (g->currentLevel == kLevelOfPuzzles) {
        g->hud.hudRefresh = 0;
        g->screenStack.replaceTop(g, createZeroed<UncoverScreen>(g, nullptr, nullptr, 0));
    } else {
        stopMiniGameSounds();
        g->hud.hudRefresh = 1;
        // The press that read the result is the game's: play, on top
        // again, sees it neither pressed nor held.
        takeButtons(g, g->pressedButtons & kMenuSelectButtons);
        g->screenStack.pop(g);
    }
}

// The cursor is kept relative to the board, so taking boardX() off puts it 30 pixels from the
// screen's right edge.
void UncoverScreen::placeCursorForPlay() {
    cursorX = gLogicalWidth - boardX() - 30;
    cursorY = gLogicalHeight / 4;
    moveXAllowed = moveYAllowed = 1;
}

void UncoverScreen::stepPhase() {
    phaseTicks++;
    // Time running out overrides every phase but End. End must be left alone: update may have set
    // it in this same tick and tests it right after this call.
    if (timeLeft <= 0 && phase != End) {
        if (!isSoundPlaying(kMiniGameLostSound)) {
            stopSound(kMiniGameMusic);
            requestSound(kMiniGameLostSound);
        }
        phase = Result;
    }
    const bool select = selectPressed();
    switch (phase) {
        case Intro:
            if (select) setPhase(tutorial ? TutorialText1 : GetReady);
            break;
        case GetReady:
            // The countdown shows its last picture from tick 18, so it stays for four ticks before
            // play starts.
            if (phaseTicks >= 22) {
                placeCursorForPlay();
                setPhase(Play);
            }
            break;
        case Play:
            // Held at zero during Play, so the delay in playTick starts counting from the tick the
            // block is found.
            phaseTicks = 0;
            playTick();
            break;
        case Found:
            // The tutorial moves on after the same delay that ends a normal round, but to the next
            // map and its texts rather than to a result.
            if (tutorial && phaseTicks > 20) {
                setPhase(TutorialText3);
                cursorX = cursorY = prevCursorX = prevCursorY = -1;
                // playTick still runs below in this tick, and without this it would brush the new
                // map's cover at the cursor's -1.
                brushOn = 0;
                nextMap();
                tutorial = 0;
            }
            playTick();
            break;
        case Result:
            // Moves the count to the edge of the limit in update, so a touch shortens the wait to
            // the end of the sound.
            if (select) phaseTicks = 64;
            tutorial = 0;
            break;
        case TutorialText1:
            if (select) setPhase(TutorialText2);
            break;
        case TutorialText2:
            if (!select) break;
            placeCursorForPlay();
            setPhase(TutorialPlay);
            brushOn = 1;
            // The first tutorial move and brush stroke happen in the same tick as the press.
            [[fallthrough]];
        case TutorialPlay: {
            int32_t left = boardX(), right = boardX() + 380;
            // Narrow screens use their own width: at 400 pixels the cursor ranges from 0 to 380.
            if (gLogicalWidth < 402) {
                left = 0;
                right = gLogicalWidth - 20;
            }
            // This phase does not call playTick, so no time runs and nothing can be dragged.
            moveCursor(left, right, 15, 220);
            if (brushOn) brush(cursorX, cursorY);
            if (isBlockFound()) {
                setPhase(Found);
            } else {
                prevCursorX = cursorX;
                prevCursorY = cursorY;
                brushOn = 1;
            }
            break;
        }
        case TutorialText3:
            if (select) {
                setPhase(TutorialText4);
                demoFrame = 0;
            }
            break;
        case TutorialText4:
            if (select) setPhase(TutorialText5);
            break;
        case TutorialText5:
            if (select) setPhase(Intro);
            break;
        default: break;
    }
}

// The first held direction whose axis may move moves the cursor 15 pixels,
// kept within the bounds.
void UncoverScreen::moveCursor(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    // One axis moves per tick. With left and up both held the cursor goes left, and it goes up
    // only while moveXAllowed is 0, which lets a dragged block slide along an obstacle.
    if (isActionHeld(kLeftRow) && moveXAllowed)
        cursorX = std::max(cursorX - kCursorStep, left);
    else if (isActionHeld(kRightRow) && moveXAllowed)
        cursorX = std::min(cursorX + kCursorStep, right);
    else if (isActionHeld(kDownRow) && moveYAllowed)
        cursorY = std::min(cursorY + kCursorStep, bottom);
    else if (isActionHeld(kUpRow) && moveYAllowed)
        cursorY = std::max(cursorY - kCursorStep, top);
}

// One tick of searching, in this order: clock, grab, cursor, found test, brush, drag. The found
// test returns early, so nothing is brushed or dragged in a tick where it holds.
void UncoverScreen::playTick() {
    // Counting from 4 to below 0 takes five ticks, so the time falls by 8 every fifth tick. The
    // clock stands still in the tutorial and while the found block flashes.
    if (--timeDivider < 0) {
        if (!tutorial && phase != Found) timeLeft = std::max(timeLeft - kTimeStep, 0);
        timeDivider = 4;
    }
    penaltyTimer++;
    // Saved before the move, so dragStep can take the difference as this tick's movement.
    prevCursorX = cursorX;
    prevCursorY = cursorY;
    if (game->pressedButtons & kMenuSelectButtons) {
        // A press on an empty cell stores -1, which equals no block, so the drag below does not
        // start although dragging is set.
        grabbedBlock = blockShapeAt(cursorX / kCellPixels, cursorY / kCellPixels);
        dragging = 1;
    }
    moveCursor(0, 390, 15, 233);
    if (isBlockFound()) {
        // The first hit enters Found; later ones keep it until the count reaches 21, and only then
        // is the round won.
        if (phaseTicks < kWinDelay) {
            setPhase(Found);
        } else {
            setPhase(Result);
            success = 1;
            phaseTicks = 0;
        }
        return;
    }
    if (brushOn) brush(cursorX, cursorY);
    UncoverBlock& target = blocks[targetBlock];
    if (dragging && brushOn && grabbedBlock == targetBlock && target.placed()) {
        dragStep();
        revealRect(target.x, target.y, target.w, target.h);
        // Only the top-left cell of the target's rectangle is tested, after the drag has moved it.
        if (isCellReserved(target.x, target.y)) {
            if (phaseTicks < kWinDelay) {
                setPhase(Found);
            } else if (tutorial) {
                setPhase(TutorialText3);
                nextMap();
                tutorial = 0;
                return;
            } else {
                phaseTicks = 0;
                setPhase(Result);
                success = 1;
                grabbedBlock = -1;
            }
            if (actingCharacter) actingCharacter->setState(HeroStand);
        }
    }
    // On a blocked axis the cursor goes back to where the tick began, so it does not run ahead of
    // the block it holds.
    if (moveXAllowed)
        prevCursorX = cursorX;
    else
        cursorX = prevCursorX;
    if (moveYAllowed)
        prevCursorY = cursorY;
    else
        cursorY = prevCursorY;
    brushOn = 1;
}

// Charges a collision at most once in 11 ticks, so pushing against an obstacle does not drain the
// clock at once. The pause restarts in the tutorial too, though no time is taken there.
void UncoverScreen::penalty() {
    if (penaltyTimer <= 10) return;
    if (!tutorial) timeLeft = std::max(timeLeft - kCollisionCost, 0);
    penaltyTimer = 0;
}

void UncoverScreen::dragStep() {
    UncoverBlock& target = blocks[targetBlock];
    const int32_t dx = cursorX - prevCursorX, dy = cursorY - prevCursorY;
    // Pixels short of a whole cell are carried over. With 4-pixel cells a move of 15 gives 3 cells
    // and keeps 3; the next 15 gives 3 cells, and 3 + 3 = 6 adds one more and keeps 2. Division
    // rounds toward zero, so moves to the left mirror this.
    remainderX += dx % kCellPixels;
    remainderY += dy % kCellPixels;
    targetCellX = target.x + dx / kCellPixels + remainderX / kCellPixels;
    targetCellY = target.y + dy / kCellPixels + remainderY / kCellPixels;
    remainderX %= kCellPixels;
    remainderY %= kCellPixels;
    // A blocked axis stays shut between ticks; only a new drag step or placeCursorForPlay opens it
    // again.
    moveXAllowed = moveYAllowed = 1;
    int32_t lastX = target.x, lastY = target.y;
    // Each axis takes a cell a pass until it is there or blocked.
    while ((target.x != targetCellX && moveXAllowed) || (target.y != targetCellY && moveYAllowed)) {
        if (target.x != targetCellX && moveXAllowed) {
            // lastX is the cell last tried, even when it is refused. Going cell by cell keeps a
            // fast move from jumping over a thin obstacle.
            lastX = target.x + (targetCellX > target.x ? 1 : -1);
            if (blockCollides(lastX, target.y, targetBlock)) {
                moveXAllowed = 0;
                penalty();
            } else {
                target.x = lastX;
            }
            // Revealed after each cell, so the whole path is left bare and not just its end.
            revealRect(target.x, target.y, target.w, target.h);
        }
        if (target.y != targetCellY && moveYAllowed) {
            lastY = target.y + (targetCellY > target.y ? 1 : -1);
            if (blockCollides(target.x, lastY, targetBlock)) {
                moveYAllowed = 0;
                penalty();
            } else {
                target.y = lastY;
            }
            revealRect(target.x, target.y, target.w, target.h);
        }
    }
    // A collision ends the drag: the player has to press on the block again to go on.
    if (!moveXAllowed || !moveYAllowed) dragging = 0;
    // A sub-cell offset toward a blocked cell goes.
    if (target.x == targetCellX && moveXAllowed && remainderX != 0 &&
        blockCollides(target.x + (remainderX > 0 ? 1 : -1), target.y, targetBlock)) {
        // drawBoard adds the remainder to the block's position, so keeping it would show the block
        // reaching into its neighbour.
        remainderX = 0;
        penalty();
    }
    if (target.y == targetCellY && moveYAllowed && remainderY != 0 &&
        blockCollides(target.x, target.y + (remainderY > 0 ? 1 : -1), targetBlock)) {
        remainderY = 0;
        penalty();
    }
    // At the right wall the refused cell is exactly kBoardColumns - w, the first one blockCollides
    // rejects. The offset toward the wall is dropped there, and likewise at the bottom.
    if ((remainderX < 0 && lastX == 0) || (remainderX > 0 && lastX == kBoardColumns - target.w)) remainderX = 0;
    if ((remainderY < 0 && lastY == 0) || (remainderY > 0 && lastY == kBoardRows - target.h)) remainderY = 0;
}

// ---------------------------------------------------------------------------
// Drawing

void UncoverScreen::drawTimeBar(int32_t value, int32_t max, int32_t y) {
    const int32_t e = std::min(gLogicalWidth, kUncoverTime);
    // Scales the value to the bar's width, in 64 bits so the product cannot overflow; a max of
    // zero or less gives an empty bar.
    const int32_t b = max > 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * e / max) : 0;
    const int32_t x0 = (gLogicalWidth - e) / 2;
    // The marker starts 43 pixels before the bar's end. With e = 240 and half the time left, b is
    // 120 and 77 pixels are filled; below 44 only the marker remains, sliding out to the left.
    if (b >= 44) {
        Surface& s = game->frameSurface;
        s.pixelColour = 0x801F;
        s.fillRect(x0, y + 3, b - 43, 5);
    }
    if (SpriteBank* board = loadedSpriteBank(game, kBoardBank))
        board->drawModule(kTimeMarker, x0 + b - 43, y + 3, kNoSizeLimit, kNoSizeLimit, 0);
}

// Draws from back to front: board, blocks, cover, frame, time bar. The mask must follow the
// blocks, or they would show through the cover.
void UncoverScreen::drawBoard() {
    SpriteBank* board = loadedSpriteBank(game, kBoardBank);
    const int32_t bx = boardX(), by = boardY();
    const uint32_t mirror = mirrored ? DrawFlag::MirrorX : 0;
    if (board) {
        board->drawModule(kLeftHalf, bx, by, kNoSizeLimit, kNoSizeLimit, mirror);
        board->drawModule(kRightHalf, bx + board->moduleWidth(kLeftHalf), by, kNoSizeLimit, kNoSizeLimit, mirror);
        for (int32_t b = 0; b < kUncoverBlocks; b++) {
            const UncoverBlock& block = blocks[b];
            if (!block.placed()) continue;
            int32_t x = bx + block.x * kCellPixels, y = by + block.y * kCellPixels;
            if (b == targetBlock) {
                // The carried pixels make the dragged block glide between cells, although its
                // position changes by whole ones.
                x += remainderX;
                y += remainderY;
                if (phase == Found && game->frameCounter % 10 < 5)
                    board->drawModule(kFoundMark, x - 2, y - 2, kNoSizeLimit, kNoSizeLimit, 0);
            }
            board->drawModule(b, x, y, board->moduleWidth(b), board->moduleHeight(b),
                              static_cast<uint32_t>(block.rotated) | mirror);
        }
    }
    game->frameSurface.drawMask(cover, by);
    if (board) board->drawFrame(kFrameOverlay, bx, by, 0);
    drawTimeBar(timeLeft, kUncoverTime, by);
}

void UncoverScreen::draw() {
    Game* g = game;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    fillBlack();
    switch (phase) {
        case Play:
        case Found:
        case TutorialPlay:
            drawBoard();
            if (phase != Found)
                if (SpriteBank* board = loadedSpriteBank(g, kBoardBank))
                    board->drawModule(kCursor, boardX() + cursorX, boardY() + cursorY, kCursorWidth, kCursorHeight, 0);
            break;
        case Intro:
            if (!(g->frameCounter & 8)) g->drawTextPanel(kGoOnText, w / 2, h / 2, TextAlign::Centre | TextAlign::Middle);
            break;
        case GetReady: drawCountdown(phaseTicks); break;
        case Result:
            drawBoard();
            // Frame 1, the lost banner, needs both no success and no time left; otherwise the won
            // banner shows.
            drawBanner(success == 0 && timeLeft <= 0 ? 1 : 0, w / 2, boardY() + 50);
            drawPrompt(h - 15, TextAlign::Centre | TextAlign::Bottom);
            break;
        case TutorialText1:
        case TutorialText2:
            g->drawTextPanel(phase == TutorialText1 ? kTutorialTexts[0] : kTutorialTexts[1], w / 2,
                             phase == TutorialText1 ? h / 3 : h / 2, TextAlign::Centre | TextAlign::Middle);
            drawPrompt(2 * h / 3, TextAlign::Centre | TextAlign::Middle);
            break;
        case TutorialText3:
        case TutorialText5:
            g->drawTextPanel(phase == TutorialText3 ? kTutorialTexts[2] : kTutorialTexts[4], w / 2, h / 2,
                             TextAlign::Centre | TextAlign::Middle);
            break;
        case TutorialText4: {
            const int32_t by = boardY();
            if (SpriteBank* board = loadedSpriteBank(g, kBoardBank)) {
                board->drawFrame(kFrameOverlay, boardX(), by, 0);
                board->drawAnimationFrame(kDemoAnimation, demoFrame, w / 2, by);
            }
            // The demonstration advances with each draw, not with update, and repeats after 12
            // frames.
            demoFrame = (demoFrame + 1) % kDemoFrames;
            // demoTimer falls by one per draw, so dividing by 4 lowers the bar by one unit every
            // four draws.
            drawTimeBar(demoTimer / 4, std::min(w, kUncoverTime), by);
            if (--demoTimer < 0) demoTimer = kDemoTime;
            g->drawTextPanel(kTutorialTexts[3], w / 2, h / 2 + 20, TextAlign::Centre | TextAlign::Middle);
            break;
        }
        // End has no picture of its own: just the black screen and the ring.
        default: break;
    }
    drawPadRing();
}
