/*
 * Drives menus that live on the game's screen stack over a level. The unlock pages and the shop
 * take each other's place through replaceTop, while a purchase question or the message box is
 * pushed on the shop and popped back to it. In the pages and the shop, enter adds zones without a
 * size, refresh places them, and draw reads items[i] beside zones[i], so both must keep one order.
 * The shop compares a price with the currency in Progress and hands it to a question, whose
 * answerYes applies the purchase, pays and closes. Progress also holds the unlock and seen bits
 * behind the marks.
 */
#include "frontend/gameplay/ShopScreens.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/ListMenuScreen.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

#include <cstdio>

// The same value as kLeftKeyFrame, written as a number because that constant is declared further
// down.
int32_t gLeftSoftKeyFrame = 11;

namespace {

// Sprite bank 61: the pages, the icons and the frames of these screens;
// bank 62 their font.
constexpr int32_t kArtBank = 61;
constexpr int32_t kFontBank = 62;
constexpr int32_t kPlacesFrame = 2;
constexpr int32_t kPortraitPlacesFrame = 28;
// The page's mode is added: 26 and 27 in portrait, against frames 0 and 1 in the other layouts.
constexpr int32_t kPortraitPageFrame = 26;
constexpr int32_t kMarkFrame = 8;
constexpr int32_t kLockFrame = 9;
constexpr int32_t kBackdropFrame = 10;
constexpr int32_t kPortraitBackdropFrame = 24;
// The shop's rows take three frames in a run from here: 15, 16 and 17.
constexpr int32_t kCurrencyIcon = 15;
constexpr int32_t kFirstSwordFrame = 18;
constexpr int32_t kLevelToBuyFrame = 21;
constexpr int32_t kBackKeyFrame = 6;
constexpr int32_t kBackKeyPressedFrame = 7;
constexpr int32_t kLeftKeyPressedFrame = 12;
constexpr int32_t kLeftKeyFrame = 11;
// The two corners are module numbers for drawModule, and the two cells below go to fillGlyphCell;
// none of the four is a frame number.
constexpr int32_t kMessageCorner = 34;
constexpr int32_t kPurchaseCorner = 36;
constexpr int32_t kHealthCell = 45;
constexpr int32_t kEmptyCell = 46;
// The unlock icons' zones are this square.
constexpr int32_t kIconSize = 30;

// The page's mode is added, so 6 and 7 are the unlock titles and the shop's follows at 8.
constexpr int32_t kFirstPageTitle = 6;
constexpr int32_t kShopTitle = 8;
constexpr int32_t kMissingText = 9;
constexpr int32_t kPriceText = 10;
constexpr int32_t kNotOnSaleText = 11;
// Indexed by unlock bit: bits 0 to 15 use names 12 to 27 and descriptions 31 to 46. Texts 28 to 30
// between them are the shop's row labels, so a 17th unlock would run into both the labels and the
// locked hint at 47.
constexpr int32_t kFirstNameText = 12;
constexpr int32_t kFirstDescriptionText = 31;
constexpr int32_t kLockedHintText = 47;
constexpr int32_t kLockedText = 48;
constexpr int32_t kFirstIntroText = 164;
constexpr int32_t kIntroPromptText = 167;
constexpr int32_t kUnlocksFooter = 179;
constexpr int32_t kShopFooter = 180;
constexpr int32_t kNewUnlockFooter = 181;

// The shop's rows and the purchase and message boxes.
constexpr int32_t kRowPitch = 39;
constexpr int32_t kRowHeight = 33;
constexpr int32_t kRowInset = 25;
constexpr int32_t kBoxWidth = 210;
constexpr int32_t kBoxHeight = 116;
constexpr int32_t kShopPose = 443;

bool portrait(const Game* g) { return g->layoutMode == 1; }

SpriteBank* art(Game* g) { return loadedSpriteBank(g, kArtBank); }

void drawBackdrop(Game* g) {
    if (SpriteBank* bank = art(g)) bank->drawFrame(portrait(g) ? kPortraitBackdropFrame : kBackdropFrame, 0, 0, 0);
}

void drawTitle(Game* g, int32_t text) {
    // Layout mode 2 starts the title 60 pixels further right than the other modes do.
    if (SpriteBank* font = loadedSpriteBank(g, kFontBank)) font->drawText(getText(text), g->layoutMode == 2 ? 67 : 7, 7, 0, 0);
}

// A footer text, its markup expanded, wrapped and centred above the bottom.
void drawFooter(Game* g, int32_t text) {
    // Wrapping at the width less 75 leaves about 37 pixels free on either side of the centred
    // text.
    if (SpriteBank* font = loadedSpriteBank(g, kFontBank))
        font->wrapAndDrawText(expandMarkup(getText(text), 0, 0), gLogicalWidth / 2, gLogicalHeight - 17,
                              gLogicalWidth - 75, TextAlign::Centre | TextAlign::Middle);
}

// The bordered box of the purchase questions and the message box, centred,
// with `corner` centred on its two lower corners (the left one mirrored).
void drawCentredBox(Game* g, int32_t corner) {
    SpriteBank* bank = art(g);
    if (!bank) return;
    // On a picture of 256 by 192 the box starts at 23, 38. The screens that draw into it repeat
    // this sum for their own contents, so a new box size or place has to be followed there too.
    const int32_t x = (gLogicalWidth - kBoxWidth) / 2, y = (gLogicalHeight - kBoxHeight) / 2;
    drawFrameBorder(x, y, kBoxWidth, kBoxHeight, bank);
    const int32_t w = bank->moduleWidth(corner), h = bank->moduleHeight(corner);
    bank->drawModule(corner, x - w / 2, y + kBoxHeight - h / 2, kNoSizeLimit, kNoSizeLimit, DrawFlag::MirrorX);
    bank->drawModule(corner, x + kBoxWidth - w / 2, y + kBoxHeight - h / 2, kNoSizeLimit, kNoSizeLimit, 0);
}

Hero* levelHero(Game* g) { return g->level ? g->level->hero : nullptr; }

// The hero shows his purchase, unless he is busy with something else.
void showPurchase(Hero* hero, int32_t state) {
    // A busy hero just misses the pose. The purchase itself has been applied before this is called
    // and does not depend on it.
    if (!hero || (hero->state != HeroStand && hero->state != HeroFightStand)) return;
    hero->setState(state);
    hero->setAnimation(kShopPose, kPlayLoopForward);
}

// The result stops at 0 instead of wrapping round in the 16-bit field. The shop opens a question
// only when the currency covers the price, so the floor is a second guard.
void pay(Progress* p, int32_t price) { p->currency = static_cast<uint16_t>(p->currency >= price ? p->currency - price : 0); }

}  // namespace

