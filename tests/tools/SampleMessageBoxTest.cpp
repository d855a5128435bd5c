// The level's message box as a newcomer meets it: its close button reads
// as a button that closes (a cross on a round face, pushed in when
// pressed), a tap anywhere on it closes the box, and the first message of
// a new game says which keys and which tap close it.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleMissions.h"

#include "core/drawing/SpriteBank.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBoxBank = 63;
// The button's animations: shown, and pressed.
constexpr int32_t kShown = 1, kPressed = 3;
// The button's pen zone (from row 100 down), and the last row of the upper
// strip that acts as Action while a box shows.
constexpr int32_t kZoneLeft = 120, kZoneRight = 202, kZoneBottom = 156;
constexpr int32_t kStripBottom = 119;

// A colour of the frame buffer's 5-6-5 pixels, its brightness 0 to 255.
int brightness(uint16_t p) {
    const int r = (p >> 11) * 255 / 31, g = (p >> 5 & 63) * 255 / 63, b = (p & 31) * 255 / 31;
    return (r * 3 + g * 6 + b) / 10;
}

// The button drawn alone on black at the point the box draws it.
struct ButtonPicture {
    std::vector<uint16_t> pixels;
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    uint16_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * gLogicalWidth + x)]; }
    int32_t middleX() const { return (left + right) / 2; }
    int32_t middleY() const { return (top + bottom) / 2; }
};

class SampleMessageBoxTest : public SamplePlayFixture {
protected:
    // The point the box draws its button at, as a player sees it: the
    // middle of the screen's width, over the hero's head.
    static int32_t buttonX() { return gLogicalWidth / 2; }
    static constexpr int32_t kButtonY = 105;

    ButtonPicture drawButton(int32_t animation) {
        ButtonPicture b;
        SpriteBank* bank = loadedSpriteBank(gGame, kBoxBank);
        EXPECT_NE(bank, nullptr);
        if (!bank) return b;
        const size_t n = static_cast<size_t>(gLogicalWidth * gLogicalHeight);
        const std::vector<uint16_t> kept(gGame->frameBuffer, gGame->frameBuffer + n);
        std::fill(gGame->frameBuffer, gGame->frameBuffer + n, uint16_t{0});
        bank->useFirstPalette();
        bank->drawAnimationFrame(animation, 0, buttonX(), kButtonY);
        b.pixels.assign(gGame->frameBuffer, gGame->frameBuffer + n);
        std::copy(kept.begin(), kept.end(), gGame->frameBuffer);
        for (int32_t y = 0; y < gLogicalHeight; y++)
            for (int32_t x = 0; x < gLogicalWidth; x++) {
                if (!b.at(x, y)) continue;
                if (b.left < 0 || x < b.left) b.left = x;
                if (b.top < 0) b.top = y;
                b.right = std::max(b.right, x);
                b.bottom = y;
            }
        return b;
    }
    // Level 1's first mission in play, the message box closed.
    void inPlay() {
        bootToTheMainMenu();
        ASSERT_FALSE(HasFatalFailure());
        startMission(1, 0);
        expectPlaying(1, 0);
    }
};

}  // namespace

