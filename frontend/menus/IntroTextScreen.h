// A mission's picture and its story text rising in a window before the
// level loads.
#pragma once

#include "core/screens/Screen.h"

class IntroTextScreen : public Screen {
public:
    explicit IntroTextScreen(Game* game);

    // 0, or -1 when the picture banks fail to load.
    int32_t enter() override;
    void update() override;
    void draw() override;
    // The layout of the picture and the text window.
    void refresh() override;

    uint8_t textId = 0;
    uint8_t picture = 0;
    int32_t scroll;
    int32_t pictureX = 0, pictureY = 0;
    int32_t boxX = 0, boxY = 0, boxW = 0, boxH = 0;

private:
    void drawHaze();
    // The story's wrapped lines, kept here so that a draw allocates nothing.
    static constexpr int32_t kLineTableSize = 257;
    int16_t lineTable[kLineTableSize] = {};
};
