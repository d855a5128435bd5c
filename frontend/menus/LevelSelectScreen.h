// The replay of a level and mission already reached: one picture card per
// level with its strip of mission cells, stepped through with Left and
// Right or the arrows beside the card, a short slide between cards.
#pragma once

#include "core/screens/MenuScreen.h"

#include <cstdint>

// Missions per level 0 to 15.
constexpr int32_t kMissionCountLevels = 16;
extern const int32_t MissionCountTable[kMissionCountLevels];

class LevelSelectScreen : public MenuScreen {
public:
    // Card c stands for level c + 1.
    static constexpr int32_t kCardCount = 13;
    static constexpr int32_t kCardWidth = 161;
    static constexpr int32_t kCardHeight = 92;
    static constexpr int32_t kMaxCells = 4;

    // Touch zones.
    static constexpr int32_t kBackZone = 0x70000000;
    static constexpr int32_t kLeftArrowZone = 0x70000001;
    static constexpr int32_t kRightArrowZone = 0x70000002;
    static constexpr int32_t kFirstCellZone = 0x70000020;

    explicit LevelSelectScreen(Game* game);
    // Lets go of the level pictures.
    ~LevelSelectScreen() override;

    // 0, -2 without the tables, -20, -21, -22, -25 .. -28 when a zone
    // cannot be added.
    int32_t enter() override;
    // The arrows' zones and the cells' zones, emptied until the next draw.
    void refresh() override;
    void update() override;
    void draw() override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    // Starts the selected cell's mission.
    void onItemActivated(int32_t id, int32_t flags) override;
    void selectPrevious() override;
    void selectNext() override;

    // The strip below the card: cells, labels and the cells' zones.
    void drawCard();

    // Mission cells of card c.
    static int32_t cellCount(int32_t card);
    // The mission a cell of card c starts.
    static int32_t missionOf(int32_t card, int32_t cell);
    // The chapter number the cells of card c show.
    static int32_t chapterOf(int32_t card);

    // How far the player got: 99 for both once every level is open.
    int32_t reachedLevel() const;
    int32_t reachedMission() const;

    int32_t previousCard = 0;
    // 0 still; -2, -1 sliding to a later card; 2, 1 to an earlier one.
    int32_t slide = 0;
    int32_t ticks = 0;
    // The selected cell of the card, -1 on a card without cells.
    int32_t cell = 0;

private:
    int32_t cardX() const;
    int32_t cardY() const;
    // Whether cell i of card c lies ahead of the missions reached.
    bool isAhead(int32_t card, int32_t i) const;
    // The first card after c that shows, wrapping around.
    int32_t nextShownCard(int32_t card) const;
    void drawStill();
    void drawSlide();
};
