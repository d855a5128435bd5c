/*
 * Draws the head-up display over the level and handles the choice of the hero's item.
 * updateHealthGauge turns a change in health into flash counters, which animateHud counts down
 * while it mixes the gauge palette and draws the gauge. drawHud sets the alarm colour, shows a
 * tutorial banner, draws the icons, lets the item selection react to the keys and then starts a
 * waiting hint. Flash counters, pulse phase and last health are kept in hud between ticks. Sprite
 * banks may be absent, so each one is tested before it is drawn from.
 */
#include "frontend/gameplay/Hud.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Screen.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "graphics/FixedMath.h"
#include "level/update/AlarmState.h"
#include "level/camera/CameraController.h"
#include "level/Level.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

// Runs 0 to 4 and round again, one step for each drawHud call that shows a banner, whichever
// banner it is.
int32_t gHudAnimFrame = 0;

namespace {

constexpr int32_t kPaletteHolderBank = 16;
// The same bank as kButtonBank in GameplayScreen.cpp, so a change to its palettes for the gauge
// concerns a bank that the touch buttons use too.
constexpr int32_t kGaugeBank = 18;
constexpr int32_t kBannerBank = 63;
constexpr int32_t kFontBank = 64;
constexpr int32_t kPadBank = 66;
// Palette 3 of the gauge bank is the mix of two others.
constexpr int32_t kBlendedPalette = 3;
constexpr int32_t kAlarmColourEntry = 194;
constexpr uint16_t kCalmColour = 0x7FFF;
constexpr uint16_t kAlarmColour = 0x001F;
constexpr uint32_t kGaugeFlags = 0x920000;
// Counted in animateHud steps, which stop during a message or tutorial event, so a flash resumes
// afterwards with its remaining steps.
constexpr int32_t kFlashFrames = 16;
// Has to equal GameplayZone::Shop, which GameplayScreen registers without a size and drawHudIcons
// then places.
constexpr int32_t kShopButtonZone = 0x70000010;
// The bits of all events in kBanners plus 0x4, which has no row there and so gets kOtherBanner.
constexpr int32_t kBannerEvents = 0xFEE4;
constexpr int32_t kShopTutorial = 0x4000;
// Serves as event number and as the bit in tutorialBits that records the hint as shown;
// kActionHint does the same.
constexpr int32_t kShopAffordable = 0x800;
constexpr int32_t kActionHint = 0x1000;
// Message texts that show an item although the hero may hold none.
constexpr int32_t kBombMessage = 20514;
constexpr int32_t kFireballMessage = 30751;
constexpr int32_t kBannerTextRows = 257;

// The banner text of a tutorial event, and whether its key markup is expanded.
struct Banner {
    int32_t event;
    int32_t text;
    bool expanded;
};
constexpr Banner kBanners[] = {
    {0x20, 155, false},   {0x40, 156, false},   {0x80, 5128, true},   {0x200, 152, true},
    {0x400, 157, true},   {0x800, 160, true},   {0x1000, 168, false}, {0x2000, 171, true},
    {0x4000, 174, true},  {0x8000, 199, true},
};
constexpr Banner kOtherBanner = {0, 149, true};

// Animations during which a weapon cannot be taken up or used; -1 is an
// empty cell, which matches nothing.
constexpr int32_t kBlockedAnimations[20][4] = {
    {191, 213, -1, -1}, {192, 214, -1, -1}, {193, 194, -1, -1}, {230, 234, -1, -1}, {231, 232, -1, -1},
    {238, 239, -1, -1}, {241, 278, -1, -1}, {240, 280, -1, -1}, {324, 325, -1, -1}, {229, 302, -1, -1},
    {258, -1, -1, -1},  {284, 285, -1, -1}, {288, 289, -1, -1}, {291, 292, -1, -1}, {243, -1, -1, -1},
    {361, 362, 363, -1}, {445, 446, -1, -1}, {450, -1, -1, -1}, {451, 452, -1, -1}, {-1, -1, -1, -1},
};

// The event each item sends when it is selected (ItemKnives, ItemSword,
// ItemBombs, ItemFireballs); arrows send none.
constexpr ButtonMask kItemEvents[kHeroItemCount] = {0x800000, 0, 0x2000000, 0x4000000, 0x8000000};
// The button a tap on the action prompt adds in each prompt mode; mode 1 none.
constexpr ButtonMask kPromptButtons[kHeroItemCount] = {Button::PromptAction0, 0, Button::PromptAction2,
                                                       Button::PromptAction3, Button::PromptAction4};

Hero* levelHero(Game* g) { return g->level ? g->level->hero : nullptr; }

// A missing level or alarm counts as 0, which the callers treat as calm.
int32_t alarmPercent(const Level* level) { return level && level->alarm ? level->alarm->alarmPercent() : 0; }

// Starts a one-time hint event with the tutorial camera.
void startHintEvent(Level* level, int32_t event) {
    // Replaces whatever event is running and restarts its frame count.
    level->tutorialEvent = event;
    level->tutorialEventFrames = 0;
    if (level->cameraController) level->cameraController->state = kCameraTutorial;
}

// Tests for non-zero, not for positive: a count of -1 is held too, and drawHudIcons shows that
// item without a number.
bool isItemHeld(const Hero* hero, int32_t item) { return hero->itemCounts[item] != 0; }

}  // namespace

