// The level select: which cards and cells show and can be reached, the
// missions the cells start, the taps, the slide between cards and what a
// start leaves in the save buffer.
#include "core/Memory.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "level/Level.h"
#include "tests/frontend/ScreenArtFixture.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStripY = kCardY + 92;

class LevelSelectTest : public ScreenArtFixture {
protected:
    // The main menu with the level select over it, for a player who got as
    // far as `level` and `mission` (or opened every level).
    LevelSelectScreen* open(int32_t level, int32_t mission, bool allOpen = false) {
        Progress* p = gGame->progress;
        p->highestLevel = level;
        p->highestMission = mission;
        p->allLevelsOpen = allOpen ? 1 : 0;
        releaseKeys();
        gGame->screenStack.popAll(gGame);
        gGame->screenStack.push(gGame, createZeroed<MainMenuScreen>(gGame));
        gGame->screenStack.push(gGame, createZeroed<LevelSelectScreen>(gGame));
        LevelSelectScreen* s = top<LevelSelectScreen>();
        if (s) draw(s);
        return s;
    }
    void draw(LevelSelectScreen* s) {
        clearFrame();
        s->draw();
    }
    // One update (with the key pressed) and its draw on a cleared frame.
    void step(ButtonMask key = 0) {
        if (key) press(key);
        clearFrame();
        tick();
    }
    // The middle of cell i of a strip of n.
    static int cellMiddleX(int i, int n) { return kCardX + Art::cellX(i, n) + Art::kCellWidth / 2; }
    static int cellMiddleY() { return kStripY + Art::kCellY + Art::kCellHeight / 2; }
    int zoneIdAt(LevelSelectScreen* s, int x, int y) { return s->findTouchZone(x, y)->id; }
    bool shown(LevelSelectScreen* s, int card) { return !(s->items[card].flags & MenuItem::Hidden); }
};

// ---- What shows -------------------------------------------------------------------------

TEST_F(LevelSelectTest, CardsShowUpToTheHighestLevelButNeverLevelsFourAndEight) {
    struct Case {
        int32_t level;
        bool allOpen;
        std::set<int> cards;
    } cases[] = {
        {1, false, {0}},
        {5, false, {0, 1, 2, 4}},
        {9, false, {0, 1, 2, 4, 5, 6, 8}},
        {1, true, {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 10 + c.allOpen);
        LevelSelectScreen* s = open(c.level, 0, c.allOpen);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->itemCount, 13);
        for (int card = 0; card < 13; card++) EXPECT_EQ(shown(s, card), c.cards.count(card) == 1) << card;
    }
}

TEST_F(LevelSelectTest, VisibleCardsCountTheirChaptersWithoutGaps) {
    LevelSelectScreen* s = open(1, 0, true);
    ASSERT_NE(s, nullptr);
    const int cells[13] = {3, 2, 2, 0, 2, 2, 3, 0, 4, 1, 1, 2, 1};
    int chapter = 0;
    for (int card = 0; card < 13; card++) {
        SCOPED_TRACE(card);
        EXPECT_EQ(LevelSelectScreen::cellCount(card), cells[card]);
        if (!shown(s, card)) continue;
        EXPECT_EQ(LevelSelectScreen::chapterOf(card), ++chapter);
        // The first cell's label begins with the chapter's first digit.
        s->selected = card;
        s->cell = 0;
        draw(s);
        const int n = cells[card];
        EXPECT_GT(countValue(kCardX + Art::cellX(0, n), kStripY + Art::kCellY, Art::kCellWidth, Art::kCellHeight,
                             Art::glyph(std::to_string(chapter)[0])),
                  0);
    }
    EXPECT_EQ(chapter, 11);
}

