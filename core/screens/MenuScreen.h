// The base of the list menus: items, selection rules and taps.
#pragma once

#include "core/screens/Screen.h"

struct MenuItem {
    int32_t id = 0;
    int32_t flags = 0;  // Hidden, Inactive; Tapped is added when a tap activates the item
    int32_t icon = 0;   // frame of sprite bank 6
    const char* label = nullptr;

    static constexpr int32_t Inactive = 2;
    static constexpr int32_t Hidden = 4;
    static constexpr int32_t Tapped = 0x4000;
};

class MenuScreen : public Screen {
public:
    explicit MenuScreen(Game* game) : Screen(game) {}
    ~MenuScreen() override;

    void update() override;
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;

    virtual void onItemActivated(int32_t id, int32_t flags);
    virtual void selectPrevious();
    virtual void selectNext();
    virtual void back();

    // A zone table and an item table for n items: 0, -1 (zones) or -2 (items).
    int32_t allocateTables(int32_t n);

    int32_t selected = 0;
    int32_t pressed = -1;
    int32_t itemCount = 0;
    MenuItem* items = nullptr;
    int32_t spare = 0;
    int32_t menuFlags = 0;  // bit 0: vertical list

private:
    bool isEnabled(int32_t index) const { return !(items[index].flags & MenuItem::Hidden); }
    void step(int32_t delta);
};
