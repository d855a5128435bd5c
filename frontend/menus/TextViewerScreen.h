// A run of texts, paged (help) or scrolling (credits); for now its back
// closes it.
#pragma once

#include "core/screens/MenuScreen.h"

class TextViewerScreen : public MenuScreen {
public:
    // Texts firstId up to, not including, endId under the title titleId.
    TextViewerScreen(Game* game, int32_t titleId, int32_t firstId, int32_t endId, int32_t scrolling)
        : MenuScreen(game), titleId(titleId), firstId(firstId), endId(endId), scrolling(scrolling) {
        menuFlags |= 1;
    }

    int32_t index = 0;
    int32_t titleId;
    int32_t firstId;
    int32_t endId;
    int32_t offset = 144;
    int32_t ticks = 0;
    int32_t scrolling;
    int32_t quiet = 0;
};
