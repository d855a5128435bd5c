#include "core/Game.h"
#include "core/Memory.h"
#include "core/drawing/SpriteBank.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kFile[] = "sprites.bar";
// Parts of a bank drawn at most, so that a large one stays quick.
constexpr int32_t kDrawLimit = 8;

struct Selection {
    int32_t first, last;
    bool masked;
};
// All modules, a range, and the large font's glyph mask.
constexpr Selection kSelections[] = {{-1, -1, false}, {1, 3, false}, {-1, -1, true}};
const uint8_t kGlyphMask[10] = {0xA5, 0xFF, 0x00, 0x5A, 0xFF, 0x01, 0x80, 0xFF, 0x0F, 0xF0};

// What the game does with a loaded bank: modules, frames, animations,
// palettes and text, every index taken from the bank's own tables.
void drawBank(SpriteBank* bank) {
    for (int32_t m = 0; m < std::min(bank->moduleCount, kDrawLimit); m++) {
        bank->drawModule(m, 10, 10, kNoSizeLimit, kNoSizeLimit, 0);
        bank->drawModule(m, 395, 235, 3, 3, DrawFlag::MirrorX | DrawFlag::MirrorY);
        bank->drawModuleClipped(m, -3, -3, DrawFlag::TurnClockwise);
        bank->drawModule(m, 100, 100, kNoSizeLimit, kNoSizeLimit, DrawFlag::translucency(20));
    }
    for (int32_t f = 0; f < std::min(bank->frameCount, kDrawLimit); f++) {
        bank->drawFrame(f, 200, 120, 0);
        bank->drawFrame(f, 5, 5, DrawFlag::MirrorX | DrawFlag::Clipped);
    }
    for (int32_t a = 0; a < std::min(bank->animationCount, kDrawLimit); a++)
        for (int32_t k = 0; k < 3; k++) bank->drawAnimationFrame(a, k, 150, 90);
    bank->blendPalettes(0, 1, 2048);
    bank->useFirstPalette();
    int32_t w = 0, h = 0;
    bank->measureText("Az 09!", &w, &h, 0, 6);
    bank->drawText("Az 09!", 20, 200, TextAlign::Centre, 0);
    int16_t lines[16] = {};
    bank->wrapText("one two three four", lines, 16, 40);
    bank->drawWrappedText("one two three four", lines, 30, 30, 0);
}

void dropAllBanks(Game* game, uint8_t* savedA, uint8_t* savedB) {
    std::memcpy(savedA, game->needFlagsA, kSpriteBankCount);
    std::memcpy(savedB, game->needFlagsB, kSpriteBankCount);
    std::memset(game->needFlagsA, 0, kSpriteBankCount);
    std::memset(game->needFlagsB, 0, kSpriteBankCount);
    game->loadSpriteBanks();
    std::memcpy(game->needFlagsA, savedA, kSpriteBankCount);
    std::memcpy(game->needFlagsB, savedB, kSpriteBankCount);
}

}  // namespace

int fuzzSpriteBank(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game) return 0;

    // The bytes as one unpacked bank entry.
    bool accepted = false;
    for (const Selection& s : kSelections) {
        SpriteBank* bank = createZeroed<SpriteBank>();
        if (!bank) return 0;
        bank->loadFirst = s.first;
        bank->loadLast = s.last;
        if (s.masked) {
            bank->moduleMask = kGlyphMask;
            bank->moduleMaskBits = 80;
        }
        size_t used = 0;
        if (bank->loadFromMemory(data, size, &used) == 0) {
            accepted = true;
            drawBank(bank);
        }
        destroyZeroed(bank);
    }

    // The same bytes as "sprites.bar", every bank the game wants loaded afresh.
    if (!fuzz::putFile(kFile, data, size)) return accepted ? 1 : 0;
    uint8_t savedA[kSpriteBankCount], savedB[kSpriteBankCount];
    dropAllBanks(game, savedA, savedB);
    // Bank 20 is kept to the glyphs of the large font's mask.
    if (game->loadSpriteBanks() == 0) accepted = true;
    for (int32_t i = 0; i < kSpriteBankCount; i++)
        if (SpriteBank* bank = loadedSpriteBank(game, i)) bank->drawFrame(0, 100, 100, 0);
    return accepted ? 1 : 0;
}
