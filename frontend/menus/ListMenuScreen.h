// The behaviour every animated list menu shares: rows revealed one per
// tick, a pulsing highlight, and an 8-tick outro that blinks the chosen row
// before the menu acts on it.
#pragma once

#include "core/screens/MenuScreen.h"

// The settings menus' zone of the left soft key; back is kBackZone.
constexpr int32_t kLeftSoftKeyZone = 0x70000003;
// The menus' confirmation sound.
constexpr int32_t kConfirmSound = 21;
// The bars of the rows' reveal are this wide; the options' zones follow them.
constexpr int32_t kIntroBarWidth = 166;
// Colour 2 of the highlighted bar between its draws.
constexpr uint16_t kBarColour = 3091;

class ListMenuScreen : public MenuScreen {
public:
    enum State : int32_t { Intro = 0, Idle = 1, Outro = 2, Act = 3 };

    explicit ListMenuScreen(Game* game) : MenuScreen(game) {}

    void update() override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    void selectPrevious() override;
    void selectNext() override;
    virtual void onIntroDone() {}
    virtual void onOutroDone() {}

    // Sound 21 and the outro.
    void startOutro();
    // Back to the intro: the rows are revealed again.
    void resetList();
    // The intro's rows revealed so far (the act state draws nothing).
    void drawHighlight();
    // The selected row in the idle and outro states; false in the blinking
    // ticks, in which the row's label is left out.
    bool drawHighlightedRow(int32_t rowTop);
    // The chosen row's frame and, at the end of the outro, its bracket.
    void drawSelection(int32_t rowTop);

    // The red level of the highlight for a pulse of 0..3: 15, 18, 22, 18.
    static uint16_t pulseLevel(uint8_t pulse);

    // Row geometry: the highlighted bar's size and the rows' left edge.
    int32_t barWidth() const;
    int32_t barHeight() const;
    int32_t rowLeft() const;

    bool isHidden(int32_t index) const { return (items[index].flags & MenuItem::Hidden) != 0; }
    int32_t countShown() const;

    // The rows of the settings menus, centred on the screen: one zone per
    // shown item from zoneLeft, 6 wider than the bar; hidden items get the
    // empty zone. The list starts its reveal again.
    void layoutCentredRows(int32_t zoneLeft);
    // The two soft-key zones in the lower corners, 40 x 30 each.
    void addSoftKeyZones();
    // A row of the idle and outro states at its zone's top: the selected
    // one highlighted, any other as frame `frame` of the menu bank. False
    // when the row's label is left out (the blinking ticks).
    bool drawRow(int32_t index, int32_t frame);

    int32_t state = Intro;
    uint8_t pulse = 0;
    int32_t ticks = -1;
    int32_t shownCount = 0;

protected:
    // The window of visible rows that the main menu and the pause menu
    // share (SharedRuntime's menu rows).
    int32_t& visibleRows();
    // The window's first item; anything outside the items counts as not set.
    int32_t& firstRow();
    int32_t visibleRowCount() const;
    int32_t firstShown() const;
    int32_t lastShown() const;
    // The item shown in row r of the window, or -1.
    int32_t itemAtRow(int32_t row);
    // Whether an item lies among the visible rows counted from the first row.
    bool inWindow(int32_t index);
    // The selection moves to the previous (-1) or next (1) shown item,
    // stopping at the ends, and the window follows it.
    void stepInWindow(int32_t delta);
    // The window's scroll arrows above its first row's top and below its
    // last row's bottom, each left out at its end of the list; and where
    // the pen is held: -1 on the up arrow, 1 on the down arrow, else 0. The
    // pen is on an arrow strictly within `reach` rows of it and `halfWidth`
    // columns of the middle.
    int32_t drawWindowArrows(int32_t firstTop, int32_t lastBottom, int32_t halfWidth, int32_t reach);
};
