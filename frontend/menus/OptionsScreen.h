// The options: sound on or off, the difficulty and, in the front end, the
// erasing of all progress. Leaving them stores the settings in "data.sav".
// The in-game options, opened from the pause menu, differ only in their
// rows and their kind.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

// The sound switch as the options last drew it; one byte for the whole
// program, so the confirmation plays only the first time they find sound on.
extern uint8_t soundNoticed;

class OptionsScreen : public ListMenuScreen {
public:
    explicit OptionsScreen(Game* game) : ListMenuScreen(game) { menuFlags |= 1; }

    int32_t isKind(int32_t kind) override { return kind == KindOptions; }
    // 0, -11 without the zone table, -1 without the items.
    int32_t enter() override;
    void refresh() override;
    void draw() override;
    void onItemActivated(int32_t id, int32_t flags) override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    // Stores the settings in the save buffer and the file, then pops.
    void back() override;

protected:
    // The rows by their ids, and their zones with the soft keys' after them.
    int32_t makeRows(const int32_t* ids, int32_t count);
};

class InGameOptionsScreen : public OptionsScreen {
public:
    explicit InGameOptionsScreen(Game* game) : OptionsScreen(game) {}

    int32_t isKind(int32_t kind) override { return kind == KindInGameOptions; }
    int32_t enter() override;
};
