#include "core/SpriteBank.h"

#include "core/Game.h"

SpriteBank* loadedSpriteBank(Game* game, int32_t index) {
    if (!game || !game->spriteBanks || index < 0 || index >= kSpriteBankCount) return nullptr;
    SpriteBank* bank = game->spriteBanks[index];
    return bank && bank->loaded ? bank : nullptr;
}

// Until "sprites.bar" is read the game has no banks: nothing to load or draw.
int32_t Game::loadSpriteBanks() { return 0; }
void SpriteBank::drawFrame(int32_t, int32_t, int32_t, uint32_t) {}
void SpriteBank::drawMultilineText(const char*, int32_t, int32_t, uint32_t) {}
