// A game over the front end's data files with the sprite banks and texts
// of the level select, the text viewer and the end-of-game screen: each
// frame those screens draw is one solid colour of its own, so a test can
// tell from a pixel what was drawn there.
#pragma once

#include "tests/frontend/FrontendFixture.h"

// Pixel values (the banks' palettes show a pixel's index as its value).
namespace Art {
// Card c's picture.
constexpr uint16_t card(int c) { return static_cast<uint16_t>(100 + c); }
constexpr uint16_t kRim = 120;
constexpr uint16_t kShine = 121;
constexpr uint16_t kCell = 122;
constexpr uint16_t kLitCell = 123;
constexpr uint16_t kLeftArrow = 130;
constexpr uint16_t kRightArrow = 131;
constexpr uint16_t kPreviousPage = 132;
constexpr uint16_t kNextPage = 133;
constexpr uint16_t kClosing = 134;
// Frame f of bank 66.
constexpr uint16_t pad(int f) { return static_cast<uint16_t>(140 + f); }
// Palette 1 of the label font adds this to every pixel.
constexpr uint16_t kSecondPalette = 0x100;
// The glyph of character c in the fonts (glyph g shows g + 1).
uint16_t glyph(char c);

// The closing picture, frame 36 of bank 6.
constexpr int kClosingWidth = 120;
constexpr int kClosingHeight = 60;
// The mission cells of a strip of n below the card: cell i at x = 4 +
// i * 161 / n, y 6 from the card's bottom left, 36 x 20.
constexpr int kCellWidth = 36;
constexpr int kCellHeight = 20;
constexpr int cellX(int i, int n) { return 4 + i * 161 / n; }
constexpr int kCellY = 6;
}  // namespace Art

// The card's place on the landscape screen.
constexpr int kCardX = (400 - 161) / 2;
constexpr int kCardY = (240 - 92) / 2;

class ScreenArtFixture : public FrontendFixture {
protected:
    // Starts the game over those files with every section of the texts loaded.
    void SetUp() override;

    // Pixels of the rectangle whose value (without the opaque bit) is v.
    int countValue(int x, int y, int w, int h, uint16_t v);
    uint16_t valueAt(int x, int y) { return at(x, y) & 0x7FFF; }
    // Sound requests since the last forget, as the debug print logs them
    // (the sound worker may already have taken the request word).
    void forgetSoundRequests();
    bool soundRequested(int32_t id);
    // No key down any more, as between two screens a player opens.
    void releaseKeys() {
        gGame->heldButtons = gGame->pressedButtons = 0;
        gGame->keyDownEvents = gGame->keyUpEvents = 0;
    }
};