// Gives 0 when the running animation blocks the weapon, else the caller's fallback; the callers
// here pass 1 and compare with 1. Animation 296 blocks weapon 3 but not weapon 0, which only 215
// and 216 block. Weapon 1 and numbers above 7 are never blocked.
int32_t isActionAvailable(int32_t animationId, int32_t fallback, int32_t weapon) {
    auto playing = [animationId](std::initializer_list<int32_t> ids) {
        for (int32_t id : ids)
            if (id == animationId) return true;
        return false;
    };
    switch (weapon) {
        case 0: return playing({215, 216}) ? 0 : fallback;
        case 2:
            if (animationId == 99) return 0;
            // Without the test for -1, an animationId of -1 would match the empty cells and block
            // the sword.
            for (const auto& row : kBlockedAnimations)
                for (int32_t cell : row)
                    if (cell != -1 && cell == animationId) return 0;
            return fallback;
        case 3: case 4: case 5: case 6: case 7: return playing({295, 296, 297, 345, 346}) ? 0 : fallback;
        default: return fallback;
    }
}

// Compares health with the value of the last call. A drop from 80 to 60 sets the damage flash to
// 16 steps and restarts the pulse at 0; equal health changes nothing. It should run before
// animateHud if the flash is to begin in the same tick.
void Game::updateHealthGauge() {
    const Hero* hero = levelHero(this);
    if (!hero) return;
    const int32_t h = hero->health;
    if (h > hud.hudLastHealth) {
        hud.hudHealFlash = kFlashFrames;
        hud.hudPulsePhase = 0;
    }
    if (h < hud.hudLastHealth) {
        hud.hudPulsePhase = 0;
        hud.hudDamageFlash = kFlashFrames;
    }
    hud.hudLastHealth = h;
}

void Game::animateHud() {
    // The return also skips drawHealthGauge at the end, so no gauge is drawn from here during a
    // message or tutorial event.
    if (!level || level->messageBoxState != 0 || level->tutorialEvent != 0) return;
    // Palette a is the resting one, 2 under alarm and 0 otherwise, and b is the one the pulse
    // swings to. Without a flash both are the same, so the mix stays at a.
    const int32_t a = alarmPercent(level) != 0 ? 2 : 0;
    int32_t b = a;
    // Damage goes first: a heal flash set earlier keeps its steps until the damage flash has run
    // out.
    if (hud.hudDamageFlash > 0) {
        hud.hudDamageFlash--;
        b = 2;
    } else if (hud.hudHealFlash > 0) {
        hud.hudHealFlash--;
        b = 4;
    }

    // Faster as health drops; a hero without a maximum pulses slowest.
    int32_t speed = 64;
    if (const Hero* hero = levelHero(this)) {
        const int32_t maximum = hero->maxHealth();
        // The product is taken in 64 bits, as health above about 21 million times 100 would
        // overflow 32. The limits below are exclusive: exactly 50 percent gives speed 192, exactly
        // 25 gives 256.
        const int32_t p = maximum > 0 ? static_cast<int32_t>(static_cast<int64_t>(hero->health) * 100 / maximum) : 100;
        speed = p > 75 ? 64 : p > 50 ? 128 : p > 25 ? 192 : 256;
    }
    // The phase wraps at 4096, so it comes round after 64 steps at speed 64 and after 16 at speed
    // 256.
    hud.hudPulsePhase = static_cast<uint16_t>((hud.hudPulsePhase + speed) & 4095);

    if (SpriteBank* gauge = loadedSpriteBank(this, kGaugeBank)) {
        gauge->blendPalettes(a, b, std::abs(sinFixed(hud.hudPulsePhase)));
        gauge->usePalette(kBlendedPalette);
    }
    drawHealthGauge();
}

