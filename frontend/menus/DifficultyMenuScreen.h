// The difficulty menu: easy, normal and hard, the hardest open only once
// the game has been completed. It starts a new game, or only changes the
// difficulty.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

// Titles of the two modes.
constexpr int32_t kNewGameDifficultyTitle = 81;
constexpr int32_t kChangeDifficultyTitle = 83;

class DifficultyMenuScreen : public ListMenuScreen {
public:
    DifficultyMenuScreen(Game* game, const char* title, uint8_t changeOnly);

    // The three rows and the two soft-key zones, on the stored difficulty:
    // 0, or -1 without memory.
    int32_t enter() override;
    void refresh() override;
    void draw() override;
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    void onItemActivated(int32_t id, int32_t flags) override;
    // Both wrap and pass over the locked row.
    void selectPrevious() override { step(-1); }
    void selectNext() override { step(1); }

    const char* title;
    uint8_t changeOnly;

private:
    void step(int32_t delta);
};
