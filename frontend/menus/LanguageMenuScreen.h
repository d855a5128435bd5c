// The choice of the language, shown at start-up while the save holds none:
// six rows with the languages' flags. It stays under the screens that
// follow it.
#pragma once

#include "frontend/menus/ListMenuScreen.h"

class LanguageMenuScreen : public ListMenuScreen {
public:
    // After the choice, until the next screen is put over the menu.
    static constexpr int32_t Chosen = 4;

    explicit LanguageMenuScreen(Game* game) : ListMenuScreen(game) { menuFlags |= 1; }

    // 0, or -1 without memory.
    int32_t enter() override;
    // Starts on the stored language.
    void refresh() override;
    void draw() override;
    void onItemActivated(int32_t id, int32_t flags) override;
    // A language must be chosen.
    void back() override {}
};
