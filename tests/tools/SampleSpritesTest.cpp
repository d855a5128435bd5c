// The sample set's pictures as the player sees them: the fonts' tails and
// outlines, the notice box across the screen, and the touch pad's knob
// under the pen.
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "tests/tools/SampleGameFixture.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

// The fonts of the set, with the scale of their dots. The large font (20)
// draws the lower case with the capitals' pictures.
struct FontCase {
    int bank;
    int scale;
};
constexpr FontCase kFonts[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {17, 1}, {20, 2}, {62, 1}, {64, 1}};

class SampleSpritesTest : public SampleGameFixture {
protected:
    void SetUp() override {
        SampleGameFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < kSpriteBankCount; i++) gGame->needFlagsA[i] = 1;
        ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    }
    SpriteBank* bank(int i) {
        SpriteBank* b = loadedSpriteBank(gGame, i);
        EXPECT_NE(b, nullptr) << i;
        return b;
    }
    // The whole frame in one colour; its pixel value.
    uint16_t fill(uint32_t argb) {
        Surface& s = gGame->frameSurface;
        s.setColour(argb);
        s.fillRect(0, 0, s.width, s.height);
        return s.pixelColour;
    }
    static uint16_t pixel(int x, int y) { return gGame->frameBuffer[y * gLogicalWidth + x]; }
    // The lowest row of the frame holding a pixel other than `ground`, -1 none.
    static int lowestRow(uint16_t ground) {
        for (int y = gLogicalHeight - 1; y >= 0; y--)
            for (int x = 0; x < gLogicalWidth; x++)
                if (pixel(x, y) != ground) return y;
        return -1;
    }
    // The middle of the pixels of the frame other than `ground`.
    static bool middleOf(uint16_t ground, double* x, double* y) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int j = 0; j < gLogicalHeight; j++)
            for (int i = 0; i < gLogicalWidth; i++)
                if (pixel(i, j) != ground) sx += i, sy += j, n++;
        if (n == 0) return false;
        *x = sx / n + 0.5;
        *y = sy / n + 0.5;
        return true;
    }
};

// "Legal" must not read "Leaal": the tails of g, j, p, q and y reach two
// dots below the baseline the other letters stand on.
TEST_F(SampleSpritesTest, TailsHangBelowTheBaseline) {
    for (const FontCase& f : kFonts) {
        SCOPED_TRACE(f.bank);
        SpriteBank* font = bank(f.bank);
        ASSERT_NE(font, nullptr);
        const bool lowerCase = f.bank != 20;
        auto bottomOf = [&](char c) {
            const uint16_t ground = fill(0xFF000000);
            const char text[2] = {c, 0};
            font->drawText(text, 20, 20, 0, 0);
            return lowestRow(ground);
        };
        const int baseline = bottomOf('a');
        ASSERT_GT(baseline, 20);
        for (char c : std::string("cenoxL")) EXPECT_EQ(bottomOf(c), baseline) << c;
        for (char c : std::string("gjpqy")) {
            // The capitals of the large font stand on it.
            EXPECT_EQ(bottomOf(c), baseline + (lowerCase ? 2 * f.scale : 0)) << c;
        }
        // The tails hang into the room between the lines: at the spacing of
        // one pixel that the tightest texts use, the next line's outline
        // (from 20 + h0 + 1) meets no more than the tail's own.
        if (lowerCase) {
            EXPECT_LE(bottomOf('g'), 20 + font->moduleHeight(0) + 1);
        }
    }
}

// The money and every text read on light walls as on dark ones: the ink
// never touches the ground, a dark outline rings it. (The legal text's font,
// drawn on black with its glyphs closer than their width, has a shadow.)
TEST_F(SampleSpritesTest, InkIsRingedByItsOutline) {
    for (const FontCase& f : kFonts) {
        if (f.bank == 1) continue;
        SpriteBank* font = bank(f.bank);
        ASSERT_NE(font, nullptr);
        for (uint32_t groundColour : {0xFFF0F0F0u, 0xFF000000u, 0xFFA0A0A0u}) {
            SCOPED_TRACE(f.bank);
            SCOPED_TRACE(groundColour);
            const uint16_t ground = fill(groundColour);
            font->useFirstPalette();
            font->drawText("0123456789 Legal gjpqy", 10, 20, 0, 0);
            int ink = 0, outline = -1;
            for (int y = 1; y < 60; y++)
                for (int x = 1; x < gLogicalWidth - 1; x++) {
                    const uint16_t p = pixel(x, y);
                    if (p == ground) continue;
                    bool touchesGround = false;
                    for (int k = 0; k < 9; k++) touchesGround |= pixel(x + k % 3 - 1, y + k / 3 - 1) == ground;
                    if (!touchesGround) {
                        ink++;
                        continue;
                    }
                    // Everything at the ground's edge is the one outline colour.
                    if (outline < 0) outline = p;
                    ASSERT_EQ(p, outline) << x << "," << y;
                }
            EXPECT_GT(ink, 100);
        }
    }
}