// ---------------------------------------------------------------------------
// LevelMenuScreen

LevelMenuScreen::LevelMenuScreen(Game* g) : MenuScreen(g), level(g->level) {}

// Leaving is what ends the wait for a new unlock. Until then newUnlockPending keeps the unlock
// pages turning between themselves, see UnlocksTabBScreen::nextTab.
void LevelMenuScreen::back() {
    Game* g = game;
    Level* l = level;
    g->hud.hudRefresh = 1;
    if (l) {
        l->inputLockFrames = 5;
        l->tutorialEvent = 0;
        if (l->newUnlockPending) {
            // All unlocked bits are copied, not just those visited, so entries the player never
            // selected stop blinking as well.
            if (g->progress) g->progress->seenUnlockBits = g->progress->unlockBits;
            l->newUnlockPending = 0;
        }
    }
    g->screenStack.pop(g);
}

void LevelMenuScreen::onZoneClicked(int32_t id, TouchZone* zone) {
    switch (id) {
        case kBackZone: back(); return;
        case LevelMenuZone::NextTab: nextTab(); return;
        case LevelMenuZone::Unlocks:
            game->screenStack.replaceTop(game, createZeroed<UnlocksTabAScreen>(game, 0));
            return;
        default: break;
    }
    // The base may select an item or activate the selected one. Comparing the selection before and
    // after gives the sound to a change of item, not to the tap that activates.
    const int32_t before = selected;
    MenuScreen::onZoneClicked(id, zone);
    if (selected != before) requestSound(kConfirmSound);
}

