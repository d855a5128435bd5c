// The overlays the level draws over its 3D frame: the red corners of low
// health, the white flash of the finishing moves, the first mission's
// climbing hint and the "saved" notice.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "core/text/LanguagePack.h"
#include "level/Level.h"
#include "level/drawing/GradientPanel.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kDamageTexture = 133;
constexpr uint16_t kFlashTexture = 154;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlend = 0x800000;
// Flash intensity carries ten fraction bits: the cap 0x7C00 is 31 << 10, so the alpha drawn ends
// at 31. A rise of 1587 reaches it on the 21st call (20 * 1587 is 31740), and a fall of 3174
// empties it on the 11th.
constexpr int32_t kFlashCap = 0x7C00;
constexpr int32_t kFlashRise = 1587;
constexpr int32_t kFlashFall = 3174;
constexpr int32_t kLowHealthPercent = 20;
constexpr int32_t kSavedText = 68;
constexpr int32_t kSavedBank = 17;
constexpr int32_t kSavedTile = 14;
constexpr int32_t kHintText = 3077;
constexpr int32_t kFontBank = 64;
constexpr int32_t kWrapRows = 257;

bool finishingMove(int32_t state) { return state == HeroKillMove || state == 76 || state == 78; }

// Where the first mission's hint shows, in world units, bounds included.
struct HintBox {
    int32_t minX, maxX, minY, maxY, minZ, maxZ;
    bool holds(const Vec3& p) const {
        return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY && p.z >= minZ && p.z <= maxZ;
    }
};
constexpr HintBox kHintBoxes[3] = {
    {4600, 5600, 275, 475, 800, 1200}, {5920, 7000, -320, -100, 800, 1200}, {6800, 7030, -510, 200, 800, 1200}};

}  // namespace

// The counter is a fade timeline that runs down by one per call: from 28 to 18 the alpha climbs
// from 2 to 22, from 17 to 6 it holds, from 5 to 0 it falls from 20 to 10, and below 0 nothing
// shows. An early return leaves the counter where it was.
void Level::drawLowHealthOverlay() {
    if (cutscenePlayer.running || !hero || hero->state == HeroDead || hero->state == HeroFailed || hero->health <= 0)
        return;
    const int32_t maximum = hero->maxHealth();
    // A hero without a maximum has no share of it to be low on.
    const int64_t percent = maximum > 0 ? static_cast<int64_t>(hero->health) * 100 / maximum : 100;
    int32_t alpha = 0;
    const int32_t c = damageOverlayCounter;
    // Low health pins the counter to 6, which the end of the method makes 5, so the tail of the
    // fade plays once the hero recovers or starts dying. The share is cut to a whole percent: 39
    // of 200 gives 19 and counts as low, 40 gives 20 and does not.
    if (percent < kLowHealthPercent && hero->state != HeroDying) {
        damageOverlayCounter = 6;
        alpha = 22;
    } else if (c >= 18) {
        alpha = 2 * (29 - c);
    } else if (c >= 6) {
        alpha = 22;
    } else if (c >= 0) {
        alpha = 2 * (c + 5);
    }
    if (alpha > 0) {
        const int32_t w = gLogicalWidth, h = gLogicalHeight;
        Texture** slot = textureLibrary.find(kDamageTexture);
        // Each row is x, y and the quad's option word, in which bit 0 goes with the right edge and
        // bit 1 with the bottom one.
        const int32_t corners[4][3] = {{0, h - 80, 2}, {0, 0, 0}, {w - 45, 0, 1}, {w - 45, h - 80, 3}};
        for (const auto& q : corners)
            drawScreenQuad(slot, q[0], q[1], 45, 80, static_cast<uint32_t>(q[2]), alpha, kWhite, 0, 1023, 1023, 0, 0);
    }
    damageOverlayCounter--;
}

