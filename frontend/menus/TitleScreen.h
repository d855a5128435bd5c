// The title picture with its blinking prompt; a select key or a tap leads
// to the main menu.
#pragma once

#include "core/screens/MenuScreen.h"

class TitleScreen : public MenuScreen {
public:
    explicit TitleScreen(Game* game);

    int32_t isKind(int32_t kind) override;
    void update() override;
    void draw() override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    void onItemActivated(int32_t id, int32_t flags) override;

    uint32_t blinkStart;
    uint32_t now;
};