// ---------------------------------------------------------------------------
// The unlock pages

UnlocksTabScreen::UnlocksTabScreen(Game* g, int32_t m, int32_t first, int32_t count)
    : LevelMenuScreen(g), mode(static_cast<uint8_t>(m)), firstEntry(first), entryCount(count) {}

// The entry counts from the page's own start: entry 2 of page B is bit 12. Without progress, or
// outside the page, the answer is locked, which also keeps the shift within the word.
bool UnlocksTabScreen::isUnlocked(int32_t entry) const {
    return game->progress && entry >= 0 && entry < entryCount && (game->progress->unlockBits >> (firstEntry + entry) & 1);
}

int32_t UnlocksTabScreen::enter() {
    requestSound(kConfirmSound);
    // Room for each entry, back and one more.
    if (!allocateZoneTable(static_cast<uint32_t>(entryCount + 2))) return -1;
    if (allocateTables(entryCount) != 0) return -2;
    // This has to come before the loop, because page A may gain unlock bits here and the loop
    // turns the bits into each item's flags.
    prepareEntries();
    for (int32_t i = 0; i < entryCount; i++) {
        const int32_t n = firstEntry + i;
        // Entries 7 and 8 of page A trade ids; nothing else reads them.
        const int32_t id = n == 7 ? 8 : n == 8 ? 7 : n;
        items[i] = MenuItem{id, isUnlocked(i) ? 0 : MenuItem::Inactive, 0, nullptr};
        if (!addTouchZone(id, 0, 0, 0, 0)) return -5;
    }
    if (!addTouchZone(kBackZone, gLogicalWidth - 40, gLogicalHeight - 30, 40, 30)) return -5;
    refresh();
    return 0;
}

void UnlocksTabAScreen::prepareEntries() {
    if (game->progress) game->progress->updateUnlocks();
}

// An entry's place is the module with its bit number in the places frame, so page B starts reading
// at module 10. The zones keep their ids and are just moved, which lets this run again after
// enter.
void UnlocksTabScreen::refresh() {
    const SpriteBank* bank = art(game);
    const int32_t frame = portrait(game) ? kPortraitPlacesFrame : kPlacesFrame;
    for (int32_t i = 0; items && i < itemCount; i++) {
        // A place the bank lacks leaves the entry without a zone.
        const SpriteFrameModule* place =
            bank && firstEntry + i < bank->framePartCount(frame) ? bank->frameModule(frame, firstEntry + i) : nullptr;
        if (place)
            moveTouchZone(items[i].id, place->x, place->y, kIconSize, kIconSize);
        else
            moveTouchZone(items[i].id, 0, 0, 0, 0);
    }
    // With nothing unlocked the selection stays on entry 0, a locked one, and draw then shows the
    // locked texts.
    selected = 0;
    for (int32_t i = 0; i < entryCount; i++)
        if (isUnlocked(i)) {
            selected = i;
            break;
        }
}

void UnlocksTabScreen::update() {
    Progress* p = game->progress;
    // Runs before the keys are read, so an entry reached in this tick is marked seen in the next
    // one. isUnlocked also checks the range, so the shift below it never gets a stray selection.
    if (p && isUnlocked(selected)) p->seenUnlockBits |= 1u << selectedBit();
    const ButtonMask pressed = game->pressedButtons;
    if (pressed & Button::Left) {
        // The selection wraps at both ends: on page A, Left from entry 0 goes to 9 and Right from
        // 9 to 0. The base update gets just the ticks in which none of these three keys is
        // pressed.
        selected = selected <= 0 ? itemCount - 1 : selected - 1;
    } else if (pressed & Button::Right) {
        selected = selected >= itemCount - 1 ? 0 : selected + 1;
    } else if (pressed & Button::Digit1) {
        nextTab();
    } else {
        MenuScreen::update();
    }
}