// The notice box and the shop's background are each one picture across
// the screen, without a dark seam where their two halves meet.
TEST_F(SampleSpritesTest, WidePicturesShowNoSeam) {
    struct Case {
        int bank, frame, x, y;  // drawn at (x, y)
        int fromX, fromY, toX, toY;  // a line across the meeting of the halves
    } cases[] = {
        {63, 0, 0, 25, 190, 55, 210, 55},   // the notice box, 400 wide
        {61, 10, 0, 0, 190, 120, 210, 120},  // the shop, landscape
        {61, 24, 0, -200, 100, 30, 100, 50},  // the shop, portrait: halves one above the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        SCOPED_TRACE(c.frame);
        fill(0xFF00FF00);
        SpriteBank* b = bank(c.bank);
        ASSERT_NE(b, nullptr);
        b->useFirstPalette();
        b->drawFrame(c.frame, c.x, c.y, 0);
        const uint16_t face = pixel(c.fromX, c.fromY);
        for (int x = c.fromX, y = c.fromY; x <= c.toX && y <= c.toY; x += c.fromX != c.toX, y += c.fromY != c.toY)
            ASSERT_EQ(pixel(x, y), face) << x << "," << y;
    }
}

// The pad's ring rings the middle of its touch zones, and the knob lit by
// a zone goes the way the pen went from that middle.
TEST_F(SampleSpritesTest, PadKnobFollowsThePen) {
    using namespace GameplayZone;
    GameplayScreen* play = createZeroed<GameplayScreen>(gGame);
    ASSERT_NE(play, nullptr);
    gGame->screenStack.push(gGame, play);
    SpriteBank* pad = bank(66);
    ASSERT_NE(pad, nullptr);
    auto middleOfZone = [&](int32_t id, double* x, double* y) {
        for (uint32_t i = 0; i < play->zoneCount; i++)
            if (play->zones[i]->id == id) {
                *x = (play->zones[i]->left + play->zones[i]->right + 1) / 2.0;
                *y = (play->zones[i]->top + play->zones[i]->bottom + 1) / 2.0;
                return true;
            }
        return false;
    };

    // The ring (frame 18 from the top left, as the screen draws it).
    uint16_t ground = fill(0xFF000000);
    pad->drawFrame(18, 0, 0, 0);
    double ringX = 0, ringY = 0, padX = 0, padY = 0;
    ASSERT_TRUE(middleOf(ground, &ringX, &ringY));
    ASSERT_TRUE(middleOfZone(WalkCrouch, &padX, &padY));
    EXPECT_NEAR(ringX, padX, 1.0);
    EXPECT_NEAR(ringY, padY, 1.0);

    // The knob at rest is in the middle.
    ground = fill(0xFF000000);
    pad->drawFrame(0, 0, 120, 0);
    double knobX = 0, knobY = 0;
    ASSERT_TRUE(middleOf(ground, &knobX, &knobY));
    EXPECT_NEAR(knobX, padX, 1.0);
    EXPECT_NEAR(knobY, padY, 1.0);

    for (int32_t id : {PadLeft, PadRight, PadUp, PadDown, PadUpLeft, PadUpRight, PadDownLeft, PadDownRight}) {
        SCOPED_TRACE(id);
        double penX = 0, penY = 0;
        ASSERT_TRUE(middleOfZone(id, &penX, &penY));
        // The pen goes down in the middle of the zone, and the screen gets
        // the pen call a tick gives it.
        gGame->penDown = 1;
        gGame->penX = static_cast<int16_t>(penX);
        gGame->penY = static_cast<int16_t>(penY);
        stepPenState();
        ASSERT_EQ(gPenState, PenWentDown);
        play->onPenDown();
        ASSERT_GE(play->padCode, 1);
        ASSERT_LE(play->padCode, 8);
        ground = fill(0xFF000000);
        pad->drawFrame(play->padCode, 0, 120, 0);
        ASSERT_TRUE(middleOf(ground, &knobX, &knobY));
        // An eighth of a turn is 45 degrees: the knob keeps well inside it.
        const double pen = std::atan2(penY - padY, penX - padX), knob = std::atan2(knobY - padY, knobX - padX);
        double off = std::fabs(pen - knob);
        if (off > std::numbers::pi) off = 2 * std::numbers::pi - off;
        EXPECT_LT(off, std::numbers::pi / 16) << "pen " << pen << " knob " << knob;
        // On the ring's face, inside its band.
        const double reach = std::hypot(knobX - padX, knobY - padY);
        EXPECT_GT(reach, 20.0);
        EXPECT_LT(reach, 35.0);
        gGame->penDown = 0;
        stepPenState();
        play->onPenUp();
        EXPECT_EQ(play->padCode, 0);
    }
}

}  // namespace