void Game::drawHealthGauge() {
    const Hero* hero = levelHero(this);
    SpriteBank* gauge = loadedSpriteBank(this, kGaugeBank);
    if (!hero || !gauge || !progress) return;
    // One segment stands for f health, and f must not be 0 because it divides. With f 40, health
    // 100 and a maximum of 160 there are 4 segments: two full, the third with 20 left, the fourth
    // empty.
    const int32_t f = healthPerLevel(progress->difficulty);
    const int32_t segments = hero->maxHealth() / f;
    const int32_t full = hero->health / f;
    const int32_t x0 = layoutMode == 2 ? 144 : 127;

    gauge->drawFrame(alarmPercent(level) != 0 ? 35 : 30, x0 + 16, 16, kGaugeFlags);
    const int32_t w31 = gauge->frameWidth(31);
    const int32_t segW = w31 + w31 / 2;
    for (int32_t i = 0; i < segments; i++) {
        const int32_t x = x0 + 32 + i * segW;
        if (i < full) {
            gauge->drawFrame(31, x, 13, kGaugeFlags);
            continue;
        }
        // Zero or negative for segments beyond the current health, which then show just the empty
        // frame.
        const int32_t rest = hero->health - i * f;
        gauge->drawFrame(32, x, 14, kGaugeFlags);
        if (rest <= 0) continue;
        // With a segment width of 18 and 20 of 40 health left, the fill is 16 * 20 / 40 = 8
        // columns.
        const int32_t fill = (segW - 2) * rest / f;
        for (int32_t j = 0; j < fill; j++) gauge->drawFrame(34, x + j, 13, kGaugeFlags);
        // Keeps the end cap inside the segment: at width 18 it stays between 2 and 14, even when
        // the fill is 0 or 15.
        int32_t cap = fill > segW - 4 ? segW - 4 : fill;
        if (cap < 2) cap = 2;
        gauge->drawFrame(33, x + cap, 13, kGaugeFlags);
    }
}