TEST_F(LevelSelectTest, OnLevelOneLeftAndRightKeepToItsReachedCells) {
    LevelSelectScreen* s = open(1, 1);
    ASSERT_NE(s, nullptr);
    // Right: cell 2 lies ahead, so the strip wraps on the same card.
    for (int expected : {1, 0, 1, 0}) {
        key(Button::Right);
        EXPECT_EQ(s->selected, 0);
        EXPECT_EQ(s->cell, expected);
        EXPECT_EQ(s->slide, 0);
    }
    for (int expected : {1, 0, 1}) {
        key(Button::Left);
        EXPECT_EQ(s->selected, 0);
        EXPECT_EQ(s->cell, expected);
    }
    // No arrows with a single level.
    EXPECT_EQ(countValue(0, 0, 400, 240, Art::kLeftArrow), 0);
    EXPECT_EQ(countValue(0, 0, 400, 240, Art::kRightArrow), 0);
    s = open(2, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(countValue(0, 0, 400, 240, Art::kLeftArrow), 0);
    EXPECT_GT(countValue(0, 0, 400, 240, Art::kRightArrow), 0);
}

TEST_F(LevelSelectTest, CellsAheadOfTheHighestMissionAreGreyedWithoutZones) {
    LevelSelectScreen* s = open(1, 0);
    ASSERT_NE(s, nullptr);
    const uint16_t one = Art::glyph('1');
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const int x = kCardX + Art::cellX(i, 3), y = kStripY + Art::kCellY;
        const bool ahead = i > 0;
        EXPECT_EQ(countValue(x, y, Art::kCellWidth, Art::kCellHeight, one) > 0, !ahead);
        EXPECT_EQ(countValue(x, y, Art::kCellWidth, Art::kCellHeight, one + Art::kSecondPalette) > 0, ahead);
        EXPECT_EQ(zoneIdAt(s, cellMiddleX(i, 3), cellMiddleY()), ahead ? -1 : LevelSelectScreen::kFirstCellZone + i);
    }
    step(Button::Right);
    EXPECT_EQ(s->cell, 0);
}

// ---- Starting a mission ----------------------------------------------------------------

TEST_F(LevelSelectTest, EachCellStartsItsMissionThroughTheLoadingScreen) {
    struct Case {
        int card, cell, level, mission;
    } cases[] = {
        {0, 2, 1, 2}, {1, 0, 2, 0}, {1, 1, 2, 2}, {2, 0, 3, 1}, {2, 1, 3, 2}, {4, 1, 5, 1}, {8, 3, 9, 3}, {12, 0, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card * 10 + c.cell);
        LevelSelectScreen* s = open(1, 0, true);
        ASSERT_NE(s, nullptr);
        s->selected = s->previousCard = c.card;
        s->cell = c.cell;
        gGame->level->restartedAfterDeath = 1;
        forgetSoundRequests();
        step(Button::Action);
        EXPECT_TRUE(soundRequested(21));
        EXPECT_EQ(gGame->currentLevel, c.level);
        EXPECT_EQ(gGame->currentMission, c.mission);
        EXPECT_EQ(gGame->levelSelectStart, 1);
        EXPECT_EQ(gGame->level->restartedAfterDeath, 0);
        const LoadingScreen* loading = top<LoadingScreen>();
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->mode, 1);
        EXPECT_EQ(loading->fadePhase, 0);
        EXPECT_EQ(loading->checkpointRestart, 0);
        ASSERT_EQ(gGame->screenStack.topIndex, 1);
        EXPECT_EQ(gGame->screenStack.screens[0]->isKind(KindMainMenu), 1);
        // A progress-only block of the mission waits in the save buffer.
        const uint8_t* block = gGame->saveBuffer->record + kSaveRecordHeadSize;
        EXPECT_EQ(block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24, 0x11223345u);
        EXPECT_EQ(block[4], c.mission);
        EXPECT_EQ(block[5], c.level);
        EXPECT_EQ(block[6], 0);
        EXPECT_EQ(block[7], 1);
    }
}

