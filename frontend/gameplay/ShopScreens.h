// The in-level menus over the gameplay screen: the two unlock pages and the
// shop. For now they show nothing and go back with the right soft key.
#pragma once

#include "core/screens/MenuScreen.h"

// The base of the in-level menus; going back returns to play.
class LevelMenuScreen : public MenuScreen {
public:
    explicit LevelMenuScreen(Game* game) : MenuScreen(game) {}
    void back() override;
};

class UnlocksTabAScreen : public LevelMenuScreen {
public:
    UnlocksTabAScreen(Game* game, int32_t mode) : LevelMenuScreen(game), mode(static_cast<uint8_t>(mode)) {}

    uint8_t mode;
};

class UnlocksTabBScreen : public LevelMenuScreen {
public:
    UnlocksTabBScreen(Game* game, int32_t mode) : LevelMenuScreen(game), mode(static_cast<uint8_t>(mode)) {}

    uint8_t mode;
};

class ShopScreen : public LevelMenuScreen {
public:
    // withIntro 1 shows the three intro pages first.
    ShopScreen(Game* game, int32_t withIntro) : LevelMenuScreen(game), introPage(withIntro ? 0 : -1) {}

    // 0..2 while the intro pages show, -1 without.
    int32_t introPage;
};
