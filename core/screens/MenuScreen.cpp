/*
 * Moves one selection through a list of items from both keys and taps. Keys act in update; a tap
 * comes in two halves, where the press stores the item's index in pressed and the click uses it
 * up. A tap on an unselected item selects it, and a tap on the selected one activates it. Without
 * an item table neither path activates anything.
 */
#include "core/screens/MenuScreen.h"

#include "core/Game.h"
#include "core/Memory.h"

MenuScreen::~MenuScreen() {
    freeBlock(items);
    items = nullptr;
}

int32_t MenuScreen::allocateTables(int32_t n) {
    if (n < 0) return -1;
    uint32_t count = static_cast<uint32_t>(n);
    if (count == 0) {
        freeZoneTable();
    } else if (!zones) {
        if (!allocateZoneTable(count)) return -1;
    } else if (count > zoneCapacity) {
        // An existing zone table is not grown: with room for 4, a request for 6 fails here before
        // the items are touched.
        return -1;
    }
    // A count above 0x0FFFFFFF asks for the impossible.
    MenuItem* table = count > 0x0FFFFFFFu ? nullptr : static_cast<MenuItem*>(allocZeroed(sizeof(MenuItem) * count));
    if (!table) return -2;
    // The old table goes only once the new one is there, and the count
    // always describes the table in place.
    freeBlock(items);
    items = table;
    itemCount = n;
    return 0;
}

void MenuScreen::update() {
    ButtonMask p = game->pressedButtons;
    if (p & Button::RightSoftKey) {
        back();
        return;
    }
    if (menuFlags & 1) {
        if (p & Button::Up) {
            upHighlight = 1;
            selectPrevious();
        } else if (p & Button::Down) {
            downHighlight = 1;
            selectNext();
        }
    } else {
        if (p & Button::Left)
            selectPrevious();
        else if (p & Button::Right)
            selectNext();
    }
    if ((p & (Button::Action | Button::Digit5 | Button::LeftSoftKey)) && items && selected >= 0 && selected < itemCount)
        onItemActivated(items[selected].id, items[selected].flags);
}

void MenuScreen::onZonePressed(int32_t id, int32_t) {
    if (!items) return;
    for (int32_t i = 0; i < itemCount; i++) {
        if (items[i].id != id) continue;
        if (isEnabled(i)) pressed = i;
        return;
    }
}

void MenuScreen::onZoneClicked(int32_t, TouchZone*) {
    if (pressed < 0 || pressed >= itemCount || !items) return;
    if (pressed == selected) {
        pressed = -1;
        onItemActivated(items[selected].id, items[selected].flags | MenuItem::Tapped);
        return;
    }
    // While index 6 is selected, a tap on index 1 leaves the selection alone.
    if (isEnabled(pressed) && !(pressed == 1 && selected == 6)) selected = pressed;
    pressed = -1;
}

void MenuScreen::onItemActivated(int32_t, int32_t) {}

void MenuScreen::step(int32_t delta) {
    if (itemCount <= 0 || !items) return;
    // One full round at most, so a list with every item hidden still ends the search. With three
    // items and index 2 selected, a step of 1 reaches 3 and wraps to 0.
    for (int32_t steps = 0; steps < itemCount; steps++) {
        selected += delta;
        if (selected < 0) selected = itemCount - 1;
        if (selected >= itemCount) selected = 0;
        if (isEnabled(selected)) return;
    }
}

void MenuScreen::selectPrevious() { step(-1); }
void MenuScreen::selectNext() { step(1); }

void MenuScreen::back() { game->screenStack.pop(game); }