void UnlocksTabScreen::onItemActivated(int32_t, int32_t flags) {
    // The select keys arrive here without the Tapped flag. A tap has already done its work by
    // selecting the entry.
    if (!(flags & MenuItem::Tapped)) nextTab();
}

void UnlocksTabScreen::replaceByPage(int32_t page) {
    // The casts give both branches one type; pointers to two sibling classes cannot be mixed in a
    // conditional expression.
    Screen* next = page == 0 ? static_cast<Screen*>(createZeroed<UnlocksTabAScreen>(game, 0))
                             : static_cast<Screen*>(createZeroed<UnlocksTabBScreen>(game));
    game->screenStack.replaceTop(game, next);
}

void UnlocksTabBScreen::nextTab() {
    // While an unlock waits, the tabs go from A to B and back to A, so the shop cannot be reached
    // this way until back() clears the flag. Otherwise B leads on to the shop.
    if (level && level->newUnlockPending)
        replaceByPage(0);
    else
        game->screenStack.replaceTop(game, createZeroed<ShopScreen>(game, 0));
}

void UnlocksTabScreen::draw() {
    Game* g = game;
    const int32_t w = gLogicalWidth;
    SpriteBank* bank = art(g);
    SpriteBank* font = loadedSpriteBank(g, kFontBank);
    if (bank) bank->drawFrame(portrait(g) ? mode + kPortraitPageFrame : mode, 0, 0, 0);
    drawTitle(g, kFirstPageTitle + mode);

    const Progress* p = g->progress;
    const uint32_t seen = p ? p->seenUnlockBits : 0;
    for (int32_t i = 0; bank && items && i < itemCount && static_cast<uint32_t>(i) < zoneCount; i++) {
        const TouchZone* z = zones[i];
        // A zone whose right edge lies left of its left edge has no area, so neither lock nor mark
        // is drawn for it. The selection's mark below makes the same check.
        if (z->right < z->left) continue;
        if (!isUnlocked(i))
            bank->drawFrame(kLockFrame, z->left, z->top, 0);
        else if (!(seen >> (firstEntry + i) & 1) && !(g->frameCounter & 4))
            bank->drawFrame(kMarkFrame, z->left, z->top, 0);
    }
    // Drawn after the loop and without the blink test, so the selected entry carries a steady mark
    // while unseen ones flash, four frames on and four off.
    if (bank && items && selected >= 0 && selected < itemCount && static_cast<uint32_t>(selected) < zoneCount &&
        zones[selected]->right >= zones[selected]->left)
        bank->drawFrame(kMarkFrame, zones[selected]->left, zones[selected]->top, 0);

    if (font && selected >= 0 && selected < entryCount) {
        if (!isUnlocked(selected)) {
            const int32_t x = g->layoutMode == 0 ? w - 37 : w - 27;
            font->drawMultilineText(getText(kLockedText), x, 7, TextAlign::Right);
            font->drawMultilineText(getText(kLockedHintText), x, 58, TextAlign::Right);
        } else {
            const int32_t n = selectedBit();
            font->drawText(getText(kFirstNameText + n), portrait(g) ? w - 15 : w - 55, 7, TextAlign::Right, 0);
            font->wrapAndDrawText(expandMarkup(getText(kFirstDescriptionText + n), 0, 0), portrait(g) ? w - 95 : w - 125,
                                  58, portrait(g) ? 90 : 103, 0);
        }
    }
    const bool pending = level && level->newUnlockPending;
    // Follows the same test as UnlocksTabBScreen::nextTab: text 181 shows where the next tab is
    // the shop, text 179 where it is the other unlock page.
    drawFooter(g, mode == 0 || pending ? kUnlocksFooter : kNewUnlockFooter);
    drawSoftKeyIcon(1, 1);
}

