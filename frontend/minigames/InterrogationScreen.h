// The interrogation mini-game; for now it ends at once.
#pragma once

#include "frontend/minigames/MiniGameScreen.h"

class InterrogationScreen : public MiniGameScreen {
public:
    InterrogationScreen(Game* game, int32_t configIndex)
        : MiniGameScreen(game), configIndex(static_cast<uint8_t>(configIndex)) {}
    void update() override;

    // The entry of the configuration file this interrogation plays.
    uint8_t configIndex;
};
