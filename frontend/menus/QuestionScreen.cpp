/*
 * Lays out, draws and answers a yes/no question. enter makes the yes entry first and the no entry
 * second, so one index serves the item, its zone and the Answer value alike. refresh then places
 * the zones, and drawBox takes the buttons' places from them, so picture and touch area move
 * together. An activated item is told apart by its id and goes to answerYes, which a subclass
 * supplies, or to answerNo. Subclasses share countdown: above 0 the question is still unanswered.
 */
#include "frontend/menus/QuestionScreen.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "frontend/menus/ListMenuScreen.h"

#include <cstring>

namespace {

constexpr int32_t kMenuBank = 6;
constexpr int32_t kLabelFont = 3;
constexpr int32_t kTitleFont = 20;
constexpr int32_t kTitleText = 51;
constexpr int32_t kButtonFrame = 24;
constexpr int32_t kSelectedButtonFrame = 25;
constexpr int32_t kWideBoxFrame = 26;
constexpr int32_t kBoxFrame = 27;
// The sound question's message: it has no back, so no back icon either.
constexpr int32_t kSoundQuestionText = 4;
constexpr int32_t kButtonsTop = 167;
constexpr int32_t kYesLeft = 33;
// Room around a button inside its zone.
constexpr int32_t kButtonMargin = 10;
constexpr int32_t kBoxLineSpacing = 6;
constexpr int32_t kLastCountdown = -17;

// Draws `text` centred on W / 2 and, by its measured height, on the band of
// `areaHeight` rows from areaTop.
void drawCentred(SpriteBank* font, const char* text, int32_t areaTop, int32_t areaHeight) {
    int32_t h = 0;
    font->measureText(text, nullptr, &h, 0, 0x7fffffff);
    // A text 40 high in an area of 160 rows from row 0 starts at row 60.
    font->drawMultilineText(text, gLogicalWidth / 2, areaTop + (areaHeight - h) / 2, TextAlign::Centre);
}

}  // namespace

QuestionScreen::QuestionScreen(Game* g, const char* message, const char* message2)
    : MenuScreen(g), message(message), message2(message2) {}

int32_t QuestionScreen::enter() {
    if (allocateTables(2) != 0) return -1;
    const int32_t ids[2] = {kYesText, kNoText};
    for (int32_t i = 0; i < 2; i++) {
        items[i] = MenuItem{ids[i], 0, kButtonFrame, getText(ids[i])};
        addTouchZone(ids[i], 0, 0, 0, 0);
    }
    // Comes after the loop, since refresh moves zones that must already exist under their ids.
    refresh();
    return 0;
}

// A zone is the button frame plus the margin on both sides: a button of 60 by 20 gets a zone of 80
// by 40. Without the bank the zones shrink to 20 by 20.
void QuestionScreen::refresh() {
    const SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    const int32_t bw = bank ? bank->frameWidth(kButtonFrame) : 0;
    const int32_t bh = bank ? bank->frameHeight(kButtonFrame) : 0;
    const int32_t w = bw + 2 * kButtonMargin, h = bh + 2 * kButtonMargin;
    moveTouchZone(kYesText, kYesLeft, kButtonsTop, w, h);
    // The button is drawn 10 inside its zone, so it ends 43 before the right edge, just as the yes
    // button starts 43 after the left one.
    moveTouchZone(kNoText, gLogicalWidth - bw - 53, kButtonsTop, w, h);
    selected = No;
}

void QuestionScreen::onItemActivated(int32_t id, int32_t) {
    if (id == kYesText)
        answerYes();
    else if (id == kNoText)
        answerNo();
}

void QuestionScreen::answerNo() {
    if (result) *result = 0;
    game->screenStack.pop(game);
}

void QuestionScreen::answerNoAfterDraw() {
    if (countdown <= 0) return;
    draw();
    // Called by its class name to bypass an override: one that itself calls answerNoAfterDraw
    // would otherwise come back here without end.
    QuestionScreen::answerNo();
}