// ---------------------------------------------------------------------------
// The shop

ShopScreen::ShopScreen(Game* g, int32_t withIntro)
    : LevelMenuScreen(g), introPage(withIntro ? 0 : -1), blinkRow(withIntro ? 0 : -1) {}

int32_t ShopScreen::enter() {
    menuFlags |= 1;
    if (!allocateZoneTable(5)) return -1;
    if (allocateTables(3) != 0) return -2;
    requestSound(kConfirmSound);
    const Item ids[3] = {Currency, Health, Weapon};
    for (int32_t i = 0; i < 3; i++) {
        // An item's id is also the text id of its label, so the Item values cannot be renumbered
        // without moving the texts. The currency row is hidden from selection but still gets a
        // zone, since drawRows places each row by its zone.
        items[i] = MenuItem{ids[i], i == 0 ? MenuItem::Hidden : 0, kCurrencyIcon + i, getText(ids[i])};
        if (!addTouchZone(ids[i], 0, 0, 0, 0)) return -10;
    }
    if (!addTouchZone(kBackZone, gLogicalWidth - 40, gLogicalHeight - 30, 40, 30)) return -10;
    refresh();
    draw();
    return 0;
}

void ShopScreen::refresh() {
    // Three rows of pitch 39 less the last gap of 6 are 111 pixels high. On a height of 192 that
    // gives (192 - 117 + 6) >> 1 = 40, so the rows start at 40, 79 and 118.
    const int32_t y0 = (gLogicalHeight - 3 * kRowPitch + 6) >> 1;
    for (int32_t i = 0; items && i < itemCount; i++)
        moveTouchZone(items[i].id, kRowInset, y0 + kRowPitch * i, gLogicalWidth - 2 * kRowInset, kRowHeight);
    selected = 0;
    // Row 0 is hidden, so a step back and a step forward move the selection off it. The intro then
    // puts it on row 0 deliberately, because its first page points at the currency.
    selectPrevious();
    selectNext();
    if (introPage >= 0) {
        selected = 0;
        blinkRow = 0;
    }
}

void ShopScreen::update() {
    ticks++;
    if (introPage < 0) {
        // The key is passed on as a click on the unlocks button, so both ways share one path. That
        // case does not use the zone, hence the null pointer.
        if (game->pressedButtons & Button::Digit1)
            onZoneClicked(LevelMenuZone::Unlocks, nullptr);
        else
            MenuScreen::update();
        return;
    }
    // A stylus held down turns a page every tick.
    if ((game->pressedButtons & kMenuSelectButtons) || gTouchSample.down == 1) turnIntroPage();
}

// The mark, the blinking icon and the text advance together: page 0 goes with the currency, 1 with
// health, 2 with the weapon. The turn after page 2 calls back(), so the intro ends in play and not
// in the open shop.
void ShopScreen::turnIntroPage() {
    selected++;
    blinkRow++;
    introPage++;
    if (introPage > 2) back();
}

void ShopScreen::onZoneClicked(int32_t id, TouchZone* zone) {
    // This catches the back zone too: during the intro it turns a page like any other tap.
    if (introPage >= 0)
        turnIntroPage();
    else
        LevelMenuScreen::onZoneClicked(id, zone);
}

void ShopScreen::onItemActivated(int32_t id, int32_t) {
    draw();
    Game* g = game;
    Progress* p = g->progress;
    if (!p || (id != Health && id != Weapon)) return;
    // A negative price means there is nothing to sell. With a price of 300 and a currency of 120
    // the box is given the missing 180; a currency of exactly 300 is enough for the question.
    const int32_t price = id == Health ? healthUpgradePrice() : nextUpgradePrice();
    Screen* next;
    if (price < 0)
        next = createZeroed<MessageBoxScreen>(g, kNotOnSaleText, 0);
    else if (p->currency < price)
        next = createZeroed<MessageBoxScreen>(g, kMissingText, price - p->currency);
    else if (id == Health)
        next = createZeroed<HealthPurchaseScreen>(g, price);
    else
        next = createZeroed<UpgradePurchaseScreen>(g, price);
    g->screenStack.push(g, next);
}