TEST_F(LevelSelectTest, StartingANeverStartedMissionKeepsTheMoneyAndUpgrades) {
    LevelSelectScreen* s = open(2, 1);
    ASSERT_NE(s, nullptr);
    Progress* p = gGame->progress;
    p->currency = 30;
    p->weaponUpgrade = 1;
    s->selected = s->previousCard = 1;
    s->cell = 1;
    step(Button::Action);
    ASSERT_EQ(gGame->currentMission, 2);
    // What the load does once the level is in.
    p->beginLevel();
    EXPECT_EQ(p->currency, 30);
    EXPECT_EQ(p->weaponUpgrade, 1);
}

TEST_F(LevelSelectTest, ATapSelectsACellASecondStartsItAndTheCornerGoesBack) {
    LevelSelectScreen* s = open(2, 0);
    ASSERT_NE(s, nullptr);
    tap(cellMiddleX(1, 3), cellMiddleY());
    ASSERT_EQ(top<LevelSelectScreen>(), s);
    EXPECT_EQ(s->cell, 1);
    tap(cellMiddleX(1, 3), cellMiddleY());
    EXPECT_NE(top<LoadingScreen>(), nullptr);
    EXPECT_EQ(gGame->currentLevel, 1);
    EXPECT_EQ(gGame->currentMission, 1);

    s = open(2, 0);
    ASSERT_NE(s, nullptr);
    tap(15, 235);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
    EXPECT_EQ(gGame->currentMission, 1) << "going back starts nothing";
}

TEST_F(LevelSelectTest, TheArrowsStepThroughCellsAndCards) {
    LevelSelectScreen* s = open(3, 1);
    ASSERT_NE(s, nullptr);
    const TouchZone left = *s->zones[1], right = *s->zones[2];
    EXPECT_EQ(left.left, kCardX - 21);
    EXPECT_EQ(right.left, kCardX + 167);
    EXPECT_EQ(left.top, (240 - 26) / 2);
    tap(right.left + 2, right.top + 2);
    EXPECT_EQ(s->cell, 1);
    tap(left.left + 2, left.top + 2);
    tap(left.left + 2, left.top + 2);
    // From the first card's first cell to the highest level's highest cell.
    EXPECT_EQ(s->selected, 2);
    EXPECT_EQ(s->cell, 1);
}

// ---- The slide ---------------------------------------------------------------------------

TEST_F(LevelSelectTest, ACardChangeSlidesOverTwoUpdates) {
    LevelSelectScreen* s = open(3, 0);
    ASSERT_NE(s, nullptr);
    // Card 0's last cell, then Right to card 1: the old card leaves to the
    // left, then the new one comes in from the right.
    s->cell = 2;
    struct Frame {
        int slide;
        int x;  // where the picture shown starts
        int card;
    };
    auto check = [&](const Frame& f) {
        EXPECT_EQ(s->slide, f.slide);
        const int inside = std::max(f.x, kCardX) + 1, past = f.x + 161 + 1;
        EXPECT_EQ(valueAt(inside, kCardY + 40), Art::card(f.card));
        if (past < kCardX + 161) {
            EXPECT_NE(valueAt(past, kCardY + 40), Art::card(f.card));
        }
        if (f.x > kCardX) {
            EXPECT_NE(valueAt(kCardX + 1, kCardY + 40), Art::card(f.card));
        }
        // Nothing of the picture spills out of the card.
        EXPECT_EQ(countValue(kCardX - 20, kCardY, 20, 92, Art::card(f.card)), 0);
        EXPECT_EQ(countValue(kCardX + 161, kCardY, 20, 92, Art::card(f.card)), 0);
    };
    step(Button::Right);
    ASSERT_EQ(s->selected, 1);
    check({-2, kCardX - 18, 0});
    EXPECT_EQ(countValue(0, 0, 400, 240, Art::kLitCell), 0) << "no strip while sliding";
    // The shine, blended over what lies below, above and below the card.
    EXPECT_EQ(countOther(kCardX, kCardY - 4, 161, 4), 161 * 4);
    EXPECT_EQ(countOther(kCardX, kCardY + 92, 161, 4), 161 * 4);
    step();
    check({-1, kCardX + 17, 1});
    step();
    check({0, kCardX, 1});
    EXPECT_GT(countValue(0, 0, 400, 240, Art::kLitCell), 0);

    // Back to card 0: to an earlier card the other way round.
    step(Button::Left);
    ASSERT_EQ(s->selected, 0);
    check({2, kCardX + 17, 1});
    step();
    check({1, kCardX - 18, 0});
    step();
    EXPECT_EQ(s->slide, 0);
}