bool QuestionScreen::pauseOver() {
    if (countdown > 0) {
        MenuScreen::update();
        return false;
    }
    // From the 0 a yes sets, the 17th call reaches -17 and is the first to return true; later
    // calls change nothing and return true as well.
    if (countdown > kLastCountdown) countdown--;
    return countdown == kLastCountdown;
}

void QuestionScreen::draw() { drawWithTitle(kTitleText); }

void QuestionScreen::drawWithTitle(int32_t titleText) {
    game->drawSoftKeys();
    if (SpriteBank* font = loadedSpriteBank(game, kTitleFont))
        font->drawText(getText(titleText), gLogicalWidth / 2, 15, TextAlign::Centre | TextAlign::Middle, 0);
    drawBox();
}

void QuestionScreen::drawBox() {
    if (game->interrupted) {
        // Cleared as soon as it is seen, so one interruption resets the choice once and the player
        // can move to yes again.
        game->interrupted = 0;
        selected = No;
    }
    game->drawSoftKeys();
    SpriteBank* bank = loadedSpriteBank(game, kMenuBank);
    SpriteBank* font = loadedSpriteBank(game, kLabelFont);

    // The buttons sit in their zones; a question drawn before its enter has none yet.
    for (int32_t i = 0; bank && items && i < itemCount && static_cast<uint32_t>(i) < zoneCount; i++) {
        const int32_t frame = i == selected ? kSelectedButtonFrame : kButtonFrame;
        const int32_t x = zones[i]->left + kButtonMargin, y = zones[i]->top + kButtonMargin;
        bank->drawFrame(frame, x, y, 0);
        if (!font) continue;
        int32_t h = 0;
        font->measureText(items[i].label, nullptr, &h, 0, 0x7fffffff);
        font->drawText(items[i].label, x + bank->frameWidth(frame) / 2, y + (bank->frameHeight(frame) - h) / 2,
                       TextAlign::Centre, 0);
    }

    pulse = (pulse + 1) & 3;
    if (bank && bank->paletteCount > 0 && bank->palettes) {
        bank->palettes[0][2] = ListMenuScreen::pulseLevel(static_cast<uint8_t>(pulse));
        bank->useFirstPalette();
    }
    // The font is shared with other screens, so its spacing is put back at the end. The new value
    // must be set before drawCentred, which measures with it as well as draws.
    const int32_t oldSpacing = font ? font->lineSpacing : 0;
    if (font) font->lineSpacing = kBoxLineSpacing;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    if (!message2) {
        // One box is centred in the upper two thirds, clear of the buttons: at a height of 240 the
        // area is 160, and a box 100 high starts at row 30.
        const int32_t area = 2 * h / 3;
        if (bank) {
            const int32_t bw = bank->frameWidth(kBoxFrame), bh = bank->frameHeight(kBoxFrame);
            bank->drawFrame(kBoxFrame, (w - bw) / 2, (area - bh) / 2, 0);
        }
        if (font && message) drawCentred(font, message, 0, area);
    } else {
        const int32_t bw = bank ? bank->frameWidth(kWideBoxFrame) : 0, bh = bank ? bank->frameHeight(kWideBoxFrame) : 0;
        // At a height of 240 the two boxes start at rows 5 and 85.
        const int32_t tops[2] = {5, h / 3 + 5};
        const char* texts[2] = {message, message2};
        for (int32_t k = 0; k < 2; k++) {
            if (bank) bank->drawFrame(kWideBoxFrame, (w - bw) / 2, tops[k], 0);
            if (font && texts[k]) drawCentred(font, texts[k], tops[k], bh);
        }
    }
    if (font) font->lineSpacing = oldSpacing;
    // The text is compared, not the pointer. A null message skips the comparison and gets the
    // icon.
    if (!message || std::strcmp(message, getText(kSoundQuestionText)) != 0) drawSoftKeyIcon(0, 1);
}
