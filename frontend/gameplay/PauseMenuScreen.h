// The pause menu over a level or a mini-game: resume, restart the mission
// or from the checkpoint, the in-game options, help, back to the main menu
// and quit, in a window of visible rows. The level stands still while it
// shows.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

class PauseMenuScreen : public ListMenuScreen {
public:
    explicit PauseMenuScreen(Game* game) : ListMenuScreen(game) { menuFlags |= 1; }

    // 0; -432 when a zone table of 9 cannot be had, -1 without the items.
    int32_t enter() override;
    void draw() override;
    // Back from a screen above: the rows are revealed again.
    void refresh() override { resetList(); }
    void onItemActivated(int32_t id, int32_t flags) override;
    // Both stop at the ends of the list and keep the selection in the window.
    void selectPrevious() override { stepInWindow(-1); }
    void selectNext() override { stepInWindow(1); }
    // Resume: the menu goes and the level plays on.
    void back() override;

    // The zones of the visible rows, the block of rows centred.
    void layoutRows();

private:
    // The selected row while it shows its label, with the highlight's pulse.
    void drawHighlightedBar(int32_t top);
};