void ShopScreen::draw() {
    drawBackdrop(game);
    drawTitle(game, kShopTitle);
    drawRows();
    drawFooter(game, kShopFooter);
    drawSoftKeyIcon(1, 1);
    if (introPage >= 0) drawIntro();
}

void ShopScreen::drawRows() {
    Game* g = game;
    SpriteBank* bank = art(g);
    SpriteBank* font = loadedSpriteBank(g, kFontBank);
    const Progress* p = g->progress;
    // In row order, the first being the currency owned rather than a price. A negative entry
    // leaves its row without a number.
    const int32_t prices[3] = {p ? p->currency : 0, healthUpgradePrice(), nextUpgradePrice()};
    for (int32_t i = 0; items && i < itemCount && static_cast<uint32_t>(i) < zoneCount; i++) {
        const TouchZone& z = *zones[i];
        const int32_t middle = (z.top + z.bottom) / 2;
        if (bank) {
            // The clip limits belong to the bank, which other drawing shares. They are narrowed to
            // the row for the backdrop and then set back to the whole picture, or later clipped
            // drawing would be cut to this row.
            bank->clipLeft = z.left;
            bank->clipTop = z.top;
            bank->clipRight = z.right;
            bank->clipBottom = z.bottom;
            bank->drawFrame(portrait(g) ? kPortraitBackdropFrame : kBackdropFrame, 0, 0, DrawFlag::Clipped);
            bank->clipLeft = bank->clipTop = 0;
            bank->clipRight = gLogicalWidth;
            bank->clipBottom = gLogicalHeight;
            drawFrameBorder(z.left, z.top, z.right - z.left, z.bottom - z.top, bank);
            // Bit 2 of ticks hides the icon for four ticks in every eight. ticks counts in update,
            // so the blink follows updates and not draws.
            if (!(i == blinkRow && (ticks & 4))) bank->drawFrame(items[i].icon, z.left + 2, z.top + 2, 0);
            if (i == selected) bank->drawFrame(kMarkFrame, z.left + 2, z.top + 2, 0);
        }
        if (!font) continue;
        if (portrait(g))
            font->wrapAndDrawText(items[i].label, z.left + 36, middle, gLogicalWidth / 2, TextAlign::Middle);
        else
            font->drawText(items[i].label, z.left + 36, middle, TextAlign::Middle, 0);
        if (prices[i] < 0) continue;
        char number[24];
        std::snprintf(number, sizeof number, i == 0 ? "x %d" : "(%d)", prices[i]);
        font->drawText(number, z.right - 5, middle, TextAlign::Middle | TextAlign::Right, 0);
    }
}

// The intro's page over the shop: a band of text at the top and the
// prompt in a band at the bottom, straight into the frame.
void ShopScreen::drawIntro() {
    Surface& s = game->frameSurface;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    // White first, then black one pixel in from the top and bottom, which leaves a white line
    // along both edges of the band.
    auto band = [&s, w](int32_t top, int32_t height) {
        s.setColour(0xFFFFFFFF);
        s.fillRect(0, top, w, height);
        s.setColour(0xFF000000);
        s.fillRect(0, top + 1, w, height - 2);
    };
    SpriteBank* font = loadedSpriteBank(game, kFontBank);
    const int32_t page = introPage;
    // Page 0 has a lower band, and its text is centred at 18 in a height of 36; the other pages
    // use 27 in 55.
    const int32_t bandHeight = page == 0 ? 36 : 55;
    band(0, bandHeight);
    band(h - 37, 37);
    if (!font) return;
    font->wrapAndDrawText(getText(kFirstIntroText + page), w / 2, page == 0 ? 18 : 27, w - 10,
                          TextAlign::Centre | TextAlign::Middle);
    font->drawText(getText(kIntroPromptText), w / 2, h - 18, TextAlign::Centre | TextAlign::Middle, 0);
}