// ---- Faults mended -----------------------------------------------------------------------

// Left from the first card onto the highest level reached goes to the
// highest mission reached, but no further than the card's last cell: on
// level 3 a cell past it would start a mission the level lacks.
TEST_F(LevelSelectTest, LeftOntoTheHighestLevelStopsAtItsLastCell) {
    struct Case {
        int32_t mission;
        int cell;
    } cases[] = {{3, 1}, {1, 1}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        LevelSelectScreen* s = open(3, c.mission);
        ASSERT_NE(s, nullptr);
        step(Button::Left);
        EXPECT_EQ(s->selected, 2);
        EXPECT_EQ(s->cell, c.cell);
        tick(2);
        step(Button::Action);
        EXPECT_EQ(gGame->currentLevel, 3);
        EXPECT_EQ(gGame->currentMission, c.cell + 1);
    }
}

// A cell zone that loses its cell spans no pixel: the top row of the
// screen below a former cell starts nothing.
TEST_F(LevelSelectTest, ACellZoneWithoutItsCellAnswersNowhere) {
    LevelSelectScreen* s = open(1, 0, true);
    ASSERT_NE(s, nullptr);
    s->selected = s->previousCard = 8;
    draw(s);
    const int x = cellMiddleX(3, 4);
    EXPECT_EQ(zoneIdAt(s, x, cellMiddleY()), LevelSelectScreen::kFirstCellZone + 3);
    s->selected = s->previousCard = 9;
    draw(s);
    for (int y : {0, cellMiddleY()}) EXPECT_EQ(zoneIdAt(s, x, y), -1) << y;
    tap(x, 0);
    tap(x, 0);
    EXPECT_EQ(s->cell, 0);
    EXPECT_EQ(top<LevelSelectScreen>(), s);
}

// ---- Enter and leave ---------------------------------------------------------------------

TEST_F(LevelSelectTest, EnterReportsWhatCouldNotBeMade) {
    gGame->progress->highestLevel = 1;
    // The pictures stay loaded for the other screen that wants them, so
    // that the tables are what enter allocates first.
    gGame->needFlagsB[10] = gGame->needFlagsB[11] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    std::vector<int32_t> codes;
    for (int n = 0; n < 20 && (codes.empty() || codes.back() != 0); n++) {
        LevelSelectScreen* s = createZeroed<LevelSelectScreen>(gGame);
        ASSERT_NE(s, nullptr);
        setAllocationFailureAfter(n);
        const int32_t code = s->enter();
        setAllocationFailureAfter(-1);
        if (codes.empty() || codes.back() != code) codes.push_back(code);
        destroyZeroed(s);
        gGame->screenStack.popAll(gGame);
    }
    const std::vector<int32_t> expected = {-2, -20, -21, -22, -25, -26, -27, -28, 0};
    EXPECT_EQ(codes, expected);
}

TEST_F(LevelSelectTest, ThePicturesAreLoadedWhileItShows) {
    EXPECT_EQ(bank(10), nullptr);
    LevelSelectScreen* s = open(2, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(bank(10), nullptr);
    EXPECT_NE(bank(11), nullptr);
    step(Button::RightSoftKey);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
    EXPECT_EQ(bank(10), nullptr);
    EXPECT_EQ(bank(11), nullptr);
}

}  // namespace
