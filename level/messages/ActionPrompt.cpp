/*
 * Draws the action icon near the bottom of the screen, the bobbing counter icon and the hero's
 * gauge. A request only stores the icon and decides where the blink-in starts. The draw copies it
 * to promptIconShown, advances promptBlinkCount and, once that is past 4, clears the request, so
 * the icon then lasts only while it is asked for before each draw. The next request reads
 * promptIconShown to learn whether the screen was empty.
 */
#include "level/messages/ActionPrompt.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Screen.h"
#include "core/text/LanguagePack.h"
#include "level/Level.h"

uint8_t gPromptBlink = 0;

namespace {

constexpr int32_t kFontBank = 64;
constexpr int32_t kGaugeBank = 18;
constexpr int32_t kPromptZone = 0x7000004d;
constexpr uint16_t kBlinkInTexture = 180;
// A request older than this starts with the blink-in again.
constexpr int32_t kRequestKeptFrames = 30;
// Icons 19 and 20 show the frame of 23 with frame 53 over it.
constexpr int32_t kSharedIcon = 23;
constexpr int32_t kOverlayFrame = 53;
constexpr int32_t kGaugeFirstFrame = 37;

}  // namespace

// Replacing an icon that is still shown leaves the count alone, so the new one appears without a
// blink-in. -1 asks for no icon.
void Level::requestActionPrompt(int32_t icon) {
    const bool nothingShown = promptIconShown == -1;
    if (icon != promptLastRequest || promptFramesSince > kRequestKeptFrames) {
        if (icon != -1 && icon != promptIconShown && nothingShown) promptBlinkCount = 0;
    } else if (icon != -1 && nothingShown) {
        // Asked again soon after: shown at once, without the blink-in.
        promptBlinkCount = 4;
    }
    promptIconRequested = icon;
    promptLastRequest = icon;
    promptFramesSince = 0;
}

void Level::drawActionPrompt() {
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    SpriteBank* font = loadedSpriteBank(game, kFontBank);
    const uint8_t blink = gPromptBlink++;
    if (counterPrompt.visible && font) {
        const char* text = expandMarkup(counterPrompt.icon == 16 ? "^0" : "^*", 1, 0);
        // Four draws one pixel lower, then four at the given height.
        const int32_t lower = (blink & 4) ? 0 : 1;
        if (counterPrompt.y != 0 && text[0] != '\0')
            font->drawText(text, counterPrompt.x, counterPrompt.y + lower, TextAlign::Centre | TextAlign::Middle, 0);
    }

    promptIconShown = promptIconRequested;
    promptBlinkCount++;
    if (promptIconRequested == -1) {
        promptFramesSince++;
    } else if (promptBlinkCount <= 3) {
        // The quad grows through 16, 32 and 48 pixels with its bottom edge fixed at h - 10.
        const int32_t size = 16 * promptBlinkCount;
        drawScreenQuad(textureLibrary.find(kBlinkInTexture), w / 2 - size / 2, h - 10 - size, size, size, 0, 30,
                       0xFFFFFF, 0, 1023, 1023, 0, 0);
    } else if (!hero || hero->state != HeroWalk) {
        if (Screen* top = game ? game->screenStack.top() : nullptr) top->moveTouchZone(kPromptZone, w / 2 - 11, 212, 25, 25);
        if (SpriteBank* icons = loadedSpriteBank(game, kGaugeBank)) {
            const int32_t icon = promptIconRequested;
            const bool shared = icon == 19 || icon == 20;
            // The following frame shows for 6 of every 16 draws: icon 19 gives 23, or 24 while the
            // low four bits are 0 to 5.
            const int32_t frame = (shared ? kSharedIcon : icon) + ((promptBlinkCount & 15) <= 5 ? 1 : 0);
            icons->drawFrame(frame, w / 2 - 11, h - 4, 0);
            if (shared) icons->drawFrame(kOverlayFrame, w / 2 - 11, h - 4, 0);
        }
    }
    // The hero asks again every frame he may act.
    if (promptBlinkCount > 4) promptIconRequested = -1;

    if (heroGauge < heroGaugeLimit && heroGaugeLimit > 0) {
        if (SpriteBank* icons = loadedSpriteBank(game, kGaugeBank)) {
            // Multiplied in 64 bits to avoid overflow. 50 of 100 gives 37 + 8 = 45; a gauge below
            // its limit gets no further than 52.
            const int32_t frame = kGaugeFirstFrame + static_cast<int32_t>(static_cast<int64_t>(heroGauge) * 16 / heroGaugeLimit);
            icons->drawFrame(frame, w - 22, h - 63, 0);
        }
    }
}
