// The behaviour every animated list menu shares: rows revealed one per
// tick, a pulsing highlight, and an 8-tick outro that blinks the chosen row
// before the menu acts on it.
#pragma once

#include "core/screens/MenuScreen.h"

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

    // Row geometry: the highlighted bar's size and the rows' left edge.
    int32_t barWidth() const;
    int32_t barHeight() const;
    int32_t rowLeft() const;

    bool isHidden(int32_t index) const { return (items[index].flags & MenuItem::Hidden) != 0; }
    int32_t countShown() const;

    int32_t state = Intro;
    uint8_t pulse = 0;
    int32_t ticks = -1;
    int32_t shownCount = 0;
};
