/*
 * Lists six languages with their flags and applies the chosen one. An activation while the menu is
 * idle only starts the outro; a later one stores the language, loads it and sets the Chosen state,
 * and draw then pushes the next screen. Row index, item id, flag module and language number are
 * the same value from 0 to 5.
 */
#include "frontend/menus/LanguageMenuScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/drawing/SpriteBank.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/TitleScreen.h"

namespace {

constexpr int32_t kLanguages = 6;
// The names are the consecutive texts 182 to 187, in the order of the language numbers.
constexpr int32_t kFirstNameText = 182;
constexpr int32_t kFlagBank = 5;
constexpr int32_t kFlagLeft = 15;
constexpr int32_t kFlagRaise = 8;

}  // namespace

int32_t LanguageMenuScreen::enter() {
    if (allocateTables(kLanguages) != 0) return -1;
    for (int32_t i = 0; i < kLanguages; i++) {
        items[i] = MenuItem{i, 0, i, getText(kFirstNameText + i)};
        addTouchZone(i, 0, 0, 0, 0);
    }
    refresh();
    return 0;
}

void LanguageMenuScreen::refresh() {
    // Fetched again so that the labels come from the language pack now loaded.
    for (int32_t i = 0; items && i < itemCount; i++) items[i].label = getText(kFirstNameText + items[i].id);
    layoutCentredRows(rowLeft() - 3);
    const uint8_t language = game->progress->language;
    // A stored value outside 0 to 5 means no usable choice and selects the first row.
    selected = language < kLanguages ? language : 0;
}

void LanguageMenuScreen::onItemActivated(int32_t, int32_t) {
    if (state == Idle) {
        startOutro();
        return;
    }
    if (selected < 0 || selected >= kLanguages) return;
    game->progress->language = static_cast<uint8_t>(selected);
    game->setLanguage(selected);
    state = Chosen;
}

void LanguageMenuScreen::draw() {
    // Nothing of the menu is drawn in this frame. With the sound volume at 0 the sound question is
    // passed over for the title.
    if (state == Chosen) {
        // The next screen goes over the menu, which stays below it.
        Screen* next = gSoundVolume != 0 ? static_cast<Screen*>(createZeroed<SoundQuestionScreen>(game))
                                         : static_cast<Screen*>(createZeroed<TitleScreen>(game));
        game->screenStack.push(game, next);
        return;
    }
    game->drawSoftKeys();
    SpriteBank* font = loadedSpriteBank(game, 3);
    const int32_t oldSpacing = font ? font->charSpacing : 0;
    if (font) font->charSpacing = 2;
    if (state == Intro || state == Act) {
        drawHighlight();
    } else if ((state == Idle || state == Outro) && items) {
        SpriteBank* flags = loadedSpriteBank(game, kFlagBank);
        const int32_t x0 = rowLeft(), bw = barWidth(), middle = (barHeight() + 1) / 2;
        // 0 without the flag bank. With a flag 20 wide and a bar of 150, the label's centre is 20
        // + 60 + 10 = 90 from the bar's left, midway between 30 and 150.
        const int32_t m = flags ? flags->moduleWidth(0) : 0;
        // The name sits in the middle of the bar's part right of the flag.
        const int32_t labelX = x0 + m + (bw - m - 10) / 2 + 10;
        for (int32_t i = 0; i < itemCount && static_cast<uint32_t>(i) < zoneCount; i++) {
            const TouchZone& zone = *zones[i];
            const bool shown = drawRow(i, 0);
            if (shown && font)
                font->drawText(items[i].label, labelX, zone.top + middle - 1, TextAlign::Centre | TextAlign::Middle, 0);
            // Drawn whether or not drawRow showed the row. The zone's edges are inclusive, hence
            // the + 1 in both sizes.
            if (flags)
                flags->drawModule(items[i].icon, zone.left + kFlagLeft, zone.top + middle - kFlagRaise,
                                  zone.right - zone.left + 1, zone.bottom - zone.top + 1, 0);
        }
    }
    if (font) font->charSpacing = oldSpacing;
}
