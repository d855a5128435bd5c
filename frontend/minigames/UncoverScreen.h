// The uncover mini-game; for now it ends at once.
#pragma once

#include "frontend/minigames/MiniGameScreen.h"

struct Character;

class UncoverScreen : public MiniGameScreen {
public:
    UncoverScreen(Game* game, Character* searchedCharacter, Character* actingCharacter, int32_t resetPalette)
        : MiniGameScreen(game),
          searchedCharacter(searchedCharacter),
          actingCharacter(actingCharacter),
          resetPalette(static_cast<uint8_t>(resetPalette)) {}
    void update() override;

    Character* searchedCharacter;
    Character* actingCharacter;
    // 1: enter selects the first palette of the board's bank.
    uint8_t resetPalette;
};
