#include "frontend/gameplay/LoadingScreen.h"

LoadingScreen::LoadingScreen(Game* g, int32_t mode, int32_t fadeStart, int32_t checkpoint)
    : Screen(g), mode(mode), checkpointRestart(static_cast<uint8_t>(checkpoint)) {
    if (mode == 0) {
        fadePhase = 2;
    } else if (fadeStart != 0) {
        fadePhase = 1;
        fadeLevel = fadeStart;
    }
}
