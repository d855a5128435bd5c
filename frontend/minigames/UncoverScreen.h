// The uncover mini-game: a picture hidden under a black cover, a cursor
// that wipes the cover away with a round brush, six objects on the board
// of which the target flees under the covered part and the others wander,
// and a delivery area in the top-left corner. Enough of the target laid
// bare, or the target dragged into the delivery area, wins; the time
// running out loses. The puzzle maps come from "data.bar".
#pragma once

#include "frontend/minigames/MiniGameScreen.h"

struct Npc;
struct Hero;

// The board: 100 x 60 cells of 4 x 4 pixels under a 400 x 240 cover.
constexpr int32_t kBoardColumns = 100;
constexpr int32_t kBoardRows = 60;
constexpr int32_t kCellPixels = 4;
constexpr int32_t kCoverWidth = 400;
constexpr int32_t kCoverHeight = 240;
constexpr int32_t kCoverRowBytes = kCoverWidth / 8;
constexpr int32_t kUncoverBlocks = 6;
constexpr int32_t kUncoverTarget = 4;
// The largest block: a module of 255 pixels is 64 cells.
constexpr int32_t kMaxBlockCells = 64;
constexpr int32_t kExitColumns = 23;
constexpr int32_t kExitRows = 22;
constexpr int32_t kUnplaced = 255;
constexpr int32_t kUncoverTime = 292;

// Touch zones: the screen's thirds in 80-pixel bands, an eight-way pad.
namespace UncoverZone {
constexpr int32_t UpLeft = 0x70000049;
constexpr int32_t Up = 0x70000042;
constexpr int32_t UpRight = 0x7000004a;
constexpr int32_t Left = 0x70000040;
constexpr int32_t Right = 0x70000041;
constexpr int32_t DownLeft = 0x7000004b;
constexpr int32_t Down = 0x70000043;
constexpr int32_t DownRight = 0x7000004c;
}  // namespace UncoverZone

struct UncoverBlock {
    // Top-left board cell; kUnplaced when the map placed none.
    int32_t x = kUnplaced, y = kUnplaced;
    // Size in cells (turned when rotated).
    int32_t w = 0, h = 0;
    // 0, or 4: the draw flag that turns the picture.
    int32_t rotated = 0;
    // w x h cells row by row: 1 where the cell belongs to the object.
    uint8_t shape[kMaxBlockCells * kMaxBlockCells] = {};
    // The wandering rule: 0 random, 1..5 a fixed direction; kFixed never.
    int32_t type = 0;
    int32_t direction = 0;
    int32_t steps = 0;
    uint8_t returning = 0;
    int32_t waitPhase = 0;
    uint8_t touchingTarget = 0;

    static constexpr int32_t kFixed = 6;
    bool placed() const { return x != kUnplaced && y != kUnplaced; }
    bool solidAt(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < w && j < h && shape[j * w + i]; }
};

class UncoverScreen : public MiniGameScreen {
public:
    enum Phase : int32_t {
        Intro = 0,
        GetReady = 1,
        Play = 2,
        Found = 3,
        Result = 4,
        End = 5,
        TutorialText1 = 10,
        TutorialText2 = 11,
        TutorialPlay = 12,
        TutorialText3 = 16,
        TutorialText4 = 17,
        TutorialText5 = 18,
    };

    // A searched character and the hero searching him, both null in level
    // 15; resetPalette 1 makes the board's first palette current.
    UncoverScreen(Game* game, Npc* searchedCharacter, Hero* actingCharacter, int32_t resetPalette);

    // 0, or -1 (no map), -8 (zone table), -9 (a zone).
    int32_t enter() override;
    void update() override;
    void draw() override;
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneLeft(int32_t id) override { onZoneReleased(id); }
    void onZoneClicked(int32_t id, TouchZone*) override { onZoneReleased(id); }
    void onZoneReleased(int32_t id);

    // The puzzle of Progress::puzzleIndex from "data.bar": 0, or -1 with
    // the error screen shown (MiniGameScreen::cannotRead).
    int32_t loadMap();
    // In map coordinates: the first placed block whose rectangle holds the
    // cell, 6 inside the exit area, else kUnplaced.
    int32_t blockAtCell(int32_t column, int32_t row) const;
    // The first block whose shape is solid at the board cell; -1 none.
    int32_t blockShapeAt(int32_t x, int32_t y) const;
    // 1 when block b with its top-left cell at (x, y) leaves the board or
    // lies on another block.
    int32_t blockCollides(int32_t x, int32_t y, int32_t b);
    int32_t overlapsOtherBlock(int32_t x, int32_t y, int32_t b);
    void clearCoverSpan(int32_t row, int32_t x0, int32_t x1);
    // A disc of 20 pixels around the pixel.
    void brush(int32_t x, int32_t y);
    // Cells and a margin of 20 pixels around them.
    void revealRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void stepPhase();
    // The other blocks' wandering.
    void animateFoundBlocks();
    // The target hops 2 cells under the cover when it finds a place.
    void hideBlockElsewhere();
    bool isBlockFound() const;
    // The target's bare solid pixels at the cell.
    int32_t bareTargetPixels(int32_t x, int32_t y) const;
    // The delivery area.
    bool isCellReserved(int32_t x, int32_t y) const;
    void drawTimeBar(int32_t value, int32_t max, int32_t y);
    void bindCharacters();
    void resetBoard();
    void nextMap();
    // The cover as it starts: the top 11 rows bare.
    void freshCover();
    bool coverBit(int32_t x, int32_t y) const;

    // The pseudo-random source of the hiding step, apart from the game's
    // generator so that the hiding leaves its sequence alone.
    static uint32_t hideSeed;
    static int32_t hideRandom();

    uint8_t resetPalette;
    int32_t targetBlock = kUncoverTarget;
    int32_t blockCount = kUncoverBlocks;
    int32_t grabbedBlock = -1;
    int32_t remainderX = 0, remainderY = 0;
    uint8_t coverBits[kCoverHeight][kCoverRowBytes] = {};
    // The cover as drawMask takes it: a pointer per row.
    uint8_t* cover[kCoverHeight] = {};
    UncoverBlock blocks[kUncoverBlocks];
    int32_t exitX = 0, exitY = 0;
    uint8_t exitMask[kExitColumns * kExitRows] = {};
    int32_t cursorX = -1, cursorY = -1;
    int32_t prevCursorX = -1, prevCursorY = -1;
    int32_t brushOn = 0;
    int32_t targetCellX = 0, targetCellY = 0;
    int32_t success = 0;
    Npc* searchedCharacter;
    Hero* actingCharacter;
    int32_t timeLeft = kUncoverTime;
    int32_t timeDivider = 0;
    int32_t penaltyTimer = 0;
    int32_t phase = Intro;
    int32_t phaseTicks = 0;
    int32_t mirrored = 1;
    int32_t dragging = 0;
    int32_t moveXAllowed = 0, moveYAllowed = 0;
    int32_t demoTimer = 1168;
    int32_t demoFrame = 0;
    int32_t tutorial = 0;

private:
    void applyCode(int8_t code, int32_t column, int32_t row);
    void placeBlock(int32_t b, int32_t type, bool rotated, int32_t column, int32_t row, bool anchorSolid);
    void setPhase(int32_t next);
    void playTick();
    // One tick of the drag: the target follows the cursor cell by cell.
    void dragStep();
    void penalty();
    void moveCursor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void placeCursorForPlay();
    void endGame();
    void drawBoard();
    int32_t selectPressed() const;
    int32_t modulePixels(int32_t b, int32_t* w, int32_t* h) const;
};