void Game::drawHud() {
    if (!level) return;
    const int32_t w = gLogicalWidth;

    // The alarm colour goes only into a palette the holder bank has.
    if (SpriteBank* holder = loadedSpriteBank(this, kPaletteHolderBank)) {
        const int32_t p = level->hudPaletteIndex;
        if (holder->palettes && p >= 0 && p < holder->paletteCount)
            holder->palettes[p][kAlarmColourEntry] = alarmPercent(level) == 0 ? kCalmColour : kAlarmColour;
    }
    hud.hudRefresh = 1;

    SpriteBank* font = loadedSpriteBank(this, kFontBank);
    if (!font) {
        // The font is fetched on first use. Its spacing is set only on this path, and a load that
        // fails is tried again on the next call.
        needFlagsA[kFontBank] = 1;
        loadSpriteBanks();
        font = loadedSpriteBank(this, kFontBank);
        if (font) {
            font->charSpacing = 1;
            font->lineSpacing = 3;
        }
    }

    if (level->tutorialEvent & kBannerEvents) {
        // The mask lets an event in by any of its bits, but the table is matched by equality, so a
        // value with no row of its own keeps kOtherBanner.
        Banner banner = kOtherBanner;
        for (const Banner& b : kBanners)
            if (b.event == level->tutorialEvent) banner = b;
        const char* text = getText(banner.text);
        if (banner.expanded) text = expandMarkup(text, 1, 0);
        if (banner.event == kShopTutorial) {
            if (SpriteBank* pad = loadedSpriteBank(this, kPadBank)) {
                pad->drawFrame(22, 330, 30, 0);
                pad->drawAnimationFrame(8, gHudAnimFrame, 330, 30);
            }
        }
        gHudAnimFrame = gHudAnimFrame >= 4 ? 0 : gHudAnimFrame + 1;
        SpriteBank* back = loadedSpriteBank(this, kBannerBank);
        if (back) back->drawFrame(0, 0, 25, 0);
        if (font) {
            const int32_t h0 = back ? back->frameHeight(0) : 0;
            int16_t lines[kBannerTextRows];
            // Wrapping and drawing must see the same spacing. The bank is shared with the other
            // HUD text, so the extra 3 is taken off again afterwards.
            font->lineSpacing += 3;
            font->wrapText(text, lines, kBannerTextRows, w - 20);
            font->drawWrappedText(text, lines, w / 2, 25 + h0 / 2, TextAlign::Centre | TextAlign::Middle);
            font->lineSpacing -= 3;
        }
    }

    drawHudIcons();
    // Runs after the icons are drawn, so a newly chosen item shows from the next draw.
    updateItemSelection();

    Hero* hero = levelHero(this);
    if (level->deferredHint && hero) {
        const int32_t k = hero->weapon;
        // A waiting hint stays pending while the animation blocks the weapon. Once free it is
        // cleared, even if it was shown before or there is no progress record to note it in.
        if (k > 4 || isActionAvailable(hero->currentAnimationId(), 1, k) == 1) {
            if (progress && !(progress->tutorialBits & kActionHint)) {
                progress->tutorialBits |= kActionHint;
                startHintEvent(level, kActionHint);
            }
            level->deferredHint = 0;
        }
    }
}

void Game::drawHudIcons() {
    if (!level) return;
    Hero* hero = levelHero(this);
    SpriteBank* icons = hud.hudIconBank >= 0 ? loadedSpriteBank(this, hud.hudIconBank) : nullptr;
    // Without the icon bank both sizes are 0, which also leaves the shop zone below without an
    // area.
    const int32_t iconW = icons ? icons->frameWidth(24) : 0, iconH = icons ? icons->frameHeight(24) : 0;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    const bool messageShows = level->messageBoxState != 0;

    // The selected item, bottom right.
    if (hero && hero->health != 0 && icons) {
        int32_t forced = -1;
        if (messageShows && level->messageTextId == kBombMessage) forced = 3;
        if (messageShows && level->messageTextId == kFireballMessage) forced = 4;
        // A message hides the item, except the two messages that are about bombs and fireballs,
        // which force theirs to show.
        if (!messageShows || forced >= 0) {
            bool anyHeld = false;
            for (int32_t k = 0; k < kHeroItemCount; k++) anyHeld |= isItemHeld(hero, k);
            int32_t selected = forced;
            if (selected < 0 && hero->weapon < kHeroItemCount && isItemHeld(hero, hero->weapon)) selected = hero->weapon;
            if (anyHeld || forced >= 0) {
                const int32_t x = w - iconW - 3, y = h - 3;
                if (selected >= 0) {
                    // Items sit two frames apart: item 0 is frame 9, item 3 frame 15. Frame 12,
                    // drawn when items are held but none is selected, falls between them.
                    icons->drawFrame(9 + 2 * selected, x, y, kGaugeFlags);
                    // A saved count may be any number: only a frame the bank has is drawn.
                    const int32_t count = hero->itemCounts[selected];
                    // A count of 7 gives frame 32. The sum is 64 bits wide so that a huge count
                    // cannot wrap into range, and -1 is left out because it would give 24, the
                    // shop frame.
                    const int64_t digits = 25 + static_cast<int64_t>(count);
                    if (count != -1 && digits >= 0 && digits < icons->frameCount)
                        icons->drawFrame(static_cast<int32_t>(digits), x, y, kGaugeFlags);
                } else {
                    icons->drawFrame(12, x, y, kGaugeFlags);
                }
            }
        }
    }

    if (fade.direction != 0 || !hero || hero->health == 0) return;

    if (Screen* top = screenStack.top()) top->moveTouchZone(kShopButtonZone, w - iconW, 0, iconW, iconH);

    const int32_t weaponPrice = nextUpgradePrice(), healthPrice = healthUpgradePrice();
    const int32_t currency = progress ? progress->currency : 0;
    // A price of -1 means nothing is on sale; without the tests for >= 0, any amount of currency
    // would seem enough.
    bool blink = (weaponPrice >= 0 && currency >= weaponPrice) || (healthPrice >= 0 && currency >= healthPrice);
    if (blink && progress && !(progress->tutorialBits & kShopAffordable)) {
        progress->tutorialBits |= kShopAffordable;
        startHintEvent(level, kShopAffordable);
    }
    blink |= level->tutorialEvent == kShopTutorial;
    // Of every 8 counts of frameCounter, frame 48 shows for the first 4 and frame 24 for the rest.
    const int32_t shopFrame = blink && (frameCounter & 7) < 4 ? 48 : 24;

    if (!messageShows && icons) {
        const int32_t x = w - iconW - 3, y = iconH + 3;
        icons->drawFrame(shopFrame, x, y, kGaugeFlags);
        icons->drawFrame(51, x, y, kGaugeFlags);
        if (SpriteBank* font = loadedSpriteBank(this, kFontBank)) {
            char number[12];
            std::snprintf(number, sizeof number, "%d", currency);
            font->drawText(number, x + iconW / 2 + 3, y - iconH / 2 - 2, TextAlign::Centre | TextAlign::Middle, 0);
        }
        icons->drawFrame(24, 50, y, kGaugeFlags);
        icons->drawFrame(49, 50, y, kGaugeFlags);
    }

    const bool ending = level->levelEndCode != 0 || hero->state == HeroDying || hero->state == HeroDead ||
                        hero->state == HeroFailed;
    if (fade.direction == 0 && !ending)
        if (SpriteBank* pad = loadedSpriteBank(this, kPadBank)) pad->drawFrame(18, 0, 0, 0);
}

