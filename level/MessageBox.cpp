// The level's message box: a text with up to two speakers' portraits.
#include "core/Game.h"
#include "level/Level.h"

// The texts, the speakers and the layouts come with the message box; for
// now a message only opens the box.
void Level::showMessage(int32_t textId, int32_t, int32_t, int32_t) {
    messageBoxState = 1;
    messageTextId = static_cast<int16_t>(textId);
    messageFrames = 0;
    messageOpenFrames = 0;
    messageCloseable = 0;
}

int32_t Level::closeMessage() {
    if (messageBoxState != 1) return 0;
    messageBoxState = 255;
    messageFrames = 0;
    if (game) game->hud.hudRefresh = 1;
    return -1;
}
