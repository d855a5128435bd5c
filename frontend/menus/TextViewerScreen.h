// A run of texts under a title in a window of 144 pixels: paged (the help,
// one text a page, turned by taps on the screen's halves or the left soft
// key) or scrolling (the credits, lines rolling upwards without end, pushed
// on by Up and Down).
#pragma once

#include "core/screens/MenuScreen.h"

#include <span>

class TextViewerScreen : public MenuScreen {
public:
    // Touch zones, in the order they answer.
    static constexpr int32_t kLeftHalfZone = 0x70000001;
    static constexpr int32_t kRightHalfZone = 0x70000002;
    static constexpr int32_t kUpZone = 0x70000007;
    static constexpr int32_t kDownZone = 0x70000008;
    static constexpr int32_t kWindowHeight = 144;
    static constexpr int32_t kWindowWidth = 184;

    // Texts firstId up to, not including, endId under the title titleId;
    // quiet leaves the title music alone.
    TextViewerScreen(Game* game, int32_t titleId, int32_t firstId, int32_t endId, int32_t scrolling,
                     int32_t quiet = 0);

    // 0, or -11 (zone table), -1 (items) or -22 (a zone) without memory.
    int32_t enter() override;
    void update() override;
    void draw() override;
    // The Up and Down zones of the scrolling mode act as held keys.
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneLeft(int32_t id) override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;

    // The next page; the last one closes the viewer.
    virtual void nextPage();
    // The right soft-key icon.
    virtual void drawSoftKeys();

    // Height of line i with the window's font and spacing; 0 without the font.
    int32_t lineHeight(int32_t i);
    // The top line moves on once it has left the window.
    void lineStep();

    int32_t index = 0;
    int32_t titleId;
    int32_t firstId;
    int32_t endId;
    // Scrolling mode: y of line `index` inside the window; the first line
    // starts just below it.
    int32_t offset = kWindowHeight;
    int32_t ticks = 0;
    int32_t scrolling;
    int32_t quiet;

    int32_t lineCount() const { return endId - firstId; }

    // A picture of the touch pad's bank that a help page shows beside its
    // words: the frame and the point it is drawn at.
    struct Illustration {
        int32_t frame, x, y;
    };
    // The pictures of page `page` in paged mode; only the first two have any.
    static std::span<const Illustration> illustrations(int32_t page);

private:
    int32_t windowTop() const;
    void drawLines();
    void drawPage();
    // Key bit a zone stands for in scrolling mode, else 0.
    uint32_t zoneKey(int32_t id) const;
};