void Game::updateItemSelection() {
    Hero* hero = levelHero(this);
    if (!hero) return;
    int32_t selectable = 0, only = -1;
    for (int32_t k = 0; k < kHeroItemCount; k++) {
        // Item 1, the arrows, is neither counted nor chosen here.
        if (k == 1 || !isItemHeld(hero, k)) continue;
        selectable++;
        only = k;
    }
    int32_t choice = -1;
    if (selectable == 1) {
        // A single item is taken up by itself only when nothing is selected, and never the sword,
        // item 2.
        if (only != 2 && hero->weapon == kNoItem) choice = only;
    } else if (selectable > 1 && (pressedButtons & Button::RightSoftKey) && level->messageBoxState == 0) {
        if (hero->weapon > 4 || isActionAvailable(hero->currentAnimationId(), 1, hero->weapon) == 1) {
            // Cyclic over 0..4: with nothing selected item 0 comes first.
            const int32_t after = hero->weapon > 4 ? -1 : hero->weapon;
            // Starts behind the current item and tries it last. With items 0 and 3 held and 3
            // selected, it passes 4 and chooses 0. Starting from -1 the first index is 0, so the
            // remainder is never negative.
            for (int32_t step = 1; step <= kHeroItemCount && choice < 0; step++) {
                const int32_t k = (after + step) % kHeroItemCount;
                if (k != 1 && isItemHeld(hero, k)) choice = k;
            }
        }
    }
    if (choice < 0) return;
    hero->selectWeapon(choice, 1);
    // The item's event, as a one-tick press.
    keyDownEvents |= kItemEvents[choice];
    keyUpEvents |= kItemEvents[choice];
}

// A tap on the action prompt: the button of the hero's prompt mode (his
// selected item), as a one-tick press.
void Game::drawActionPrompt() {
    const Hero* hero = levelHero(this);
    // Also keeps the index inside kPromptButtons. Slot 1 there is 0, so a tap with arrows selected
    // adds no event.
    if (!hero || hero->weapon >= kHeroItemCount) return;
    keyDownEvents |= kPromptButtons[hero->weapon];
    keyUpEvents |= kPromptButtons[hero->weapon];
}
