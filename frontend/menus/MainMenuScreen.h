// The hub of the front end: continue, new game, level select, options,
// help, credits and quit, in a window of visible rows with scroll arrows.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

class MainMenuScreen : public ListMenuScreen {
public:
    explicit MainMenuScreen(Game* game);

    int32_t isKind(int32_t kind) override;
    // 0, or -1 when the zone or item table cannot be allocated.
    int32_t enter() override;
    void refresh() override;
    void draw() override;
    void onItemActivated(int32_t id, int32_t flags) override;
    // Both stop at the ends of the list and keep the selection in the window.
    void selectPrevious() override;
    void selectNext() override;
    // The main menu has no back.
    void back() override {}

    // The zones of the rows from the first row of the window on.
    void layoutRows();
    // Continue and level select are hidden without a saved game or any progress.
    void applyHidingRules();
    // A game worth keeping lies in the save buffer.
    bool savedGameExists();

    int32_t arrowSelection = 0;
    uint8_t arrowMark = 0;

    // Pops the screens above the main menu (each leaving, the new top
    // refreshing), never the bottom one; when no main menu lay below, a new
    // one is pushed. The main menu, or null when it could not be made.
    static MainMenuScreen* returnTo(Game* game);

    // The selection as the last draw with more rows than the window left
    // it; one value for the whole program.
    static int32_t rememberedSelection;
};