// ---------------------------------------------------------------------------
// Purchases

PurchaseScreen::PurchaseScreen(Game* g, int32_t price) : QuestionScreen(g, nullptr) { countdown = price; }

int32_t PurchaseScreen::enter() {
    // The base sets up the question first; the zones can be moved and yes selected only on top of
    // that.
    if (QuestionScreen::enter() != 0) return -1;
    moveTouchZone(kNoText, 0, 168, 51, 24);
    moveTouchZone(kYesText, 205, 168, 51, 24);
    selected = Yes;
    return 0;
}

void PurchaseScreen::onZoneClicked(int32_t id, TouchZone*) {
    if (id == kYesText)
        answerYes();
    else if (id == kNoText)
        back();
}

void PurchaseScreen::drawCommon() {
    Game* g = game;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    drawBackdrop(g);
    drawCentredBox(g, kPurchaseCorner);
    SpriteBank* font = loadedSpriteBank(g, kFontBank);
    if (font) {
        char text[256];
        formatNumber(text, sizeof text, getText(kPriceText), price());
        int32_t tw = 0, th = 0;
        font->measureText(text, &tw, &th, 0, 0x7fffffff);
        // The 36 is a gap of 6 and 30 for the icon, so text and icon are centred as one. With a
        // width of 256 and a text of 60, the text starts at 80, the icon at 146, and 80 pixels
        // remain on the right.
        const int32_t x = (w - tw - 36) / 2, y = (h - kBoxHeight) / 2 + 70;
        font->drawText(text, x, y, 0, 0);
        if (SpriteBank* bank = art(g)) bank->drawFrame(kCurrencyIcon, x + tw + 6, y + (th - bank->frameHeight(kCurrencyIcon)) / 2, 0);
    }
    drawSoftKeyIcon(1, 1);
}

void PurchaseScreen::close() {
    requestSound(kConfirmSound);
    game->screenStack.pop(game);
}

void HealthPurchaseScreen::draw() {
    drawCommon();
    Game* g = game;
    SpriteBank* bank = art(g);
    const Hero* hero = levelHero(g);
    if (!bank || !g->progress) return;
    // Whole levels, found by dividing the maximum health by one level's worth. With 5 levels,
    // cells 0 to 4 are full, cell 5 in the second row shows the level to buy, and 6 and 7 are
    // empty. Without a hero the count is 0.
    const int32_t have = hero ? hero->maxHealth() / healthPerLevel(g->progress->difficulty) : 0;
    const int32_t x0 = (gLogicalWidth - 91) / 2, y0 = (gLogicalHeight - kBoxHeight) / 2 + 20;
    for (int32_t k = 0; k < 8; k++) {
        const int32_t x = x0 + 24 * (k % 4), y = y0 + 17 * (k / 4);
        if (k == have)
            bank->drawFrame(kLevelToBuyFrame, x, y, 0);
        else
            bank->fillGlyphCell(k < have ? kHealthCell : kEmptyCell, x, y);
    }
}

void HealthPurchaseScreen::answerYes() {
    Game* g = game;
    Hero* hero = levelHero(g);
    Progress* p = g->progress;
    // Without a hero or progress nothing is bought and nothing is paid, but the question still
    // closes.
    if (hero && p) {
        hero->setMaxHealth(hero->maxHealth() + healthPerLevel(p->difficulty));
        // Reads the maximum again after it was raised, so the order of these two calls matters.
        hero->setHealth(hero->maxHealth());
        pay(p, price());
        showPurchase(hero, HeroShopPose);
    }
    close();
}

void UpgradePurchaseScreen::draw() {
    drawCommon();
    SpriteBank* bank = art(game);
    if (!bank) return;
    const int32_t x0 = (gLogicalWidth - 92) / 2, y = (gLogicalHeight - kBoxHeight) / 2 + 20;
    // The number of upgrades bought picks the sword to mark: 0 marks the first and 1 the second.
    const int32_t upgrade = game->progress ? game->progress->weaponUpgrade : 0;
    for (int32_t i = 0; i < 2; i++) {
        bank->drawFrame(kFirstSwordFrame + i, x0 + 62 * i, y, 0);
        if (i == upgrade) bank->drawFrame(kMarkFrame, x0 + 62 * i, y, 0);
    }
}