// A plain disc reads as nothing: the button is a round face with a mark of
// a colour of its own across its middle, a cross whose arms reach out along
// both diagonals while the face shows between them; pressed, it looks
// otherwise.
TEST_F(SampleMessageBoxTest, TheCloseButtonIsARoundButtonWithACross) {
    inPlay();
    ASSERT_FALSE(HasFatalFailure());
    const ButtonPicture shown = drawButton(kShown), pressed = drawButton(kPressed);
    for (const ButtonPicture* b : {&shown, &pressed}) {
        SCOPED_TRACE(b == &shown ? "shown" : "pressed");
        ASSERT_GE(b->left, 0) << "the button shows";
        const int32_t w = b->right - b->left + 1, h = b->bottom - b->top + 1;
        EXPECT_GE(w, 20) << "big enough to find and to tap";
        EXPECT_LE(std::abs(w - h), 1) << "round";
        for (int32_t y : {b->top, b->bottom})
            for (int32_t x : {b->left, b->right}) EXPECT_EQ(b->at(x, y), 0) << "a disc leaves its corners clear";
        const int32_t cx = b->middleX(), cy = b->middleY(), r = w / 2;
        const uint16_t mark = b->at(cx, cy);
        // Between the arms, half way out: the face.
        for (auto [dx, dy] : {std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{1, 0}}) {
            const uint16_t face = b->at(cx + dx * r / 2, cy + dy * r / 2);
            EXPECT_NE(face, 0);
            EXPECT_GE(std::abs(brightness(mark) - brightness(face)), 80) << "the mark stands out of the face";
        }
        // Along the diagonals, a third of the way out: the mark's arms (the
        // pressed cross may sink a pixel).
        for (int32_t sx : {-1, 1})
            for (int32_t sy : {-1, 1}) {
                bool arm = false;
                for (int k = 0; k < 9; k++) arm |= b->at(cx + sx * r / 3 + k % 3 - 1, cy + sy * r / 3 + k / 3 - 1) == mark;
                EXPECT_TRUE(arm) << sx << "," << sy;
            }
    }
    EXPECT_NE(shown.pixels, pressed.pixels) << "pressed, the button looks pushed in";
}

// Where the button shows, a tap closes the box: in its middle and just
// inside its edges; and so does one in the corners and the middle of the
// part of the button's pen zone below the upper strip, which only the zone
// reaches. Each in a message of its own.
TEST_F(SampleMessageBoxTest, ATapOnTheButtonClosesTheBox) {
    inPlay();
    ASSERT_FALSE(HasFatalFailure());
    const ButtonPicture b = drawButton(kShown);
    ASSERT_GE(b.left, 0);
    const int32_t cx = b.middleX(), cy = b.middleY();
    constexpr int32_t kBelow = kStripBottom + 1;
    const std::pair<int32_t, int32_t> taps[] = {
        {cx, cy}, {cx, b.top + 2}, {cx, b.bottom - 2}, {b.left + 2, cy}, {b.right - 2, cy},
        {kZoneLeft, kBelow}, {kZoneRight, kBelow}, {kZoneLeft, kZoneBottom}, {kZoneRight, kZoneBottom},
        {(kZoneLeft + kZoneRight) / 2, (kBelow + kZoneBottom) / 2}};
    for (auto [x, y] : taps) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        level().showMessage(sampleMissionSection(1, 0) * 1024, 1, 10, 0);
        for (int f = 0; f < 25; f++) playFrame();
        ASSERT_EQ(level().messageBoxState, 1);
        ASSERT_EQ(gGame->frameBuffer[cy * gLogicalWidth + cx], b.at(cx, cy)) << "the button shows over the level";
        tapAt(x, y);
        for (int f = 0; f < 3 && level().messageBoxState == 1; f++) playFrame();
        EXPECT_NE(level().messageBoxState, 1) << "the box closes";
        for (int f = 0; f < 10; f++) playFrame();
    }
}

// A new game, walked from its start up the square: the first message that
// opens names the keys and the tap that close it, and the tap on the
// button does.
TEST_F(SampleMessageBoxTest, TheFirstMessageOfANewGameSaysHowToCloseIt) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    keyDown(kUpKey);
    for (int f = 0; f < 300 && level().messageBoxState != 1; f++) playFrame();
    keyUp(kUpKey);
    ASSERT_EQ(level().messageBoxState, 1) << "a message opens on the way";
    const MessageSlot& slot = level().messageSlots[0];
    ASSERT_NE(slot.text, nullptr);
    const std::string text = slot.text;
    EXPECT_EQ(level().messageTextId, sampleMissionSection(1, 0) * 1024) << "the mission's notice: " << text;
    for (const char* words : {"Enter", "5", "tap on the red button", "closes this message"})
        EXPECT_NE(text.find(words), std::string::npos) << words << ": " << text;
    // The keys' own rows are in the key texts' test; here the tap.
    for (int f = 0; f < 25; f++) playFrame();
    ASSERT_EQ(level().messageBoxState, 1);
    const ButtonPicture b = drawButton(kShown);
    tapAt(b.middleX(), b.middleY());
    for (int f = 0; f < 3 && level().messageBoxState == 1; f++) playFrame();
    EXPECT_NE(level().messageBoxState, 1);
}
