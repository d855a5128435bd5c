#include "frontend/minigames/MiniGameScreen.h"

int32_t MiniGameScreen::isKind(int32_t kind) { return kind == KindMiniGame; }