void UpgradePurchaseScreen::answerYes() {
    Game* g = game;
    Hero* hero = levelHero(g);
    Progress* p = g->progress;
    if (hero && p) {
        // Must be read before the sword is put away. The upgrade number changes between sheathing
        // and drawing, so the sword is never in hand while its number changes.
        const bool drawn = hero->isWeaponDrawn();
        hero->sheatheWeapon();
        p->weaponUpgrade++;
        if (drawn) hero->drawWeapon();
        // The price was fixed when the question opened. Asking nextUpgradePrice() here would look
        // at the upgrade after this one, because weaponUpgrade has already moved on.
        pay(p, price());
        showPurchase(hero, HeroShopPoseAlt);
    }
    close();
}

// ---------------------------------------------------------------------------
// The message box

MessageBoxScreen::MessageBoxScreen(Game* g, int32_t formatText, int32_t number) : Screen(g) {
    // The text is built once here and kept, so draw does no formatting and later currency changes
    // do not alter it.
    formatNumber(message, sizeof message, getText(formatText), number);
}

int32_t MessageBoxScreen::enter() {
    if (!allocateZoneTable(2)) return -1;
    // This box has no tabs; the id serves as the OK zone in the lower left corner.
    if (!addTouchZone(LevelMenuZone::NextTab, 0, gLogicalHeight - 30, 40, 30)) return -1;
    if (!addTouchZone(kBackZone, gLogicalWidth - 40, gLogicalHeight - 30, 40, 30)) return -1;
    return 0;
}

void MessageBoxScreen::update() {
    // OK (the left soft key, the select keys and its zone's Action) closes
    // the box as back does.
    if (game->pressedButtons & (Button::RightSoftKey | kMenuSelectButtons)) game->screenStack.pop(game);
}

// A press on OK is turned into a held Action key, which update sees like a real select key. The
// pressed icon is set here and lasts for one draw.
void MessageBoxScreen::onZonePressed(int32_t id, int32_t) {
    if (id != LevelMenuZone::NextTab) return;
    gLeftSoftKeyFrame = kLeftKeyPressedFrame;
    pressZoneKeys(Button::Action);
}

void MessageBoxScreen::onZoneLeft(int32_t id) {
    // A pen that slides off the zone must let the key go, or Action would stay held.
    if (id == LevelMenuZone::NextTab) releaseZoneKeys(Button::Action);
}

void MessageBoxScreen::onZoneClicked(int32_t id, TouchZone*) {
    // Only the key is released here: the press has already closed the box through update, and a
    // pop of its own could take a second screen off the stack. Back presses no key, so its click
    // pops directly.
    if (id == LevelMenuZone::NextTab)
        releaseZoneKeys(Button::Action);
    else if (id == kBackZone)
        game->screenStack.pop(game);
}

void MessageBoxScreen::draw() {
    Game* g = game;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    drawBackdrop(g);
    drawCentredBox(g, kMessageCorner);
    if (SpriteBank* font = loadedSpriteBank(g, kFontBank))
        font->drawMultilineText(message, w / 2, (h - 29) / 2, TextAlign::Centre | TextAlign::Middle);
    if (SpriteBank* bank = art(g)) {
        bank->drawFrame((g->pressedButtons & Button::RightSoftKey) ? kBackKeyPressedFrame : kBackKeyFrame, w - 35, h - 26, 0);
        bank->drawFrame(gLeftSoftKeyFrame, 0, h - 26, 0);
    }
    // Reset after drawing, not before, so that the pressed picture is seen at least once.
    if (gLeftSoftKeyFrame == kLeftKeyPressedFrame) gLeftSoftKeyFrame = kLeftKeyFrame;
}