void Level::drawFlashOverlay() {
    if (!cutscenePlayer.running && hero && finishingMove(hero->state)) {
        flashColour = static_cast<int32_t>(kWhite);
        if (flashIntensity < kFlashCap) flashIntensity = flashIntensity + kFlashRise > kFlashCap ? kFlashCap : flashIntensity + kFlashRise;
    } else {
        if (flashIntensity <= 0) return;
        flashIntensity -= kFlashFall;
        if (flashIntensity < 0) {
            flashIntensity = 0;
            return;
        }
    }
    const int32_t w = gLogicalWidth / 2, h = gLogicalHeight / 2;
    Texture** slot = textureLibrary.find(kFlashTexture);
    const int32_t alpha = flashIntensity >> 10;
    const uint32_t colour = static_cast<uint32_t>(flashColour);
    const int32_t quarters[4][3] = {{0, h, 2}, {0, 0, 0}, {w, 0, 1}, {w, h, 3}};
    for (const auto& q : quarters)
        drawScreenQuad(slot, q[0], q[1], w, h, kBlend | static_cast<uint32_t>(q[2]), alpha, colour, 0, 1023, 1023, 0, 0);
}

void Level::drawTutorialHint() {
    if (!game || game->currentLevel != 1 || game->currentMission != 0) return;
    const Vec3 at = hero ? Vec3{hero->x, hero->y, hero->z} : Vec3{0, 0, 0};
    bool inside = false;
    for (const HintBox& box : kHintBoxes) inside = inside || box.holds(at);
    if (!inside) return;
    // While the climb key is used the hint stays only on the wall.
    if (isActionHeld(6) || isActionPressed(6)) {
        const int32_t s = hero ? hero->state : HeroStand;
        if (s != 18 && s != 20 && s != 21) return;
    }
    SpriteBank* font = loadedSpriteBank(game, kFontBank);
    if (!font || !frameSurface) return;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    // The font bank is changed in place, so the extra spacing has to come off again at the end; a
    // return added in between would leave it on for later users of the bank. The panel's height
    // and the drawn text both rely on it.
    font->lineSpacing += 6;
    const char* text = expandMarkup(getText(kHintText), 0, 1);
    int16_t lines[kWrapRows];
    const int32_t n = font->wrapText(text, lines, kWrapRows, 4 * w / 5);
    const int32_t textHeight = n * font->moduleHeight(0) + (n - 1) * font->lineSpacing;
    const int32_t panelHeight = textHeight + 20;
    const int32_t top = h / 5 - panelHeight / 2;
    // Four strips side by side, each a quarter of the width; a strip starts at the alpha the one
    // before ended with, so no seam shows.
    const int32_t alphas[4][2] = {{16, 153}, {153, 187}, {187, 153}, {153, 16}};
    for (int32_t i = 0; i < 4; i++)
        drawGradientPanel(*frameSurface, i * w / 4, w / 4, top, panelHeight, 0, alphas[i][0], alphas[i][1]);
    font->drawWrappedText(text, lines, w / 2, h / 5, TextAlign::Centre | TextAlign::Middle);
    font->lineSpacing -= 6;
}

void Level::drawSavedMessage() {
    if (savedCountdown < 0) return;
    char text[kFormattedTextSize];
    std::snprintf(text, sizeof text, "%s", getText(kSavedText));
    // Counted before the bank is looked up, so the notice runs out even if the bank is not loaded.
    // A start value of 3 gives four calls, 3 down to 0, before -1 ends it.
    savedCountdown = static_cast<int8_t>(savedCountdown - 1);
    SpriteBank* bank = loadedSpriteBank(game, kSavedBank);
    if (!bank) return;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t tw = 0;
    bank->measureText(text, &tw, nullptr, 0, length - 1);
    // The extra tile covers the remainder: a text 100 wide takes 100 / 14 + 1 = 8 tiles, 112 wide.
    const int32_t n = tw / kSavedTile + 1;
    const int32_t right = w - 50;
    bank->drawFrame(2, right, h - 1, 1);
    for (int32_t k = 0; k < n; k++) bank->drawFrame(1, right - kSavedTile * k, h - 1, 0);
    bank->drawFrame(2, right - kSavedTile * n, h - 1, 0);
    if (length > 0) bank->drawTextRange(text, right - tw / 2, h - 6, TextAlign::Centre | TextAlign::Middle, 0, length - 1, 0);
}
